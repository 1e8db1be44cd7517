// The atomic writer's steps on POSIX.

#include "FileSystem.h"
#include "PosixFiles.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace FileSystem {

const QChar PathDelim = u'/';

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

int fdOf(const THandle& handle)
{
    return int(handle.Native());
}

TKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return TKind::Regular;
    if (S_ISFIFO(mode))
        return TKind::Fifo;
    if (S_ISCHR(mode))
        return TKind::CharDevice;
    if (S_ISDIR(mode))
        return TKind::Folder;
    if (S_ISBLK(mode))
        return TKind::BlockDevice;
    if (S_ISSOCK(mode))
        return TKind::Socket;
    if (S_ISLNK(mode))
        return TKind::SymbolicLink;
    return TKind::Other;
}

bool isSharedFolder(const struct stat& folder)
{
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
}

QByteArray folderOf(const QByteArray& path)
{
    return QByteArray::fromStdString(PosixFiles::FolderOf(path.toStdString()));
}

QString userName(uid_t uid)
{
    struct passwd entry{};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QFile::decodeName(found->pw_name);
    return QString::number(uid);
}

using PosixFiles::TryLock;
using PosixFiles::UnlistForSignal;

} // namespace

THandle::~THandle()
{
    if (m_native != -1 && m_owned)
        ::close(int(m_native));
    UnlistForSignal(m_signalSlot);
}

TError THandle::Close()
{
    const int fd = int(std::exchange(m_native, -1));
    if (fd == -1 || !m_owned)
        return Ok;
    return ::close(fd) == 0 ? Ok : errno;
}

THandle StandardOutput()
{
    return THandle(STDOUT_FILENO, false);
}

THandle StandardInput()
{
    return THandle(STDIN_FILENO, false);
}

QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString NameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString InFolder(const QString& folder, QStringView name)
{
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

namespace {

// A path of folders with no link among them, one name added or taken away.
QByteArray joined(const QByteArray& folder, const QByteArray& name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith('/') ? QByteArray(folder + name) : QByteArray(folder + '/' + name);
}

QByteArray parentOf(const QByteArray& folder)
{
    // Only folders are on it, so ".." is the name before, as the kernel goes.
    if (folder == "/")
        return folder;
    if (folder.isEmpty() || folder == ".." || folder.endsWith("/.."))
        return joined(folder, "..");
    const qsizetype slash = folder.lastIndexOf('/');
    return slash < 0 ? QByteArray() : slash == 0 ? QByteArray("/") : folder.left(slash);
}

} // namespace

TError Inspect(const QString& path, TFollow follow, TTarget& target)
{
    target = TTarget{};
    // The path is walked name by name, as the kernel resolves it, so that the
    // link rule holds for every name on the way: a link of another user in
    // /tmp standing for a folder would otherwise lead the save anywhere.
    const QByteArray given = native(path);
    QByteArray at = given.startsWith('/') ? QByteArray("/") : QByteArray();
    QList<QByteArray> rest = given.split('/');
    std::reverse(rest.begin(), rest.end()); // taken from the back
    const auto onlyDots = [&rest] {
        return std::all_of(rest.begin(), rest.end(),
                           [](const QByteArray& n) { return n.isEmpty() || n == "."; });
    };
    struct stat st{};
    bool exists = false, reached = false;
    int links = 0;
    while (!rest.isEmpty()) {
        const QByteArray name = rest.takeLast();
        if (name.isEmpty() || name == ".")
            continue;
        if (name == "..") {
            at = parentOf(at);
            continue;
        }
        const QByteArray next = joined(at, name);
        const bool last = onlyDots();
        if (::lstat(next.constData(), &st) != 0) {
            if (errno != ENOENT)
                return errno;
            // Nothing of that name: what a save creates (the end of a dangling
            // chain), or a folder that is missing, which the save then names.
            at = next;
            while (!rest.isEmpty())
                at = joined(at, rest.takeLast());
            reached = true;
            break;
        }
        if (S_ISLNK(st.st_mode) && (!last || follow == TFollow::Links)) {
            if (++links > 40)
                return ELOOP;
            // The protected_symlinks rule, whether or not this kernel applies
            // it: in a shared folder only our own links and the folder
            // owner's lead anywhere, so that no other user can point our
            // output at a file of ours.
            struct stat folder{};
            if (::stat(at.isEmpty() ? "." : at.constData(), &folder) != 0)
                return errno;
            if (isSharedFolder(folder) && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid) {
                target.RefusedLink = QFile::decodeName(next);
                target.RefusedLinkOwner = userName(st.st_uid);
                target.Kind = TKind::Other;
                return Ok;
            }
            char buffer[PATH_MAX];
            const ssize_t n = ::readlink(next.constData(), buffer, sizeof buffer - 1);
            if (n <= 0)
                return n == 0 ? EINVAL : errno;
            const QByteArray to(buffer, n);
            if (to.startsWith('/'))
                at = "/";
            QList<QByteArray> names = to.split('/');
            for (auto k = names.size(); k-- > 0;)
                rest << names[k];
            continue;
        }
        at = next;
        if (last) {
            exists = reached = true;
            break;
        }
        if (!S_ISDIR(st.st_mode))
            return ENOTDIR;
    }
    if (!reached) {
        // A path of no name of its own ("/", ".", "a/.."): the folder it ends in.
        if (::lstat(at.isEmpty() ? "." : at.constData(), &st) != 0)
            return errno;
        exists = true;
    }
    target.Path = QFile::decodeName(at);
    if (exists) {
        target.Kind = kindOf(st.st_mode);
        target.Links = int(std::min<nlink_t>(st.st_nlink, INT_MAX));
        target.OwnedByUser = st.st_uid == ::geteuid();
        if (!target.OwnedByUser)
            target.OwnerName = userName(st.st_uid);
        // Root may write any file, as it may open any file for writing.
        if (target.Kind == TKind::Regular &&
            ::faccessat(AT_FDCWD, at.constData(), W_OK, AT_EACCESS) != 0)
            target.WriteAccess = errno;
    }
    const QByteArray folderPath = folderOf(at);
    struct stat folder{};
    target.InSharedFolder = ::stat(folderPath.constData(), &folder) == 0 && isSharedFolder(folder);
    target.FolderWritable =
        ::faccessat(AT_FDCWD, folderPath.constData(), W_OK | X_OK, AT_EACCESS) == 0;
    return Ok;
}

TError CreateOwnFile(const QString& path, THandle& handle)
{
    int fd = -1, slot = -1;
    if (const TError error = PosixFiles::CreateOwnFile(native(path).constData(), fd, slot))
        return error;
    handle = THandle(fd);
    handle.m_signalSlot = slot;
    return Ok;
}

void KeepOnSignal(THandle& handle)
{
    UnlistForSignal(handle.m_signalSlot);
}

TError Open(const QString& path, TOpen how, THandle& handle)
{
    const QByteArray name = native(path);
    int fd = -1;
    switch (how) {
    case TOpen::Read:
        fd = ::open(name.constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        break;
    case TOpen::ReadWrite:
        fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        break;
    case TOpen::WriteInto:
        // A FIFO with no reader would block the open for ever: open without
        // waiting, then write normally.
        fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == ENXIO)
            return NoReader;
        if (fd >= 0) {
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags >= 0)
                ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        }
        break;
    }
    if (fd < 0)
        return errno;
    handle = THandle(fd);
    return Ok;
}

TError OpenForReading(const QString& path, QFile& file)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return EBADF;
    }
    return Ok;
}

THandle HandleOf(const QFile& file)
{
    return THandle(file.handle(), false);
}

namespace {

// What open says for O_TMPFILE where the file system (or an old kernel) has
// no files without a name.
bool noNamelessFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

} // namespace

TError CreateNamelessFile(const QString& folder, THandle& handle)
{
    // Linking one by its descriptor alone needs a privilege; its name in
    // /proc needs none.
    static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
    if (!procFds)
        return NotSupported;
    const QByteArray name = native(folder.isEmpty() ? QStringLiteral(".") : folder);
    const int fd = ::open(name.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0)
        return noNamelessFiles(errno) ? NotSupported : errno;
    handle = THandle(fd);
    return Ok;
}

TError LinkNew(const THandle& handle, const QString& target)
{
    const QByteArray to = native(target);
    // By the descriptor itself where the system lets this process (its
    // privilege, or a kernel that lets the file's opener), which spares a
    // look-up in /proc for every file of a batch; else by its name there.
    static std::atomic<bool> byDescriptor{true};
    if (byDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fdOf(handle), "", AT_FDCWD, to.constData(), AT_EMPTY_PATH) == 0)
            return Ok;
        if (errno == EEXIST)
            return NameTaken;
        if (errno != ENOENT && errno != EPERM && errno != EINVAL)
            return errno;
        byDescriptor.store(false, std::memory_order_relaxed);
    }
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fdOf(handle));
    if (::linkat(AT_FDCWD, path, AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0)
        return Ok;
    return errno == EEXIST ? NameTaken : errno;
}

