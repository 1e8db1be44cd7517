#pragma once

#include <QString>

#include <string>

// A path or an argument as the system's calls take it: the file-name
// encoding on freedesktop systems (Shell_unix.cpp), the ANSI code page on
// Windows (Shell_win.cpp).
std::string SystemText(const QString& text);
