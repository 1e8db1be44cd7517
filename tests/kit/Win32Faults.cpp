#include "Win32Faults.h"

#include "Win32Calls.h"

#include <array>
#include <cwchar>
#include <mutex>
#include <sstream>

namespace Win32Faults {

namespace {

constexpr std::size_t CallCount = std::size_t(TCall::Count);
constexpr std::array<const char*, CallCount> Names = {
    "CreateFileW",  "CloseHandle", "ReadFile",          "WriteFile",       "FlushFileBuffers",
    "SetFileInformationByHandle",  "LockFileEx",        "UnlockFileEx",    "ReplaceFileW",
    "MoveFileExW",  "DeleteFileW", "SetFileAttributesW", "GetSecurityInfo", "SetSecurityInfo"};

Win32Calls::TTable* g_table = nullptr; // the process's table, once installed
Win32Calls::TTable g_real;             // what it held before

std::mutex g_lock;
std::vector<TFault> g_faults;
std::array<int, CallCount> g_calls{};
std::array<int, CallCount> g_failed{};
std::vector<std::wstring> g_paths;
std::vector<std::pair<TCall, HANDLE>> g_handleCalls;
HANDLE g_log = INVALID_HANDLE_VALUE; // a program's record, when injected
std::wstring g_taggedPart; // ShowAsReparsePoint
DWORD g_tag = 0;

std::string utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr,
                          nullptr);
    return out;
}

void logLine(const std::string& line)
{
    if (g_log == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    g_real.WriteFile(g_log, line.data(), DWORD(line.size()), &written, nullptr);
}

// Counts a call of Call with Path (may be null) or Handle; the error it is to
// fail with, or 0 when it goes to the system.
DWORD enter(TCall call, const wchar_t* path = nullptr, HANDLE handle = nullptr)
{
    const std::lock_guard<std::mutex> guard(g_lock);
    const std::size_t c = std::size_t(call);
    const int n = ++g_calls[c];
    DWORD error = 0;
    for (const TFault& fault : g_faults)
        if (fault.Call == call && n >= fault.From && n - fault.From < fault.Count) {
            error = fault.Error;
            break;
        }
    if (error)
        ++g_failed[c];
    if (path)
        g_paths.emplace_back(path);
    if (call == TCall::Lock || call == TCall::Unlock || call == TCall::Close)
        g_handleCalls.emplace_back(call, handle);
    if (g_log != INVALID_HANDLE_VALUE && (path || error))
        logLine(std::string(Names[c]) + '\t' + (error ? "failed " + std::to_string(error) : "0") +
                '\t' + (path ? utf8(path) : std::string()) + '\n');
    return error;
}

BOOL failWith(DWORD error)
{
    ::SetLastError(error);
    return FALSE;
}

HANDLE WINAPI createFile(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                         DWORD disposition, DWORD flags, HANDLE templ)
{
    if (const DWORD error = enter(TCall::CreateFile, name)) {
        ::SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    return g_real.CreateFileW(name, access, share, security, disposition, flags, templ);
}

BOOL WINAPI closeHandle(HANDLE handle)
{
    if (const DWORD error = enter(TCall::Close, nullptr, handle))
        return failWith(error);
    return g_real.CloseHandle(handle);
}

BOOL WINAPI readFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD got, LPOVERLAPPED at)
{
    if (const DWORD error = enter(TCall::Read))
        return failWith(error);
    return g_real.ReadFile(file, buffer, size, got, at);
}

BOOL WINAPI writeFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED at)
{
    if (const DWORD error = enter(TCall::Write))
        return failWith(error);
    return g_real.WriteFile(file, data, size, written, at);
}

BOOL WINAPI flushFileBuffers(HANDLE file)
{
    if (const DWORD error = enter(TCall::Flush))
        return failWith(error);
    return g_real.FlushFileBuffers(file);
}

BOOL WINAPI setFileInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size)
{
    if (const DWORD error = enter(TCall::SetInformation))
        return failWith(error);
    return g_real.SetFileInformationByHandle(file, kind, info, size);
}

BOOL WINAPI lockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD low, DWORD high,
                       LPOVERLAPPED at)
{
    if (const DWORD error = enter(TCall::Lock, nullptr, file))
        return failWith(error);
    return g_real.LockFileEx(file, flags, reserved, low, high, at);
}

BOOL WINAPI unlockFileEx(HANDLE file, DWORD reserved, DWORD low, DWORD high, LPOVERLAPPED at)
{
    if (const DWORD error = enter(TCall::Unlock, nullptr, file))
        return failWith(error);
    return g_real.UnlockFileEx(file, reserved, low, high, at);
}

BOOL WINAPI replaceFile(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                        LPVOID exclude, LPVOID reserved)
{
    const DWORD error = enter(TCall::Replace, replaced);
    if (!error)
        return g_real.ReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
    // What the system documents for each code.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT && !backup)
        g_real.DeleteFileW(replaced);
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        const std::wstring aside = backup ? std::wstring(backup) : std::wstring(replaced) + L"~old";
        g_real.MoveFileExW(replaced, aside.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    return failWith(error);
}

BOOL WINAPI moveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    if (const DWORD error = enter(TCall::Move, to))
        return failWith(error);
    return g_real.MoveFileExW(from, to, flags);
}

