#include "Console.h"
#include "ConsoleSystem.h"

#include "Errors.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace Console {

qint64 System::ReadStandardInput(char* data, qint64 size, QString& error)
{
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, data, size_t(std::min<qint64>(size, 1 << 30)));
        if (n >= 0)
            return qint64(n);
        if (errno != EINTR) {
            error = SystemErrorText(errno);
            return -1;
        }
    }
}

TArguments Arguments(int argc, char** argv)
{
    TArguments result;
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        const QString decoded = QString::fromUtf8(raw);
        if (decoded.toUtf8() != raw)
            result.InvalidAt << result.Values.size();
        if (result.Invalid.isEmpty() && decoded.toUtf8() != raw) {
            for (char c : raw) {
                const auto b = static_cast<unsigned char>(c);
                result.Invalid +=
                    b >= 0x20 && b < 0x7F
                        ? QString(QChar(char16_t(b)))
                        : u"\\x" + QString::number(b, 16).toUpper().rightJustified(2, u'0');
            }
        }
        result.Values << decoded;
    }
    return result;
}

bool IsTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

void SetBinary(std::FILE*) {}

int MessageCodePage()
{
    return 65001;
}

bool WriteText(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
}

QString ExecutableName(const QString& base)
{
    return base;
}

} // namespace Console
