#include "CommandLine.h"

#include "Errors.h"
#include "Form1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int ExitOk = 0;
constexpr int ExitUsage = 2;

// Qt's own options, which QApplication takes out of the arguments itself:
// those that take a value (as the next argument or after '='), then flags.
const QStringList QtValueOptions = {u"platform"_s,
                                    u"platformpluginpath"_s,
                                    u"platformtheme"_s,
                                    u"plugin"_s,
                                    u"qwindowgeometry"_s,
                                    u"geometry"_s,
                                    u"qwindowtitle"_s,
                                    u"title"_s,
                                    u"qwindowicon"_s,
                                    u"icon"_s,
                                    u"style"_s,
                                    u"stylesheet"_s,
                                    u"session"_s,
                                    u"display"_s,
                                    u"name"_s};
const QStringList QtFlagOptions = {u"reverse"_s, u"widgetcount"_s, u"nograb"_s, u"dograb"_s,
                                   u"sync"_s};

void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

TCommandLine usage(const QString& problem)
{
    TCommandLine result;
    result.Action = TCommandLine::TAction::Usage;
    result.Problem = problem;
    return result;
}

} // namespace

TCommandLine ParseCommandLine(const QStringList& Args)
{
    QStringList names;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < Args.size(); ++i) {
        const QString& arg = Args[i];
        if (optionsEnded || !arg.startsWith(u'-') || arg == u"-") {
            names << arg;
            continue;
        }
        if (arg == u"--") {
            optionsEnded = true;
            continue;
        }
        if (arg == u"-h" || arg == u"--help") {
            TCommandLine result;
            result.Action = TCommandLine::TAction::Help;
            return result;
        }
        if (arg == u"-v" || arg == u"--version") {
            TCommandLine result;
            result.Action = TCommandLine::TAction::Version;
            return result;
        }
        const QString option = arg.mid(arg.startsWith(u"--") ? 2 : 1);
        const QString key = option.section(u'=', 0, 0);
        if (QtFlagOptions.contains(key) && !option.contains(u'='))
            continue;
        if (QtValueOptions.contains(key)) {
            if (!option.contains(u'=')) {
                if (i + 1 >= Args.size())
                    return usage(u"选项 "_s + arg + u" 缺少参数"_s);
                ++i;
            }
            continue;
        }
        return usage(u"未知选项："_s + arg);
    }
    if (names.size() > 1)
        return usage(u"只能打开一个方案文件，却给了 "_s + QString::number(names.size()) +
                     u" 个："_s + names.join(u"、"_s));
    TCommandLine result;
    if (!names.isEmpty())
        result.FileName = names.front();
    return result;
}

TCommandLine ParseCommandLine(int argc, char* argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QFile::decodeName(argv[i]);
    return ParseCommandLine(args);
}

int AnswerOnConsole(const TCommandLine& CommandLine)
{
    switch (CommandLine.Action) {
    case TCommandLine::TAction::Run:
        return ExitOk;
    case TCommandLine::TAction::Help:
        print(stdout, u"用法：telvora [选项] [方案文件.dtt]\n"
                      u"启动 Telvora 字符转换方案编辑器；给出方案文件时，启动后即打开它，\n"
                      u"与用“打开方案文件”选择它相同。\n"
                      u"\n"
                      u"选项：\n"
                      u"  -h, --help     显示本说明后退出\n"
                      u"  -v, --version  显示版本后退出\n"
                      u"  --             其后的参数都是文件名\n"
                      u"Qt 的标准选项（如 -platform、-style）同样可用。\n"_s);
        return ExitOk;
    case TCommandLine::TAction::Version:
        print(stdout, u"telvora " TELVORA_VERSION u"\n"_s);
        return ExitOk;
    case TCommandLine::TAction::Usage:
        print(stderr, u"telvora："_s + CommandLine.Problem + u"\n用 telvora --help 查看用法。\n"_s);
        return ExitUsage;
    }
    return ExitUsage;
}

void OpenFromCommandLine(TForm1& Form, const QString& FileName)
{
    const QString path =
        QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(FileName).absoluteFilePath()));
    TForm1::RunCommand([&] {
        try {
            // Open's dialog never hands over a missing file or a folder; a
            // typed name can be either, and says so rather than nothing (a
            // missing file as the load itself says it).
            if (QFileInfo(path).isDir())
                throw InOutError(path, u"是文件夹，不是方案文件"_s);
            Form.OpenSchemeFile(path);
        } catch (const std::exception& e) {
            print(stderr, u"telvora: "_s + errorMessage(e) + u'\n');
            throw;
        }
    });
}
