#pragma once

// How the about-box library is loaded, one implementation per system (the
// dynamic loader on POSIX systems, LoadLibraryW on Windows).

#include <QString>

namespace AboutBoxSystem {

// The library's file name on this system.
QString FileName();
// Loads the library at Path; null with the loader's reason in Error when it
// cannot be loaded.
void* Open(const QString& path, QString* error);
// The address of an exported function, or null.
void* Symbol(void* module, const char* name);

} // namespace AboutBoxSystem
