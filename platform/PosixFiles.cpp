// The atomic writer's steps on POSIX systems that need no Qt.

#include "PosixFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PosixFiles {

using FileSystem::Busy;
using FileSystem::NoLocks;
using FileSystem::Ok;
using FileSystem::WroteNothing;

// ---- Names removed when a signal ends the process --------------------------
//
// A save interrupted by Ctrl-C, a logout or a kill command should not leave
// its temporary file behind. Each name is a copy made when the file is
// created; the handler takes a name off the list before it removes it, so a
// name is removed at most once and never freed under the handler. Only
// async-signal-safe calls run in the handler.

namespace {

constexpr int SignalSlots = 256;
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
std::atomic<char*> g_removeOnSignal[SignalSlots];
struct sigaction g_previous[std::size(EndingSignals)];

void removeAndEnd(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    for (std::atomic<char*>& slot : g_removeOnSignal)
        if (char* name = slot.exchange(nullptr))
            ::unlink(name);
    for (size_t k = 0; k < std::size(EndingSignals); ++k) {
        if (EndingSignals[k] != signal)
            continue;
        const struct sigaction& previous = g_previous[k];
        if (previous.sa_flags & SA_SIGINFO) {
            previous.sa_sigaction(signal, info, context);
        } else if (previous.sa_handler == SIG_DFL) {
            // End as the signal would have: it is blocked while we run, so
            // it arrives, with its default action, once we return.
            struct sigaction fallback{};
            fallback.sa_handler = SIG_DFL;
            sigemptyset(&fallback.sa_mask);
            ::sigaction(signal, &fallback, nullptr);
            ::raise(signal);
        } else if (previous.sa_handler != SIG_IGN) {
            previous.sa_handler(signal);
        }
    }
    errno = savedErrno;
}

} // namespace

void InstallRemovalOnSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (size_t k = 0; k < std::size(EndingSignals); ++k) {
            struct sigaction current{};
            ::sigaction(EndingSignals[k], nullptr, &current);
            g_previous[k] = current;
            // An ignored signal ends nothing (nohup): leave it ignored.
            if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN)
                continue;
            struct sigaction ours{};
            ours.sa_sigaction = removeAndEnd;
            ours.sa_flags = SA_SIGINFO | SA_RESTART;
            sigemptyset(&ours.sa_mask);
            for (const int s : EndingSignals)
                sigaddset(&ours.sa_mask, s);
            ::sigaction(EndingSignals[k], &ours, nullptr);
        }
    });
}

int ListForSignal(const char* name)
{
    char* copy = ::strdup(name);
    if (!copy)
        return -1;
    for (int k = 0; k < SignalSlots; ++k) {
        char* expected = nullptr;
        if (g_removeOnSignal[k].compare_exchange_strong(expected, copy))
            return k;
    }
    std::free(copy); // the list is full: this name is left to the clean-up
    return -1;
}

void UnlistForSignal(int& slot)
{
    if (slot < 0)
        return;
    std::free(g_removeOnSignal[slot].exchange(nullptr));
    slot = -1;
}

TSignalsHeld::TSignalsHeld()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int s : EndingSignals)
        sigaddset(&set, s);
    ::pthread_sigmask(SIG_BLOCK, &set, &m_saved);
}

TSignalsHeld::~TSignalsHeld()
{
    ::pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
}

// An open file description lock on the whole file, not waited for.
TError TryLock(int fd, short type)
{
    struct flock request{};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    while (::fcntl(fd, F_OFD_SETLK, &request) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return Busy;
        if (errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP)
            return NoLocks;
        return errno;
    }
    return Ok;
}

TError WriteAll(int fd, std::int64_t offset, const char* data, std::int64_t size)
{
    while (size > 0) {
        const size_t chunk = size_t(std::min<std::int64_t>(size, 1 << 30));
        const ssize_t n =
            offset < 0 ? ::write(fd, data, chunk) : ::pwrite(fd, data, chunk, off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return WroteNothing;
        data += n;
        size -= n;
        if (offset >= 0)
            offset += n;
    }
    return Ok;
}

TError CreateOwnFile(const char* name, int& fd, int& slot)
{
    InstallRemovalOnSignals();
    int created = -1;
    {
        const TSignalsHeld held;
        created = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (created < 0)
            return errno == EEXIST ? FileSystem::NameTaken : errno;
        slot = ListForSignal(name);
    }
    // What fails from here on leaves no file behind: the name goes while it
    // is still the file we made (never one that took its place).
    const auto drop = [&](TError error, bool remove = true) {
        struct stat mine{}, named{};
        if (remove && ::fstat(created, &mine) == 0 && ::lstat(name, &named) == 0 &&
            SameFile(mine, named))
            ::unlink(name);
        UnlistForSignal(slot);
        ::close(created);
        return error;
    };
    // Locked from here on. The clean-up may have found the file in the
    // moment before: then it holds the lock or has removed the name, and
    // the caller takes another name.
    const TError locked = TryLock(created, F_WRLCK);
    if (locked == Busy)
        return drop(FileSystem::NameTaken, false); // the clean-up holding it removes it
    if (locked != Ok && locked != NoLocks)
        return drop(locked);
    struct stat mine{}, named{};
    if (::fstat(created, &mine) != 0)
        return drop(errno);
    if (::lstat(name, &named) != 0 || !SameFile(mine, named))
        return drop(FileSystem::NameTaken, false); // the name is no longer ours
    fd = created;
    return Ok;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string FolderOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

std::string InFolder(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    return path.append(name);
}

int RemoveUnheldFiles(const char* folder, const std::function<bool(std::string_view)>& ours)
{
    DIR* dir = ::opendir(folder);
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!ours(entry->d_name))
            continue;
        // Never through a link, never waiting on a FIFO of that name.
        const int fd = ::openat(dirFd, entry->d_name,
                                O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened{}, named{};
        // A writer holds its file locked from its creation to its end: what
        // we can lock, nobody is writing.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            opened.st_uid == ::geteuid() && TryLock(fd, F_WRLCK) == Ok &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(opened, named) &&
            ::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

} // namespace PosixFiles
