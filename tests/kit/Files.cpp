#include "Files.h"

#include "AtomicFile.h"
#include "Console.h"
#include "Errors.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <stdexcept>


#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#endif
#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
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

#ifdef Q_OS_WIN
TImmutable::TImmutable(const QString& path, TAccess others) : FPath(QFile::encodeName(path))
{
    const HANDLE held = ::CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                                      GENERIC_READ, others == TAccess::Read ? FILE_SHARE_READ : 0,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    FOk = held != INVALID_HANDLE_VALUE;
    FHeld = FOk ? held : nullptr;
}

TImmutable::~TImmutable()
{
    if (FHeld)
        ::CloseHandle(FHeld);
}
#else
TImmutable::TImmutable(const QString& path, TAccess) : FPath(QFile::encodeName(path))
{
    FOk = setImmutable(FPath, true);
}

TImmutable::~TImmutable()
{
    if (FOk)
        setImmutable(FPath, false);
}
#endif

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QStringList OwnTemporaries(const QString& folder)
{
    QStringList found;
    for (const QString& name : FolderEntries(folder))
        if (TAtomicFile::isOwnTemporaryName(name))
            found << name;
    return found;
}

void MakeOld(const QString& path, int seconds)
{
    // Folders too: a leftover may be one.
#ifdef Q_OS_WIN
    const HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                                      FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= std::uint64_t(seconds) * 10000000u;
    const FILETIME then{t.LowPart, t.HighPart};
    const bool done = file != INVALID_HANDLE_VALUE && ::SetFileTime(file, nullptr, &then, &then);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
#else
    const std::time_t t = std::time(nullptr) - seconds;
    const utimbuf times{t, t};
    const bool done = ::utime(QFile::encodeName(path).constData(), &times) == 0;
#endif
    if (!done)
        throw std::runtime_error("cannot set the times of " + path.toStdString());
}

bool HardLink(const QString& existing, const QString& link)
{
#ifdef Q_OS_WIN
    return ::CreateHardLinkW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(link).utf16()),
                             reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(existing).utf16()),
                             nullptr);
#else
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(link).constData()) == 0;
#endif
}

bool MakeFifo(const QString& path)
{
#ifdef Q_OS_UNIX
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

QString MessageText(const QByteArray& bytes)
{
    const int codePage = Console::MessageCodePage();
    if (codePage == 65001 || bytes.isEmpty())
        return QString::fromUtf8(bytes);
#ifdef Q_OS_WIN
    const int size = int(bytes.size());
    const int n = ::MultiByteToWideChar(UINT(codePage), 0, bytes.constData(), size, nullptr, 0);
    QString text(n, Qt::Uninitialized);
    ::MultiByteToWideChar(UINT(codePage), 0, bytes.constData(), size,
                          reinterpret_cast<wchar_t*>(text.data()), n);
    return text;
#else
    return QString::fromUtf8(bytes);
#endif
}

QString AsMessage(const QString& text)
{
    const int codePage = Console::MessageCodePage();
    if (codePage == 65001 || text.isEmpty())
        return text;
#ifdef Q_OS_WIN
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int length = int(text.size());
    const int size = ::WideCharToMultiByte(UINT(codePage), 0, wide, length, nullptr, 0, nullptr, nullptr);
    QByteArray bytes(size, Qt::Uninitialized);
    ::WideCharToMultiByte(UINT(codePage), 0, wide, length, bytes.data(), size, nullptr, nullptr);
    return MessageText(bytes);
#else
    return text;
#endif
}

bool UnderWine()
{
#ifdef Q_OS_WIN
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

bool IsRoot()
{
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

bool KillProcess(qint64 pid)
{
#ifdef Q_OS_WIN
    const HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return false;
    const bool killed = ::TerminateProcess(process, 9);
    // Gone once the system has closed its files.
    if (killed)
        ::WaitForSingleObject(process, 5000);
    ::CloseHandle(process);
    return killed;
#else
    return ::kill(pid_t(pid), SIGKILL) == 0;
#endif
}

bool ProcessGone(qint64 pid)
{
#ifdef Q_OS_WIN
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return true;
    const bool gone = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return gone;
#else
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    // A zombie that nobody has reaped yet is gone as well: its files are closed.
    QFile file(u"/proc/" + QString::number(pid) + u"/stat");
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        const qsizetype end = text.lastIndexOf(')');
        if (end > 0 && text.mid(end + 2, 1) == "Z")
            return true;
    }
    return false;
#endif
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

#ifdef Q_OS_LINUX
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
#else
// No tmpfs to mount: Mounted() stays false and the suites say why they skip.
TScratchDisk::TScratchDisk(const char*) {}
TScratchDisk::~TScratchDisk() {}
bool TScratchDisk::RemountReadOnly()
{
    return false;
}
#endif

#ifdef Q_OS_UNIX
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
#else
// Windows has no root whose rights would make a refusal pass: nothing to drop.
TUnprivileged::TUnprivileged() {}
TUnprivileged::~TUnprivileged() {}
#endif

} // namespace testkit
