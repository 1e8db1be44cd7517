#include "Console.h"

#include "Errors.h"

namespace Console {

QString Print(std::FILE* stream, const QString& text)
{
    WriteText(stream, text);
    if (std::fflush(stream) == 0 && !std::ferror(stream))
        return {};
    const int error = LastSystemError();
    return error != 0 ? QStringLiteral("写入失败：") + SystemErrorText(error)
                      : QStringLiteral("写入失败");
}

} // namespace Console
