#pragma once

// Our programs run as a person runs them, for the suites that compare what
// they do: to their end, with what they wrote and how they ended.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace testkit {

struct TRun
{
    bool Ended = false;   // it ran to its end (or crashed) within the time
    bool Crashed = false; // it ended by a crash or a kill
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;

    // The exit code, -1 when it did not end by itself.
    int Status() const { return Ended && !Crashed ? ExitCode : -1; }
};

struct TRunOptions
{
    QByteArray Input;               // its standard input, closed after
    QString Folder;                 // its working folder, when given
    QString OutputFile;             // its standard output goes there, when given
    int TimeoutMs = 180000;         // how long it may take
    std::function<void(QProcess&)> Prepare; // the environment, a child modifier, ...
    // Called once it has started, before its input is written (to reach
    // into the running program).
    std::function<void(QProcess&)> Started;
};

// Runs Program with Args to its end. A program that did not start is started
// once more (wine may fail a start on a busy machine, and a program that never
// started did nothing); one that does not start then, or is still running at
// the time-out (it is killed), fails the current test with a message that
// says which, and its Status is -1: neither ever reads as an exit code.
TRun RunProgram(const QString& program, const QStringList& args, const TRunOptions& options = {});

} // namespace testkit
