#include "Shell.h"

#include <QDesktopServices>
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
