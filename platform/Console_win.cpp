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

int MessageCodePage()
{
    const UINT console = ::GetConsoleOutputCP();
    return int(console != 0 ? console : ::GetOEMCP());
}

namespace {

// Text in the code page of messages; what it lacks becomes the code page's
// default character ("?"), as cmd's own commands write it.
QByteArray inMessageCodePage(const QString& text)
{
    const UINT codePage = UINT(MessageCodePage());
    if (codePage == CP_UTF8 || text.isEmpty())
        return text.toUtf8();
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int length = int(text.size());
    const int size = ::WideCharToMultiByte(codePage, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return text.toUtf8(); // a code page the system cannot write: UTF-8 says it all
    QByteArray bytes(size, Qt::Uninitialized);
    ::WideCharToMultiByte(codePage, 0, wide, length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// The characters themselves to a console, in pieces that every console takes
// (older ones refuse a single write of more than 64 KiB), a surrogate pair
// never split. False, the system's reason kept, when the console took not all.
bool writeConsole(HANDLE console, const QString& text)
{
    constexpr qsizetype Piece = 8192;
    for (qsizetype done = 0; done < text.size();) {
        qsizetype n = std::min(Piece, text.size() - done);
        if (done + n < text.size() && n > 1 && text[done + n - 1].isHighSurrogate())
            --n;
        DWORD written = 0;
        if (!::WriteConsoleW(console, text.utf16() + done, DWORD(n), &written, nullptr))
            return false;
        if (written == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += qsizetype(written);
    }
    return true;
}

} // namespace

bool WriteText(std::FILE* stream, const QString& text)
{
    if (const HANDLE console = consoleOf(stream)) {
        std::fflush(stream);
        return writeConsole(console, text);
    }
    const QByteArray bytes = inMessageCodePage(text);
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
}

QString ExecutableName(const QString& base)
{
    return base + u".exe";
}

} // namespace Console
