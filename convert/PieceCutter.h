#pragma once

// Where a text may be cut into pieces that are converted apart: at places
// where no character is cut, so that each piece converts as it would within
// the whole text. Internal to the conversion core (ConvertStream.cpp).

#include "TextConverter.h"

#include <QtGlobal>

#include <array>

class TCutter
{
public:
    TCutter(const TConversionTable& table, const TTextForms& forms);

    // The last place in Bytes (but not the very start) where no character
    // is cut, or 0 when there is none.
    qsizetype cut(const char* bytes, qsizetype size) const;

    // The first place at or after At where no character is cut, in Bytes
    // that begin at an even offset of the text; -1 when Bytes end before one
    // is found (and the text goes on: its end is always such a place).
    qsizetype cutAtOrAfter(const char* bytes, qsizetype size, qsizetype at, bool textEnds) const;

    // Size rounded down to whole units of the text (UTF-16's two bytes).
    qsizetype wholeUnits(qsizetype size) const
    {
        return m_reading == Reading::Utf16LE || m_reading == Reading::Utf16BE ? size & ~qsizetype(1)
                                                                               : size;
    }

private:
    enum class Reading { CodePage, Utf8, Utf16LE, Utf16BE };
    const std::array<bool, 256>& m_cutAfter;
    const Reading m_reading;
};
