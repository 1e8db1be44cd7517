#pragma once

#include <QString>
#include <QStringList>

// A program run as a person runs it in cmd.exe: on a console of its own, whose
// screen is read back as text. What a program writes there are the
// characters themselves (WriteConsoleW), never bytes in a code page, so a
// message shows exactly what the program took from its command line.
// Windows only.
namespace testkit {

struct TConsoleRun
{
    int ExitCode = -1;  // -1: did not start or did not end in time
    QString Text;       // the console's output, its control sequences and \r left out
    QString Error;      // why there is no exit code
};

TConsoleRun RunOnConsole(const QString& program, const QStringList& args, int timeoutMs = 30000);

} // namespace testkit
