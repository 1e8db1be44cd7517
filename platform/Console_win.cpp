#include "Console.h"
#include "ConsoleSystem.h"

#include <windows.h>
#include <shellapi.h>

#include "Errors.h"

#include <algorithm>

#include <fcntl.h>
#include <io.h>

namespace Console {

qint64 System::ReadStandardInput(char* data, qint64 size, QString& error)
{
    DWORD got = 0;
    if (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), data, DWORD(std::min<qint64>(size, 1 << 30)),
                   &got, nullptr))
        return qint64(got);
    const DWORD code = ::GetLastError();
    // The writer of the pipe has gone: the end of the input.
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF)
        return 0;
    error = SystemErrorText(int(code));
    return -1;
}

namespace {

HANDLE consoleOf(std::FILE* stream)
{
    const intptr_t os = ::_get_osfhandle(::_fileno(stream));
    if (os == -1)
        return nullptr;
    const auto handle = reinterpret_cast<HANDLE>(os);
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) ? handle : nullptr;
}

} // namespace

TArguments Arguments(int argc, char** argv)
{
    // main's argv went through the ANSI code page, which cannot hold every
    // file name; the wide command line can.
    TArguments result;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) {
        for (int i = 1; i < argc; ++i)
            result.Values << QString::fromLocal8Bit(argv[i]);
        return result;
    }
    for (int i = 1; i < count; ++i)
        result.Values << QString::fromWCharArray(wide[i]);
    ::LocalFree(wide);
    return result;
}

bool IsTerminal(std::FILE* stream)
{
    return consoleOf(stream) != nullptr;
}

void SetBinary(std::FILE* stream)
{
    ::_setmode(::_fileno(stream), _O_BINARY);
}

void WriteText(std::FILE* stream, const QString& text)
{
    if (const HANDLE console = consoleOf(stream)) {
        std::fflush(stream);
        DWORD written = 0;
        ::WriteConsoleW(console, text.utf16(), DWORD(text.size()), &written, nullptr);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

QString ExecutableName(const QString& base)
{
    return base + u".exe";
}

} // namespace Console
