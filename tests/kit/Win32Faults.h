#pragma once

// What wine cannot show, made to happen: the Win32 calls of the file layer
// (platform/Win32Calls.h) fail with a chosen error, from the Nth call on, for
// N calls in a row, as strace injects a failure on Linux. A library of its
// own (win32faults.dll), used two ways:
//   - in a suite's own process: Install, the commands under test, Remove;
//   - in a program the suite runs: Inject loads the library into it, and the
//     library installs the faults listed in its environment
//     (TELVORA_WIN32_FAULTS, as FaultsText writes them) and writes every call
//     to the file TELVORA_WIN32_FAULTS_LOG, one line each
//     ("CreateFileW<TAB>failed 0|1<TAB>path").
// Every call is counted and every path given to the system recorded, so that
// a suite can show the long form in use and which calls a step made.

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#ifdef TELVORA_WIN32FAULTS_BUILD
#define WIN32FAULTS_API __declspec(dllexport)
#else
#define WIN32FAULTS_API __declspec(dllimport)
#endif

namespace Win32Faults {

enum class TCall {
    CreateFile,
    Close,
    Read,
    Write,
    Flush,
    SetInformation,
    Lock,
    Unlock,
    Replace,
    Move,
    Delete,
    SetAttributes,
    GetSecurity,
    SetSecurity,
    Count
};

// The Win32 name of the call ("ReplaceFileW").
WIN32FAULTS_API const char* CallName(TCall call);

struct TFault
{
    TCall Call;
    DWORD Error;
    int From = 1;  // the first call to fail, counted from 1 since Install
    int Count = 1; // how many fail in a row
};

// Puts the faults in the process's table of file calls (false when the
// process has none). A ReplaceFileW that fails leaves what the system
// documents for its code: ERROR_UNABLE_TO_MOVE_REPLACEMENT without a backup
// name has deleted the old file; ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 has moved
// it to the backup name (or, without one, beside it as NAME~old).
WIN32FAULTS_API bool Install(const std::vector<TFault>& faults);
// The system's own calls again.
WIN32FAULTS_API void Remove();

// Since Install: how many calls of Call were made, and how many failed.
WIN32FAULTS_API int Calls(TCall call);
WIN32FAULTS_API int Failed(TCall call);
// Since Install: every path given to the system, in order.
WIN32FAULTS_API std::vector<std::wstring> Paths();
// Since Install: the LockFileEx, UnlockFileEx and CloseHandle calls, in
// order, each with its handle.
WIN32FAULTS_API std::vector<std::pair<TCall, HANDLE>> HandleCalls();

// Until Remove (or Tag 0): files whose name contains Part look like reparse
// points of that tag to the file layer (what a sync client's placeholder or a
// deduplicated file looks like), in what it learns of an open handle and in
// a folder's listing; the files themselves stay as they are.
WIN32FAULTS_API void ShowAsReparsePoint(const std::wstring& part, DWORD tag);

// The faults as the environment variable TELVORA_WIN32_FAULTS gives them.
WIN32FAULTS_API std::wstring FaultsText(const std::vector<TFault>& faults);
// Loads this library into the running process Process (which then installs
// what its environment lists); false with the thread's last error when it
// could not.
WIN32FAULTS_API bool Inject(HANDLE process);

} // namespace Win32Faults
