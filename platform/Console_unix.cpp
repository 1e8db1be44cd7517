#include "Console.h"

#include "Errors.h"

#include <cerrno>

#include <unistd.h>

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
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, data, size_t(std::min<qint64>(size, 1 << 30)));
        if (n >= 0)
            return qint64(n); // 0 at the end
        if (errno != EINTR) {
            setErrorString(SystemErrorText(errno));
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

void WriteText(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

QString ExecutableName(const QString& base)
{
    return base;
}

} // namespace Console
