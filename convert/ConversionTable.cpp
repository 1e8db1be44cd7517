#include "ConversionTable.h"

#include "Code.h"
#include "CodePage.h"
#include "Encoding.h"
#include "Errors.h"
#include "SchemeType.h"

#include <QString>

namespace {

bool isSurrogate(std::uint16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

void setBytes(TConversionTable::Result& r, const QByteArray& bytes)
{
    // A code page character is at most two bytes; a pair that does not form
    // one decodes to at most two characters, so six bytes always hold it.
    r.Size = std::uint8_t(std::min<qsizetype>(bytes.size(), qsizetype(r.Bytes.size())));
    for (int i = 0; i < r.Size; ++i)
        r.Bytes[size_t(i)] = std::uint8_t(bytes[i]);
}

void setUnits(TConversionTable::Result& r, QStringView units)
{
    r.Size = std::uint8_t(std::min<qsizetype>(units.size(), qsizetype(r.Units.size())));
    for (int i = 0; i < r.Size; ++i)
        r.Units[size_t(i)] = units[i].unicode();
}

QByteArray bytesOfWord(std::uint16_t word)
{
    // The bytes read for a character: one byte for 0x20xx, two otherwise.
    if (word >> 8 == 0x20)
        return QByteArray(1, char(word & 0xFF));
    return CodeOfWord(word);
}

} // namespace

bool IsEmptyCellCode(std::uint16_t word, bool unicode)
{
    if (word == 0x2020)
        return true;
    return CellCodeOfWord(word, unicode).isEmpty();
}

TConversionTable::TConversionTable(const TCodes& scheme, const QString& source, bool transcode)
{
    scheme.RequireValidCount(source);
    scheme.RequireValidType(source);
    m_front = SchemeTypes::FrontId(scheme.SchemeType);
    m_back = SchemeTypes::BackId(scheme.SchemeType);
    m_results.resize(0x10000);

    const int fcp = FrontCodePage(), bcp = BackCodePage();
    if (!FrontIsUnicode()) {
        m_lead = CodePage::leadBytes(fcp);
        auto unmatched = [&](std::uint16_t word) {
            Result& r = m_results[word];
            const QByteArray read = bytesOfWord(word);
            if (BackIsUnicode())
                setUnits(r, CodePage::toUnicode(fcp, read));
            else if (transcode && fcp != bcp)
                setBytes(r, CodePage::fromUnicode(bcp, CodePage::toUnicode(fcp, read)));
            else
                setBytes(r, read);
        };
        for (int b = 0; b < 256; ++b)
            unmatched(std::uint16_t(0x2000 | b));
        for (int lead = 0; lead < 256; ++lead)
            if (m_lead[size_t(lead)] && lead != 0x20)
                for (int trail = 0; trail < 256; ++trail)
                    unmatched(std::uint16_t(lead << 8 | trail));
    } else {
        for (int u = 0; u < 0x10000; ++u) {
            if (isSurrogate(std::uint16_t(u)))
                continue;
            Result& r = m_results[size_t(u)];
            const QChar c{char16_t(u)};
            if (BackIsUnicode())
                setUnits(r, QStringView(&c, 1));
            else
                setBytes(r, CodePage::fromUnicode(bcp, QStringView(&c, 1)));
        }
    }

    // The first row of a front wins: a code already replaced stays as it is.
    for (int k = 0; k < scheme.Count; ++k) {
        const TCodePair& e = scheme.Entries[size_t(k)];
        if (IsEmptyCellCode(e.Front, FrontIsUnicode()) || m_results[e.Front].Replaced)
            continue;
        if (FrontIsUnicode() && isSurrogate(e.Front))
            continue;
        Result r;
        r.Replaced = true;
        if (!BackIsUnicode()) {
            setBytes(r, AnsiCellOfWord(e.Back));
        } else if (!IsEmptyCellCode(e.Back, true)) {
            // A lone surrogate is no character of any text we write.
            const QChar c{isSurrogate(e.Back) ? char16_t(0xFFFD) : char16_t(e.Back)};
            setUnits(r, QStringView(&c, 1));
        }
        m_results[e.Front] = r;
    }
}

int TConversionTable::FrontCodePage() const
{
    return FrontIsUnicode() ? 0 : Encoding(m_front).codePage;
}

int TConversionTable::BackCodePage() const
{
    return BackIsUnicode() ? 0 : Encoding(m_back).codePage;
}
