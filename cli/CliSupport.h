#pragma once

// What every command of telvora-cli shares: standard input and output as "-",
// atomic output files, messages and the exit codes.

#include "AtomicFile.h"
#include "Errors.h"
#include "OptionParser.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <memory>

class QIODevice;
class TCodes;

namespace Cli {

// Exit codes as diff and grep have them.
constexpr int ExitOk = 0;       // done, and nothing wrong found
constexpr int ExitFindings = 1; // the data has problems: check's findings, an invalid text
constexpr int ExitTrouble = 2;  // wrong usage, a file that cannot be read or written

// One error on standard error, "telvora-cli: FILE：reason", and the exit code
// it stands for.
void reportError(const std::exception& e);
int exitCodeOf(const std::exception& e);

// Writes UTF-8 text to standard output (throwing InOutError when it does not
// all arrive) or standard error.
void printOut(const QString& text);
void printErr(const QString& text);
void writeOut(const QByteArray& bytes);

bool isStdStream(const QString& path);
// How a file is named in messages: as the system writes paths (backslashes
// on Windows); "-" is "标准输入" or "标准输出".
QString inputName(const QString& path);
QString outputName(const QString& path);

// A scheme as it stands in a file or on standard input ("-"), its Count not
// looked at; Size, when given, receives the input's length in bytes.
std::unique_ptr<TCodes> readScheme(const QString& path, qint64* size = nullptr);
// The same with the Count rule applied.
std::unique_ptr<TCodes> loadScheme(const QString& path);

// The encodings (EncodingId) of a scheme's two columns as the editor's table
// shows them once the file is open: a type that is none of the 25 leaves a new
// table's two GBK columns.
struct ShownEncodings
{
    int front = 0, back = 0;
};
ShownEncodings shownEncodings(int schemeType);

// A scheme's rows as the editor's table shows them once the file is open: the
// encoding of each column (shownEncodings), and each row's cells as GetCellCode
// reads them, rows 1 to Count (index 0 unused). The Count must be valid.
struct ShownColumns
{
    int frontId = 0, backId = 0;
    QList<QByteArray> front, back;
};
ShownColumns shownColumns(const TCodes& codes);

// Refuses to write Out when it is one of the files Inputs, by name or as a
// standard stream ("-" for either): a text written over its scheme, or a
// scheme over its text, would lose the input (sort may write over its input
// by name, as Save does), and standard output that is an input (">> in.txt")
// would have it read back while it is written, without end.
void refuseOverInput(const QStringList& inputs, const QString& out);
void refuseOverInput(const QString& in, const QString& out);

// Where a command that reads one file writes another: OUT as the user named
// it (the argument after the input, or -o OUT; not both), or MadeUp, a name
// the command makes up from the input. A made-up name never replaces a file
// the user did not name: one that exists is refused unless --force is given
// (a named one is replaced, atomically, as cp replaces it).
struct TOutput
{
    QString path;
    bool named = false;
};
TOutput chooseOutput(const TParsedOptions& args, const QString& madeUp);

// Standard output as a made-up output is refused for a binary scheme file
// when it is a terminal; named ("-o -"), it is written.
void refuseBinaryToTerminal(const TOutput& output);

// Whether Stream (stdout, stderr) is a terminal rather than a file or a pipe.
bool isTerminal(std::FILE* stream);

// Opens a file or standard input for reading, unbuffered; throws InOutError.
std::unique_ptr<QIODevice> openInput(const QString& path);
// Reads Path to its end, keeping its first Keep bytes; Total gets how many
// there were. A stream of any length costs no more memory than Keep.
QByteArray readStart(const QString& path, qint64 keep, qint64& total);

// Where a command writes: the shared atomic writer for a file (it appears
// whole or not at all), standard output for "-". A file in a folder that does
// not exist is refused naming the folder. A name the command made up
// (TOutput::named false) is never followed as a link and is taken only while
// free.
std::unique_ptr<TAtomicFile> openOutput(const QString& path,
                                        TAtomicFile::TNaming naming = TAtomicFile::TNaming::Given);

void writeWhole(const QString& path, const QByteArray& bytes,
                TAtomicFile::TNaming naming = TAtomicFile::TNaming::Given);
void writeWhole(const TOutput& output, const QByteArray& bytes);

} // namespace Cli
