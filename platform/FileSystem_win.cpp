// The atomic writer's steps on Windows: wide paths in their long form
// throughout, a temporary created hidden with CREATE_NEW beside the target,
// FlushFileBuffers, ReplaceFileW over an existing file (which keeps its
// attributes and security) with a backup name of its own, and MoveFileExW
// for a new one. Every call goes through the table of Win32Calls.h.

#include "FileSystem.h"
#include "OwnNames.h"
#include "Win32Calls.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>

#include <windows.h>
#include <winioctl.h>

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

Win32Calls::TTable& sys()
{
    return Win32Calls::Table();
}

std::wstring native(const QString& path)
{
    return Win32Calls::SystemPath(path);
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

qsizetype lastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
}

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// How old (in 100 ns ticks) a leftover must be before the clean-up takes it:
// a minute.
constexpr std::uint64_t UnheldMinimumAge = 60ull * 10000000ull;

// Virus scanners, indexers and sync clients open a file for a moment right
// after it was closed or renamed; the next open, rename or replace then fails
// with one of these. Such a call is tried again for about two seconds in all,
// with pauses that grow, before its error counts.
bool transient(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}
constexpr DWORD RetryForMs = 2000;

// Call (returning whether it succeeded, its error the thread's last error)
// until it succeeds, fails for good, or the time is up; the last error is
// the call's own afterwards.
template <typename Call> bool retried(Call call)
{
    DWORD waited = 0;
    for (DWORD pause = 10;; pause = std::min<DWORD>(pause * 2, 250)) {
        if (call())
            return true;
        const DWORD error = ::GetLastError();
        if (!transient(error) || waited >= RetryForMs) {
            ::SetLastError(error);
            return false;
        }
        ::Sleep(pause);
        waited += pause;
    }
}

HANDLE openRetried(const std::wstring& name, DWORD access, DWORD share, DWORD disposition,
                   DWORD flags)
{
    HANDLE file = INVALID_HANDLE_VALUE;
    retried([&] {
        file = sys().CreateFileW(name.c_str(), access, share, nullptr, disposition, flags, nullptr);
        return file != INVALID_HANDLE_VALUE;
    });
    return file;
}

// The handles that Lock has locked: their locks go before they are closed,
// since the system frees a lock left to CloseHandle or to the process's end
// only when it gets round to it, and a reader meanwhile finds the file locked.
std::mutex g_lockedLock;
std::vector<HANDLE> g_locked;

void unlockAndClose(HANDLE file, bool& closed)
{
    {
        const std::lock_guard<std::mutex> guard(g_lockedLock);
        const auto at = std::find(g_locked.begin(), g_locked.end(), file);
        if (at != g_locked.end()) {
            OVERLAPPED whole{};
            sys().UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
            g_locked.erase(at);
        }
    }
    closed = sys().CloseHandle(file);
}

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
                sys().DeleteFileW(name.c_str());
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

bool exists(const std::wstring& name)
{
    return sys().GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The backups of our own in-place saves (".NAME.telvora-backup") stay
// hidden under their name, as the temporaries they were made from.
bool isOwnBackupName(const QString& path)
{
    const QString name = NameOf(path);
    return name.startsWith(u'.') && name.endsWith(QLatin1StringView(OwnNames::BackupSuffix.data(),
                                                                    OwnNames::BackupSuffix.size()));
}

// Gives the file Handle has open the attributes Attributes (0: none but the
// ordinary ones), before it takes a name the user sees.
TError setAttributes(const THandle& handle, DWORD attributes)
{
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return sys().SetFileInformationByHandle(handleOf(handle), FileBasicInfo, &basic, sizeof basic)
               ? Ok
               : lastError();
}

// The reparse tag of an open handle (0 when it is no reparse point), and its
// attributes.
bool attributeTag(HANDLE file, FILE_ATTRIBUTE_TAG_INFO& tag)
{
    tag = {};
    return sys().GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag);
}

