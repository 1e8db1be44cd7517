#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

// Writes a file so that, whatever happens on the way (a full disk, an I/O
// error, a crash, a kill), the file at the path is afterwards either the old
// file byte for byte or the whole new one.
//
// A regular file with one link is replaced: the data goes to a temporary file
// of our own in the same folder, is synced, renamed over the target, and the
// folder is synced. The old file's owner, group, mode and extended attributes
// go over to the new one as far as the system allows. A symbolic link is
// followed, so the link stays and the file it names is replaced.
//
// A regular file with more than one hard link is written in place, so the
// links stay one file: its old content is first copied into a backup file of
// ours beside it (".tvr????????.bak"), put back if writing fails, and removed
// once the new content is on the disk. A kill in the middle of that write
// leaves the backup as the only whole copy, so nothing ever removes it
// unasked.
//
// An existing file that this user may not write (read-only permissions, an
// immutable file, a read-only file system) is refused, as opening it for
// writing would be.
//
// A character device or a FIFO is written in place (a FIFO without a reader
// is refused rather than waited for); a folder, a block device or a socket is
// refused. None of them is ever replaced.
//
// Every failure throws InOutError naming the file and the system's reason.
// Use:
//     TAtomicFile out(path);
//     out.write(chunk); ...           // as many chunks as needed
//     out.commit();                   // only now does the target change
// Destroying an uncommitted writer (an exception on the way) aborts it and
// leaves the target as it was.
class TAtomicFile
{
public:
    // Opens the writer; the target is not touched yet.
    explicit TAtomicFile(const QString& path);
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
    static void writeWhole(const QString& path, const QByteArray& bytes);

    // The name shown in messages.
    const QString& displayPath() const;

    // Our temporary files are ".tvr" + 8 letters or digits + ".tmp"; backup
    // copies of multiply linked files end in ".bak" instead. The names are
    // short so that a target of any legal name length can be written.
    static constexpr const char* TemporaryPrefix = ".tvr";
    static bool isOwnTemporaryName(QStringView name);
    static bool isOwnBackupName(QStringView name);
    static bool isOwnTemporaryName(const QByteArray& name);
    static bool isOwnBackupName(const QByteArray& name);

private:
    struct TState;
    std::unique_ptr<TState> d;
};

// Removes the temporary files that an interrupted save of ours left in
// Folder: names of our own pattern, regular files of this user, last changed
// more than MinimumAgeSeconds ago (a save in progress elsewhere is younger).
// Backup copies are never removed. Returns the number removed; never throws.
int RemoveStaleTemporaries(const QString& folder, int minimumAgeSeconds = 60);
