#include "Encoding.h"

#include "Errors.h"

namespace {

const EncodingInfo& row(int index)
{
    static const EncodingInfo table[] = {
        {EncodingGBK, QStringLiteral("GBK"), QByteArrayLiteral("ASCII-GBK"), QStringLiteral("宋体"),
         134, CodePageOfEncoding(EncodingGBK)},
        {EncodingBig5, QStringLiteral("Big5"), QByteArrayLiteral("ASCII-Big5"),
         QStringLiteral("MingLiU"), 136, CodePageOfEncoding(EncodingBig5)},
        {EncodingKorean, QStringLiteral("韩码"), QByteArrayLiteral("ASCII-Korean"),
         QStringLiteral("GulimChe"), 129, CodePageOfEncoding(EncodingKorean)},
        {EncodingJapanese, QStringLiteral("日码"), QByteArrayLiteral("ASCII-JP"),
         QStringLiteral("MS PMincho"), 128, CodePageOfEncoding(EncodingJapanese)},
        {EncodingUnicode, QStringLiteral("Unicode"), QByteArrayLiteral("Unicode"),
         QStringLiteral("宋体"), 0, CodePageOfEncoding(EncodingUnicode)},
    };
    return table[index];
}

} // namespace

const EncodingInfo& Encoding(int id)
{
    if (!IsEncodingId(id))
        throw RangeError(QStringLiteral("没有编号为 %1 的编码").arg(id));
    return row(id - 1);
}

int EncodingOfName(const QByteArray& header)
{
    for (int id = EncodingBig5; id <= EncodingJapanese; ++id)
        if (header == row(id - 1).columnHeader)
            return id;
    return EncodingGBK;
}
