#include "Files.h"

#include "Errors.h"

#include <QDir>
#include <QFile>

#include <ctime>
#include <stdexcept>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <utime.h>
#endif

namespace testkit {

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<unreadable>");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error("cannot write the fixture " + path.toStdString());
}

namespace {

bool setImmutable(const QByteArray& path, bool on)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
#else
    Q_UNUSED(path);
    Q_UNUSED(on);
    return false;
#endif
}

} // namespace

TImmutable::TImmutable(const QString& path) : FPath(QFile::encodeName(path))
{
    FOk = setImmutable(FPath, true);
}

TImmutable::~TImmutable()
{
    if (FOk)
        setImmutable(FPath, false);
}

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot,
                                  QDir::Name);
}

void MakeOld(const QString& path, int seconds)
{
    const std::time_t t = std::time(nullptr) - seconds;
    const utimbuf times{t, t};
    if (::utime(QFile::encodeName(path).constData(), &times) != 0)
        throw std::runtime_error("cannot set the times of " + path.toStdString());
}

QString InOutMessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const InOutError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

TScratchDisk::TScratchDisk(const char* options) : FTarget(QFile::encodeName(FPoint.path()))
{
    FMounted = ::mount("telvora-test", FTarget.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       options) == 0;
}

TScratchDisk::~TScratchDisk()
{
    if (FMounted)
        ::umount2(FTarget.constData(), MNT_DETACH);
}

bool TScratchDisk::RemountReadOnly()
{
    return ::mount(nullptr, FTarget.constData(), nullptr,
                   MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

TUnprivileged::TUnprivileged()
{
    constexpr uid_t Nobody = 65534;
    if (::geteuid() != 0)
        return;
    FDropped = ::setegid(Nobody) == 0 && ::seteuid(Nobody) == 0;
}

TUnprivileged::~TUnprivileged()
{
    // Back to root: the user first, which may then set the group.
    if (FDropped && (::seteuid(0) != 0 || ::setegid(0) != 0))
        qFatal("could not take root's rights back");
}

} // namespace testkit