TError CreateScratchFile(THandle& handle)
{
    const QByteArray folder = native(QDir::tempPath());
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && noNamelessFiles(errno)) {
        // A file system without nameless files: a name, gone at once.
        QByteArray name = folder + "/telvora-scratch-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.constData());
    }
    if (fd < 0)
        return errno;
    handle = THandle(fd);
    return Ok;
}

TError Lock(const THandle& handle, TLock lock, int waitMilliseconds)
{
    // Open file description locks: held by the open file, not the process,
    // so two writers in one process exclude each other too, and closing
    // another descriptor of the same file does not drop them.
    const short type = lock == TLock::Shared ? F_RDLCK : F_WRLCK;
    int waited = 0;
    for (int pause = 1;; pause = std::min(pause * 2, 50)) {
        const TError error = TryLock(fdOf(handle), type);
        if (error != Busy || waited >= waitMilliseconds)
            return error;
        ::usleep(useconds_t(pause) * 1000);
        waited += pause;
    }
}

namespace {

TError readSome(int fd, std::int64_t offset, char* buffer, std::int64_t size, std::int64_t& got)
{
    const size_t chunk = size_t(std::min<std::int64_t>(size, 1 << 30));
    for (;;) {
        const ssize_t n =
            offset < 0 ? ::read(fd, buffer, chunk) : ::pread(fd, buffer, chunk, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        got = n;
        return Ok;
    }
}

} // namespace

TError Write(const THandle& handle, const char* data, std::int64_t size)
{
    return PosixFiles::WriteAll(fdOf(handle), -1, data, size);
}

TError WriteAt(const THandle& handle, std::int64_t offset, const char* data, std::int64_t size)
{
    return PosixFiles::WriteAll(fdOf(handle), offset, data, size);
}

TError ReadAt(const THandle& handle, std::int64_t offset, char* buffer, std::int64_t size,
              std::int64_t& got)
{
    return readSome(fdOf(handle), offset, buffer, size, got);
}

TError Read(const THandle& handle, char* buffer, std::int64_t size, std::int64_t& got)
{
    return readSome(fdOf(handle), -1, buffer, size, got);
}

TError Flush(const THandle& handle)
{
    return ::fdatasync(fdOf(handle)) == 0 ? Ok : errno;
}

void StartWriteback(const THandle& handle, std::int64_t offset, std::int64_t size) noexcept
{
#ifdef Q_OS_LINUX
    ::sync_file_range(fdOf(handle), off_t(offset), off_t(size), SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(handle);
    Q_UNUSED(offset);
    Q_UNUSED(size);
#endif
}

TError SetSize(const THandle& handle, std::int64_t size)
{
    return ::ftruncate(fdOf(handle), off_t(size)) == 0 ? Ok : errno;
}

bool IsRegularFile(const THandle& handle, std::int64_t* size)
{
    struct stat st{};
    if (::fstat(fdOf(handle), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (size)
        *size = st.st_size;
    return true;
}

namespace {

// The names of a file's extended attributes (ours: the new file's).
TError attributeNames(const QByteArray& path, int fd, QList<QByteArray>& names)
{
    names.clear();
    for (;;) {
        const ssize_t size = fd >= 0 ? ::flistxattr(fd, nullptr, 0)
                                     : ::listxattr(path.constData(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? Ok : errno; // a file system without them has none
        QByteArray list(size, '\0');
        const ssize_t got = fd >= 0 ? ::flistxattr(fd, list.data(), size_t(size))
                                    : ::listxattr(path.constData(), list.data(), size_t(size));
        if (got < 0 && errno == ERANGE)
            continue; // grown since: ask again
        if (got < 0)
            return errno;
        list.truncate(got);
        for (const QByteArray& name : list.split('\0'))
            if (!name.isEmpty())
                names << name;
        return Ok;
    }
}

TError attributeValue(const QByteArray& path, int fd, const QByteArray& name, QByteArray& value)
{
    for (;;) {
        const ssize_t size = fd >= 0 ? ::fgetxattr(fd, name.constData(), nullptr, 0)
                                     : ::getxattr(path.constData(), name.constData(), nullptr, 0);
        if (size < 0)
            return errno;
        value = QByteArray(size, '\0');
        const ssize_t got =
            fd >= 0 ? ::fgetxattr(fd, name.constData(), value.data(), size_t(size))
                    : ::getxattr(path.constData(), name.constData(), value.data(), size_t(size));
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return errno;
        value.truncate(got);
        return Ok;
    }
}

} // namespace

TCarried CopyMetadata(const QString& from, const THandle& to)
{
    using W = TCarried::TWhat;
    const QByteArray source = native(from);
    const int fd = fdOf(to);
    struct stat old{};
    if (::stat(source.constData(), &old) != 0)
        return {W::Mode, {}, errno};

    // The owner first: changing it clears the set-user and set-group bits.
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return {old.st_uid != ::geteuid() ? W::Owner : W::Group, {}, errno};
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return {W::Mode, {}, errno};

    QList<QByteArray> names;
    if (const TError error = attributeNames(source, -1, names))
        return {W::Attribute, {}, error};
    for (const QByteArray& name : names) {
        QByteArray value;
        if (const TError error = attributeValue(source, -1, name, value)) {
            if (error == ENODATA)
                continue; // removed since the list was read
            return {W::Attribute, QString::fromLatin1(name), error};
        }
        // What the new file has already (a label its folder gave it) needs no setting.
        QByteArray present;
        if (attributeValue({}, fd, name, present) == Ok && present == value)
            continue;
        if (::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return {W::Attribute, QString::fromLatin1(name), errno};
    }
    // A folder's default ACL gives a new file an access ACL the old one may
    // not have had.
    QList<QByteArray> given;
    if (const TError error = attributeNames({}, fd, given))
        return {W::Attribute, {}, error};
    for (const QByteArray& name : given) {
        if (name.startsWith("system.posix_acl") && !names.contains(name) &&
            ::fremovexattr(fd, name.constData()) != 0)
            return {W::Attribute, QString::fromLatin1(name), errno};
    }
    // Setting an ACL sets the group bits of the mode from its mask: the old
    // mode again, in case the mask and the mode had parted.
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return {W::Mode, {}, errno};
    return {};
}

namespace {

// The process's umask, read without changing it: umask() can only be read by
// setting it, which another thread creating a file at that moment would
// feel (and two threads doing it at once could leave the wrong one behind).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask & 0777);
        }
    }
    static std::mutex lock;
    const std::lock_guard<std::mutex> hold(lock);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace

TError SetNewFileMode(const THandle& handle)
{
    return ::fchmod(fdOf(handle), 0666 & ~currentUmask()) == 0 ? Ok : errno;
}

TError Replace(THandle&, const QString& temp, const QString& target)
{
    return ::rename(native(temp).constData(), native(target).constData()) == 0 ? Ok : errno;
}

TError MoveNew(THandle&, const QString& temp, const QString& target)
{
    const QByteArray from = native(temp), to = native(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return Ok;
    if (errno == EEXIST)
        return NameTaken;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link is made only where nothing
    // is, and the temporary name then goes.
    if (::link(from.constData(), to.constData()) != 0)
        return errno == EEXIST ? NameTaken : errno;
    ::unlink(from.constData());
    return Ok;
}

TError SyncFolder(const QString& folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const TError error = ::fsync(fd) == 0 ? Ok : errno;
    ::close(fd);
    return error;
}

TError Remove(const QString& path)
{
    return ::unlink(native(path).constData()) == 0 ? Ok : errno;
}

int RemoveUnheldFiles(const QString& folder, bool (*ours)(QStringView name))
{
    return PosixFiles::RemoveUnheldFiles(
        native(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
        [ours](std::string_view name) {
            return ours(QFile::decodeName(QByteArray(name.data(), qsizetype(name.size()))));
        });
}

QStringList UnspellableNames(const QString& folder)
{
    QStringList names;
    DIR* dir = ::opendir(native(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (QFile::encodeName(QFile::decodeName(name)) == name)
            continue;
        QString shown;
        for (const char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80)
                shown += QLatin1Char(c);
            else
                shown += u"\\x" + QString::number(byte, 16).toUpper();
        }
        names << shown;
    }
    ::closedir(dir);
    return names;
}

void IgnoreBrokenPipe()
{
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

bool CanSyncFileSystems()
{
#ifdef Q_OS_LINUX
    return true;
#else
    return false;
#endif
}

TError SyncFileSystems(const std::vector<const THandle*>& files)
{
#ifdef Q_OS_LINUX
    std::vector<dev_t> done;
    for (const THandle* file : files) {
        struct stat st{};
        if (::fstat(fdOf(*file), &st) != 0)
            return errno;
        if (std::find(done.begin(), done.end(), st.st_dev) != done.end())
            continue;
        if (::syncfs(fdOf(*file)) != 0)
            return errno;
        done.push_back(st.st_dev);
    }
    return Ok;
#else
    Q_UNUSED(files);
    return ENOSYS;
#endif
}

} // namespace FileSystem
