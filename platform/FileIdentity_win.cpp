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

bool IsStandardOutput(const QString& path)
{
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == INVALID_HANDLE_VALUE || out == nullptr || ::GetFileType(out) != FILE_TYPE_DISK)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    TIdentity file;
    return Win32Calls::Table().GetFileInformationByHandle(out, &info) && identityOf(path, file) &&
           info.dwVolumeSerialNumber == file.Volume && info.nFileIndexHigh == file.High &&
           info.nFileIndexLow == file.Low;
}
