#include "FileKit.h"

#include "Errors.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <ctime>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <utime.h>

namespace FileKit {

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return f.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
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
    QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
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

bool SetImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

TScratchDisk::TScratchDisk(const char* options) : m_target(QFile::encodeName(m_point.path()))
{
    m_mounted = ::mount("telvora-test", m_target.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                        options) == 0;
}

TScratchDisk::~TScratchDisk()
{
    if (m_mounted)
        ::umount2(m_target.constData(), MNT_DETACH);
}

bool TScratchDisk::RemountReadOnly()
{
    return ::mount(nullptr, m_target.constData(), nullptr,
                   MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

TUnprivileged::TUnprivileged()
{
    constexpr uid_t Nobody = 65534;
    if (::geteuid() != 0)
        return;
    m_dropped = ::setegid(Nobody) == 0 && ::seteuid(Nobody) == 0;
}

TUnprivileged::~TUnprivileged()
{
    if (!m_dropped)
        return;
    // Back to root: the user first, which may then set the group.
    if (::seteuid(0) != 0 || ::setegid(0) != 0)
        qFatal("could not take root's rights back");
}

} // namespace FileKit
