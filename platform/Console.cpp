#include "Console.h"

#include "ConsoleSystem.h"
#include "Errors.h"

namespace Console {

namespace {

class TStandardInput : public QIODevice
{
public:
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        QString error;
        const qint64 n = System::ReadStandardInput(data, size, error);
        if (n < 0)
            setErrorString(error);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
};

} // namespace

std::unique_ptr<QIODevice> OpenStandardInput()
{
    auto device = std::make_unique<TStandardInput>();
    device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return device;
}

QString Print(std::FILE* stream, const QString& text)
{
    // The reason of a console that refused the text is read before the
    // flush can change it.
    const bool whole = WriteText(stream, text);
    const int refused = whole ? 0 : LastSystemError();
    const bool flushed = std::fflush(stream) == 0 && !std::ferror(stream);
    if (whole && flushed)
        return {};
    const int error = whole ? LastSystemError() : refused;
    return error != 0 ? QStringLiteral("写入失败：") + SystemErrorText(error)
                      : QStringLiteral("写入失败");
}

} // namespace Console
