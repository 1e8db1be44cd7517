#pragma once

// Whether two names reach one file, for the refusals that keep an output from
// landing on an input: the command-line tool, Ostrel and the converter share
// them. One implementation of SameFile per system; the rest is common.

#include <QString>
#include <QStringList>

// Whether A and B are one existing file under any names: hard and symbolic
// links and relative names resolved (the device and inode on POSIX systems,
// the volume serial number and file index on Windows). False when either does
// not exist.
bool SameFile(const QString& a, const QString& b);

// Whether the process's standard output is the existing file Path, under
// any name (a shell's ">> in.txt" after an input in.txt): a text converted
// there would be read back while it is written, without end.
bool IsStandardOutput(const QString& path);
// The same for standard input ("< in.txt" with an output in.txt), and whether
// standard input and standard output are one file ("< a.txt >> a.txt").
bool IsStandardInput(const QString& path);
bool StandardInputIsOutput();

// Whether A and B name the same place, existing or not: the same absolute,
// cleaned path (letter case folded where the file system folds it, as on
// Windows), or one existing file (SameFile).
bool SamePath(const QString& a, const QString& b);

// The one rule that keeps an output off its inputs, for every program that
// converts: the index of the first of Inputs that Out names (SamePath), or -1
// when Out is none of them.
qsizetype InputUnder(const QString& out, const QStringList& inputs);

// Refuses (InOutError naming Out) to write Out when it is one of Inputs
// (InputUnder): the output would overwrite an input while it is read.
void RefuseOverInput(const QStringList& inputs, const QString& out);
void RefuseOverInput(const QString& in, const QString& out);
