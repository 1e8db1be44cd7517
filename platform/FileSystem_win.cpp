// The atomic writer's steps on Windows: wide paths throughout, a temporary
// created with CREATE_NEW beside the target, FlushFileBuffers, ReplaceFileW
// over an existing file (which keeps its attributes and security) and
// MoveFileExW for a new one.

#include "FileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <io.h>

namespace FileSystem {

const QChar PathDelim = u'\\';

namespace {

// Absolute, so that every call (ReplaceFileW among them) sees the same file
// whatever it makes of a relative name.
std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
}

HANDLE handleOf(const THandle& handle)
{
    return reinterpret_cast<HANDLE>(handle.Native());
}

TError lastError()
{
    const DWORD error = ::GetLastError();
    // Every failure has a reason of its own; a call that failed without one
    // is still a failure.
    return error == 0 ? TError(ERROR_GEN_FAILURE) : TError(error);
}

bool isMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

qsizetype lastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
}

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// How old (in 100 ns ticks) a leftover must be before the clean-up takes it:
// a minute.
constexpr std::uint64_t UnheldMinimumAge = 60ull * 10000000ull;

// The names of our temporaries that are to go should the console end the
// process (Ctrl-C, Ctrl-Break, the window closed, logoff, shutdown): the
// handler runs on a thread of its own, so the list is guarded.
std::mutex g_removeLock;
std::vector<std::wstring> g_removeOnSignal;

BOOL WINAPI removeListed(DWORD)
{
    {
        const std::lock_guard<std::mutex> guard(g_removeLock);
        for (const std::wstring& name : g_removeOnSignal)
            if (!name.empty())
                ::DeleteFileW(name.c_str());
    }
    return FALSE; // and then the system's own ending
}

int listForSignal(const std::wstring& name)
{
    static const bool installed = ::SetConsoleCtrlHandler(removeListed, TRUE);
    Q_UNUSED(installed);
    const std::lock_guard<std::mutex> guard(g_removeLock);
    for (std::size_t i = 0; i < g_removeOnSignal.size(); ++i)
        if (g_removeOnSignal[i].empty()) {
            g_removeOnSignal[i] = name;
            return int(i);
        }
    g_removeOnSignal.push_back(name);
    return int(g_removeOnSignal.size() - 1);
}

void unlistForSignal(int& slot)
{
    if (slot < 0)
        return;
    const std::lock_guard<std::mutex> guard(g_removeLock);
    g_removeOnSignal[std::size_t(slot)].clear();
    slot = -1;
}

bool nameTaken(DWORD error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

} // namespace

THandle::~THandle()
{
    unlistForSignal(m_signalSlot);
    if (m_native != -1 && m_owned)
        ::CloseHandle(reinterpret_cast<HANDLE>(m_native));
}

TError THandle::Close()
{
    const std::intptr_t native = std::exchange(m_native, -1);
    if (native == -1 || !m_owned)
        return Ok;
    return ::CloseHandle(reinterpret_cast<HANDLE>(native)) ? Ok : lastError();
}

THandle StandardOutput()
{
    return THandle(reinterpret_cast<std::intptr_t>(::GetStdHandle(STD_OUTPUT_HANDLE)), false);
}

THandle StandardInput()
{
    return THandle(reinterpret_cast<std::intptr_t>(::GetStdHandle(STD_INPUT_HANDLE)), false);
}

QString FolderOf(const QString& path)
{
    const qsizetype slash = lastSeparator(path);
    if (slash < 0)
        return path.size() >= 2 && path[1] == u':' ? path.left(2) : QStringLiteral(".");
    // The root of a drive keeps its separator: "C:\".
    if (slash == 0 || (slash == 2 && path[1] == u':'))
        return path.left(slash + 1);
    return path.left(slash);
}

QString NameOf(const QString& path)
{
    const qsizetype slash = lastSeparator(path);
    if (slash < 0 && path.size() >= 2 && path[1] == u':')
        return path.mid(2);
    return path.mid(slash + 1);
}

QString InFolder(const QString& folder, QStringView name)
{
    if (folder.endsWith(u'/') || folder.endsWith(u'\\') || folder.endsWith(u':'))
        return folder + name;
    return folder + u'\\' + name;
}

