// telvora-cli: the scheme and conversion cores on the command line, for batch
// work. Messages and help are in Chinese, file names as given; exit 0 on
// success, 1 on an error or a finding, 2 on wrong usage.

#include "CliSupport.h"
#include "Codes.h"
#include "Commands.h"
#include "FileSystem.h"

#include <QCoreApplication>

#include <vector>

using namespace Cli;

namespace {

QString hexWord(std::uint16_t w)
{
    return QString::number(w, 16).toUpper().rightJustified(4, u'0');
}

const std::vector<Command>& commands()
{
    static const std::vector<Command> list = {
        {QStringLiteral("check"), QStringLiteral("FILE.dtt [--json]"),
         QStringLiteral("检查方案，列出每一处问题"),
         QStringLiteral(
             "逐行列出：前列相同的相邻行、前列与后列相同的行、不相邻的相同前列、\n"
             "不是所在列编码中有效字符的代码、无效的方案类型、不在 1 到 22001 之间的条目数、\n"
             "最后一个条目之后的非零字节。每行一处，带行号和十六进制代码。\n"
             "--json  以 JSON 行输出同样的结果，供其他工具使用。\n"
             "有任何问题时退出码为 1。"),
         RunCheck},
        {QStringLiteral("export"), QStringLiteral("FILE.dtt [OUT] [--csv]"),
         QStringLiteral("把方案导出为文本行（与编辑器的导出相同，CR LF）"),
         QStringLiteral("不给 OUT 时写到 FILE 旁边的 .txt 文件（--csv 时为 .csv）；\n"
                        "OUT 为 - 时写到标准输出。两种文件的内容完全相同。"),
         RunExport},
        {QStringLiteral("import"), QStringLiteral("IN [OUT.dtt] --type NN"),
         QStringLiteral("把文本行导入为方案（与编辑器新建、导入、保存的结果相同）"),
         QStringLiteral(
             "NN 是方案类型（11 到 55，两位各为 1 到 5）。空行被删除，按前列排序，\n"
             "写成 88012 字节的方案文件。剩下超过 22001 行时拒绝。\n"
             "不给 OUT 时写到 IN 旁边的 .dtt 文件；IN 为 - 时读标准输入并写到标准输出。"),
         RunImport},
        {QStringLiteral("convert"),
         QStringLiteral("SCHEME.dtt [IN...] [-o OUT | --out-dir DIR] [--transcode]\n"
                        "                     [--input-encoding E] [--output-encoding E]"),
         QStringLiteral("用方案转换文本"),
         QStringLiteral(
             "不给 IN 时读标准输入；不给 -o 时写到标准输出。多个输入时必须给 --out-dir，\n"
             "每个输出与输入同名，放在 DIR 中，绝不覆盖输入。\n"
             "--transcode         两列都是双字节编码时，未匹配的字符从前列代码页转换到后列代码页\n"
             "--input-encoding E  前列为 Unicode 时文本的编码：utf-8、utf-16le 或 utf-16be\n"
             "                    （默认：有字节顺序标记的 UTF-16，否则 UTF-8）\n"
             "--output-encoding E 后列为 Unicode 时输出的编码（默认：与输入相同，双字节输入为 "
             "UTF-8）"),
         RunConvert},
        {QStringLiteral("sort"), QStringLiteral("IN OUT"),
         QStringLiteral("按前列代码排序方案并保存为 OUT"),
         QStringLiteral("与编辑器的排序顺序相同（前列相同的条目按编辑器的方式排列）。"), RunSort},
        {QStringLiteral("dump"), QStringLiteral("FILE.dtt"),
         QStringLiteral("列出方案类型、条目数和每个条目的十六进制代码"),
         QStringLiteral("第一行为 type=NN count=N，之后每个条目一行：前列代码 后列代码。"),
         RunDump},
    };
    return list;
}

QString usage()
{
    QString text = QStringLiteral(
        "用法：telvora-cli 命令 参数...\n"
        "处理 Telvora 方案文件（.dtt）和文本。文件名为 - 时表示标准输入或标准输出。\n\n命令：\n");
    for (const Command& c : commands())
        text += u"  " + c.name.leftJustified(8) + u' ' + c.summary + u"\n      " + c.name + u' ' +
                c.synopsis + u'\n';
    text += QStringLiteral(
        "\n选项：\n  --help       显示本说明（telvora-cli 命令 --help 显示该命令的说明）\n"
        "  --version    显示版本\n\n"
        "退出码：0 成功，1 出错或 check 发现问题，2 用法错误。\n");
    return text;
}

QString commandHelp(const Command& c)
{
    return QStringLiteral("用法：telvora-cli %1 %2\n%3。\n\n%4\n")
        .arg(c.name, c.synopsis, c.summary, c.details);
}

int usageError(const QString& message)
{
    // One line, as every error: the hint goes with it.
    printErr(u"telvora-cli: " + message + QStringLiteral("（用法见 telvora-cli --help）\n"));
    return ExitUsage;
}

// File names are byte strings. One that is not valid UTF-8 would reach the
// system as another name once decoded, so it is refused before anything is
// opened; the message shows its odd bytes as \xHH.
QString invalidUtf8Argument(int argc, char** argv)
{
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
#else
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        if (QString::fromUtf8(raw).toUtf8() == raw)
            continue;
        QString shown;
        for (char c : raw) {
            const auto b = static_cast<unsigned char>(c);
            shown += b >= 0x20 && b < 0x7F
                         ? QString(QChar(char16_t(b)))
                         : u"\\x" + QString::number(b, 16).toUpper().rightJustified(2, u'0');
        }
        return shown;
    }
#endif
    return {};
}

} // namespace

