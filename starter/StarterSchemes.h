#pragma once

// The schemes a fresh install offers, so that the converter can do something
// useful on its first start. Each is built at build time from one character
// table of OpenCC's data (BuildStarterSchemes.cpp), installed into the
// program's custom/ folder and listed by Ostrel as built in.

#include "Encoding.h"

#include <QString>

#include <array>

namespace StarterSchemes {

// OpenCC's two character tables: each line one character and its
// counterparts, the first of them the table's own default.
enum class TTable { SimplifiedToTraditional, TraditionalToSimplified };

struct TStarter
{
    const char16_t* FileName;
    TTable Table;
    EncodingId Front;
    EncodingId Back;
    // Big5 is the code page of Taiwan's standard forms, which OpenCC's
    // traditional table does not always give (爲 for 为 where Big5 has 為):
    // its variants table (TWVariants) is applied after the character table,
    // as OpenCC's own conversion to Taiwan's forms does.
    bool TaiwanForms = false;
};

inline constexpr std::array<TStarter, 5> All{{
    {u"简转繁（GBK→Big5）.dtt", TTable::SimplifiedToTraditional, EncodingGBK, EncodingBig5, true},
    {u"繁转简（Big5→GBK）.dtt", TTable::TraditionalToSimplified, EncodingBig5, EncodingGBK},
    {u"简转繁（GBK→GBK）.dtt", TTable::SimplifiedToTraditional, EncodingGBK, EncodingGBK},
    {u"简转繁（Unicode）.dtt", TTable::SimplifiedToTraditional, EncodingUnicode, EncodingUnicode},
    {u"繁转简（Unicode）.dtt", TTable::TraditionalToSimplified, EncodingUnicode, EncodingUnicode},
}};

// Whether FileName (without folder) is one of them.
inline bool IsStarterFileName(const QString& fileName)
{
    for (const TStarter& s : All)
        if (fileName == QString::fromUtf16(s.FileName))
            return true;
    return false;
}

// The file beside them that carries the tables' licence.
inline constexpr char16_t LicenceFileName[] = u"OpenCC-copyright.txt";

} // namespace StarterSchemes
