// Keeping the visible grids and the scroll bar on one row, cutting a row
// that is left back to one character per cell, and the change notification.

#include "GridPanel.h"
#include "TelvoraEvent.h"

#include <QThread>

void TGridPanel::GridSelectCell(TCustomGrid* Sender, int /*Column*/, int Row, bool& /*MaySelect*/)
{
    // The moves this handler makes itself come back here through the partner
    // grid and the scroll bar; they only move.
    if (FSelecting)
        return;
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

    QThread::msleep(SelectPauseMs);
    FSelecting = false;
    if (GridChangeEvent)
        GridChangeEvent->Fire(Sender);
}

namespace {

// A byte-string cell keeps its first two bytes (one double-byte character or
// two single-byte ones), a Unicode cell its first UTF-16 unit.
template <typename Grid> void cutCell(Grid* grid, int row, qsizetype keep)
{
    const auto cell = grid->Cells(1, row);
    if (cell.size() > keep)
        grid->SetCells(1, row, cell.left(keep));
}

} // namespace

void TGridPanel::TrimRowCells(int Row)
{
    // The table may have shrunk since the row was left.
    if (Row > FRowCount)
        return;
    if (FrontIsWide())
        cutCell(FrontWideGrid, Row, 1);
    else
        cutCell(FrontAnsiGrid, Row, 2);
    if (BackIsWide())
        cutCell(BackWideGrid, Row, 1);
    else
        cutCell(BackAnsiGrid, Row, 2);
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

void TGridPanel::GridMouseUp(TCustomGrid* /*Sender*/, Qt::MouseButton /*Button*/,
                             Qt::KeyboardModifiers /*Shift*/, int /*X*/, int /*Y*/)
{
    if (FQuickDelete)
        DeleteRow(FCurrentRow);
}
