#include "TableScans.h"

#include "GridPanel.h"

#include <algorithm>

namespace {

// The rows that both columns really hold (row 0 of each is its header).
template <typename... Columns> int rowsHeld(const TGridPanel& table, const Columns&... columns)
{
    return std::min({table.RowCount(), int(columns.size() - 1)...});
}

} // namespace

int FindEqualNeighbours(const TGridPanel& table, int start)
{
    return table.WithFrontColumn([&](const auto& front) {
        return FirstEqualNeighbours(front, start, rowsHeld(table, front));
    });
}

int FindEqualFrontBack(const TGridPanel& table, int start)
{
    return table.WithVisibleColumns([&](const auto& front, const auto& back) {
        return FirstEqualFrontBack(front, back, start, rowsHeld(table, front, back));
    });
}

int FindCode(const TGridPanel& table, const TSearchCodes& codes)
{
    return table.WithVisibleColumns([&](const auto& front, const auto& back) {
        return FindCodeRow(front, back, codes, table.CurrentRow(), rowsHeld(table, front, back));
    });
}

QList<int> ListEqualNeighbours(const TGridPanel& table)
{
    return table.WithFrontColumn(
        [&](const auto& front) { return EqualNeighbourRows(front, rowsHeld(table, front)); });
}

QList<int> ListEqualFrontBack(const TGridPanel& table)
{
    return table.WithVisibleColumns([&](const auto& front, const auto& back) {
        return EqualFrontBackRows(front, back, rowsHeld(table, front, back));
    });
}
