// The atomic writer's steps on POSIX.

#include "FileSystem.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace FileSystem {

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

// Where a link leads when the whole path cannot be resolved (a dangling
// link): what it names, beside it when relative.
TError readLink(const QByteArray& link, QByteArray& to)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer - 1);
    if (n <= 0)
        return n == 0 ? EINVAL : errno;
    const QByteArray target(buffer, n);
    if (target.startsWith('/')) {
        to = target;
    } else {
        const qsizetype slash = link.lastIndexOf('/');
        to = slash < 0 ? target : link.left(slash + 1) + target;
    }
    return Ok;
}

} // namespace

THandle::~THandle()
{
    if (m_native != -1 && m_owned)
        ::close(int(m_native));
}

THandle::THandle(THandle&& other) noexcept
    : m_native(std::exchange(other.m_native, -1)), m_owned(other.m_owned)
{
}

THandle& THandle::operator=(THandle&& other) noexcept
{
    if (this != &other) {
        if (m_native != -1 && m_owned)
            ::close(int(m_native));
        m_native = std::exchange(other.m_native, -1);
        m_owned = other.m_owned;
    }
    return *this;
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

TError Inspect(const QString& path, TFollow follow, TTarget& target)
{
    target = TTarget{};
    QByteArray at = native(path);
    struct stat st{};
    if (::lstat(at.constData(), &st) == 0 && S_ISLNK(st.st_mode) && follow == TFollow::Links) {
        // Keep the link: what changes is the file that it names.
        char resolved[PATH_MAX];
        if (::realpath(at.constData(), resolved)) {
            at = QByteArray(resolved);
        } else if (errno == ENOENT) {
            QByteArray to;
            if (const TError error = readLink(at, to))
                return error;
            at = to;
        } else {
            return errno;
        }
    }
    target.Path = QFile::decodeName(at);

    const int found = follow == TFollow::Links ? ::stat(at.constData(), &st)
                                               : ::lstat(at.constData(), &st);
    if (found != 0) {
        if (errno != ENOENT)
            return errno;
        target.Kind = TKind::Missing;
    } else {
        target.Kind = kindOf(st.st_mode);
        target.Links = int(std::min<nlink_t>(st.st_nlink, INT_MAX));
        target.OwnedByUser = st.st_uid == ::geteuid();
        // Root may write any file, as it may open any file for writing.
        if (::faccessat(AT_FDCWD, at.constData(), W_OK, AT_EACCESS) != 0)
            target.WriteAccess = errno;
    }
    struct stat folder{};
    target.InSharedFolder = ::stat(native(FolderOf(target.Path)).constData(), &folder) == 0 &&
                            isSharedFolder(folder);
    return Ok;
}

TError CreateOwnFile(const QString& path, THandle& handle)
{
    const int fd = ::open(native(path).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    handle = THandle(fd);
    return Ok;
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

TError Lock(const THandle& handle, TLock lock, int waitMilliseconds)
{
    // Open file description locks: held by the open file, not the process,
    // so two writers in one process exclude each other too, and a close of
    // another descriptor of the same file does not drop them.
    struct flock request{};
    request.l_type = lock == TLock::Shared ? F_RDLCK : F_WRLCK;
    request.l_whence = SEEK_SET;
    const std::int64_t deadline = std::int64_t(waitMilliseconds);
    std::int64_t waited = 0;
    for (int pause = 1;; pause = std::min(pause * 2, 50)) {
        if (::fcntl(fdOf(handle), F_OFD_SETLK, &request) == 0)
            return Ok;
        if (errno == EINTR)
            continue;
        if (errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP)
            return NoLocks;
        if (errno != EAGAIN && errno != EACCES)
            return errno;
        if (waited >= deadline)
            return Busy;
        ::usleep(useconds_t(pause) * 1000);
        waited += pause;
    }
}

TError Write(const THandle& handle, const char* data, std::int64_t size)
{
    while (size > 0) {
        const size_t chunk = size_t(std::min<std::int64_t>(size, 1 << 30));
        const ssize_t n = ::write(fdOf(handle), data, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return WroteNothing;
        data += n;
        size -= n;
    }
    return Ok;
}

TError ReadAt(const THandle& handle, std::int64_t offset, char* buffer, std::int64_t size,
              std::int64_t& got)
{
    for (;;) {
        const ssize_t n = ::pread(fdOf(handle), buffer, size_t(std::min<std::int64_t>(size, 1 << 30)),
                                  off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        got = n;
        return Ok;
    }
}

TError Flush(const THandle& handle)
{
    return ::fdatasync(fdOf(handle)) == 0 ? Ok : errno;
}

TError SetSize(const THandle& handle, std::int64_t size)
{
    return ::ftruncate(fdOf(handle), off_t(size)) == 0 ? Ok : errno;
}

bool IsRegularFile(const THandle& handle)
{
    struct stat st{};
    return ::fstat(fdOf(handle), &st) == 0 && S_ISREG(st.st_mode);
}

TCarried CopyMetadata(const QString& from, const THandle& to)
{
    TCarried carried;
    const QByteArray source = native(from);
    const int fd = fdOf(to);
    struct stat old{};
    if (::stat(source.constData(), &old) != 0 || !S_ISREG(old.st_mode))
        return carried;

    // The owner first: changing it clears the set-user and set-group bits.
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        const TError error = errno;
        const bool otherOwner = old.st_uid != ::geteuid();
        // The group, when we may not give the file away.
        if (::fchown(fd, uid_t(-1), old.st_gid) != 0)
            carried = {otherOwner ? TCarried::TWhat::Owner : TCarried::TWhat::Group, {}, errno};
        else if (otherOwner)
            carried = {TCarried::TWhat::Owner, {}, error};
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return {TCarried::TWhat::Mode, {}, errno};

    // Attributes of namespaces we may not set (a security label, trusted.*)
    // are left out rather than failing the save.
    ssize_t size = ::listxattr(source.constData(), nullptr, 0);
    if (size <= 0)
        return carried;
    QByteArray names(size, '\0');
    size = ::listxattr(source.constData(), names.data(), size_t(names.size()));
    if (size <= 0)
        return carried;
    names.truncate(size);
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        ssize_t valueSize = ::getxattr(source.constData(), name.constData(), nullptr, 0);
        if (valueSize < 0)
            continue;
        QByteArray value(valueSize, '\0');
        valueSize =
            ::getxattr(source.constData(), name.constData(), value.data(), size_t(value.size()));
        if (valueSize < 0)
            continue;
        ::fsetxattr(fd, name.constData(), value.constData(), size_t(valueSize), 0);
    }
    return carried;
}

TError SetNewFileMode(const THandle& handle)
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return ::fchmod(fdOf(handle), 0666 & ~mask) == 0 ? Ok : errno;
}

TError Replace(THandle&, const QString& temp, const QString& target)
{
    return ::rename(native(temp).constData(), native(target).constData()) == 0 ? Ok : errno;
}

TError MoveNew(THandle&, const QString& temp, const QString& target)
{
    // A hard link is created only where nothing is; the temporary name then goes.
    if (::link(native(temp).constData(), native(target).constData()) != 0)
        return errno;
    ::unlink(native(temp).constData());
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

int RemoveUnheldFiles(const QString& folder, bool (*ours)(QStringView name),
                      int minimumAgeSeconds)
{
    const QByteArray at = native(folder.isEmpty() ? QStringLiteral(".") : folder);
    DIR* dir = ::opendir(at.constData());
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir);
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!ours(QFile::decodeName(entry->d_name)))
            continue;
        struct stat st{};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Only regular files of this user, and none that a save may still be writing.
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            now - st.st_mtime < minimumAgeSeconds)
            continue;
        if (::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace FileSystem
