#pragma once

#include "OptionParser.h"

#include <QString>
#include <QStringList>

class TForm1;

// `telvora [FILE.dtt]`: the editor started with a scheme open, as if it had
// been chosen with Open right after start-up.
struct TCommandLine
{
    using TAction = TStartAction;
    TAction Action = TAction::Run;
    // The scheme to open after start-up, as given; empty for none.
    QString FileName;
    // With Usage: what was wrong, for the message.
    QString Problem;
};

// Args without the program's own name. Qt's standard options (-platform,
// -style, ...) are left for QApplication and count as known.
TCommandLine ParseCommandLine(const QStringList& Args);
// The raw argv, the arguments as the system gives them (Console::Arguments).
TCommandLine ParseCommandLine(int argc, char* argv[]);

// Help, version and usage errors are answered on the console before any
// window exists, so they work without a display. The exit code: 0, or 2 for
// a usage error.
int AnswerOnConsole(const TCommandLine& CommandLine);

// Opens the scheme named on the command line as Open does, relative names
// against the current folder. A file that cannot be opened gets Open's own
// error in the error box, also printed on stderr for whoever started the
// program from a terminal, and the new scheme stays.
void OpenFromCommandLine(TForm1& Form, const QString& FileName);