BOOL WINAPI deleteFile(LPCWSTR name)
{
    if (const DWORD error = enter(TCall::Delete, name))
        return failWith(error);
    return g_real.DeleteFileW(name);
}

BOOL WINAPI setFileAttributes(LPCWSTR name, DWORD attributes)
{
    if (const DWORD error = enter(TCall::SetAttributes, name))
        return failWith(error);
    return g_real.SetFileAttributesW(name, attributes);
}

DWORD WINAPI getSecurityInfo(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION what,
                             PSID* owner, PSID* group, PACL* dacl, PACL* sacl,
                             PSECURITY_DESCRIPTOR* descriptor)
{
    if (const DWORD error = enter(TCall::GetSecurity))
        return error;
    return g_real.GetSecurityInfo(object, type, what, owner, group, dacl, sacl, descriptor);
}

DWORD WINAPI setSecurityInfo(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION what,
                             PSID owner, PSID group, PACL dacl, PACL sacl)
{
    if (const DWORD error = enter(TCall::SetSecurity))
        return error;
    return g_real.SetSecurityInfo(object, type, what, owner, group, dacl, sacl);
}

void tagEntry(LPWIN32_FIND_DATAW entry);

// Calls that never fail here but whose paths are recorded too.
DWORD WINAPI getFileAttributes(LPCWSTR name)
{
    {
        const std::lock_guard<std::mutex> guard(g_lock);
        g_paths.emplace_back(name);
    }
    return g_real.GetFileAttributesW(name);
}

HANDLE WINAPI findFirstFile(LPCWSTR pattern, LPWIN32_FIND_DATAW entry)
{
    {
        const std::lock_guard<std::mutex> guard(g_lock);
        g_paths.emplace_back(pattern);
    }
    const HANDLE find = g_real.FindFirstFileW(pattern, entry);
    if (find != INVALID_HANDLE_VALUE)
        tagEntry(entry);
    return find;
}

bool tagged(const std::wstring& name)
{
    const std::lock_guard<std::mutex> guard(g_lock);
    return g_tag != 0 && !g_taggedPart.empty() && name.find(g_taggedPart) != std::wstring::npos;
}

bool taggedHandle(HANDLE file)
{
    wchar_t name[32768];
    const DWORD n = g_real.GetFinalPathNameByHandleW(file, name, 32768, 0);
    return n > 0 && n < 32768 && tagged(std::wstring(name, n));
}

BOOL WINAPI getFileInformation(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info)
{
    const BOOL ok = g_real.GetFileInformationByHandle(file, info);
    if (ok && taggedHandle(file))
        info->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    return ok;
}

BOOL WINAPI getFileInformationEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size)
{
    const BOOL ok = g_real.GetFileInformationByHandleEx(file, kind, info, size);
    if (ok && kind == FileAttributeTagInfo && taggedHandle(file)) {
        auto* tag = static_cast<FILE_ATTRIBUTE_TAG_INFO*>(info);
        tag->FileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        const std::lock_guard<std::mutex> guard(g_lock);
        tag->ReparseTag = g_tag;
    }
    return ok;
}

void tagEntry(LPWIN32_FIND_DATAW entry)
{
    if (tagged(entry->cFileName)) {
        entry->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        const std::lock_guard<std::mutex> guard(g_lock);
        entry->dwReserved0 = g_tag;
    }
}

BOOL WINAPI findNextFile(HANDLE find, LPWIN32_FIND_DATAW entry)
{
    const BOOL ok = g_real.FindNextFileW(find, entry);
    if (ok)
        tagEntry(entry);
    return ok;
}

Win32Calls::TTable* processTable()
{
    using TGet = Win32Calls::TTable* (*)();
    const auto get = reinterpret_cast<TGet>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(nullptr), "TelvoraWin32FileCalls")));
    Win32Calls::TTable* table = get ? get() : nullptr;
    return table && table->Size == sizeof(Win32Calls::TTable) ? table : nullptr;
}

TCall callNamed(const std::wstring& name)
{
    for (std::size_t i = 0; i < CallCount; ++i)
        if (utf8(name) == Names[i])
            return TCall(i);
    return TCall::Count;
}

// "ReplaceFileW:1177:1:1;MoveFileExW:5:1:1000"
std::vector<TFault> parseFaults(const std::wstring& text)
{
    std::vector<TFault> faults;
    std::wstringstream all(text);
    std::wstring item;
    while (std::getline(all, item, L';')) {
        std::wstringstream parts(item);
        std::wstring name, error, from, count;
        if (!std::getline(parts, name, L':') || !std::getline(parts, error, L':'))
            continue;
        std::getline(parts, from, L':');
        std::getline(parts, count, L':');
        const TCall call = callNamed(name);
        if (call == TCall::Count)
            continue;
        faults.push_back({call, DWORD(std::wcstoul(error.c_str(), nullptr, 10)),
                          from.empty() ? 1 : int(std::wcstol(from.c_str(), nullptr, 10)),
                          count.empty() ? 1 : int(std::wcstol(count.c_str(), nullptr, 10))});
    }
    return faults;
}

