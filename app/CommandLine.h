#pragma once

#include "Console.h"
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
    // An argument that is not valid UTF-8, its odd bytes as \xHH: it would
    // name another file once decoded, so nothing is opened and the error box
    // says why. Empty when every argument is fine.
    QString Refused;
    // With Usage: what was wrong, for the message.
    QString Problem;
};

// Args without the program's own name. Qt's standard options (-platform,
// -style, ...) are left for QApplication and count as known.
TCommandLine ParseCommandLine(const QStringList& Args);
// The arguments as the system gives them (Console::Arguments), and the raw
// argv read that way.
TCommandLine ParseCommandLine(const Console::TArguments& Args);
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
// The same for what the command line asked: its FileName, or the error box
// for a Refused argument (the new scheme stays); nothing when it named none.
void OpenFromCommandLine(TForm1& Form, const TCommandLine& CommandLine);