namespace Cli {

int RunDump(const QStringList& args)
{
    const Arguments a = parseArguments(QStringLiteral("dump"), args, {}, {});
    if (a.positional.size() != 1)
        throw UsageError(QStringLiteral("dump 需要一个参数：FILE.dtt"));
    const auto codes = loadScheme(a.positional[0]);
    QString out = u"type=" + QString::number(codes->SchemeType) + u" count=" +
                  QString::number(codes->Count) + u'\n';
    out.reserve(out.size() + codes->Count * 10);
    for (int k = 0; k < codes->Count; ++k)
        out += hexWord(codes->Entries[size_t(k)].Front) + u' ' +
               hexWord(codes->Entries[size_t(k)].Back) + u'\n';
    writeOut(out.toUtf8());
    return ExitOk;
}

int RunSort(const QStringList& args)
{
    const Arguments a = parseArguments(QStringLiteral("sort"), args, {}, {});
    if (a.positional.size() != 2)
        throw UsageError(QStringLiteral("sort 需要两个参数：IN OUT"));
    const auto codes = loadScheme(a.positional[0]);
    codes->SortByFront();
    writeWhole(a.positional[1], codes->ToBytes());
    return ExitOk;
}

} // namespace Cli

int main(int argc, char** argv)
{
    FileSystem::IgnoreBrokenPipe();
    QCoreApplication app(argc, argv);
    if (const QString bad = invalidUtf8Argument(argc, argv); !bad.isEmpty())
        return usageError(QStringLiteral("参数不是有效的 UTF-8，不能用作文件名：") + bad);
    // Decoded as they were checked, whatever the locale says.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromUtf8(argv[i]);
    if (args.isEmpty())
        return usageError(QStringLiteral("没有给出命令"));
    if (args.first() == u"--help" || args.first() == u"-h") {
        printOut(usage());
        return ExitOk;
    }
    if (args == QStringList{QStringLiteral("--version")}) {
        printOut(QStringLiteral("telvora-cli " TELVORA_VERSION "\n"));
        return ExitOk;
    }
    const QString name = args.takeFirst();
    for (const Command& c : commands()) {
        if (c.name != name)
            continue;
        if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
            printOut(commandHelp(c));
            return ExitOk;
        }
        try {
            return c.run(args);
        } catch (const UsageError& e) {
            return usageError(e.message());
        } catch (const std::exception& e) {
            printErr(u"telvora-cli: " + errorMessage(e) + u'\n');
            return ExitFailure;
        }
    }
    return usageError(QStringLiteral("未知命令“%1”").arg(name));
}
