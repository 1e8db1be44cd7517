#include "AtomicFile.h"

#include "Errors.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr int NameRandomLength = 8;
constexpr int OwnNameLength = 4 + NameRandomLength + 4;

bool matchesOwnPattern(const QByteArray& name, const char* suffix)
{
    if (name.size() != OwnNameLength || !name.startsWith(TAtomicFile::TemporaryPrefix) ||
        !name.endsWith(suffix))
        return false;
    for (int k = 4; k < 4 + NameRandomLength; ++k) {
        const char c = name[k];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

// Creates a new file of our own name pattern in Folder, exclusively.
int createOwnFile(const QByteArray& folder, const char* suffix, QByteArray& name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray random(NameRandomLength, 'a');
        for (char& c : random)
            c = letters[QRandomGenerator::system()->bounded(36)];
        name = folder + '/' + TAtomicFile::TemporaryPrefix + random + suffix;
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Copies the extended attributes of From (a path) onto the open file To, as
// far as the system lets us: attributes of namespaces we may not set (a
// security label, trusted.*) are left out rather than failing the save.
void copyExtendedAttributes(const QByteArray& from, int to)
{
    ssize_t size = ::listxattr(from.constData(), nullptr, 0);
    if (size <= 0)
        return;
    QByteArray names(size, '\0');
    size = ::listxattr(from.constData(), names.data(), size_t(names.size()));
    if (size <= 0)
        return;
    names.truncate(size);
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        ssize_t valueSize = ::getxattr(from.constData(), name.constData(), nullptr, 0);
        if (valueSize < 0)
            continue;
        QByteArray value(valueSize, '\0');
        valueSize = ::getxattr(from.constData(), name.constData(), value.data(), size_t(value.size()));
        if (valueSize < 0)
            continue;
        ::fsetxattr(to, name.constData(), value.constData(), size_t(valueSize), 0);
    }
}

// Copies the rest of In into Out from their offsets; Size gets the bytes
// copied. Returns 0, or the errno of the failing call (EIO for a write that
// wrote nothing).
int copyAll(int in, int out, off_t& size)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w == 0 ? EIO : errno;
            done += w;
        }
        size += n;
    }
}

bool syncFolder(const QByteArray& folder, int& error)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    error = errno;
    ::close(fd);
    return ok;
}

QString typeName(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("是一个文件夹");
    if (S_ISBLK(mode))
        return QStringLiteral("是一个块设备");
    if (S_ISSOCK(mode))
        return QStringLiteral("是一个套接字");
    return QStringLiteral("不是普通文件");
}

} // namespace

TAtomicFile::TAtomicFile(const QString& path)
{
    start(QFile::encodeName(path));
}

TAtomicFile::TAtomicFile(const QByteArray& nativePath)
{
    start(nativePath);
}

TAtomicFile::~TAtomicFile()
{
    abort();
}

TAtomicFile::TAtomicFile(StandardOutput)
{
    m_display = QStringLiteral("标准输出");
    m_mode = Mode::InPlace;
    m_fd = STDOUT_FILENO;
    m_ownsFd = false;
    struct stat st{};
    if (::fstat(STDOUT_FILENO, &st) != 0)
        fail(QStringLiteral("不能写入"), errno);
    m_syncData = S_ISREG(st.st_mode);
}

