#include "AboutBoxLibrarySystem.h"

#include <QLibrary>
#include <QtGlobal>

namespace AboutBoxSystem {

QString FileName()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("libKestrin.dylib");
#else
    return QStringLiteral("libKestrin.so");
#endif
}

void* Open(const QString& path, QString* error)
{
    // Never unloaded or freed: the box may be up until the very end.
    auto* library = new QLibrary(path);
    if (!library->load()) {
        *error = library->errorString();
        delete library;
        return nullptr;
    }
    return library;
}

void* Symbol(void* module, const char* name)
{
    auto* library = static_cast<QLibrary*>(module);
    return reinterpret_cast<void*>(library->resolve(name));
}

} // namespace AboutBoxSystem
