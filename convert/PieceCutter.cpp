#include "PieceCutter.h"

#include "ConversionTable.h"

#include <algorithm>
#include <cstdint>

TCutter::TCutter(const TConversionTable& table, const TTextForms& forms)
    : m_cutAfter(table.CutAfter()),
      m_reading(!table.FrontIsUnicode()                ? Reading::CodePage
                : forms.Input == TUnicodeForm::Utf16LE ? Reading::Utf16LE
                : forms.Input == TUnicodeForm::Utf16BE ? Reading::Utf16BE
                                                       : Reading::Utf8)
{
}

qsizetype TCutter::cut(const char* bytes, qsizetype size) const
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes);
    switch (m_reading) {
    case Reading::CodePage:
        // After a byte that is no lead byte: it is the last of its
        // character wherever it stands.
        for (qsizetype i = size - 1; i >= 0; --i)
            if (m_cutAfter[p[i]])
                return i + 1;
        return 0;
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

qsizetype TCutter::cutAtOrAfter(const char* bytes, qsizetype size, qsizetype at,
                                bool textEnds) const
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes);
    switch (m_reading) {
    case Reading::CodePage:
        for (qsizetype c = std::max<qsizetype>(at, 1); c <= size; ++c)
            if (m_cutAfter[p[c - 1]])
                return c;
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