bool isSymbolicLink(const FILE_ATTRIBUTE_TAG_INFO& tag)
{
    return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           tag.ReparseTag == IO_REPARSE_TAG_SYMLINK;
}

// Where the symbolic link open in File points, made absolute against the
// link's own folder; empty when it cannot be read.
QString linkTarget(HANDLE file, const QString& link)
{
    // The symbolic link's reparse data, as ntifs.h lays it out.
    struct TSymbolicLinkData
    {
        ULONG ReparseTag;
        USHORT ReparseDataLength;
        USHORT Reserved;
        USHORT SubstituteNameOffset;
        USHORT SubstituteNameLength;
        USHORT PrintNameOffset;
        USHORT PrintNameLength;
        ULONG Flags;
        WCHAR PathBuffer[1];
    };
    std::vector<char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!sys().DeviceIoControl(file, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                               DWORD(buffer.size()), &got, nullptr) ||
        got < offsetof(TSymbolicLinkData, PathBuffer))
        return {};
    const auto* data = reinterpret_cast<const TSymbolicLinkData*>(buffer.data());
    if (data->ReparseTag != IO_REPARSE_TAG_SYMLINK)
        return {};
    const auto text = [&](USHORT offset, USHORT length) {
        if (offsetof(TSymbolicLinkData, PathBuffer) + offset + length > got)
            return QString();
        return QString::fromWCharArray(data->PathBuffer + offset / sizeof(WCHAR),
                                       int(length / sizeof(WCHAR)));
    };
    QString to = text(data->PrintNameOffset, data->PrintNameLength);
    if (to.isEmpty()) {
        to = text(data->SubstituteNameOffset, data->SubstituteNameLength);
        if (to.startsWith(u"\\??\\"))
            to = to.mid(4);
    }
    if (to.isEmpty())
        return {};
    constexpr ULONG Relative = 1; // SYMLINK_FLAG_RELATIVE
    if (data->Flags & Relative)
        to = InFolder(FolderOf(link), to);
    return QDir::toNativeSeparators(QDir::cleanPath(to));
}

// A name as the system gave it back (GetFinalPathNameByHandleW), without
// the long form's prefix, as the program's messages show names.
QString withoutLongPrefix(QString name)
{
    if (name.startsWith(u"\\\\?\\UNC\\"))
        return u"\\\\" + name.mid(8);
    if (name.startsWith(u"\\\\?\\"))
        return name.mid(4);
    return name;
}

QString finalPath(HANDLE file)
{
    std::vector<wchar_t> final(32768);
    const DWORD n = sys().GetFinalPathNameByHandleW(file, final.data(), DWORD(final.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= final.size())
        return {};
    return withoutLongPrefix(QString::fromWCharArray(final.data(), int(n)));
}

} // namespace

THandle::~THandle()
{
    unlistForSignal(m_signalSlot);
    if (m_native != -1 && m_owned) {
        bool closed = false;
        unlockAndClose(reinterpret_cast<HANDLE>(m_native), closed);
    }
}

