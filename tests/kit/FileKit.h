#pragma once

// File-system helpers for the suites that try saving and loading under
// failure: reading and writing fixtures, a small file system of our own, the
// immutable flag, an unprivileged user, and file ages. CI runs as root, so
// these are how a refusal is made to hold for root too.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace FileKit {

// The file's bytes, or "<unreadable>" when it cannot be read.
QByteArray FileBytes(const QString& path);
// Writes Bytes as the whole file (a test failure when it cannot).
void WriteFileBytes(const QString& path, const QByteArray& bytes);
// Every entry of the folder, hidden ones included, sorted by name.
QStringList FolderEntries(const QString& folder);
// Sets the file's times to Seconds ago.
void MakeOld(const QString& path, int seconds);
// The message of the InOutError that F throws, or "<no error>".
QString InOutMessageOf(const std::function<void()>& f);

// Sets or clears the immutable flag (chattr +i); false where the file system
// or the user's rights have none.
bool SetImmutable(const QString& path, bool on);

// A tmpfs of its own (needs root), unmounted at the end.
class TScratchDisk
{
public:
    explicit TScratchDisk(const char* options = "size=1m");
    ~TScratchDisk();
    TScratchDisk(const TScratchDisk&) = delete;
    TScratchDisk& operator=(const TScratchDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    QString Folder() const { return m_point.path(); }
    QString Path(const QString& name) const { return m_point.filePath(name); }
    bool RemountReadOnly();

private:
    QTemporaryDir m_point;
    QByteArray m_target;
    bool m_mounted = false;
};

// For its lifetime the process's effective ids are an unprivileged user's
// (nobody) when it runs as root; otherwise it changes nothing.
class TUnprivileged
{
public:
    TUnprivileged();
    ~TUnprivileged();
    TUnprivileged(const TUnprivileged&) = delete;
    TUnprivileged& operator=(const TUnprivileged&) = delete;
    bool Dropped() const { return m_dropped; }

private:
    bool m_dropped = false;
};

} // namespace FileKit
