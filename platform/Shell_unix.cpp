// The desktop's services on freedesktop systems: Qt's desktop services open
// documents and folders, xdg-mime knows what is registered.

#include "Shell.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

void TShellServices::OpenDocument(const QString& path)
{
    // The desktop services need a GUI application; a tool without one has no
    // desktop to hand the file to.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TShellServices::OpenFolder(const QString& folder)
{
    // The desktop's file manager shows a folder handed to it.
    OpenDocument(folder);
}

bool TShellServices::HasDefaultProgram(const QString& path)
{
    const QString type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}
