#pragma once

// Whether two names reach one file, for the refusals that keep an output from
// landing on an input: the command-line tool, Ostrel and the converter share
// them. One implementation of SameFile per system; the rest is common.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// Whether A and B are one existing file under any names: hard and symbolic
// links and relative names resolved (the device and inode on POSIX systems,
// the volume serial number and file index on Windows). False when either does
// not exist.
bool SameFile(const QString& a, const QString& b);

// What SameFile compares, as a key for a table of many files: equal for
// two names of one existing file, empty when the file does not exist.
QByteArray FileKey(const QString& path);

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

// The same rule for many outputs against one list: each look-up in about
// constant time (names and file keys in tables), so that a batch of
// thousands is not checked in the square of its size.
class TInputIndex
{
public:
    explicit TInputIndex(const QStringList& inputs);
    // As InputUnder(Out, Inputs).
    qsizetype find(const QString& out) const;
    // Adds Path as the next entry (for outputs checked against the earlier
    // ones); returns its index.
    qsizetype add(const QString& path);

private:
    QString m_current;
    QHash<QString, qsizetype> m_names;
    QHash<QByteArray, qsizetype> m_keys;
    qsizetype m_size = 0;
};

// Refuses (InOutError naming Out) to write Out when it is one of Inputs
// (InputUnder): the output would overwrite an input while it is read.
void RefuseOverInput(const QStringList& inputs, const QString& out);
void RefuseOverInput(const QString& in, const QString& out);
