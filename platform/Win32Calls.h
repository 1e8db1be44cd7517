#pragma once

// The Win32 calls of the file layer (FileSystem_win.cpp, FileIdentity_win.cpp),
// reached through one table instead of directly, so that what the system can
// do to a save (a replace that stops half way, a scanner that holds the file
// for a moment, a full disk) can be made to happen under a test: a suite may
// put its own function in an entry, as strace injects a system call's failure
// on Linux. The product never does; the table holds the system's own
// functions from the first call on. Windows only.

#include <windows.h>

#include <aclapi.h>

#include <QString>

#include <cstdint>
#include <string>

namespace Win32Calls {

struct TTable
{
    // The size of the table a program was built with: a suite that knows
    // another table changes nothing.
    std::uint32_t Size = sizeof(TTable);

    decltype(&::CreateFileW) CreateFileW;
    decltype(&::CloseHandle) CloseHandle;
    decltype(&::ReadFile) ReadFile;
    decltype(&::WriteFile) WriteFile;
    decltype(&::FlushFileBuffers) FlushFileBuffers;
    decltype(&::SetFileInformationByHandle) SetFileInformationByHandle;
    decltype(&::GetFileInformationByHandle) GetFileInformationByHandle;
    decltype(&::GetFileInformationByHandleEx) GetFileInformationByHandleEx;
    decltype(&::GetFinalPathNameByHandleW) GetFinalPathNameByHandleW;
    decltype(&::DeviceIoControl) DeviceIoControl;
    decltype(&::LockFileEx) LockFileEx;
    decltype(&::UnlockFileEx) UnlockFileEx;
    decltype(&::ReplaceFileW) ReplaceFileW;
    decltype(&::MoveFileExW) MoveFileExW;
    decltype(&::DeleteFileW) DeleteFileW;
    decltype(&::GetFileAttributesW) GetFileAttributesW;
    decltype(&::SetFileAttributesW) SetFileAttributesW;
    decltype(&::FindFirstFileW) FindFirstFileW;
    decltype(&::FindNextFileW) FindNextFileW;
    decltype(&::GetSecurityInfo) GetSecurityInfo;
    decltype(&::SetSecurityInfo) SetSecurityInfo;
};

// The table in use: the system's functions unless a suite has changed it.
TTable& Table();

// Path as these calls are given it: absolute, cleaned, with backslashes, and
// in the \\?\ form (\\?\UNC\ for a share) that takes a path up to the
// system's 32,767 characters whatever the program's manifest or the system's
// settings say. A device (NUL, CON, COM1, \\.\...) stays as it is, since
// the long form would make it an ordinary name.
std::wstring SystemPath(const QString& path);

} // namespace Win32Calls

// For the Windows suites alone, found by name (GetProcAddress on the program
// itself): the table in use, which a suite changes entry by entry and puts
// back. Exported from every program that links the file layer.
extern "C" __declspec(dllexport) Win32Calls::TTable* TelvoraWin32FileCalls();
