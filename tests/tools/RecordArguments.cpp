// A stand-in for a program that the shell services start (Explorer.exe for a
// folder): it writes the arguments it was given, as the system split its wide
// command line, one a line in UTF-8, to the file that the environment
// variable TELVORA_RECORD_ARGUMENTS names, and ends. Windows only.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(n > 0 ? n - 1 : 0), '\0');
    if (n > 1)
        ::WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), n, nullptr, nullptr);
    return bytes;
}

} // namespace

int main()
{
    wchar_t record[MAX_PATH * 4];
    const DWORD length = ::GetEnvironmentVariableW(L"TELVORA_RECORD_ARGUMENTS", record,
                                                   DWORD(std::size(record)));
    if (length == 0 || length >= std::size(record))
        return 2;
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!args)
        return 3;
    std::string lines;
    for (int i = 1; i < count; ++i)
        lines += utf8(args[i]) + '\n';
    ::LocalFree(args);
    // Written whole under another name, then renamed, so that the suite never
    // reads half of it.
    const std::wstring partial = std::wstring(record) + L".partial";
    std::FILE* out = ::_wfopen(partial.c_str(), L"wb");
    if (!out)
        return 4;
    const bool written = std::fwrite(lines.data(), 1, lines.size(), out) == lines.size();
    if (std::fclose(out) != 0 || !written)
        return 5;
    return ::MoveFileExW(partial.c_str(), record, MOVEFILE_REPLACE_EXISTING) ? 0 : 6;
}
