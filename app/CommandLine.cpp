#include "CommandLine.h"

#include "Console.h"

#include "Errors.h"
#include "Form1.h"
#include "Global.h"
#include "OptionParser.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The editor's options, then Qt's own, known so that they pass.
QList<QCommandLineOption> options()
{
    QList<QCommandLineOption> list = {
        {{u"h"_s, u"help"_s}, u"显示本说明后退出"_s},
        {{u"V"_s, u"version"_s}, u"显示版本后退出"_s},
        {u"v"_s, u"显示版本后退出（与 -V 相同）"_s},
    };
    list[2].setFlags(QCommandLineOption::HiddenFromHelp);
    return list + QtApplicationOptions();
}

void print(FILE* stream, const QString& text)
{
    // The same bytes on every system (no CR added on Windows); a Windows
    // console gets the characters themselves.
    Console::SetBinary(stream);
    Console::WriteText(stream, text);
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
    TParsedOptions parsed;
    try {
        // Qt's options are words after one dash: "-platform offscreen".
        parsed = ParseOptions(options(), Args, TSingleDashWord::LongOption);
    } catch (const UsageError& e) {
        return usage(e.message());
    }
    TCommandLine result;
    if (parsed.isSet(u"help"_s)) {
        result.Action = TCommandLine::TAction::Help;
        return result;
    }
    if (parsed.isSet(u"version"_s) || parsed.isSet(u"v"_s)) {
        result.Action = TCommandLine::TAction::Version;
        return result;
    }
    const QStringList& names = parsed.positional();
    if (names.size() > 1)
        return usage(u"只能打开一个方案文件，却给了 "_s + QString::number(names.size()) +
                     u" 个："_s + names.join(u"、"_s));
    if (!names.isEmpty())
        result.FileName = names.front();
    return result;
}

TCommandLine ParseCommandLine(const Console::TArguments& Args)
{
    TCommandLine result = ParseCommandLine(Args.Values);
    if (result.Action == TCommandLine::TAction::Run && !Args.Invalid.isEmpty()) {
        result.FileName.clear();
        result.Refused = Args.Invalid;
    }
    return result;
}

TCommandLine ParseCommandLine(int argc, char* argv[])
{
    // Not argv's bytes: on Windows they went through the ANSI code page,
    // which cannot hold every file name.
    return ParseCommandLine(Console::Arguments(argc, argv));
}

int AnswerOnConsole(const TCommandLine& CommandLine)
{
    return AnswerStartAction(CommandLine.Action, u"telvora"_s,
                             u"用法：telvora [选项] [方案文件.dtt]\n"
                             u"启动 Telvora 字符转换方案编辑器；给出方案文件时，启动后即打开它，\n"
                             u"与用“打开方案文件”选择它相同。\n"_s,
                             options(), CommandLine.Problem);
}

void OpenFromCommandLine(TForm1& Form, const QString& FileName)
{
    const QString path =
        QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(FileName).absoluteFilePath()));
    TForm1::RunCommand([&] {
        try {
            // Open's dialog never hands over a missing file or a folder; a
            // typed name can be either, and says so rather than nothing.
            RequireFile(path, {.Folder = u"是文件夹，不是方案文件"_s});
            Form.OpenSchemeFile(path);
        } catch (const std::exception& e) {
            print(stderr, u"telvora: "_s + ConsoleMessage(e) + u'\n');
            throw;
        }
    });
}

void OpenFromCommandLine(TForm1& Form, const TCommandLine& CommandLine)
{
    if (!CommandLine.Refused.isEmpty()) {
        TForm1::RunCommand([&] {
            const InOutError refused(CommandLine.Refused,
                                     u"不是有效的 UTF-8，不能用作文件名"_s);
            print(stderr, u"telvora: "_s + ConsoleMessage(refused) + u'\n');
            throw refused;
        });
        return;
    }
    if (!CommandLine.FileName.isEmpty())
        OpenFromCommandLine(Form, CommandLine.FileName);
}
