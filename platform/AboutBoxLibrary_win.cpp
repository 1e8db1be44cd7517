#include "AboutBoxLibrarySystem.h"

#include "Errors.h"

#include <windows.h>

namespace AboutBoxSystem {

QString FileName()
{
    return QStringLiteral("Kestrin.dll");
}

void* Open(const QString& path, QString* error)
{
    // By its full path: no other Kestrin.dll on the search path can stand in
    // for ours. What it links (Qt) is found beside the program.
    const HMODULE module = ::LoadLibraryW(reinterpret_cast<const wchar_t*>(path.utf16()));
    if (!module) {
        *error = path + u"：" + SystemErrorText(LastSystemError());
        return nullptr;
    }
    return module;
}

void* Symbol(void* module, const char* name)
{
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

} // namespace AboutBoxSystem