void TAtomicFile::start(const QByteArray& nativePath)
{
    m_display = QFile::decodeName(nativePath);
    if (nativePath.isEmpty())
        throw InOutError(m_display, QStringLiteral("没有给出文件名"));
    m_target = nativePath;

    struct stat st{};
    if (::lstat(m_target.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Keep the link: what changes is the file that it names.
        char resolved[PATH_MAX];
        if (::realpath(m_target.constData(), resolved)) {
            m_target = QByteArray(resolved);
        } else if (errno == ENOENT) {
            char link[PATH_MAX];
            const ssize_t n = ::readlink(m_target.constData(), link, sizeof link - 1);
            if (n <= 0)
                fail(QStringLiteral("不能读取符号链接"), errno);
            const QByteArray to(link, n);
            m_target = to.startsWith('/') ? to : folderOf(m_target) + '/' + to;
        } else {
            fail(QStringLiteral("不能解析符号链接"), errno);
        }
    }
    m_folder = folderOf(m_target);

    const bool exists = ::stat(m_target.constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        fail(QStringLiteral("不能读取文件信息"), errno);

    if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        // Written into, never replaced. A FIFO with no reader would block the
        // open for ever: open without waiting, then write normally.
        m_fd = ::open(m_target.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0) {
            if (errno == ENXIO)
                throw InOutError(m_display, QStringLiteral("这个管道(FIFO)没有读取方，无法写入：") +
                                                SystemErrorText(ENXIO));
            fail(QStringLiteral("不能打开"), errno);
        }
        const int flags = ::fcntl(m_fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK);
        m_mode = Mode::InPlace;
        m_syncData = false;
        return;
    }
    if (exists && !S_ISREG(st.st_mode))
        throw InOutError(m_display, typeName(st.st_mode) + QStringLiteral("，不会用文件替换它"));

    // A file that may not be written is not replaced either: replacing needs
    // only the folder's permission, and would overwrite a scheme its owner
    // made read-only (root may, as it may open any file for writing).
    if (exists && ::faccessat(AT_FDCWD, m_target.constData(), W_OK, AT_EACCESS) != 0)
        fail(QStringLiteral("不能写入"), errno);

    if (exists && st.st_nlink > 1) {
        m_mode = Mode::InPlaceBehindBackup;
        makeBackup();
        m_fd = ::open(m_target.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0) {
            const int error = errno;
            removeBackup();
            m_mode = Mode::Closed;
            fail(QStringLiteral("不能打开以写入"), error);
        }
        return;
    }

    m_fd = createOwnFile(m_folder, ".tmp", m_temp);
    if (m_fd < 0)
        fail(QStringLiteral("不能在所在文件夹创建临时文件"), errno);
    m_mode = Mode::Replace;
}

void TAtomicFile::fail(const QString& step, int error)
{
    const QString reason = step + u'：' + SystemErrorText(error);
    abort();
    throw InOutError(m_display, reason);
}

void TAtomicFile::writeAllTo(int fd, const char* data, std::int64_t size, const QString& step)
{
    while (size > 0) {
        const size_t chunk = size_t(std::min<std::int64_t>(size, 1 << 30));
        const ssize_t n = ::write(fd, data, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(step, errno);
        }
        if (n == 0) {
            const QString reason = step + QStringLiteral("：系统写入了 0 字节，也没有报告原因");
            abort();
            throw InOutError(m_display, reason);
        }
        data += n;
        size -= n;
    }
}

void TAtomicFile::write(const char* data, std::int64_t size)
{
    if (m_mode == Mode::Closed)
        throw InOutError(m_display, QStringLiteral("写入失败：文件已经关闭"));
    writeAllTo(m_fd, data, size, QStringLiteral("写入失败"));
    m_written += size;
}

void TAtomicFile::commit()
{
    switch (m_mode) {
    case Mode::Closed:
        throw InOutError(m_display, QStringLiteral("保存失败：文件已经关闭"));

    case Mode::InPlace:
        syncAndClose(m_syncData);
        m_mode = Mode::Closed;
        return;

    case Mode::InPlaceBehindBackup:
        if (::ftruncate(m_fd, m_written) != 0)
            fail(QStringLiteral("设置文件长度失败"), errno);
        syncAndClose(true);
        removeBackup();
        m_mode = Mode::Closed;
        return;

    case Mode::Replace:
        break;
    }

    struct stat old{};
    if (::stat(m_target.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        // The owner first: changing it clears the set-user and set-group bits.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            if (::fchown(m_fd, old.st_uid, old.st_gid) != 0)
                (void)::fchown(m_fd, uid_t(-1), old.st_gid); // the group, when we may not give it away
        }
        if (::fchmod(m_fd, old.st_mode & 07777) != 0)
            fail(QStringLiteral("不能保留原文件的权限"), errno);
        copyExtendedAttributes(m_target, m_fd);
    } else if (::fchmod(m_fd, 0666 & ~currentUmask()) != 0) {
        fail(QStringLiteral("不能设置文件权限"), errno);
    }

    syncAndClose(true);
    if (::rename(m_temp.constData(), m_target.constData()) != 0)
        fail(QStringLiteral("不能替换原文件"), errno);
    m_temp.clear();
    m_mode = Mode::Closed;
    // What an interrupted earlier save left here goes now: the command line
    // has no start-up of its own to do it.
    RemoveStaleTemporaries(m_folder);
    int error = 0;
    if (!syncFolder(m_folder, error))
        throw InOutError(m_display,
                         QStringLiteral("新文件已经写好，但同步所在文件夹失败，断电后可能丢失：") +
                             SystemErrorText(error));
}

void TAtomicFile::syncAndClose(bool sync)
{
    if (sync && ::fdatasync(m_fd) != 0)
        fail(QStringLiteral("同步到磁盘失败"), errno);
    const int fd = m_fd;
    m_fd = -1;
    if (m_ownsFd && ::close(fd) != 0)
        fail(QStringLiteral("关闭失败"), errno);
}

void TAtomicFile::abort() noexcept
{
    switch (m_mode) {
    case Mode::Closed:
        break;
    case Mode::Replace:
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_temp.isEmpty())
            ::unlink(m_temp.constData());
        m_temp.clear();
        break;
    case Mode::InPlaceBehindBackup:
        restoreFromBackup();
        if (m_fd >= 0)
            ::close(m_fd);
        break;
    case Mode::InPlace:
        if (m_fd >= 0 && m_ownsFd)
            ::close(m_fd);
        break;
    }
    m_fd = -1;
    m_mode = Mode::Closed;
}

