#pragma once

// What the editor's Save writes for a table, worked out without the table:
// import (New, import, Save) and sort (Open, Save) write the editor's bytes.

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TCodes;

namespace Cli {

// One row of the editor's table as GetCellCode reads its visible cells: a
// byte-string cell's bytes, a Unicode cell's first unit as two bytes (empty
// for an empty cell).
struct TShownRow
{
    QByteArray front, back;
};

// The record Save writes from a table of type Type (one of the 25) holding
// Rows, in order: the blank rows removed (when any was, every cell left empty
// holds a space; when all were, one row of spaces stays), each cell stored in
// its two-byte form, the rows sorted by front as the Sort button sorts. More
// rows left than a scheme holds is a RangeError about Name.
std::unique_ptr<TCodes> SavedScheme(int type, const std::vector<TShownRow>& rows,
                                    const QString& name);

} // namespace Cli