TError Inspect(const QString& path, TFollow follow, TTarget& target)
{
    target = TTarget{};
    target.Path = path;
    target.OwnedByUser = true; // Windows keeps no owner that a save must carry over
    const std::wstring name = native(path);

    // No access asked, so a file another program holds is still looked at.
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (follow == TFollow::Never ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE file = ::CreateFileW(name.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (isMissing(error)) {
            target.Kind = TKind::Missing;
            return Ok;
        }
        return lastError();
    }
    const DWORD type = ::GetFileType(file);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool described = ::GetFileInformationByHandle(file, &info);
    if (follow == TFollow::Links && described && type == FILE_TYPE_DISK) {
        // A symbolic link is followed: what changes is the file that it names.
        wchar_t final[32768];
        const DWORD n = ::GetFinalPathNameByHandleW(file, final, DWORD(std::size(final)),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            // Not a link: the name stays as given.
        } else if (n > 0 && n < std::size(final)) {
            QString resolved = QString::fromWCharArray(final, int(n));
            if (resolved.startsWith(u"\\\\?\\UNC\\"))
                resolved = u"\\\\" + resolved.mid(8);
            else if (resolved.startsWith(u"\\\\?\\"))
                resolved = resolved.mid(4);
            target.Path = resolved;
        }
    }
    ::CloseHandle(file);

    if (type == FILE_TYPE_CHAR) {
        target.Kind = TKind::CharDevice;
        return Ok;
    }
    if (type == FILE_TYPE_PIPE) {
        target.Kind = TKind::Fifo;
        return Ok;
    }
    if (!described)
        return lastError();
    if (follow == TFollow::Never && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        target.Kind = TKind::SymbolicLink;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        target.Kind = TKind::Folder;
    else
        target.Kind = TKind::Regular;
    target.Links = int(std::min<DWORD>(info.nNumberOfLinks, 0x7FFFFFFF));
    if (target.Kind != TKind::Regular)
        return Ok;

    // A read-only file is refused as the system would refuse it, and so is
    // one another program has open without letting others write or replace it.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        target.WriteAccess = ERROR_ACCESS_DENIED;
        return Ok;
    }
    const HANDLE probe = ::CreateFileW(native(target.Path).c_str(), GENERIC_WRITE | DELETE,
                                       ShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        target.WriteAccess = lastError();
    else
        ::CloseHandle(probe);
    return Ok;
}

TError CreateOwnFile(const QString& path, THandle& handle)
{
    // CREATE_NEW never opens what is there. Others may read it, and the
    // console's ending may delete it, never write it: while it is open no
    // clean-up can open it for itself alone, which is what tells a live
    // save's temporary from a leftover.
    const std::wstring name = native(path);
    const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nameTaken(::GetLastError()) ? NameTaken : lastError();
    THandle created(reinterpret_cast<std::intptr_t>(file));
    created.m_signalSlot = listForSignal(name);
    handle = std::move(created);
    return Ok;
}

void KeepOnSignal(THandle& handle)
{
    unlistForSignal(handle.m_signalSlot);
}

TError Open(const QString& path, TOpen how, THandle& handle)
{
    DWORD access = GENERIC_READ;
    DWORD share = ShareAll;
    switch (how) {
    case TOpen::Read:
        break;
    case TOpen::ReadWrite:
        access = GENERIC_READ | GENERIC_WRITE;
        share = FILE_SHARE_READ;
        break;
    case TOpen::WriteInto:
        access = GENERIC_WRITE;
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    }
    const HANDLE file =
        ::CreateFileW(native(path).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (how == TOpen::WriteInto && ::GetLastError() == ERROR_PIPE_BUSY)
            return NoReader;
        return lastError();
    }
    handle = THandle(reinterpret_cast<std::intptr_t>(file));
    return Ok;
}

TError OpenForReading(const QString& path, QFile& file)
{
    const HANDLE handle = ::CreateFileW(native(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError();
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        return ERROR_INVALID_HANDLE;
    }
    return Ok;
}

THandle HandleOf(const QFile& file)
{
    const int fd = file.handle();
    const intptr_t native = fd < 0 ? -1 : ::_get_osfhandle(fd);
    // -1 (INVALID_HANDLE_VALUE) or -2 (no stream) when there is none.
    return THandle(native < 0 ? -1 : native, false);
}

TError CreateScratchFile(THandle& handle)
{
    // A name in the temporary folder that the system deletes when the last
    // handle goes, however the process ends.
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (!::GetTempPathW(MAX_PATH + 1, folder) || !::GetTempFileNameW(folder, L"tvr", 0, name))
        return lastError();
    const HANDLE file = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                      CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const TError error = lastError();
        ::DeleteFileW(name);
        return error;
    }
    handle = THandle(reinterpret_cast<std::intptr_t>(file));
    return Ok;
}

TError Lock(const THandle& handle, TLock lock, int waitMilliseconds)
{
    const DWORD flags =
        LOCKFILE_FAIL_IMMEDIATELY | (lock == TLock::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    std::int64_t waited = 0;
    for (DWORD pause = 1;; pause = std::min<DWORD>(pause * 2, 50)) {
        OVERLAPPED at{};
        if (::LockFileEx(handleOf(handle), flags, 0, MAXDWORD, MAXDWORD, &at))
            return Ok;
        const DWORD error = ::GetLastError();
        if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED)
            return NoLocks;
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
            return TError(error);
        if (waited >= waitMilliseconds)
            return Busy;
        ::Sleep(pause);
        waited += pause;
    }
}

TError Write(const THandle& handle, const char* data, std::int64_t size)
{
    while (size > 0) {
        const DWORD chunk = DWORD(std::min<std::int64_t>(size, 1 << 30));
        DWORD written = 0;
        if (!::WriteFile(handleOf(handle), data, chunk, &written, nullptr))
            return lastError();
        if (written == 0)
            return WroteNothing;
        data += written;
        size -= written;
    }
    return Ok;
}

namespace {

// One ReadFile or WriteFile (Call, given the OVERLAPPED that holds Offset)
// at an offset of its own, as pread and pwrite: the handle's position stays
// where it was, which a synchronous handle's call would move. The call's
// error, if any, is the thread's last error afterwards.
template <typename Call> bool atOffset(const THandle& handle, std::int64_t offset, Call call)
{
    OVERLAPPED at{};
    at.Offset = DWORD(std::uint64_t(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(std::uint64_t(offset) >> 32);
    LARGE_INTEGER none{};
    LARGE_INTEGER kept{};
    ::SetFilePointerEx(handleOf(handle), none, &kept, FILE_CURRENT);
    const bool ok = call(&at);
    const DWORD error = ok ? 0 : ::GetLastError();
    ::SetFilePointerEx(handleOf(handle), kept, nullptr, FILE_BEGIN);
    ::SetLastError(error);
    return ok;
}

} // namespace

TError WriteAt(const THandle& handle, std::int64_t offset, const char* data, std::int64_t size)
{
    while (size > 0) {
        DWORD written = 0;
        if (!atOffset(handle, offset, [&](OVERLAPPED* at) {
                return ::WriteFile(handleOf(handle), data,
                                   DWORD(std::min<std::int64_t>(size, 1 << 30)), &written, at);
            }))
            return lastError();
        if (written == 0)
            return WroteNothing;
        data += written;
        size -= written;
        offset += written;
    }
    return Ok;
}

TError Read(const THandle& handle, char* buffer, std::int64_t size, std::int64_t& got)
{
    DWORD n = 0;
    if (!::ReadFile(handleOf(handle), buffer, DWORD(std::min<std::int64_t>(size, 1 << 30)), &n,
                    nullptr)) {
        const DWORD error = ::GetLastError();
        // The end of a file, or of a pipe whose writer has gone.
        if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) {
            got = 0;
            return Ok;
        }
        return TError(error);
    }
    got = n;
    return Ok;
}

TError ReadAt(const THandle& handle, std::int64_t offset, char* buffer, std::int64_t size,
              std::int64_t& got)
{
    DWORD n = 0;
    if (!atOffset(handle, offset, [&](OVERLAPPED* at) {
            return ::ReadFile(handleOf(handle), buffer,
                              DWORD(std::min<std::int64_t>(size, 1 << 30)), &n, at);
        })) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) {
            got = 0;
            return Ok;
        }
        return TError(error);
    }
    got = n;
    return Ok;
}

TError Flush(const THandle& handle)
{
    return ::FlushFileBuffers(handleOf(handle)) ? Ok : lastError();
}

TError SetSize(const THandle& handle, std::int64_t size)
{
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    return ::SetFileInformationByHandle(handleOf(handle), FileEndOfFileInfo, &end, sizeof end)
               ? Ok
               : lastError();
}

void StartWriteback(const THandle&, std::int64_t, std::int64_t) noexcept
{
    // Windows has no call that starts the write without waiting for it.
}

bool IsRegularFile(const THandle& handle, std::int64_t* size)
{
    if (::GetFileType(handleOf(handle)) != FILE_TYPE_DISK)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handleOf(handle), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    if (size)
        *size = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    return true;
}

TCarried CopyMetadata(const QString&, const THandle&)
{
    // ReplaceFileW keeps the old file's attributes, security and streams.
    return {};
}

TError SetNewFileMode(const THandle&)
{
    // A new file takes its folder's inherited security.
    return Ok;
}

TError Replace(THandle& handle, const QString& temp, const QString& target)
{
    if (const TError error = handle.Close())
        return error;
    const std::wstring from = native(temp);
    const std::wstring to = native(target);
    if (::ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                       nullptr))
        return Ok;
    const DWORD error = ::GetLastError();
    // Nothing to replace after all (it went meanwhile): the new file moves in.
    if (!isMissing(error))
        return TError(error);
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? Ok
               : lastError();
}

