#pragma once

#include "CellCode.h"

#include <QByteArray>
#include <QList>

#include <algorithm>

// The scans over a whole table: the two checks, the search and the lists of
// rows that the extraction commands move out. They know no widget: a column
// is anything indexed by data row number (1 to RowCount; index 0, a header,
// is never read) whose cells compare with SameCode: the grids' data columns,
// or a small view of a scheme record's code words.

// The upper row of the first pair (i, i + 1), i from Start on, whose codes are
// equal; 0 when there is none.
template <typename Column> int FirstEqualNeighbours(const Column& front, int start, int rowCount)
{
    for (int i = std::max(start, 1); i < rowCount; ++i)
        if (SameCode(front[i], front[i + 1]))
            return i;
    return 0;
}

// The first row from Start on whose front code equals its back code; 0 when
// there is none.
template <typename Front, typename Back>
int FirstEqualFrontBack(const Front& front, const Back& back, int start, int rowCount)
{
    for (int i = std::max(start, 1); i <= rowCount; ++i)
        if (SameCode(front[i], back[i]))
            return i;
    return 0;
}

// Every row of every run of two or more neighbouring rows with equal front
// codes, each once, in ascending order. Equal codes that are not neighbours
// are not listed.
template <typename Column> QList<int> EqualNeighbourRows(const Column& front, int rowCount)
{
    QList<int> rows;
    int listed = 0; // the lower row of the last equal pair
    for (int i = 1; i < rowCount; ++i) {
        if (!SameCode(front[i], front[i + 1]))
            continue;
        if (i != listed)
            rows.append(i);
        rows.append(i + 1);
        listed = i + 1;
    }
    return rows;
}

// Every row whose front code equals its back code, in ascending order.
template <typename Front, typename Back>
QList<int> EqualFrontBackRows(const Front& front, const Back& back, int rowCount)
{
    QList<int> rows;
    for (int i = 1; i <= rowCount; ++i)
        if (SameCode(front[i], back[i]))
            rows.append(i);
    return rows;
}

// The two codes a search looks for (the character in the system's code page
// and its UTF-16 unit, or the trimmed and full forms of a hex code); a cell
// matches when its code is either of them.
struct TSearchCodes
{
    QByteArray S1, S2;
    template <typename Cell> bool Matches(const Cell& cell) const
    {
        return SameCode(cell, S1) || SameCode(cell, S2);
    }
};

// The first row after Current, wrapping to row 1 and ending with Current
// itself, in which either column matches Codes; 0 when none does.
template <typename Front, typename Back>
int FindCodeRow(const Front& front, const Back& back, const TSearchCodes& codes, int current,
                int rowCount)
{
    const auto matches = [&](int r) { return codes.Matches(front[r]) || codes.Matches(back[r]); };
    for (int r = current + 1; r <= rowCount; ++r)
        if (matches(r))
            return r;
    for (int r = 1; r <= std::min(current, rowCount); ++r)
        if (matches(r))
            return r;
    return 0;
}
