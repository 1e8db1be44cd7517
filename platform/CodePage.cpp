#include "CodePage.h"

#include "CodePageSystem.h"
#include "Errors.h"

namespace CodePage {
namespace {

void requireSupported(int codePage)
{
    if (!isSupported(codePage))
        throw RangeError(QStringLiteral("不支持代码页 %1").arg(codePage));
}

} // namespace

bool isSupported(int codePage)
{
    return codePage == GBK || codePage == Big5 || codePage == Korean || codePage == Japanese;
}

QString toUnicode(int codePage, const QByteArray& bytes)
{
    requireSupported(codePage);
    return bytes.isEmpty() ? QString() : System::toUnicode(codePage, bytes);
}

QByteArray fromUnicode(int codePage, QStringView text)
{
    requireSupported(codePage);
    return text.isEmpty() ? QByteArray() : System::fromUnicode(codePage, text);
}

std::array<bool, 256> leadBytes(int codePage)
{
    requireSupported(codePage);
    return System::leadBytes(codePage);
}

int forCharset(int charset)
{
    switch (charset) {
    case 134:
        return GBK;
    case 136:
        return Big5;
    case 129:
        return Korean;
    case 128:
        return Japanese;
    default:
        return 0;
    }
}

int systemAnsiCodePage()
{
    const QByteArray value = qgetenv("TELVORA_ACP").trimmed();
    if (!value.isEmpty()) {
        bool ok = false;
        const int cp = value.toInt(&ok);
        if (!ok || !isSupported(cp))
            throw TelvoraError(QStringLiteral("TELVORA_ACP 的值为 \"%1\"，必须是代码页 936、950、949 或 932 之一")
                                   .arg(QString::fromLocal8Bit(value)));
        return cp;
    }
    // A Western Windows has 1252, which has no double-byte characters: the
    // program's texts and cells then go by GBK, as on a system without one.
    const int host = System::hostAnsiCodePage();
    return isSupported(host) ? host : GBK;
}

} // namespace CodePage
