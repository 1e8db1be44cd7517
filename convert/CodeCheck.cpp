#include "CodeCheck.h"

#include "Code.h"
#include "CodePage.h"
#include "Encoding.h"

QString CodeProblem(std::uint16_t word, int encodingId)
{
    const bool unicode = encodingId == EncodingUnicode;
    if (word == 0x2020 || CellCodeOfWord(word, unicode).isEmpty())
        return {};
    if (unicode)
        return word >= 0xD800 && word <= 0xDFFF
                   ? QStringLiteral("单独的 UTF-16 代理项，不是一个字符")
                   : QString();
    const int cp = Encoding(encodingId).codePage;
    const std::array<bool, 256> lead = CodePage::leadBytes(cp);
    const unsigned hi = word >> 8, lo = word & 0xFF;
    if (hi == 0x20)
        return lead[lo] ? QStringLiteral("单独的前导字节，后面没有后续字节") : QString();
    if (!lead[hi])
        return QStringLiteral("不是一个字符（第一个字节不是前导字节）");
    const QString decoded = CodePage::toUnicode(cp, CodeOfWord(word));
    if (decoded.size() != 1)
        return QStringLiteral("前导字节后面没有有效的后续字节");
    if (decoded == u"?")
        return QStringLiteral("代码页中没有这个字符");
    return {};
}
