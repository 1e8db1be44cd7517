#pragma once

// The edge between a command-line program and the system's console: its
// arguments, its standard streams and its own name, one implementation per
// system.

#include <QString>
#include <QStringList>

#include <QIODevice>

#include <cstdio>
#include <memory>

namespace Console {

struct TArguments
{
    // argv[1] onwards, as the system gives them: UTF-8 byte strings decoded
    // on POSIX systems, the wide command line on Windows.
    QStringList Values;
    // On POSIX systems, the first argument that is not valid UTF-8 (it would
    // name another file once decoded), its odd bytes shown as \xHH; empty when
    // every argument is fine. Always empty on Windows.
    QString Invalid;
    // Where in Values every such argument stands (its decoded form there is
    // another name). Always empty on Windows.
    QList<qsizetype> InvalidAt;
};
TArguments Arguments(int argc, char** argv);

// Whether Stream is a terminal (a console window on Windows) rather than a
// file or a pipe.
bool IsTerminal(std::FILE* stream);

// Bytes written to or read from Stream pass unchanged: no CR LF translation
// on Windows, where the C runtime would otherwise add a CR before every LF.
void SetBinary(std::FILE* stream);

// The process's standard input as a device that reads it to its end, open
// for reading (sequential, unbuffered): the end of a pipe whose writer has
// gone is the end of the input on every system (on Windows a pipe says so
// with an error that the C runtime's streams report as a failure).
std::unique_ptr<QIODevice> OpenStandardInput();

// The code page of messages and help written into a file or a pipe, the one
// their readers expect: UTF-8 (65001) on POSIX systems; on Windows the
// console's output code page, the OEM code page when the process has no
// console, as cmd's own commands write them (type, find and PowerShell read
// them so).
int MessageCodePage();

// Writes Text, a message or help, to Stream: on a Windows console the
// characters themselves, whatever the console's code page; into a file or a
// pipe in MessageCodePage(), a character it lacks written as "?". (What a
// command converts or exports is bytes, and goes out as such.) False when not
// all of it was written, the reason then in LastSystemError().
bool WriteText(std::FILE* stream, const QString& text);

// Writes Text as WriteText does and flushes Stream. On failure (a full disk,
// a reader that has gone, a closed stream, a console that refused it) returns
// the reason, "写入失败：" and the system's text as the atomic writer gives
// its own; empty when all of it was written.
QString Print(std::FILE* stream, const QString& text);

// The file name of the program Base on this system ("Ostrel" ->
// "Ostrel.exe" on Windows).
QString ExecutableName(const QString& base);

} // namespace Console
