#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// Files as fixtures: what a suite writes before a command and reads back
// after it. A fixture that cannot be written throws std::runtime_error, which
// QtTest reports as a failure of the test.
namespace testkit {

// The whole content of a file, or "<unreadable>" when it cannot be opened, so
// that a missing file never passes for an empty one.
QByteArray FileBytes(const QString& path);

// Writes Bytes as the whole content of the file, replacing what was there.
void WriteFile(const QString& path, const QByteArray& bytes);

// The file's immutable flag (chattr +i) set for the life of the guard: it
// cannot be written, renamed or deleted then, by root neither. ok() is false
// where it could not be set (not root, or a file system without the flag).
// On Windows the guard holds the file open for reading and lets no other
// open write, rename or delete it, as a program that has it open would.
class TImmutable
{
public:
    // What others may still do on Windows: read it (as an editor that has it
    // open lets them), or nothing at all. POSIX: the flag, whatever is asked.
    enum class TAccess { Read, None };
    explicit TImmutable(const QString& path, TAccess others = TAccess::Read);
    ~TImmutable();
    TImmutable(const TImmutable&) = delete;
    TImmutable& operator=(const TImmutable&) = delete;

    bool ok() const { return FOk; }

private:
    QByteArray FPath;
    bool FOk = false;
    void* FHeld = nullptr; // Windows: the handle that holds it
};

// Every entry of the folder, hidden ones included, sorted by name.
QStringList FolderEntries(const QString& folder);
// The entries of the folder that are the atomic writer's temporaries
// (TAtomicFile::isOwnTemporaryName), sorted by name.
QStringList OwnTemporaries(const QString& folder);

// Sets the file's times to Seconds ago (what a leftover of a while ago is).
void MakeOld(const QString& path, int seconds);

// A second name for an existing file (a hard link); false when the file
// system cannot.
bool HardLink(const QString& existing, const QString& link);
// A FIFO at Path; false where the system has none (Windows).
bool MakeFifo(const QString& path);
// Whether the process has root's rights (never on Windows).
bool IsRoot();
// Ends the process at once, as a crash or a kill from outside would.
bool KillProcess(qint64 pid);
// Whether the process has ended and the system has closed its files.
bool ProcessGone(qint64 pid);

// Whether the suite runs under wine rather than on Windows itself (where the
// two differ, as in a few code page entries, the suite says so).
bool UnderWine();

// What one of our programs wrote as messages or help into a pipe or a file
// (its standard error, --help's output), as text: it wrote them in
// Console::MessageCodePage() (UTF-8 on POSIX systems, the OEM code page of a
// Windows process without a console, which its children share).
QString MessageText(const QByteArray& bytes);
// Text as MessageText reads it back once a program has written it: each
// character that the message code page lacks as "?".
QString AsMessage(const QString& text);

// The message of the InOutError that F throws, or "<no error>".
QString InOutMessageOf(const std::function<void()>& f);

// A tmpfs of its own (needs root, which CI has), unmounted at the end: a
// full disk when small, a read-only medium after RemountReadOnly.
class TScratchDisk
{
public:
    explicit TScratchDisk(const char* options = "size=1m");
    ~TScratchDisk();
    TScratchDisk(const TScratchDisk&) = delete;
    TScratchDisk& operator=(const TScratchDisk&) = delete;

    bool Mounted() const { return FMounted; }
    QString Folder() const { return FPoint.path(); }
    QString Path(const QString& name) const { return FPoint.filePath(name); }
    bool RemountReadOnly();

private:
    QTemporaryDir FPoint;
    QByteArray FTarget;
    bool FMounted = false;
};

// For its lifetime the process's effective ids are an unprivileged user's
// (nobody) when it runs as root, so that permissions hold; otherwise it
// changes nothing.
class TUnprivileged
{
public:
    TUnprivileged();
    ~TUnprivileged();
    TUnprivileged(const TUnprivileged&) = delete;
    TUnprivileged& operator=(const TUnprivileged&) = delete;
    bool Dropped() const { return FDropped; }

private:
    bool FDropped = false;
};

} // namespace testkit
