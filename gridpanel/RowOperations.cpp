// Row editing of the mapping table. Every operation changes all four grids
// alike, so a row number means the same entry whichever grid of a column is
// shown. They work on whole columns: one copy of the column, one assignment.

#include "GridPanel.h"

#include "Code.h"
#include "Encoding.h"
#include "Errors.h"
#include "GridMode.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

QByteArray blankOf(const QByteArray*)
{
    return QByteArrayLiteral(" ");
}

QString blankOf(const QString*)
{
    return QStringLiteral(" ");
}

// After the operations that move rows, the cells left empty hold a single
// space instead (a reading of a cell that nothing ever wrote stays empty).
template <typename T> void fillBlanks(QList<T>& cells, qsizetype lastRow)
{
    const T blank = blankOf(static_cast<const T*>(nullptr));
    for (qsizetype r = 1; r <= lastRow && r < cells.size(); ++r)
        if (std::as_const(cells)[r].isEmpty())
            cells[r] = blank;
}

template <typename Grid, typename Edit> void editDataColumn(Grid* grid, Edit edit)
{
    grid->EditCols(1, edit);
}

// Applies one edit to the data column of all four grids, in the order the
// table always keeps: front byte-string, back byte-string, front Unicode,
// back Unicode.
template <typename Edit> void editAllColumns(TGridPanel* p, Edit edit)
{
    editDataColumn(p->FrontAnsiGrid, edit);
    editDataColumn(p->BackAnsiGrid, edit);
    editDataColumn(p->FrontWideGrid, edit);
    editDataColumn(p->BackWideGrid, edit);
}

// Adds one to blanks[r] for every blank cell r of a data column.
template <typename T> void countBlankCells(const QList<T>& cells, std::vector<char>& blanks)
{
    for (size_t r = 1; r < blanks.size(); ++r)
        blanks[r] += IsBlankCell(cells[qsizetype(r)]);
}

// A row number that names no data row would reach past the ends of the
// column lists; refuse it before anything has changed.
void requireDataRow(int row, int rowCount, const QString& operation)
{
    if (row < 1 || row > rowCount)
        throw RangeError(QStringLiteral("行号超出范围：第 %2 行不在第 1 到 %3 行之内，无法%1")
                             .arg(operation)
                             .arg(row)
                             .arg(rowCount));
}

} // namespace

void TGridPanel::InsertRow(int Row)
{
    if (Row == 0)
        Row = FCurrentRow;
    requireDataRow(Row, FRowCount, QStringLiteral("插入"));
    SetRowCount(FRowCount + 1);
    const int last = FRowCount;
    editAllColumns(this, [Row, last](auto& cells) {
        using T = std::decay_t<decltype(cells[0])>;
        cells.insert(Row, T());
        cells.removeLast();
        fillBlanks(cells, last);
    });
    SelectRow(Row);
}

void TGridPanel::AppendRow()
{
    SetRowCount(FRowCount + 1);
    SelectRow(FRowCount);
}

void TGridPanel::DeleteRow(int Row)
{
    if (Row == 0)
        Row = FCurrentRow;
    requireDataRow(Row, FRowCount, QStringLiteral("删除"));
    if (FRowCount > 200 || FRowCount == 1) {
        // Large tables keep their rows (the row is emptied and removed with
        // the blank rows on saving); the only row is never removed.
        FrontAnsiGrid->SetCells(1, Row, QByteArray());
        BackAnsiGrid->SetCells(1, Row, QByteArray());
        FrontWideGrid->SetCells(1, Row, QString());
        BackWideGrid->SetCells(1, Row, QString());
        return;
    }
    const int remaining = FRowCount - 1;
    editAllColumns(this, [Row, remaining](auto& cells) {
        using T = std::decay_t<decltype(cells[0])>;
        cells.removeAt(Row);
        cells.append(T());
        fillBlanks(cells, remaining);
    });
    SetRowCount(remaining);
    const int N = FRowCount;
    if (Row >= N)
        SelectRow(std::max(1, Row - 1));
    else
        SelectRow(Row);
}

void TGridPanel::MoveRow(bool Up, int Row)
{
    if (Row == 0)
        Row = FCurrentRow;
    requireDataRow(Row, FRowCount, QStringLiteral("移动"));
    const int Target = Up ? Row - 1 : Row + 1;
    if (Up && Row == 1)
        return;
    if (Target > FRowCount)
        throw RangeError(QStringLiteral("行号超出范围：第 %1 行不能%2移，表格只有 %3 行")
                             .arg(Row)
                             .arg(Up ? QStringLiteral("上") : QStringLiteral("下"))
                             .arg(FRowCount));
    const int last = FRowCount;
    editAllColumns(this, [Row, Target, last](auto& cells) {
        cells.swapItemsAt(Row, Target);
        fillBlanks(cells, last);
    });
    SelectRow(Target);
}

int TGridPanel::DeleteEmptyRows()
{
    // A row is blank when both of its visible cells are; each visible column
    // is read once.
    std::vector<char> blankCells(size_t(FRowCount) + 1, 0);
    WithFrontColumn([&](const auto& cells) { countBlankCells(cells, blankCells); });
    WithBackColumn([&](const auto& cells) { countBlankCells(cells, blankCells); });
    const int found = int(std::count(blankCells.begin() + 1, blankCells.end(), char(2)));
    if (found == 0)
        return 0;

    const int kept = std::max(1, FRowCount - found);
    editAllColumns(this, [&blankCells, kept](auto& cells) {
        using T = std::decay_t<decltype(cells[0])>;
        const qsizetype size = cells.size();
        qsizetype to = 1;
        for (qsizetype from = 1; from < size; ++from)
            if (blankCells[size_t(from)] != 2)
                cells[to++] = std::move(cells[from]);
        for (; to < size; ++to)
            cells[to] = T();
        fillBlanks(cells, kept);
    });
    SetRowCount(kept);
    SelectRow(1);
    return found;
}

void TGridPanel::SwapColumns()
{
    switch (FGridMode) {
    case GridModes::BothUnicode:
    case GridModes::BothDoubleByte: {
        // The front takes the back column as it is; the back takes the former
        // front, whose empty cells come over as spaces.
        const auto exchange = [](auto* front, auto* back) {
            auto formerFront = front->Cols(1);
            const qsizetype last = formerFront.size() - 1;
            front->SetCols(1, back->Cols(1));
            fillBlanks(formerFront, last);
            back->SetCols(1, std::move(formerFront));
        };
        if (FGridMode == GridModes::BothUnicode)
            exchange(FrontWideGrid, BackWideGrid);
        else
            exchange(FrontAnsiGrid, BackAnsiGrid);
        break;
    }
    case GridModes::FrontUnicode:
        FrontAnsiGrid->SetCols(1, BackAnsiGrid->Cols(1));
        BackWideGrid->SetCols(1, FrontWideGrid->Cols(1));
        break;
    case GridModes::BackUnicode:
        BackAnsiGrid->SetCols(1, FrontAnsiGrid->Cols(1));
        FrontWideGrid->SetCols(1, BackWideGrid->Cols(1));
        break;
    }

    const int F = FSchemeType / 10;
    const int B = FSchemeType % 10;
    if (IsDoubleByteEncoding(F))
        SetColumnEncoding(2, F - 1);
    if (IsDoubleByteEncoding(B))
        SetColumnEncoding(1, B - 1);

    // A Unicode column stays Unicode where it goes.
    if (FGridMode == GridModes::BackUnicode)
        SetGridMode(GridModes::FrontUnicode);
    else if (FGridMode == GridModes::FrontUnicode)
        SetGridMode(GridModes::BackUnicode);
}
