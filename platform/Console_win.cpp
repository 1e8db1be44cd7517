#include "Console.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include "Errors.h"

#include <algorithm>

#include <fcntl.h>
#include <io.h>

namespace Console {

namespace {

class TStandardInput : public QIODevice
{
public:
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 size) override;
    qint64 writeData(const char*, qint64) override { return -1; }
};

} // namespace

std::unique_ptr<QIODevice> OpenStandardInput()
{
    auto device = std::make_unique<TStandardInput>();
    device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return device;
}

qint64 TStandardInput::readData(char* data, qint64 size)
{
    DWORD got = 0;
    if (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), data, DWORD(std::min<qint64>(size, 1 << 30)),
                   &got, nullptr))
        return qint64(got); // 0 at the end
    const DWORD error = ::GetLastError();
    // The writer of the pipe has gone: the end of the input.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
        return 0;
    setErrorString(SystemErrorText(int(error)));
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
