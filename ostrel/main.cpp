// Ostrel, the converter that applies the editor's schemes to texts.

#include "Dialogs.h"
#include "FileSystem.h"
#include "Global.h"
#include "MsgGo.h"
#include "OstrelWindow.h"
#include "QtTranslations.h"
#include "WindowServices.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    FileSystem::IgnoreBrokenPipe();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrel"));
    InstallQtChineseTranslations();
    SetApplicationTitle(QStringLiteral("Ostrel"));
    qCInfo(lcOstrelWindow, "start %lld", static_cast<long long>(QCoreApplication::applicationPid()));

    TOstrelWindow window(UserDir());
    std::string error;
    if (!window.OpenWindowLink(&error)) {
        // One Ostrel a user: a second start brings the running one up.
        const TWindowHandle running = FindConverterWindow();
        if (running != 0) {
            RestoreWindow(running);
            return 0;
        }
        // Converting works all the same; only the editor cannot reach us.
        std::fprintf(stderr, "Ostrel: 编辑器找不到本窗口（%s）\n", error.c_str());
    }
    window.show();
    return application.exec();
}
