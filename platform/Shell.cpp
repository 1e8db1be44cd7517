// The choice of shell services; the desktop's own are in Shell_unix.cpp and
// Shell_win.cpp.

#include "Shell.h"

#include "SystemText.h"
#include "WindowServices.h"

namespace {

TShellServices* installed = nullptr;

} // namespace

TShellServices::~TShellServices() = default;

int TShellServices::StartProgram(const QString& program, const QStringList& arguments)
{
    std::vector<std::string> args;
    for (const QString& a : arguments)
        args.push_back(SystemText(a));
    return WindowServices::StartProgram(SystemText(program), args);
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
