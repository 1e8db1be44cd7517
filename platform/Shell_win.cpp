// The desktop's shell services on Windows: the system's own file
// associations (ShellExecuteW), Explorer for a folder, and program start.

#include "Shell.h"

#include "SystemText.h"
#include "WindowServices.h"

#include <windows.h>
#include <shlwapi.h>

#include <QFileInfo>

std::string SystemText(const QString& text)
{
    // UTF-8, which the window services hand to the system as UTF-16: no path
    // goes through the ANSI code page, which cannot hold every name.
    return text.toStdString();
}

void TShellServices::OpenDocument(const QString& path, const TOpenFailed& failed)
{
    // The system says at once whether anything is registered for the type.
    if (WindowServices::ShellOpen(SystemText(path)) <= 32 && failed)
        failed(path);
}

void TShellServices::OpenFolder(const QString& path, const TOpenFailed& failed)
{
    // As the program always has: Explorer with the folder, its trailing
    // backslash included.
    if (StartFailed(StartProgram(QStringLiteral("Explorer.exe"), {path})) && failed)
        failed(path);
}

bool TShellServices::HasDefaultProgram(const QString& path)
{
    // The file associations, as ShellExecuteW will read them.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return false;
    const std::wstring extension = QString(u'.' + suffix).toStdWString();
    wchar_t program[MAX_PATH * 2];
    DWORD size = DWORD(std::size(program));
    return ::AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE, extension.c_str(), L"open",
                               program, &size) == S_OK &&
           size > 1;
}
