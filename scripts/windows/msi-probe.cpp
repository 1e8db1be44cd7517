// What check-msi.sh asks Windows itself about an installed Telvora: what the
// shell starts for a file (as a double-click does, through ShellExecuteEx),
// what a shortcut holds, which products of an upgrade code are installed and
// where the user's folders are. Each answer is a line "KEY<TAB>VALUE" in
// UTF-8 on standard output; a failure is said on standard error, exit 1.
//
//   msi-probe open FILE [PROGID] [WAIT_MS]   the program started, its command line
//   msi-probe link FILE.lnk                  target, arguments, folder, icon
//   msi-probe products {UPGRADE-CODE}        product, version and assignment
//   msi-probe folder localappdata|programs   a known folder's path
//   msi-probe value HKCU|HKLM\KEY [NAME]     a registry value (the default without NAME)
//   msi-probe icons FILE                     how many icons a program holds
//   msi-probe mirror|unmirror KEY...         see below
//
// Wine reads file types from the machine's classes alone: it does not merge
// the user's own (HKCU\Software\Classes) into HKEY_CLASSES_ROOT as Windows
// does (wine bug 14771). "mirror" copies keys of the user's classes into the
// machine's, so that ShellExecute sees what Windows would, and "unmirror"
// removes those copies again.
//
// Built by check-msi.sh with MinGW; it is no part of the product.

#include <windows.h>

#include <msi.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <winternl.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

void put(const std::wstring& key, const std::wstring& value)
{
    const std::wstring line = key + L"\t" + value + L"\n";
    const int n = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), int(line.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string bytes(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), int(line.size()), bytes.data(), n, nullptr,
                        nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), DWORD(bytes.size()), &written,
              nullptr);
}

int failed(const std::wstring& what, DWORD error)
{
    put(L"error", what + L" (" + std::to_wstring(error) + L")");
    return 1;
}

// The command line of another process, from its parameter block: what it
// was really started with. A process that has only just been created may
// still hold its block in the form its creator wrote it, the addresses in it
// relative to the block itself.
std::wstring commandLineOf(HANDLE process)
{
    PROCESS_BASIC_INFORMATION info{};
    ULONG size = 0;
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &info, sizeof info, &size) != 0)
        return {};
    PEB peb{};
    RTL_USER_PROCESS_PARAMETERS parameters{};
    SIZE_T read = 0;
    if (!ReadProcessMemory(process, info.PebBaseAddress, &peb, sizeof peb, &read) ||
        !ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof parameters, &read))
        return {};
    ULONG flags = 0; // after MaximumLength and Length
    std::memcpy(&flags, parameters.Reserved1 + 8, sizeof flags);
    const bool normalized = flags & 1;
    const char* address = reinterpret_cast<const char*>(parameters.CommandLine.Buffer);
    if (!normalized)
        address = reinterpret_cast<const char*>(peb.ProcessParameters) +
                  reinterpret_cast<uintptr_t>(parameters.CommandLine.Buffer);
    std::wstring line(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
    if (!ReadProcessMemory(process, address, line.data(), parameters.CommandLine.Length, &read))
        return {};
    return line;
}

int open(const wchar_t* file, const wchar_t* progId, DWORD waitMs)
{
    SHELLEXECUTEINFOW run{};
    run.cbSize = sizeof run;
    run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI |
                (progId && *progId ? SEE_MASK_CLASSNAME : 0);
    run.lpFile = file;
    run.lpClass = progId && *progId ? progId : nullptr;
    run.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&run))
        return failed(L"ShellExecuteEx", GetLastError());
    if (!run.hProcess)
        return failed(L"no process was started", 0);
    wchar_t image[MAX_PATH * 4];
    DWORD length = DWORD(std::size(image));
    if (!QueryFullProcessImageNameW(run.hProcess, 0, image, &length))
        return failed(L"QueryFullProcessImageName", GetLastError());
    put(L"image", image);
    // Until the new process has set itself up, its block may not be filled
    // in yet (wine fills it from the new process).
    std::wstring command;
    for (int k = 0; k < 50; ++k) {
        command = commandLineOf(run.hProcess);
        if (!command.empty() && command.find(L'\0') == std::wstring::npos)
            break;
        Sleep(200);
    }
    put(L"command", command);
    // Left to start for a while (it makes the user's folders), then ended:
    // the program was ours to start.
    if (WaitForSingleObject(run.hProcess, waitMs) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(run.hProcess, &code);
        put(L"exited", std::to_wstring(code));
    } else {
        TerminateProcess(run.hProcess, 0);
        WaitForSingleObject(run.hProcess, 10000);
        put(L"running", L"yes");
    }
    CloseHandle(run.hProcess);
    return 0;
}

