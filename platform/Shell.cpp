#include "Shell.h"

#include "CodePage.h"
#include "WindowServices.h"

#include <QDesktopServices>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QGuiApplication>
#include <QUrl>

namespace {

TShellServices* installed = nullptr;

} // namespace

TShellServices::~TShellServices() = default;

void TShellServices::OpenDocument(const QString& path)
{
    // The desktop services need a GUI application; a tool without one has no
    // desktop to hand the file to.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace {

// Paths and arguments as the system's program start takes them: the ANSI
// code page on Windows, the file-name encoding elsewhere.
std::string systemText(const QString& text)
{
#ifdef Q_OS_WIN
    return CodePage::fromUnicode(CodePage::systemAnsiCodePage(), text).toStdString();
#else
    return QFile::encodeName(text).toStdString();
#endif
}

} // namespace

int TShellServices::StartProgram(const QString& program, const QStringList& arguments)
{
    std::vector<std::string> args;
    for (const QString& a : arguments)
        args.push_back(systemText(a));
    return WindowServices::StartProgram(systemText(program), args);
}

bool TShellServices::HasDefaultProgram(const QString& path)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    Q_UNUSED(path);
    return true;
#else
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
#endif
}

TShellServices& Shell()
{
    static TShellServices desktop;
    return installed ? *installed : desktop;
}

void SetShell(TShellServices* services)
{
    installed = services;
}

TShellOverride::TShellOverride(TShellServices& services) : FPrevious(installed)
{
    installed = &services;
}

TShellOverride::~TShellOverride()
{
    installed = FPrevious;
}
