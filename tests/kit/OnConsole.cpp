// on-console PROGRAM [ARGUMENTS]: runs PROGRAM on the console that this
// helper was started on, with that console as its standard input, output and
// error, and ends with PROGRAM's exit code (125: PROGRAM did not start).
//
// A process started on a pseudo console does not get the console as its
// standard handles (it keeps its starter's, or none at all when the starter
// names them); only a process on the console can open CONIN$ and CONOUT$ and
// hand them on. Plain Win32, nothing of ours: it shows what a program does,
// never shapes it.

#include <windows.h>

#include <cwchar>

int wmain()
{
    // The rest of our command line, as it was given, is PROGRAM's.
    const wchar_t* line = ::GetCommandLineW();
    if (*line == L'"') {
        line = std::wcschr(line + 1, L'"');
        line = line ? line + 1 : L"";
    } else {
        while (*line && *line != L' ' && *line != L'\t')
            ++line;
    }
    while (*line == L' ' || *line == L'\t')
        ++line;
    if (!*line)
        return 125;

    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    // Read access too: without it GetConsoleMode, which tells a console from
    // a file, fails on the handle.
    const HANDLE output = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                        OPEN_EXISTING, 0, nullptr);
    const HANDLE input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                       OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE)
        return 125;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process{};
    wchar_t* commandLine = ::_wcsdup(line);
    if (!::CreateProcessW(nullptr, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &process))
        return 125;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 125;
    ::GetExitCodeProcess(process.hProcess, &code);
    return int(code);
}