TError MoveNew(THandle& handle, const QString& temp, const QString& target)
{
    if (const TError error = handle.Close())
        return error;
    // Without MOVEFILE_REPLACE_EXISTING an existing name is an error.
    if (::MoveFileExW(native(temp).c_str(), native(target).c_str(), MOVEFILE_WRITE_THROUGH))
        return Ok;
    return nameTaken(::GetLastError()) ? NameTaken : lastError();
}

TError SyncFolder(const QString&)
{
    // MOVEFILE_WRITE_THROUGH and ReplaceFileW leave the folder's entry on the disk.
    return Ok;
}

TError Remove(const QString& path)
{
    return ::DeleteFileW(native(path).c_str()) ? Ok : lastError();
}

QStringList UnspellableNames(const QString&)
{
    // Every name is UTF-16, which a QString holds as it is.
    return {};
}

void IgnoreBrokenPipe()
{
    // No signal: a write to a pipe whose reader has gone fails with
    // ERROR_NO_DATA, which the writer reports.
}

int RemoveUnheldFiles(const QString& folder, bool (*ours)(QStringView name))
{
    const QString at = folder.isEmpty() ? QStringLiteral(".") : folder;
    WIN32_FIND_DATAW entry{};
    const HANDLE find = ::FindFirstFileW(native(InFolder(at, u"*")).c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    FILETIME nowTime{};
    ::GetSystemTimeAsFileTime(&nowTime);
    const auto ticks = [](const FILETIME& t) {
        return (std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    const std::uint64_t now = ticks(nowTime);
    int removed = 0;
    do {
        const QString name = QString::fromWCharArray(entry.cFileName);
        if (!ours(name))
            continue;
        // Only plain files, never through a link.
        if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        // A save closes its temporary just before ReplaceFileW gives it its
        // name (ReplaceFileW takes no file that is open): one written in the
        // last minute may be in that moment, and stays.
        const std::uint64_t written = ticks(entry.ftLastWriteTime);
        if (now < written || now - written < UnheldMinimumAge)
            continue;
        // Opened for ourselves alone, or not at all: a save that still
        // writes it holds it open, and it stays. Closing the handle deletes it.
        const HANDLE file = ::CreateFileW(native(InFolder(at, name)).c_str(), DELETE, 0, nullptr,
                                          OPEN_EXISTING,
                                          FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                                          nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        ::CloseHandle(file);
        ++removed;
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    return removed;
}

} // namespace FileSystem
