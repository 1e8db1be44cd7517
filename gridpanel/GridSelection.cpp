// Keeping the visible grids and the scroll bar on one row, cutting a row
// that is left back to one character per cell, and the change notification.

#include "GridPanel.h"
#include "TelvoraEvent.h"

#include "Errors.h"

#include <QThread>

#include <limits>

void TGridPanel::GridSelectCell(TCustomGrid* Sender, int /*Column*/, int Row, bool& /*MaySelect*/)
{
    // The moves this handler makes itself come back here through the partner
    // grid and the scroll bar; they only move.
    if (FSelecting)
        return;
    {
        // Cleared however this block ends: a move that throws must not leave
        // every later selection ignored.
        struct TClearOnExit {
            bool& flag;
            ~TClearOnExit() { flag = false; }
        } selecting{FSelecting};
        FSelecting = true;

        FCurrentRow = Row;
        UpdateHint();
        if (FLastSelectedRow != FCurrentRow) {
            if (FLastSelectedRow != 0)
                TrimRowCells(FLastSelectedRow);
            FLastSelectedRow = FCurrentRow;
        }

        const bool senderIsFront = Sender->Tag() == 1 || Sender->Tag() == 2;
        VisibleGrid(senderIsFront ? 2 : 1)->SetRow(Row);

        RowScrollBar->SetPosition(Row);

        if (FSelectPause)
            QThread::msleep(SelectPauseMs);
    }
    // Only now: a handler that selects another row is followed by the grids.
    if (GridChangeEvent)
        GridChangeEvent->Fire(Sender);
}

namespace {

// A byte-string cell keeps its first two bytes (one double-byte character or
// two single-byte ones), a Unicode cell its first UTF-16 unit.
constexpr qsizetype keptOf(const QByteArray*)
{
    return 2;
}
constexpr qsizetype keptOf(const QString*)
{
    return 1;
}

template <typename Grid> void cutCell(Grid* grid, int row)
{
    const auto cell = grid->Cells(1, row);
    if (cell.size() > keptOf(&cell))
        grid->SetCells(1, row, cell.left(keptOf(&cell)));
}

// Rows First to First + Count - 1 of the grid's data column from Text; when
// the grid is shown, each is cut as a row that is left.
template <typename Grid, typename T>
void fillRows(Grid* grid, bool shown, int first, const QList<T>& text, qsizetype count)
{
    grid->EditCols(1, [&](QList<T>& cells) {
        for (qsizetype k = 0; k < count; ++k)
            cells[first + k] = shown ? text[k].left(keptOf(&text[k])) : text[k];
    });
}

} // namespace

void TGridPanel::TrimRowCells(int Row)
{
    // The table may have shrunk since the row was left.
    if (Row > FRowCount)
        return;
    if (FrontIsWide())
        cutCell(FrontWideGrid, Row);
    else
        cutCell(FrontAnsiGrid, Row);
    if (BackIsWide())
        cutCell(BackWideGrid, Row);
    else
        cutCell(BackAnsiGrid, Row);
}

void TGridPanel::AppendRows(const TRowsText& Rows)
{
    const qsizetype L = Rows.size();
    if (L == 0)
        return;
    if (Rows.BackAnsi.size() != L || Rows.FrontWide.size() != L || Rows.BackWide.size() != L)
        throw RangeError(QStringLiteral("AppendRows：四个网格的行数不一致"));
    const int n = FRowCount;
    if (n + L > std::numeric_limits<int>::max() - 1)
        throw RangeError(QStringLiteral("表格不能有 %1 行").arg(n + L));

    // The first append leaves the row last selected, while the table still
    // ends at row n + 1 (which is new and empty).
    if (L > 1 && FLastSelectedRow != 0)
        TrimRowCells(FLastSelectedRow);
    SetRowCount(int(n + L));

    // Every row but the last has been left once it was filled.
    const int first = n + 1;
    fillRows(FrontAnsiGrid, !FrontIsWide(), first, Rows.FrontAnsi, L - 1);
    fillRows(BackAnsiGrid, !BackIsWide(), first, Rows.BackAnsi, L - 1);
    fillRows(FrontWideGrid, FrontIsWide(), first, Rows.FrontWide, L - 1);
    fillRows(BackWideGrid, BackIsWide(), first, Rows.BackWide, L - 1);

    // The last selection, as the last append makes it: the row left is the
    // one before, already cut.
    if (L > 1)
        FLastSelectedRow = int(n + L - 1);
    {
        TSelectPauseOff bulk(*this);
        SelectRow(int(n + L));
    }

    const int last = int(n + L);
    FrontAnsiGrid->SetCells(1, last, Rows.FrontAnsi.back());
    FrontWideGrid->SetCells(1, last, Rows.FrontWide.back());
    BackAnsiGrid->SetCells(1, last, Rows.BackAnsi.back());
    BackWideGrid->SetCells(1, last, Rows.BackWide.back());
}

void TGridPanel::GridKeyUp(TCustomGrid* Sender, int& /*Key*/, Qt::KeyboardModifiers /*Shift*/)
{
    if (GridChangeEvent)
        GridChangeEvent->Fire(Sender);
}

void TGridPanel::ScrollBarChange(TScrollBar* /*Sender*/)
{
    VisibleGrid(1)->SetRow(RowScrollBar->Position());
}

void TGridPanel::GridMouseUp(TCustomGrid* Sender, Qt::MouseButton /*Button*/,
                             Qt::KeyboardModifiers /*Shift*/, int /*X*/, int /*Y*/)
{
    if (!FQuickDelete)
        return;
    DeleteRow(FCurrentRow);
    // The row stays current while another row takes its place (or it is
    // emptied), which selects nothing: what is shown of it must follow.
    if (GridChangeEvent)
        GridChangeEvent->Fire(Sender);
}
