#pragma once

#include "OwnNames.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

// Writes a file so that, whatever happens on the way (a full disk, an I/O
// error, a crash, a kill), the file at the path is afterwards either the old
// file byte for byte or the whole new one, and never a file that another user
// set up for us to write.
//
// A regular file with one link is replaced: the data goes to a temporary file
// of our own in the same folder, is synced, renamed over the target, and the
// folder is synced. A new file under a name the program made up is written
// without a name (where the system has such files) and linked in once it is
// synced: the folder changes once, and a kill leaves nothing behind. The old
// file's owner, group, mode, access control list and extended attributes go
// over to the new one first; when any of them cannot
// (another user's file that this user may write through a group or an ACL,
// a share that maps owners, an attribute the system will not set), the file
// is written in place behind a backup instead, so it keeps them all.
//
// A regular file with more than one hard link is written in place too, so the
// links stay one file, and so is a file this user may write in a folder this
// user may not (as cp writes it). The writer holds an exclusive lock on it
// meanwhile (our readers of schemes take a shared one), and first copies its
// content into ".NAME.telvora-backup" beside it (in the user's data folder
// when its own folder may not be written: DataFolderBackupPathFor), put back
// if writing fails and removed once the new content is on the disk. When even
// putting it back or removing it fails, the message names the backup. A kill
// in the middle leaves the backup as the only whole copy: nothing removes it
// unasked (FindLeftBackups lists it for the next start), and a save over a
// file whose backup is still there is refused until the user has looked at
// it. Only a regular file of this user with one name is ever taken for a
// backup of ours (and only one of this user for a temporary); another file
// under that name is named for what it is, and the save is refused.
//
// A symbolic link anywhere in the path (a folder on the way or the file's own
// name) is followed, every level of a chain, only where the kernel's
// protected_symlinks rule would follow it: in a folder that is sticky and
// writable by anyone, a link of another user (not the folder's owner) is
// refused and named. In such a folder an existing file that is not the user's
// own is never written, and a file of the user's with more than one name is
// replaced, never written through (another user may have made the second
// name). A name the program made up (TNaming::MadeUp) is never followed as a
// link nor written through as a second name of a file (it is replaced, as in
// a shared folder), and is created exclusively when it is free.
//
// An existing file that this user may not write (read-only permissions, an
// immutable file, a read-only file system) is refused, as opening it for
// writing would be.
//
// A character device or a FIFO is written in place (a FIFO without a reader
// is refused rather than waited for); a folder, a block device or a socket is
// refused. None of them is ever replaced.
//
// The temporary file is locked for its whole life, so the clean-up of
// leftovers (RemoveStaleTemporaries) never takes one that is still being
// written, and SIGINT, SIGTERM and SIGHUP remove it before the process ends.
//
// Every failure throws InOutError naming the file and the system's reason.
// Use:
//     TAtomicFile out(path);
//     out.write(chunk); ...           // as many chunks as needed
//     out.commit();                   // only now does the target change
// Destroying an uncommitted writer (an exception on the way) aborts it and
// leaves the target as it was.
namespace FileSystem {
class THandle;
}

class TAtomicFile
{
public:
    // Given: a name the user chose. MadeUp: one the program made (an output
    // named after its input), which nobody meant to be a link.
    enum class TNaming { Given, MadeUp };

    // Opens the writer; the target is not touched yet.
    explicit TAtomicFile(const QString& path, TNaming naming = TNaming::Given);
    ~TAtomicFile();

    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // A writer to the process's standard output, written in place: for "-"
    // on a command line. Commit syncs it when it is a regular file.
    struct StandardOutput {};
    explicit TAtomicFile(StandardOutput);

    void write(const char* data, std::int64_t size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }

    // Makes the written data the file's content. Throws on failure, and the
    // target is then as it was (except after a failed folder sync, when the
    // new file is in place but perhaps not yet on the disk; the message says so).
    void commit();

    // Drops what was written; the target stays as it was. Never throws.
    void abort() noexcept;

    // The one call for a file written in one piece.
    static void writeWhole(const QString& path, const QByteArray& bytes,
                           TNaming naming = TNaming::Given);

    // The name shown in messages.
    const QString& displayPath() const;

    // For outputs committed together (CommitGroup.h). The open temporary
    // of a file that commit() renames over its target, whose data a group
    // may sync for it; nullptr for any other (commit() it alone). Then
    // commitRenamed: commit() without the folder's sync and clean-up, which
    // the group does once per folder (syncFolder), and without the data's
    // sync when DataSynced.
    const FileSystem::THandle* replacementHandle() const;
    const QString& folder() const;
    void commitRenamed(bool dataSynced);
    // The folder's entries on the disk; throws the writer's words for a
    // failure, naming Display, which is in place but perhaps not yet there.
    static void syncFolder(const QString& display, const QString& folder);

    // Our temporary files are ".tvr" + 8 letters or digits + ".tmp", short so
    // that a target of any legal name length can be written.
    static constexpr const char* TemporaryPrefix = OwnNames::Prefix.data();
    static bool isOwnTemporaryName(QStringView name);
    static bool isOwnTemporaryName(const QByteArray& name);

    // The backup of a file written in place: ".NAME.telvora-backup" beside
    // it (a name too long for that keeps the start of NAME and a digest of
    // the rest). Earlier versions named it ".tvr" + 8 letters or digits +
    // ".bak"; those count too.
    static QString BackupPathFor(const QString& target);
    static bool isOwnBackupName(QStringView name);
    // The backup of a file written in place whose folder this user may not
    // write: in the user's data folder (TempDir), named after the file's
    // whole path with %, the separators and : written as %25, %2F, %5C, %3A
    // (".%2Fsrv%2Fnotes.txt.telvora-backup"), shortened as above.
    static QString DataFolderBackupPathFor(const QString& target);

private:
    struct State;
    std::unique_ptr<State> d;
};

// Removes the temporary files that interrupted saves of ours left in Folder:
// names of our own pattern, regular files of this user that no save holds.
// Backup copies are never removed. Returns the number removed; never throws.
int RemoveStaleTemporaries(const QString& folder);

// A backup left in a folder by an interrupted in-place save: the backup's
// full path, and the file it belongs to when its name tells (empty otherwise).
// A file under such a name that is not a regular file of this user with one
// name is no backup of ours: NotOurs says what it is ("属于用户 bob").
struct TLeftBackup
{
    QString Backup;
    QString Target;
    QString NotOurs;
};
std::vector<TLeftBackup> FindLeftBackups(const QString& folder);

// What a start-up tells the user about the backups found in Folders and in
// the user's data folder: every one of ours with its file and what to do,
// then apart the files under such names that are not ours, each with what it
// is, never to be used; empty when there are none.
QString LeftBackupsNotice(const QStringList& folders);
