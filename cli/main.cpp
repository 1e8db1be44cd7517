// telvora-cli: the scheme and conversion cores on the command line, for batch
// work. Messages and help are in Chinese, file names as given; exit 0 when
// done and clean, 1 when the data has problems, 2 on trouble (usage, files).

#include "CliSupport.h"
#include "Commands.h"
#include "Console.h"
#include "FileSystem.h"

#include <QCoreApplication>

#include <algorithm>

#include <vector>

using namespace Cli;
using namespace Qt::StringLiterals;

namespace {

// What every command takes besides its own options.
const QList<QCommandLineOption>& commonOptions()
{
    static const QList<QCommandLineOption> list = {
        {{u"h"_s, u"help"_s}, u"显示本说明后退出"_s},
        {{u"V"_s, u"version"_s}, u"显示版本后退出"_s},
    };
    return list;
}

QString usage()
{
    QString text =
        u"用法：telvora-cli [选项] 命令 [参数...]\n"
        u"处理 Telvora 方案文件（.dtt）和文本。文件名为 - 时表示标准输入或标准输出；\n"
        u"-- 之后的参数都是文件名，不是选项。\n\n命令：\n"_s;
    // The summaries in one column, two spaces after the longest name at least
    // (completion reads the names off these lines).
    qsizetype width = 8;
    for (const Command& c : Commands())
        width = std::max(width, c.name.size() + 1);
    for (const Command& c : Commands())
        text += u"  " + c.name.leftJustified(width) + u' ' + c.summary + u"\n      " + c.name +
                u' ' + c.synopsis + u'\n';
    text += u"\n选项（每个命令也都有）：\n"_s + OptionsHelp(commonOptions()) +
            u"“telvora-cli 命令 --help”显示该命令的说明和选项。\n\n"
            u"退出码：0 完成，没有发现问题；1 数据有问题（check 发现了问题，convert\n"
            u"--strict 时有字符丢失，表格文本不是其编码的有效文本）；2 出了麻烦（用法错误，\n"
            u"文件不能读取或写入）。\n"_s;
    return text;
}

QString commandHelp(const Command& c)
{
    return u"用法：telvora-cli "_s + c.name + u' ' + c.synopsis + u'\n' + c.summary + u"。\n\n"_s +
           WrappedHelp(c.details) + u"\n\n选项：\n"_s +
           OptionsHelp(c.options + commonOptions(), true);
}

QString version()
{
    return u"telvora-cli " TELVORA_VERSION u"\n"_s;
}

// One line, as every error, "telvora-cli: COMMAND：reason", with the hint.
int usageError(const QString& command, const QString& message)
{
    const QString subject = command.isEmpty() ? QString() : command + u'：';
    const QString help = command.isEmpty() ? u"telvora-cli --help"_s
                                           : u"telvora-cli "_s + command + u" --help"_s;
    printErr(u"telvora-cli: "_s + subject + message + u"（用法见 "_s + help + u"）\n"_s);
    return ExitTrouble;
}

int runCommand(const Command& c, const QStringList& args)
{
    TParsedOptions parsed;
    try {
        parsed = ParseOptions(c.options + commonOptions(), args);
    } catch (const UsageError& e) {
        return usageError(c.name, e.message());
    }
    if (parsed.isSet(u"help"_s)) {
        printOut(commandHelp(c));
        return ExitOk;
    }
    if (parsed.isSet(u"version"_s)) {
        printOut(version());
        return ExitOk;
    }
    try {
        return c.run(parsed);
    } catch (const UsageError& e) {
        return usageError(c.name, e.message());
    } catch (const std::exception& e) {
        reportError(e);
        return exitCodeOf(e);
    }
}

// telvora-cli [-h | -V] COMMAND ARGS...: the options before the command are
// the program's own.
int dispatch(const QStringList& args)
{
    qsizetype first = 0;
    while (first < args.size() && args[first].startsWith(u'-') && args[first] != u"-")
        ++first;
    TParsedOptions own;
    try {
        own = ParseOptions(commonOptions(), args.first(first));
    } catch (const UsageError& e) {
        return usageError({}, e.message());
    }
    const QStringList rest = args.sliced(first);
    const Command* command = nullptr;
    if (!rest.isEmpty()) {
        for (const Command& c : Commands())
            if (c.name == rest.first())
                command = &c;
        if (!command && !own.isSet(u"version"_s))
            return usageError({}, u"未知命令“"_s + rest.first() + u"”"_s);
    }
    if (own.isSet(u"help"_s)) {
        printOut(command ? commandHelp(*command) : usage());
        return ExitOk;
    }
    if (own.isSet(u"version"_s)) {
        printOut(version());
        return ExitOk;
    }
    if (!command)
        return usageError({}, u"没有给出命令"_s);
    return runCommand(*command, rest.sliced(1));
}

} // namespace

int main(int argc, char** argv)
{
    FileSystem::IgnoreBrokenPipe();
    // Qt takes the options it knows (-qmljsdebugger=..., wherever they stand,
    // even after --) out of what it is given: it gets a copy, and the
    // arguments are read as the user gave them.
    std::vector<char*> forQt(argv, argv + argc);
    forQt.push_back(nullptr);
    int qtArgc = argc;
    QCoreApplication app(qtArgc, forQt.data());
    // Schemes, texts and exports pass through the standard streams byte for
    // byte, on every system.
    Console::SetBinary(stdin);
    Console::SetBinary(stdout);
    Console::SetBinary(stderr);
    // File names are byte strings on POSIX systems. One that is not valid
    // UTF-8 would reach the system as another name once decoded, so it is
    // refused before anything is opened; the message shows its odd bytes as
    // \xHH. Decoded as they were checked, whatever the locale says.
    const Console::TArguments arguments = Console::Arguments(argc, argv);
    if (!arguments.Invalid.isEmpty())
        return usageError({}, u"参数不是有效的 UTF-8，不能用作文件名："_s + arguments.Invalid);
    try {
        return dispatch(arguments.Values);
    } catch (const std::exception& e) {
        // Help or a version that could not be written.
        reportError(e);
        return exitCodeOf(e);
    }
}
