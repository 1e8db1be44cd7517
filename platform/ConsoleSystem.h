#pragma once

// The system side of Console.h, one implementation per system (read(2) on
// POSIX systems, ReadFile on Windows).

#include <QString>

namespace Console::System {

// Reads at most Size bytes of the process's standard input into Data: how
// many it read, 0 at the end of the input (a pipe whose writer has gone
// included), or -1 with the system's reason in Error.
qint64 ReadStandardInput(char* data, qint64 size, QString& error);

} // namespace Console::System