TError THandle::Close()
{
    const std::intptr_t native = std::exchange(m_native, -1);
    if (native == -1 || !m_owned)
        return Ok;
    bool closed = false;
    unlockAndClose(reinterpret_cast<HANDLE>(native), closed);
    return closed ? Ok : lastError();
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
    // The root of a drive keeps its separator: "C:\\".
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

namespace {

// Path (a name that exists, seen through Probe, opened on the name itself
// and never through a symbolic link) as a save finds it: its kind, links and
// whether this user may write it. A symbolic link is followed up to Depth
// more levels, as the Linux side follows a chain.
TError inspectFound(const QString& path, HANDLE probe, TFollow follow, int depth, TTarget& target);

TError inspectName(const QString& path, TFollow follow, int depth, TTarget& target)
{
    target.Path = path;
    // No access asked, so a file another program holds is still looked at;
    // the name itself, never what a link names, so that a link is seen as one.
    const HANDLE file =
        sys().CreateFileW(native(path).c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // Missing: the name is free in a folder that is there, or the folder
        // is not there either (a save then fails to make its temporary, as on
        // Linux). A path the system could not follow to its folder for any
        // other reason (too long, a file where a folder should be) is no
        // missing file but that reason.
        if (error == ERROR_FILE_NOT_FOUND ||
            (error == ERROR_PATH_NOT_FOUND && !exists(native(FolderOf(path))))) {
            target.Kind = TKind::Missing;
            return Ok;
        }
        return TError(error);
    }
    const TError error = inspectFound(path, file, follow, depth, target);
    sys().CloseHandle(file);
    return error;
}

TError inspectFound(const QString& path, HANDLE probe, TFollow follow, int depth, TTarget& target)
{
    const DWORD type = ::GetFileType(probe);
    if (type == FILE_TYPE_CHAR) {
        target.Kind = TKind::CharDevice;
        return Ok;
    }
    if (type == FILE_TYPE_PIPE) {
        target.Kind = TKind::Fifo;
        return Ok;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!attributeTag(probe, tag) || !sys().GetFileInformationByHandle(probe, &info))
        return lastError();

    // Only a symbolic link is a link. Every other reparse point (a cloud
    // file's placeholder, a deduplicated file, a junction) is the file or
    // folder that it stands for.
    if (isSymbolicLink(tag)) {
        if (follow == TFollow::Never) {
            target.Kind = TKind::SymbolicLink;
            return Ok;
        }
        // What changes is the file that the link names, and the link stays.
        const HANDLE through = sys().CreateFileW(native(path).c_str(), 0, ShareAll, nullptr,
                                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (through != INVALID_HANDLE_VALUE) {
            const QString final = finalPath(through);
            sys().CloseHandle(through);
            if (final.isEmpty())
                return lastError();
            return inspectName(final, TFollow::Never, 0, target);
        }
        // A dangling link: the name at the end of its chain, missing.
        const DWORD error = ::GetLastError();
        const QString next = linkTarget(probe, path);
        if (next.isEmpty())
            return TError(error);
        if (depth <= 0)
            return ERROR_CANT_RESOLVE_FILENAME;
        return inspectName(next, TFollow::Links, depth - 1, target);
    }

    // A link the system follows without showing it as one (a folder link on
    // the way; wine's view of a POSIX symbolic link): the name the file
    // really has tells. Followed, the file is written under that name; not
    // followed, a file whose own name is another is a link.
    if (type == FILE_TYPE_DISK) {
        const QString final = finalPath(probe);
        if (!final.isEmpty() && QDir::cleanPath(QDir::fromNativeSeparators(final))
                                        .compare(QDir::cleanPath(QFileInfo(path).absoluteFilePath()),
                                                 Qt::CaseInsensitive) != 0) {
            if (follow == TFollow::Links)
                target.Path = final;
            else if (NameOf(final).compare(NameOf(QDir::toNativeSeparators(path)),
                                           Qt::CaseInsensitive) != 0) {
                target.Kind = TKind::SymbolicLink;
                return Ok;
            }
        }
    }
    target.Kind = (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? TKind::Folder : TKind::Regular;
    target.Links = int(std::min<DWORD>(info.nNumberOfLinks, 0x7FFFFFFF));
    if (target.Kind != TKind::Regular)
        return Ok;

    // A read-only file is refused as the system would refuse it, and so is
    // one another program has open without letting others write or replace it.
    if (tag.FileAttributes & FILE_ATTRIBUTE_READONLY) {
        target.WriteAccess = ERROR_ACCESS_DENIED;
        return Ok;
    }
    const HANDLE writable = openRetried(native(target.Path), GENERIC_WRITE | DELETE, ShareAll,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    if (writable == INVALID_HANDLE_VALUE)
        target.WriteAccess = lastError();
    else
        sys().CloseHandle(writable);
    return Ok;
}

} // namespace

TError Inspect(const QString& path, TFollow follow, TTarget& target)
{
    target = TTarget{};
    target.OwnedByUser = true; // the owner is looked at by CopyMetadata
    // As many levels of a chain of dangling links as Linux follows.
    constexpr int MaxLinkDepth = 40;
    return inspectName(path, follow, MaxLinkDepth, target);
}

TError CreateOwnFile(const QString& path, THandle& handle)
{
    // CREATE_NEW never opens what is there. Others may read it, and the
    // console's ending may delete it, never write it: while it is open no
    // clean-up can open it for itself alone, which is what tells a live
    // save's temporary from a leftover.
    // Hidden, so that Explorer and a listing of the folder pass it over, and
    // temporary, so that the system keeps it in memory where it can (it is
    // flushed before it takes its name all the same); Replace and MoveNew
    // give it the attributes of what it becomes. Its security is set to the
    // old file's by CopyMetadata, for which it is opened with WRITE_DAC.
    const std::wstring name = native(path);
    const HANDLE file = openRetried(name, GENERIC_READ | GENERIC_WRITE | READ_CONTROL | WRITE_DAC,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY);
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
    const HANDLE file = openRetried(native(path), access, share, OPEN_EXISTING, 0);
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
    const HANDLE handle = openRetried(native(path), GENERIC_READ, ShareAll, OPEN_EXISTING, 0);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError();
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        sys().CloseHandle(handle);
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
    const HANDLE file =
        sys().CreateFileW(name, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const TError error = lastError();
        sys().DeleteFileW(name);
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
        if (sys().LockFileEx(handleOf(handle), flags, 0, MAXDWORD, MAXDWORD, &at)) {
            const std::lock_guard<std::mutex> guard(g_lockedLock);
            g_locked.push_back(handleOf(handle));
            return Ok;
        }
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
        if (!sys().WriteFile(handleOf(handle), data, chunk, &written, nullptr))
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
                return sys().WriteFile(handleOf(handle), data,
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
    if (!sys().ReadFile(handleOf(handle), buffer, DWORD(std::min<std::int64_t>(size, 1 << 30)), &n,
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
            return sys().ReadFile(handleOf(handle), buffer,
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
    return sys().FlushFileBuffers(handleOf(handle)) ? Ok : lastError();
}

TError SetSize(const THandle& handle, std::int64_t size)
{
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    return sys().SetFileInformationByHandle(handleOf(handle), FileEndOfFileInfo, &end, sizeof end)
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
    if (!sys().GetFileInformationByHandle(handleOf(handle), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    if (size)
        *size = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    return true;
}

TCarried CopyMetadata(const QString& from, const THandle& to)
{
    // ReplaceFileW keeps the old file's attributes and streams, and its
    // access control list as far as it can merge it, but never its owner:
    // the new file is this user's. So the owner must already be the same,
    // and the list is given to the new file here, where a failure still
    // leaves the choice of writing in place; what cannot be read or given
    // counts as lost.
    TCarried lost;
    lost.What = TCarried::TWhat::Owner;
    const HANDLE old = openRetried(native(from), READ_CONTROL, ShareAll, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS);
    if (old == INVALID_HANDLE_VALUE) {
        lost.Error = lastError();
        return lost;
    }
    PSID oldOwner = nullptr, newOwner = nullptr;
    PACL oldList = nullptr;
    PSECURITY_DESCRIPTOR oldSecurity = nullptr, newSecurity = nullptr;
    DWORD error = sys().GetSecurityInfo(old, SE_FILE_OBJECT,
                                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                        &oldOwner, nullptr, &oldList, nullptr, &oldSecurity);
    sys().CloseHandle(old);
    if (error == ERROR_SUCCESS)
        error = sys().GetSecurityInfo(handleOf(to), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                      &newOwner, nullptr, nullptr, nullptr, &newSecurity);
    // A volume that keeps no security (FAT on a memory stick) has none to carry.
    const auto keepsNone = [](DWORD e) {
        return e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION;
    };
    if (keepsNone(error)) {
        lost = {};
    } else if (error != ERROR_SUCCESS) {
        lost.Error = TError(error);
    } else if (!oldOwner || !newOwner || !::EqualSid(oldOwner, newOwner)) {
        // Another user's file that this one may write: only an administrator
        // could make the new file that user's.
        lost.Error = ERROR_INVALID_OWNER;
    } else {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        ::GetSecurityDescriptorControl(oldSecurity, &control, &revision);
        // Inherited entries stay inherited, and a list that inherits nothing
        // stays so.
        const SECURITY_INFORMATION what =
            DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED)
                                             ? PROTECTED_DACL_SECURITY_INFORMATION
                                             : UNPROTECTED_DACL_SECURITY_INFORMATION);
        error = sys().SetSecurityInfo(handleOf(to), SE_FILE_OBJECT, what, nullptr, nullptr, oldList,
                                      nullptr);
        if (error == ERROR_SUCCESS || keepsNone(error)) {
            lost = {};
        } else {
            lost.What = TCarried::TWhat::Attribute;
            lost.Attribute = QStringLiteral("DACL");
            lost.Error = TError(error);
        }
    }
    if (oldSecurity)
        ::LocalFree(oldSecurity);
    if (newSecurity)
        ::LocalFree(newSecurity);
    return lost;
}

// Windows has no file without a name that can be given one later: the
// writer makes a named temporary.
TError CreateNamelessFile(const QString&, THandle&)
{
    return NotSupported;
}

TError LinkNew(const THandle&, const QString&)
{
    return NotSupported;
}

TError SetNewFileMode(const THandle&)
{
    // A new file takes its folder's inherited security.
    return Ok;
}

namespace {

struct TFileId
{
    DWORD Volume = 0, High = 0, Low = 0;
    bool operator==(const TFileId&) const = default;
};

// The file under Name, never through a link: whether there is one, and which.
enum class TAt { Nothing, File, Unknown };
TAt fileAt(const std::wstring& name, TFileId& id)
{
    const HANDLE file =
        sys().CreateFileW(name.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND ? TAt::Nothing : TAt::Unknown;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = sys().GetFileInformationByHandle(file, &info);
    sys().CloseHandle(file);
    if (!ok)
        return TAt::Unknown;
    id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return TAt::File;
}

bool moveRetried(const std::wstring& from, const std::wstring& to, DWORD flags)
{
    return retried([&] { return sys().MoveFileExW(from.c_str(), to.c_str(), flags); });
}

void removeRetried(const std::wstring& name)
{
    retried([&] { return sys().DeleteFileW(name.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND; });
}

} // namespace

TError Replace(THandle& handle, const QString& temp, const QString& target)
{
    const std::wstring from = native(temp);
    const std::wstring to = native(target);
    const std::wstring backup = native(ReplaceBackupFor(temp));
    // The new file looks as the old one did (ReplaceFileW would give it the
    // old attributes too, but not every implementation does), no longer
    // hidden nor temporary.
    const DWORD oldAttributes = sys().GetFileAttributesW(to.c_str());
    if (const TError error =
            setAttributes(handle, oldAttributes == INVALID_FILE_ATTRIBUTES
                                      ? 0
                                      : oldAttributes & ~(FILE_ATTRIBUTE_TEMPORARY |
                                                          FILE_ATTRIBUTE_REPARSE_POINT)))
        return error;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = sys().GetFileInformationByHandle(handleOf(handle), &info);
    const TFileId newId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    if (const TError error = handle.Close())
        return error;

    // The old file goes to a backup name for the moment of the replace, so
    // that whatever ReplaceFileW leaves half done, each content has a name:
    // without one, a failure to move the new file in leaves the old one gone.
    // The backup's name is our temporary's own, ".bak" for ".tmp": free, since
    // the temporary's name was.
    if (retried([&] {
            return sys().ReplaceFileW(to.c_str(), from.c_str(), backup.c_str(), 0, nullptr, nullptr);
        })) {
        removeRetried(backup);
        return Ok;
    }
    const DWORD error = ::GetLastError();
    // Nothing to replace after all (it went meanwhile): the new file moves in.
    if (error == ERROR_FILE_NOT_FOUND && !exists(backup))
        return moveRetried(from, to, MOVEFILE_WRITE_THROUGH) ? Ok : lastError();

    // What the failure left: the code says what should be where, the names say
    // what is.
    TFileId at;
    switch (fileAt(to, at)) {
    case TAt::File:
        if (known && at == newId) { // in place after all
            removeRetried(backup);
            return Ok;
        }
        // The old file is still there; the new one is still the temporary,
        // which the writer removes.
        return TError(error);
    case TAt::Unknown:
        return exists(from) && exists(backup) ? Stranded : TError(error);
    case TAt::Nothing:
        break;
    }
    // The old file is under the backup name (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2,
    // or _REPLACEMENT where the system did not keep its word): the new one
    // moves in, or else the old one back.
    if (exists(from) && moveRetried(from, to, MOVEFILE_WRITE_THROUGH)) {
        removeRetried(backup);
        return Ok;
    }
    if (exists(backup) && moveRetried(backup, to, MOVEFILE_WRITE_THROUGH))
        return TError(error);
    // Neither: both are kept where they are, and the writer names them.
    return exists(from) || exists(backup) ? Stranded : TError(error);
}

TError MoveNew(THandle& handle, const QString& temp, const QString& target)
{
    // A backup of ours stays hidden; any other file is the user's, and looks so.
    if (const TError error =
            setAttributes(handle, isOwnBackupName(target) ? FILE_ATTRIBUTE_HIDDEN : 0))
        return error;
    if (const TError error = handle.Close())
        return error;
    // Without MOVEFILE_REPLACE_EXISTING an existing name is an error.
    if (moveRetried(native(temp), native(target), MOVEFILE_WRITE_THROUGH))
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
    const std::wstring name = native(path);
    return retried([&] { return sys().DeleteFileW(name.c_str()); }) ? Ok : lastError();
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
    const HANDLE find = sys().FindFirstFileW(native(InFolder(at, u"*")).c_str(), &entry);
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
        // Only files, never through a symbolic link. Another reparse point
        // (a sync client's placeholder of a file it keeps) is a file.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
             entry.dwReserved0 == IO_REPARSE_TAG_SYMLINK))
            continue;
        // A save closes its temporary just before ReplaceFileW gives it its
        // name (ReplaceFileW takes no file that is open): one written in the
        // last minute may be in that moment, and stays.
        const std::uint64_t written = ticks(entry.ftLastWriteTime);
        if (now < written || now - written < UnheldMinimumAge)
            continue;
        // A temporary beside its replace's backup is the new content of a
        // replace that could neither finish nor be undone: the message named
        // it, and it stays until the user has moved it.
        if (exists(native(InFolder(at, ReplaceBackupFor(name)))))
            continue;
        // Opened for ourselves alone, or not at all: a save that still
        // writes it holds it open, and it stays. Closing the handle deletes it.
        const HANDLE file = sys().CreateFileW(
            native(InFolder(at, name)).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
            FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        sys().CloseHandle(file);
        ++removed;
    } while (sys().FindNextFileW(find, &entry));
    ::FindClose(find);
    return removed;
}

// Windows has no step for a whole volume that a user may take
// (FlushFileBuffers of a volume needs an administrator): each file is flushed.
bool CanSyncFileSystems()
{
    return false;
}

TError SyncFileSystems(const std::vector<const THandle*>&)
{
    return Ok;
}

} // namespace FileSystem
