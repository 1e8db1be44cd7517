#include "CommandLine.h"
#include "Dialogs.h"
#include "Errors.h"
#include "FileSystem.h"
#include "Form1.h"
#include "Global.h"
#include "TelvoraEvent.h"

#include "CodePage.h"
#include "QtTranslations.h"

#include <QApplication>

#include <cstdio>

namespace {

// Shown in the error box and, for the case that no box can be seen, on stderr.
int fail(const QString& message)
{
    std::fprintf(stderr, "telvora: %s\n", message.toLocal8Bit().constData());
    ShowErrorBox(message);
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    FileSystem::IgnoreBrokenPipe();
    const TCommandLine commandLine = ParseCommandLine(argc, argv);
    if (commandLine.Action != TCommandLine::TAction::Run)
        return AnswerOnConsole(commandLine);

    QApplication application(argc, argv);
    QApplication::setApplicationName(ProgramName);
    QApplication::setApplicationVersion(ProgramVersion);
    // Ties the windows to telvora.desktop, whose icon the desktop shows.
    QGuiApplication::setDesktopFileName(QStringLiteral("telvora"));
    InstallQtChineseTranslations();

    // Every byte-string path and cell depends on this setting; a wrong one
    // must stop the program before it shows a single character wrongly.
    try {
        CodePage::systemAnsiCodePage();
    } catch (const std::exception& e) {
        return fail(errorMessage(e));
    }

    try {
        // The change notification lives from before the main window until after it.
        GridChangeEventScope gridChangeEvent;
        SetApplicationTitle(QStringLiteral("Telvora"));
        TForm1 form;
        form.show();
        OpenFromCommandLine(form, commandLine);
        return application.exec();
    } catch (const std::exception& e) {
        return fail(errorMessage(e));
    } catch (...) {
        return fail(QStringLiteral("未知错误"));
    }
}
