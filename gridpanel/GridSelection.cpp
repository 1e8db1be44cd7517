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
    TCustomGrid* partner;
    if (senderIsFront)
        partner = BackIsWide() ? static_cast<TCustomGrid*>(BackWideGrid) : BackAnsiGrid;
    else
        partner = FrontIsWide() ? static_cast<TCustomGrid*>(FrontWideGrid) : FrontAnsiGrid;
    partner->SetRow(Row);

    RowScrollBar->SetPosition(Row);

    QThread::msleep(SelectPauseMs);
    FSelecting = false;
    if (GridChangeEvent)
        GridChangeEvent->Fire(Sender);
}

void TGridPanel::TrimRowCells(int Row)
{
    if (Row > FRowCount)
        return;
    if (FrontIsWide()) {
        const QString cell = FrontWideGrid->Cells(1, Row);
        if (cell.size() > 1)
            FrontWideGrid->SetCells(1, Row, cell.left(1));
    } else {
        const QByteArray cell = FrontAnsiGrid->Cells(1, Row);
        if (cell.size() > 2)
            FrontAnsiGrid->SetCells(1, Row, cell.left(2));
    }
    if (BackIsWide()) {
        const QString cell = BackWideGrid->Cells(1, Row);
        if (cell.size() > 1)
            BackWideGrid->SetCells(1, Row, cell.left(1));
    } else {
        const QByteArray cell = BackAnsiGrid->Cells(1, Row);
        if (cell.size() > 2)
            BackAnsiGrid->SetCells(1, Row, cell.left(2));
    }
}

void TGridPanel::GridKeyUp(TCustomGrid* Sender, int& /*Key*/, Qt::KeyboardModifiers /*Shift*/)
{
    if (GridChangeEvent)
        GridChangeEvent->Fire(Sender);
}

void TGridPanel::ScrollBarChange(TScrollBar* /*Sender*/)
{
    VisibleFrontGrid()->SetRow(RowScrollBar->Position());
}

void TGridPanel::GridMouseUp(TCustomGrid* /*Sender*/, Qt::MouseButton /*Button*/,
                             Qt::KeyboardModifiers /*Shift*/, int /*X*/, int /*Y*/)
{
    if (QuickDelete)
        DeleteRow(FCurrentRow);
}
