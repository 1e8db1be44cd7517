#include "Shell.h"

#include "WindowServices.h"

namespace {

TShellServices* installed = nullptr;

} // namespace

TShellServices::~TShellServices() = default;

int TShellServices::StartProgram(const QString& program, const QStringList& arguments)
{
    // The window services take UTF-8 on every system (UTF-16 reaches the
    // system on Windows): no path goes through the ANSI code page.
    std::vector<std::string> args;
    for (const QString& a : arguments)
        args.push_back(a.toStdString());
    return WindowServices::StartProgram(program.toStdString(), args);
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
