#include "PieceCutter.h"

#include "ConversionTable.h"

#include <algorithm>

TCutter::TCutter(const TConversionTable& table, const TTextForms& forms)
    : m_cutAfter(table.CutAfter()),
      m_lead(table.LeadBytes()),
      m_trail(table.TrailBytes()),
      m_reading(!table.FrontIsUnicode()                ? Reading::CodePage
                : forms.Input == TUnicodeForm::Utf16LE ? Reading::Utf16LE
                : forms.Input == TUnicodeForm::Utf16BE ? Reading::Utf16BE
                                                       : Reading::Utf8)
{
    if (m_reading != Reading::CodePage)
        return;
    m_leads = rangesOf(m_lead);
    std::array<bool, 256> both{};
    for (size_t b = 0; b < 256; ++b)
        both[b] = m_lead[b] && m_trail[b];
    m_withinRun = rangesOf(both);
}

TCutter::TRanges TCutter::rangesOf(const std::array<bool, 256>& bytes)
{
    TRanges r;
    int ranges = 0;
    for (int b = 1; b < 256; ++b) {
        if (!bytes[size_t(b)] || bytes[size_t(b - 1)])
            continue;
        int n = 1;
        while (b + n < 256 && bytes[size_t(b + n)])
            ++n;
        if (ranges < 2) {
            r.Low[ranges] = std::uint8_t(b);
            r.Count[ranges] = std::uint8_t(n); // from 1 on: n < 256
        }
        ++ranges;
    }
    // 0x00 is no lead byte of any code page: a set that holds it is not
    // told as ranges.
    r.Whole = ranges <= 2 && !bytes[0];
    return r;
}

namespace {

constexpr int Block = 64;

// Whether every one of the Block bytes at P lies within Ranges.
inline bool allWithin(const std::uint8_t* p, const std::uint8_t (&low)[2],
                      const std::uint8_t (&count)[2])
{
    std::uint8_t outside = 0;
    for (int i = 0; i < Block; ++i)
        outside |= std::uint8_t(std::uint8_t(p[i] - low[0]) >= count[0]) &
                   std::uint8_t(std::uint8_t(p[i] - low[1]) >= count[1]);
    return outside == 0;
}

} // namespace

qsizetype TCutter::cut(const char* bytes, qsizetype size, qsizetype from) const
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes);
    switch (m_reading) {
    case Reading::CodePage: {
        if (size < from)
            return 0;
        // Bytes[Size] is not in hand: a character surely begins at Size only
        // after a byte that is no lead byte.
        qsizetype r = lastSure(p, from, size, false);
        if (r < 0)
            r = from;
        // The characters are pairs from R on: the last one ends at Size or
        // a byte before it (a lead byte there is the next piece's). Where
        // that ends a lead byte alone, at R itself, the byte after it is a
        // lead byte, for were it none a character would surely begin one
        // byte later, at Size: the piece is fed it (readsOn).
        return r + ((size - r) & ~qsizetype(1));
    }
    case Reading::Utf8:
        // Before a byte that is no continuation byte: nothing before it
        // ever takes it.
        for (qsizetype i = size - 1; i >= 1; --i)
            if ((p[i] & 0xC0) != 0x80)
                return i;
        return 0;
    case Reading::Utf16LE:
    case Reading::Utf16BE: {
        // Between two units, where the first is no high surrogate.
        const int hi = m_reading == Reading::Utf16LE ? 1 : 0;
        for (qsizetype e = size & ~qsizetype(1); e >= 2; e -= 2)
            if (p[e - 2 + hi] < 0xD8 || p[e - 2 + hi] > 0xDB)
                return e;
        return 0;
    }
    }
    return 0;
}

qsizetype TCutter::lastSure(const std::uint8_t* p, qsizetype from, qsizetype place,
                            bool placeKnown) const
{
    if (place <= from)
        return -1;
    if (placeKnown && !m_trail[p[place]])
        return place;
    // Byte J tells of a start after it (no lead byte) and at it (no trail
    // byte, where a start at From is not to be told).
    qsizetype j = place - 1;
    while (j >= from) {
        if (m_withinRun.Whole)
            while (j + 1 - Block >= from &&
                   allWithin(p + j + 1 - Block, m_withinRun.Low, m_withinRun.Count))
                j -= Block;
        for (const qsizetype stop = std::max(from, j + 1 - Block); j >= stop; --j) {
            if (!m_lead[p[j]])
                return j + 1;
            if (!m_trail[p[j]] && j > from)
                return j;
        }
    }
    return -1;
}

qsizetype TCutter::cutAtOrAfter(const char* bytes, qsizetype size, qsizetype at,
                                bool textEnds) const
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes);
    switch (m_reading) {
    case Reading::CodePage:
        for (qsizetype c = std::max<qsizetype>(at, 1); c <= size; ++c) {
            if (m_leads.Whole)
                while (c - 1 + Block <= size && allWithin(p + c - 1, m_leads.Low, m_leads.Count))
                    c += Block;
            if (c <= size && m_cutAfter[p[c - 1]])
                return c;
        }
        break;
    case Reading::Utf8:
        for (qsizetype c = std::max<qsizetype>(at, 1); c < size; ++c)
            if ((p[c] & 0xC0) != 0x80)
                return c;
        break;
    case Reading::Utf16LE:
    case Reading::Utf16BE: {
        const int hi = m_reading == Reading::Utf16LE ? 1 : 0;
        for (qsizetype c = std::max<qsizetype>(at + (at & 1), 2); c <= size; c += 2)
            if (p[c - 2 + hi] < 0xD8 || p[c - 2 + hi] > 0xDB)
                return c;
        break;
    }
    }
    return textEnds ? size : -1;
}
