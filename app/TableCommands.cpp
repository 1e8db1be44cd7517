// The Edit menu and the side buttons: row commands, sort, blank rows, swap, checks.

#include "Form1.h"
#include "ui_Form1.h"

#include "GridPanel.h"
#include "TableScans.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace {

// The advice is given only when part of the table was left unchecked.
QString notFound(const QString& what, int Start)
{
    return Start == 1 ? what : what + u"请尝试从头搜索。";
}

} // namespace

void TForm1::ConnectTableCommands()
{
    ConnectCommand(ui->mn_GridInsert, &TForm1::mn_GridInsertClick);
    ConnectCommand(ui->SB_RowInsert, &TForm1::mn_GridInsertClick);
    ConnectCommand(ui->mn_GridNew, &TForm1::mn_GridNewClick);
    ConnectCommand(ui->SB_RowNew, &TForm1::mn_GridNewClick);
    ConnectCommand(ui->mn_GridMoveUp, &TForm1::mn_GridMoveUpClick);
    ConnectCommand(ui->SB_RowMoveup, &TForm1::mn_GridMoveUpClick);
    ConnectCommand(ui->mn_GridMoveDown, &TForm1::mn_GridMoveDownClick);
    ConnectCommand(ui->SB_RowMovedown, &TForm1::mn_GridMoveDownClick);
    ConnectCommand(ui->mn_GridDelete, &TForm1::mn_GridDeleteClick);
    ConnectCommand(ui->SB_RowDelete, &TForm1::mn_GridDeleteClick);
    ConnectCommand(ui->mn_GridDeleteFast, &TForm1::mn_GridDeleteFastClick);
    ConnectCommand(ui->SB_Sort, &TForm1::SB_SortClick);
    ConnectCommand(ui->SB_DelEmptyRow, &TForm1::SB_DelEmptyRowClick);
    ConnectCommand(ui->SB_ChangeFB, &TForm1::SB_ChangeFBClick);
    ConnectCommand(ui->SB_FindSame, &TForm1::SB_FindSameClick);
    ConnectCommand(ui->SB_FindUseless, &TForm1::SB_FindUselessClick);
}

// Inserting or deleting at the current row keeps that row current, so no
// row change refreshes the hex boxes: the commands do, or the boxes would show
// (and 确认修改 write back) the codes of the row that moved. The same holds
// for every command that rewrites rows under the current one: sort, blank-row
// removal and the column swap.
void TForm1::mn_GridInsertClick(QObject*)
{
    GridPanel->InsertRow(0);
    ShowCurrentCodes();
}

void TForm1::mn_GridNewClick(QObject*)
{
    GridPanel->AppendRow();
}

void TForm1::mn_GridMoveUpClick(QObject*)
{
    GridPanel->MoveRow(true, 0);
}

void TForm1::mn_GridMoveDownClick(QObject*)
{
    // On the last row this throws before anything has moved; the error box
    // says so and the table stays as it was.
    GridPanel->MoveRow(false, 0);
}

void TForm1::mn_GridDeleteClick(QObject*)
{
    if (AskYesNo(QStringLiteral("确认删除当前行?")) != TAnswer::Yes)
        return;
    GridPanel->DeleteRow(0);
    ShowCurrentCodes();
}

void TForm1::mn_GridDeleteFastClick(QObject*)
{
    // The same question whichever way the mode is about to go.
    if (AskYesNo(QStringLiteral("快速删除会让鼠标点击的每一行变成空行，是否继续？")) !=
        TAnswer::Yes)
        return;
    SetQuickDeleteMode(!ui->mn_GridDeleteFast->isChecked());
}

void TForm1::SB_SortClick(QObject*)
{
    // A table that the record cannot hold is refused by FromGridPanel before
    // the record or the table has changed.
    Codes->FromGridPanel(*GridPanel);
    Codes->SortByFront();
    Codes->ToGridPanel(*GridPanel);
    ShowCurrentCodes();
}

void TForm1::SB_DelEmptyRowClick(QObject*)
{
    const int N = GridPanel->DeleteEmptyRows();
    ShowCurrentCodes();
    if (N == 0)
        ShowMessage(QStringLiteral("没有发现空行."));
    else
        ShowMessage(u"删除" + QString::number(N) + u"行.");
}

void TForm1::SB_ChangeFBClick(QObject*)
{
    GridPanel->SwapColumns();
    ShowCurrentCodes();
}

void TForm1::SB_FindSameClick(QObject*)
{
    const int rows = GridPanel->RowCount();
    if (rows < 2)
        return;
    int s = GridPanel->CurrentRow();
    if (s == rows)
        s = 1;
    const int found = FindEqualNeighbours(*GridPanel, s);
    if (found != 0)
        GridPanel->SelectRow(found);
    else
        ShowMessage(notFound(QStringLiteral("找不到字首相同的相邻行."), s));
}

void TForm1::SB_FindUselessClick(QObject*)
{
    const int s = GridPanel->CurrentRow();
    const int found = FindEqualFrontBack(*GridPanel, s);
    if (found != 0)
        GridPanel->SelectRow(found);
    else
        ShowMessage(notFound(QStringLiteral("找不到字首字尾相同的行."), s));
}
