#include "AboutBoxLibrarySystem.h"

#include <QLibrary>
#include <QList>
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
    // Never unloaded or freed: the box may be up until the very end. Kept
    // here, so that what is never freed stays reachable rather than lost
    // (the leak checker of the sanitizer suite tells the two apart).
    static auto* const loaded = new QList<QLibrary*>;
    auto* library = new QLibrary(path);
    if (!library->load()) {
        *error = library->errorString();
        delete library;
        return nullptr;
    }
    loaded->append(library);
    return library;
}

void* Symbol(void* module, const char* name)
{
    auto* library = static_cast<QLibrary*>(module);
    return reinterpret_cast<void*>(library->resolve(name));
}

} // namespace AboutBoxSystem
