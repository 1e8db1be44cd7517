// Ostrel, the converter that applies the editor's schemes to texts.

#include "CommandLine.h"
#include "Console.h"
#include "Dialogs.h"
#include "FileSystem.h"
#include "Global.h"
#include "MsgGo.h"
#include "OstrelWindow.h"
#include "QtTranslations.h"
#include "WindowServices.h"

#include <QApplication>
#include <QDir>

#include <chrono>
#include <cstdio>

namespace {

// A running Ostrel that takes no files within this time is passed by.
constexpr std::chrono::seconds HandoverBound{10};

} // namespace

int main(int argc, char* argv[])
{
    FileSystem::IgnoreBrokenPipe();
    const TOstrelCommandLine commandLine =
        ParseOstrelCommandLine(Console::Arguments(argc, argv), QDir::currentPath());
    if (!commandLine.Refused.isEmpty())
        Console::Print(stderr, u"Ostrel: " + commandLine.Refused + u'\n');
    if (commandLine.Action != TOstrelCommandLine::TAction::Run)
        return AnswerOstrelCommandLine(commandLine);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrel"));
    QApplication::setApplicationVersion(ProgramVersion);
    // Ties the window to ostrel.desktop, whose icon the desktop shows.
    QGuiApplication::setDesktopFileName(QStringLiteral("ostrel"));
    InstallQtChineseTranslations();
    SetApplicationTitle(QStringLiteral("Ostrel"));
    qCInfo(lcOstrelWindow, "start %lld",
           static_cast<long long>(QCoreApplication::applicationPid()));

    TOstrelWindow window(DefaultSchemeSources());
    std::string error;
    if (!window.OpenWindowLink(&error)) {
        // One Ostrel a graphical session: a second start hands its files to
        // the running one and brings it up.
        const TWindowHandle running = FindConverterWindow();
        if (running != 0) {
            if (commandLine.Open.IsEmpty()) {
                RestoreWindow(running);
                return 0;
            }
            const auto answer = WindowServices::SendWindowData(
                running, OpenRequestKind, EncodeOpenRequest(commandLine.Open),
                std::chrono::duration_cast<WindowServices::TBound>(HandoverBound));
            if (answer == OpenRequestTaken) {
                RestoreWindow(running);
                return 0;
            }
            // The files are not lost: this start takes them itself.
            std::fprintf(stderr,
                         "Ostrel: 正在运行的 Ostrel 没有接收这些文件（%s），在新窗口中打开\n",
                         answer ? "被拒绝" : WindowServices::LastError().c_str());
        } else {
            // Converting works all the same; only the editor cannot reach us.
            std::fprintf(stderr, "Ostrel: 编辑器找不到本窗口（%s）\n", error.c_str());
        }
    }
    window.Open(commandLine.Open, commandLine.Refused);
    window.show();
    return application.exec();
}
