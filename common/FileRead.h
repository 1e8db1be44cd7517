#pragma once

#include <QByteArray>
#include <QString>

// Reading files: the system's reasons in the program's language, a scheme
// never read while one of our saves is half-way through it, and imports of
// a bounded size. Every failure throws InOutError naming the file.

// What an import may hold: more lines than any table is edited with, or
// more bytes, is refused before anything is made of it.
inline constexpr qint64 MaxImportLines = 1'000'000;
inline constexpr qint64 MaxImportBytes = qint64(256) * 1024 * 1024;

// The first Size bytes of the file at Path (fewer when it is shorter), read
// under a shared lock: a file that a save of ours writes in place (a hard-
// linked scheme) is read before that save or after it, never in between.
QByteArray ReadFileStart(const QString& path, qint64 size);

// The whole text of an import, from the file at Path or from standard
// input (named Name in messages), read piece by piece: refused as soon as it
// is known to have more than MaxImportLines lines or MaxImportBytes bytes (a
// file's size is looked at before anything is read). A stream is kept aside
// in a nameless scratch file while it is counted, so an endless one (a pipe,
// /dev/zero) costs no memory before it is refused.
QByteArray ReadImportText(const QString& path);
QByteArray ReadImportStandardInput(const QString& name);