void TAtomicFile::makeBackup()
{
    const int in = ::open(m_target.constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        fail(QStringLiteral("不能读取原文件以备份"), errno);
    const int out = createOwnFile(m_folder, ".bak", m_backup);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        m_backup.clear();
        fail(QStringLiteral("不能在所在文件夹创建备份文件"), error);
    }
    off_t size = 0;
    int error = copyAll(in, out, size);
    if (error == 0 && ::fdatasync(out) != 0)
        error = errno;
    ::close(in);
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        removeBackup();
        m_mode = Mode::Closed;
        fail(QStringLiteral("不能备份原文件"), error);
    }
}

void TAtomicFile::restoreFromBackup() noexcept
{
    if (m_backup.isEmpty())
        return;
    const int in = ::open(m_backup.constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(m_target.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    off_t size = 0;
    bool ok = in >= 0 && out >= 0 && copyAll(in, out, size) == 0 &&
              ::ftruncate(out, size) == 0 && ::fdatasync(out) == 0;
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    // When the old content could not be put back, the backup is the only
    // copy of it: it stays.
    if (ok)
        removeBackup();
}

void TAtomicFile::removeBackup() noexcept
{
    if (m_backup.isEmpty())
        return;
    ::unlink(m_backup.constData());
    m_backup.clear();
}

void TAtomicFile::writeWhole(const QString& path, const QByteArray& bytes)
{
    TAtomicFile file(path);
    file.write(bytes);
    file.commit();
}

bool TAtomicFile::isOwnTemporaryName(const QByteArray& name)
{
    return matchesOwnPattern(name, ".tmp");
}

bool TAtomicFile::isOwnBackupName(const QByteArray& name)
{
    return matchesOwnPattern(name, ".bak");
}

int RemoveStaleTemporaries(const QString& folder, int minimumAgeSeconds)
{
    return RemoveStaleTemporaries(QFile::encodeName(folder), minimumAgeSeconds);
}

int RemoveStaleTemporaries(const QByteArray& nativeFolder, int minimumAgeSeconds)
{
    const QByteArray folder = nativeFolder.isEmpty() ? QByteArrayLiteral(".") : nativeFolder;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir);
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!TAtomicFile::isOwnTemporaryName(name))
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
