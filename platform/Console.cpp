#include "Console.h"

#include "ConsoleSystem.h"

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

} // namespace Console