std::wstring environment(const wchar_t* name)
{
    std::wstring value(32768, L'\0');
    const DWORD n = ::GetEnvironmentVariableW(name, value.data(), DWORD(value.size()));
    value.resize(n < value.size() ? n : 0);
    return value;
}

// Injected into a program: the faults its environment lists.
void installFromEnvironment()
{
    const std::wstring faults = environment(L"TELVORA_WIN32_FAULTS");
    const std::wstring log = environment(L"TELVORA_WIN32_FAULTS_LOG");
    if (faults.empty() && log.empty())
        return;
    if (!log.empty())
        g_log = ::CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, 0, nullptr);
    const bool installed = Install(parseFaults(faults));
    if (g_log != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        const std::string line = installed ? "installed\n" : "no table of file calls\n";
        ::WriteFile(g_log, line.data(), DWORD(line.size()), &written, nullptr);
    }
}

} // namespace

const char* CallName(TCall call)
{
    return call < TCall::Count ? Names[std::size_t(call)] : "?";
}

bool Install(const std::vector<TFault>& faults)
{
    Win32Calls::TTable* table = processTable();
    if (!table)
        return false;
    const std::lock_guard<std::mutex> guard(g_lock);
    if (!g_table) {
        g_table = table;
        g_real = *table;
    }
    g_faults = faults;
    g_calls = {};
    g_failed = {};
    g_paths.clear();
    g_handleCalls.clear();
    table->CreateFileW = createFile;
    table->CloseHandle = closeHandle;
    table->ReadFile = readFile;
    table->WriteFile = writeFile;
    table->FlushFileBuffers = flushFileBuffers;
    table->SetFileInformationByHandle = setFileInformation;
    table->LockFileEx = lockFileEx;
    table->UnlockFileEx = unlockFileEx;
    table->ReplaceFileW = replaceFile;
    table->MoveFileExW = moveFileEx;
    table->DeleteFileW = deleteFile;
    table->SetFileAttributesW = setFileAttributes;
    table->GetSecurityInfo = getSecurityInfo;
    table->SetSecurityInfo = setSecurityInfo;
    table->GetFileAttributesW = getFileAttributes;
    table->FindFirstFileW = findFirstFile;
    table->FindNextFileW = findNextFile;
    table->GetFileInformationByHandle = getFileInformation;
    table->GetFileInformationByHandleEx = getFileInformationEx;
    return true;
}

void Remove()
{
    const std::lock_guard<std::mutex> guard(g_lock);
    if (g_table)
        *g_table = g_real;
    g_faults.clear();
    g_tag = 0;
    g_taggedPart.clear();
}

void ShowAsReparsePoint(const std::wstring& part, DWORD tag)
{
    const std::lock_guard<std::mutex> guard(g_lock);
    g_taggedPart = part;
    g_tag = tag;
}

int Calls(TCall call)
{
    const std::lock_guard<std::mutex> guard(g_lock);
    return g_calls[std::size_t(call)];
}

int Failed(TCall call)
{
    const std::lock_guard<std::mutex> guard(g_lock);
    return g_failed[std::size_t(call)];
}

std::vector<std::wstring> Paths()
{
    const std::lock_guard<std::mutex> guard(g_lock);
    return g_paths;
}

std::vector<std::pair<TCall, HANDLE>> HandleCalls()
{
    const std::lock_guard<std::mutex> guard(g_lock);
    return g_handleCalls;
}

std::wstring FaultsText(const std::vector<TFault>& faults)
{
    std::wstring text;
    for (const TFault& fault : faults) {
        if (!text.empty())
            text += L';';
        const std::string name = CallName(fault.Call);
        text += std::wstring(name.begin(), name.end()) + L':' + std::to_wstring(fault.Error) + L':' +
                std::to_wstring(fault.From) + L':' + std::to_wstring(fault.Count);
    }
    return text;
}

bool Inject(HANDLE process)
{
    HMODULE self = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(&Inject), &self))
        return false;
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(self, path.data(), DWORD(path.size())));
    const SIZE_T bytes = (path.size() + 1) * sizeof(wchar_t);
    void* remote = ::VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote)
        return false;
    bool loaded = false;
    if (::WriteProcessMemory(process, remote, path.c_str(), bytes, nullptr)) {
        // The system's own libraries are at the same place in every process.
        const auto load = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(
            ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
        if (const HANDLE thread = ::CreateRemoteThread(process, nullptr, 0, load, remote, 0, nullptr)) {
            DWORD module = 0;
            loaded = ::WaitForSingleObject(thread, 60000) == WAIT_OBJECT_0 &&
                     ::GetExitCodeThread(thread, &module) && module != 0;
            ::CloseHandle(thread);
        }
    }
    const DWORD error = ::GetLastError();
    ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    ::SetLastError(error);
    return loaded;
}

} // namespace Win32Faults

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        Win32Faults::installFromEnvironment();
    return TRUE;
}
