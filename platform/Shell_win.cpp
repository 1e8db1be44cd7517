// The desktop's shell services on Windows: the system's own file
// associations (ShellExecute) and program start.

#include "Shell.h"

#include "CodePage.h"
#include "SystemText.h"
#include "WindowServices.h"

std::string SystemText(const QString& text)
{
    return CodePage::fromUnicode(CodePage::systemAnsiCodePage(), text).toStdString();
}

void TShellServices::OpenDocument(const QString& path, const TOpenFailed& failed)
{
    // The system says at once whether anything is registered for the type.
    if (WindowServices::ShellOpen(SystemText(path)) <= 32 && failed)
        failed(path);
}

void TShellServices::OpenFolder(const QString& path, const TOpenFailed& failed)
{
    if (StartFailed(StartProgram(QStringLiteral("Explorer.exe"), {path})) && failed)
        failed(path);
}

bool TShellServices::HasDefaultProgram(const QString& path)
{
    Q_UNUSED(path);
    return true;
}