int link(const wchar_t* file)
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return failed(L"CoInitializeEx", 0);
    IShellLinkW* shortcut = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shortcut))))
        return failed(L"CoCreateInstance(ShellLink)", 0);
    IPersistFile* persisted = nullptr;
    if (FAILED(shortcut->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persisted))) ||
        FAILED(persisted->Load(file, STGM_READ)))
        return failed(L"IPersistFile::Load", 0);
    wchar_t text[MAX_PATH * 4];
    int index = 0;
    if (SUCCEEDED(shortcut->GetPath(text, int(std::size(text)), nullptr, SLGP_RAWPATH)))
        put(L"target", text);
    if (SUCCEEDED(shortcut->GetArguments(text, int(std::size(text)))))
        put(L"arguments", text);
    if (SUCCEEDED(shortcut->GetWorkingDirectory(text, int(std::size(text)))))
        put(L"folder", text);
    if (SUCCEEDED(shortcut->GetIconLocation(text, int(std::size(text)), &index)))
        put(L"icon", std::wstring(text) + L"," + std::to_wstring(index));
    if (SUCCEEDED(shortcut->GetDescription(text, int(std::size(text)))))
        put(L"description", text);
    persisted->Release();
    shortcut->Release();
    CoUninitialize();
    return 0;
}

int products(const wchar_t* upgradeCode)
{
    wchar_t product[39];
    for (DWORD k = 0; MsiEnumRelatedProductsW(upgradeCode, 0, k, product) == ERROR_SUCCESS; ++k) {
        std::wstring line = product;
        for (const wchar_t* property : {INSTALLPROPERTY_VERSIONSTRING, L"AssignmentType"}) {
            wchar_t value[256];
            DWORD size = DWORD(std::size(value));
            line += L"\t";
            if (MsiGetProductInfoW(product, property, value, &size) == ERROR_SUCCESS)
                line += value;
        }
        put(L"product", line);
    }
    return 0;
}

int folder(const std::wstring& which)
{
    const KNOWNFOLDERID& id = which == L"programs" ? FOLDERID_Programs : FOLDERID_LocalAppData;
    PWSTR path = nullptr;
    if (FAILED(SHGetKnownFolderPath(id, 0, nullptr, &path)))
        return failed(L"SHGetKnownFolderPath", 0);
    put(L"folder", path);
    CoTaskMemFree(path);
    return 0;
}

// "HKCU\Software\..." as a root and a path.
bool splitKey(const std::wstring& key, HKEY& root, std::wstring& path)
{
    const size_t slash = key.find(L'\\');
    const std::wstring name = key.substr(0, slash);
    root = name == L"HKCU" ? HKEY_CURRENT_USER : name == L"HKLM" ? HKEY_LOCAL_MACHINE : nullptr;
    path = slash == std::wstring::npos ? std::wstring() : key.substr(slash + 1);
    return root != nullptr;
}

int value(const std::wstring& key, const wchar_t* name)
{
    HKEY root;
    std::wstring path;
    if (!splitKey(key, root, path))
        return failed(L"not HKCU or HKLM: " + key, 0);
    wchar_t data[2048];
    DWORD size = sizeof data;
    const LSTATUS status =
        RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size);
    if (status != ERROR_SUCCESS)
        return failed(L"RegGetValue " + key, DWORD(status));
    put(L"value", data);
    return 0;
}

int icons(const wchar_t* file)
{
    put(L"icons", std::to_wstring(ExtractIconExW(file, -1, nullptr, nullptr, 0)));
    return 0;
}

int mirror(int count, wchar_t** keys, bool back)
{
    const std::wstring classes = L"Software\\Classes\\";
    for (int k = 0; k < count; ++k) {
        const std::wstring key = classes + keys[k];
        LSTATUS status;
        if (back) {
            status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
        } else {
            HKEY from = nullptr, to = nullptr;
            status = RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &from);
            if (status == ERROR_SUCCESS)
                status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                                         KEY_ALL_ACCESS, nullptr, &to, nullptr);
            if (status == ERROR_SUCCESS)
                status = RegCopyTreeW(from, nullptr, to);
            if (from)
                RegCloseKey(from);
            if (to)
                RegCloseKey(to);
        }
        if (status != ERROR_SUCCESS)
            return failed((back ? L"unmirror " : L"mirror ") + key, DWORD(status));
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"open" && argc >= 3)
        return open(argv[2], argc > 3 ? argv[3] : nullptr, argc > 4 ? DWORD(_wtoi(argv[4])) : 8000);
    if (command == L"link" && argc == 3)
        return link(argv[2]);
    if (command == L"products" && argc == 3)
        return products(argv[2]);
    if (command == L"folder" && argc == 3)
        return folder(argv[2]);
    if (command == L"value" && (argc == 3 || argc == 4))
        return value(argv[2], argc == 4 ? argv[3] : nullptr);
    if (command == L"icons" && argc == 3)
        return icons(argv[2]);
    if ((command == L"mirror" || command == L"unmirror") && argc >= 3)
        return mirror(argc - 2, argv + 2, command == L"unmirror");
    put(L"error", L"usage: msi-probe open|link|products|folder|value|icons|mirror|unmirror ...");
    return 2;
}
