#pragma once

#include "Encoding.h"
#include "SchemeType.h"

// The grid mode of the mapping table: which of its two grids shows each
// column, the Unicode grid (wide) or the byte-string grid of the double-byte
// encodings. The numbers 0 to 3 are those that SetGridMode takes and that
// every caller uses; these are the only place that spells out what they mean.
namespace GridModes {

enum Mode : int {
    BothUnicode = 0,    // both columns in their Unicode grids
    BothDoubleByte = 1, // both in their byte-string grids
    FrontUnicode = 2,   // front Unicode, back double-byte
    BackUnicode = 3,    // front double-byte, back Unicode
};

constexpr bool IsValid(int mode)
{
    return mode >= BothUnicode && mode <= BackUnicode;
}

// Whether the column is shown by its Unicode grid in the mode.
constexpr bool FrontIsWide(int mode)
{
    return mode == BothUnicode || mode == FrontUnicode;
}
constexpr bool BackIsWide(int mode)
{
    return mode == BothUnicode || mode == BackUnicode;
}
// Column 1 is the front, any other the back, as the table counts them.
constexpr bool ColumnIsWide(int column, int mode)
{
    return column == 1 ? FrontIsWide(mode) : BackIsWide(mode);
}

// The mode that shows the front and the back column so.
constexpr int Of(bool frontWide, bool backWide)
{
    if (frontWide)
        return backWide ? BothUnicode : FrontUnicode;
    return backWide ? BackUnicode : BothDoubleByte;
}

// How the table shows a scheme of a type: its mode, and for each column that
// a byte-string grid shows, the encoding that SetColumnEncoding takes
// (0 GBK, 1 Big5, 2 Korean, 3 Japanese; -1 for a Unicode column). The inverse
// of SchemeTypes::ForGridMode.
struct ForType
{
    int mode; // -1 for a type that is not one of the 25
    int frontEncoding;
    int backEncoding;
};

inline ForType ForSchemeType(int schemeType)
{
    if (!SchemeTypes::IsValid(schemeType))
        return {-1, -1, -1};
    const int front = SchemeTypes::FrontId(schemeType), back = SchemeTypes::BackId(schemeType);
    const bool frontWide = front == EncodingUnicode, backWide = back == EncodingUnicode;
    return {Of(frontWide, backWide), frontWide ? -1 : front - 1, backWide ? -1 : back - 1};
}

} // namespace GridModes
