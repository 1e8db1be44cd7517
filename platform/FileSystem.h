#pragma once

// The system calls under the atomic writer (common/AtomicFile.cpp), its
// clean-up and our readers of schemes, one step each: FileSystem_unix.cpp on
// POSIX, FileSystem_win.cpp on Windows. What is done in which order, when to
// fall back, and every message the user reads belong to the writer; this
// layer does what it is asked and says what the system said.
//
// Paths are the program's QStrings; each side turns them into the system's
// own form (the native bytes on POSIX, wide strings on Windows). The path
// separator that the program's own path splitting knows is declared here too.

#include "FileErrors.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <utility>
#include <vector>

class QFile;

namespace FileSystem {

// The system's own path separator: a backslash on Windows, a slash elsewhere.
extern const QChar PathDelim;

// How a step ended (TError, Ok, ...): FileErrors.h.

// An open file: a descriptor on POSIX, a HANDLE on Windows. Closed when
// destroyed (errors ignored: Close reports them). A handle from CreateOwnFile
// also keeps that file's name on the list of names removed on a signal until
// KeepOnSignal or its destruction; Close alone leaves it there.
class THandle
{
public:
    THandle() = default;
    // Owned: closed by this handle; standard output is not.
    explicit THandle(std::intptr_t native, bool owned = true) : m_native(native), m_owned(owned) {}
    ~THandle();
    THandle(THandle&& other) noexcept
        : m_native(std::exchange(other.m_native, -1)), m_owned(other.m_owned),
          m_signalSlot(std::exchange(other.m_signalSlot, -1))
    {
    }
    THandle& operator=(THandle&& other) noexcept
    {
        if (this != &other) {
            // What this handle held goes with `old`: closed, and its name
            // taken off the signal list, by the destructor.
            THandle old(std::move(*this));
            m_native = std::exchange(other.m_native, -1);
            m_owned = other.m_owned;
            m_signalSlot = std::exchange(other.m_signalSlot, -1);
        }
        return *this;
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;

    bool IsOpen() const { return m_native != -1; }
    std::intptr_t Native() const { return m_native; }
    TError Close();

private:
    friend TError CreateOwnFile(const QString& path, THandle& handle);
    friend void KeepOnSignal(THandle& handle);

    std::intptr_t m_native = -1;
    bool m_owned = true;
    int m_signalSlot = -1; // its name's place on the list of names removed on a signal
};

// The process's standard output, for writing, and its standard input, for
// reading (never closed by the handle).
THandle StandardOutput();
THandle StandardInput();

enum class TKind {
    Missing,
    Regular,
    Fifo,
    CharDevice,
    Folder,
    BlockDevice,
    Socket,
    SymbolicLink, // only when links are not to be followed
    Other
};

// What a save finds under a name, decided once before it starts.
struct TTarget
{
    QString Path;                // what is written: the name itself, or where its links lead
    TKind Kind = TKind::Missing;
    int Links = 0;               // names of a regular file
    TError WriteAccess = Ok;     // why this user may not open it for writing, as open would decide
    bool OwnedByUser = false;    // it belongs to this user
    QString OwnerName;           // when it does not: its owner, as the system names users
    bool InSharedFolder = false; // its folder is sticky and anyone may write there
    bool FolderWritable = true;  // this user may create and remove names in its folder
    QString RefusedLink;         // a symbolic link not followed (then nothing else is set)
    QString RefusedLinkOwner;    // that link's owner, as the system names users
};

enum class TFollow { Links, Never };

// Looks at Path, name by name. A symbolic link anywhere in it (a folder on
// the way, or the last name with TFollow::Links) is followed, every level of
// a chain, only where the kernel's protected_symlinks rule would follow it:
// the link belongs to this user or to its folder's owner, or its folder is
// not a shared one (sticky and writable by anyone). A link not followed stops
// the look with RefusedLink set. Path then holds no link at all. A dangling
// link gives the path at the end of its chain, Missing. With TFollow::Never
// a link as the last name is reported as SymbolicLink. Fails only when a name
// cannot be looked at.
TError Inspect(const QString& path, TFollow follow, TTarget& target);

// The folder of Path ("." for a bare name) and the name in it.
QString FolderOf(const QString& path);
QString NameOf(const QString& path);
// Name in Folder.
QString InFolder(const QString& folder, QStringView name);

// Creates Path new: never through a link, never over an existing name
// (NameTaken then), readable and writable by this user only, open for
// reading and writing, and locked for as long as it stays open, so that
// RemoveUnheldFiles passes it over. Until KeepOnSignal, the name is removed
// should the process be ended by SIGINT, SIGTERM or SIGHUP (the console's
// Ctrl-C and close on Windows).
TError CreateOwnFile(const QString& path, THandle& handle);
// The name is in place or removed: a signal no longer removes it.
void KeepOnSignal(THandle& handle);

// A new file without a name in Folder, open for reading and writing, with
// the permissions any new file gets there (0666 less the umask, or what the
// folder's default access control list gives), until LinkNew names it. A
// process that ends before leaves nothing behind, however it ends, and the
// folder is not changed while it is written. NotSupported where there are no
// such files (Windows, file systems without them, no /proc to name one by).
TError CreateNamelessFile(const QString& folder, THandle& handle);
// Gives a file of CreateNamelessFile the name Target, where nothing is
// (NameTaken otherwise): it is complete under that name or not there at all.
TError LinkNew(const THandle& handle, const QString& target);

enum class TOpen {
    Read,      // an existing file, for reading only
    ReadWrite, // an existing regular file, for writing in place (and reading its old content)
    WriteInto  // a device or FIFO: never waits for a reader (NoReader instead)
};
TError Open(const QString& path, TOpen how, THandle& handle);

// Opens an existing file for reading into File (unbuffered, closed with
// it), so that a reader gets the system's own reason when it cannot.
TError OpenForReading(const QString& path, QFile& file);
// The descriptor (POSIX) or handle (Windows) of an open File, not owned:
// it stays File's, closed with it. For positioned reads from several threads
// at once (ReadAt), which File's own read and seek, sharing one position,
// cannot give. Not open when File has none.
THandle HandleOf(const QFile& file);

// A file without a name in the system's temporary folder, for reading and
// writing, gone when it is closed (or the process ends, however it ends).
TError CreateScratchFile(THandle& handle);

enum class TLock { Shared, Exclusive };
// Takes the lock, waiting up to WaitMilliseconds for someone else to give it
// up (0: not at all). Busy when it is still held then; NoLocks when the
// file system keeps none (the caller goes on without). An exclusive lock
// needs a handle open for writing. The lock goes with the handle: it is
// released just before the handle is closed.
TError Lock(const THandle& handle, TLock lock, int waitMilliseconds);

// All of Data at the handle's position, or the error of the write that failed.
TError Write(const THandle& handle, const char* data, std::int64_t size);
// All of Data at Offset; the position does not move.
TError WriteAt(const THandle& handle, std::int64_t offset, const char* data, std::int64_t size);
// Up to Size bytes from Offset (Got 0 at the end of the file).
TError ReadAt(const THandle& handle, std::int64_t offset, char* buffer, std::int64_t size,
              std::int64_t& got);
// Up to Size bytes from the handle's position (Got 0 at the end).
TError Read(const THandle& handle, char* buffer, std::int64_t size, std::int64_t& got);
// The data on the disk (not the times, which a replace does not need).
TError Flush(const THandle& handle);
// Asks the system to begin writing Size bytes (0: all) from Offset to the disk and
// returns at once, so that a later Flush has less to wait for. A hint only:
// where the system has no such call (or refuses it) nothing happens.
void StartWriteback(const THandle& handle, std::int64_t offset, std::int64_t size) noexcept;
TError SetSize(const THandle& handle, std::int64_t size);
// Whether the handle is a regular file (standard output may be one), and its size.
bool IsRegularFile(const THandle& handle, std::int64_t* size = nullptr);

// What of the old file the new one could not take over: its owner, group,
// mode, access control list or an extended attribute (POSIX), with the
// system's error. Nothing lost when What is None.
struct TCarried
{
    enum class TWhat { None, Owner, Group, Mode, Attribute } What = TWhat::None;
    QString Attribute; // for TWhat::Attribute: its name ("system.posix_acl_access" for the ACL)
    TError Error = Ok;
};
// Gives the new file To what the regular file From has: owner and group
// first (which may clear set-user and set-group bits), then the mode, then
// the extended attributes, the access control list among them, exactly (an
// attribute the new file got from its folder that From lacks goes). Every
// step is checked; the first one that fails ends it. On Windows the owner
// must already be the same (Owner otherwise: ReplaceFileW gives the new file
// this user as its owner), and the access control list is set here
// (Attribute "DACL" when it cannot be); the replace keeps the attributes.
TCarried CopyMetadata(const QString& from, const THandle& to);
// What a new file gets: 0666 less the umask (nothing on Windows).
TError SetNewFileMode(const THandle& handle);

// Puts the file Temp (open in Handle, which the Windows side may close for
// it) under Target's name in one step, over what is there.
TError Replace(THandle& handle, const QString& temp, const QString& target);
// Where the Windows side's Replace keeps the old file for the moment of the
// replace: the temporary's name with ".bak" for ".tmp". A Replace that ends
// Stranded leaves it there, and the new content under Temp.
inline QString ReplaceBackupFor(const QString& temp)
{
    return (temp.endsWith(u".tmp") ? temp.chopped(4) : temp) + u".bak";
}
// The same when Target must not exist: NameTaken rather than replacing
// whatever has appeared under that name meanwhile.
TError MoveNew(THandle& handle, const QString& temp, const QString& target);
// The folder's entries on the disk (nothing to do on Windows).
TError SyncFolder(const QString& folder);
// Whether the system syncs a whole file system in one step (syncfs on
// Linux): many new files then share one sync instead of one each.
bool CanSyncFileSystems();
// That step for each file system that holds one of the open Files, once:
// their data and names are on the disk when it returns Ok.
TError SyncFileSystems(const std::vector<const THandle*>& files);
TError Remove(const QString& path);

// Removes the regular files of Folder whose names Ours accepts, that belong
// to this user and that no writer holds (nobody has them locked, and we can
// lock them), never following a link. Returns how many; never fails.
int RemoveUnheldFiles(const QString& folder, bool (*ours)(QStringView name));

// The names in Folder that a QString cannot hold, so that no path made from
// them opens the file (bytes that are not UTF-8 on POSIX), each written with
// its bytes above 0x7F as \xNN, for a message that names it. Empty on
// Windows, where every name is UTF-16.
QStringList UnspellableNames(const QString& folder);

// From now on a write to a pipe or socket whose reader has gone fails with
// the system's "broken pipe" error, which the writer reports like any other,
// instead of ending the process (and the table with it). Every program calls
// it first thing; Windows has no such signal.
void IgnoreBrokenPipe();

} // namespace FileSystem
