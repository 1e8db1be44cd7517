#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Cells compared by their codes as TGridPanel::GetCellCode reads them, without
// building the code strings: a byte-string cell is its bytes; a Unicode cell
// is its first UTF-16 unit as two bytes, high byte first, or the empty code
// when the cell is empty. For the passes over whole columns (checks, search,
// extraction lists). A scheme record's entries compare by their code words.

inline bool SameCode(const QByteArray& a, const QByteArray& b)
{
    return a == b;
}

inline bool SameCode(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty();
    return a.front() == b.front();
}

inline bool SameCode(const QString& wide, const QByteArray& code)
{
    if (wide.isEmpty())
        return code.isEmpty();
    const char16_t unit = wide.front().unicode();
    return code.size() == 2 && static_cast<unsigned char>(code[0]) == unit >> 8 &&
           static_cast<unsigned char>(code[1]) == (unit & 0xFF);
}

inline bool SameCode(const QByteArray& code, const QString& wide)
{
    return SameCode(wide, code);
}

inline bool SameCode(std::uint16_t a, std::uint16_t b)
{
    return a == b;
}
