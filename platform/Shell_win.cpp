// The shell's services on Windows: ShellExecuteW opens a document with the
// program registered for its type, Explorer shows a folder, the registry's
// file associations say what is registered.

#include "Shell.h"

#include "WindowServices.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shlwapi.h>

#include <QFileInfo>

void TShellServices::OpenDocument(const QString& path)
{
    WindowServices::ShellOpen(path.toStdString());
}

void TShellServices::OpenFolder(const QString& folder)
{
    // As the program always has: Explorer with the folder, its trailing
    // backslash included.
    StartProgram(QStringLiteral("Explorer.exe"), {folder});
}

bool TShellServices::HasDefaultProgram(const QString& path)
{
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
