#pragma once

#include <QString>

#include <string>

// A path or an argument as the system's calls take it: the file-name
// encoding on freedesktop systems (Shell_unix.cpp), UTF-8 on Windows
// (Shell_win.cpp), where the window services pass it on as UTF-16.
std::string SystemText(const QString& text);
