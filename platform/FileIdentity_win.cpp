#include "FileIdentity.h"
#include "Win32Calls.h"


#include <windows.h>

namespace {

struct TIdentity
{
    DWORD Volume = 0;
    DWORD High = 0;
    DWORD Low = 0;
};

// The file's volume and index, through a handle that asks for no access and
// shares everything, so a file open in another program is still seen. A
// folder is opened as one (FILE_FLAG_BACKUP_SEMANTICS).
bool identityOf(const QString& path, TIdentity& id)
{
    const Win32Calls::TTable& sys = Win32Calls::Table();
    const std::wstring name = Win32Calls::SystemPath(path);
    const HANDLE file = sys.CreateFileW(name.c_str(), 0,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = sys.GetFileInformationByHandle(file, &info);
    sys.CloseHandle(file);
    if (!ok)
        return false;
    id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

} // namespace

bool SameFile(const QString& a, const QString& b)
{
    TIdentity ia, ib;
    return identityOf(a, ia) && identityOf(b, ib) && ia.Volume == ib.Volume &&
           ia.High == ib.High && ia.Low == ib.Low;
}

QByteArray FileKey(const QString& path)
{
    TIdentity id;
    if (!identityOf(path, id))
        return {};
    return QByteArray::number(quint32(id.Volume)) + ':' + QByteArray::number(quint32(id.High)) + ':' +
           QByteArray::number(quint32(id.Low));
}

namespace {

// A standard stream that is a file on a disk (a console or a pipe is none).
bool streamIdentity(DWORD which, TIdentity& id)
{
    const HANDLE stream = ::GetStdHandle(which);
    if (stream == INVALID_HANDLE_VALUE || stream == nullptr ||
        ::GetFileType(stream) != FILE_TYPE_DISK)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!Win32Calls::Table().GetFileInformationByHandle(stream, &info))
        return false;
    id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

bool same(const TIdentity& a, const TIdentity& b)
{
    return a.Volume == b.Volume && a.High == b.High && a.Low == b.Low;
}

} // namespace

bool IsStandardOutput(const QString& path)
{
    TIdentity out, file;
    return streamIdentity(STD_OUTPUT_HANDLE, out) && identityOf(path, file) && same(out, file);
}

bool IsStandardInput(const QString& path)
{
    TIdentity in, file;
    return streamIdentity(STD_INPUT_HANDLE, in) && identityOf(path, file) && same(in, file);
}

bool StandardInputIsOutput()
{
    TIdentity in, out;
    return streamIdentity(STD_INPUT_HANDLE, in) && streamIdentity(STD_OUTPUT_HANDLE, out) &&
           same(in, out);
}
