#include "GridPanel.h"

#include "Code.h"
#include "Encoding.h"
#include "Errors.h"
#include "Global.h"
#include "Rounding.h"
#include "SchemeType.h"

namespace {

template <typename Grid, typename T>
void setDataColumn(Grid* grid, QList<T> cells)
{
    // Keeps the header cell; cells holds the data rows 1..n.
    cells.prepend(grid->Cols(1).value(0));
    grid->SetCols(1, std::move(cells));
}

} // namespace

TGridPanel::TGridPanel(QWidget* AOwner) : TPanel(AOwner)
{
    CreateGrids();

    RowScrollBar = new TScrollBar(Qt::Vertical, this);
    SetAlign(RowScrollBar, TAlign::Right);
    RowScrollBar->setVisible(true);
    RowScrollBar->SetShowHint(true);
    RowScrollBar->SetMin(1);
    RowScrollBar->OnChange = [this](TScrollBar* sender) { ScrollBarChange(sender); };

    SetRowCount(2);
    FCurrentRow = 1;
}

void TGridPanel::CreateGrids()
{
    FrontWideGrid = new TTntStringGrid(this);
    BackWideGrid = new TTntStringGrid(this);
    FrontAnsiGrid = new TStringGrid(this);
    BackAnsiGrid = new TStringGrid(this);
    SetupWideGrid(FrontWideGrid);
    SetupWideGrid(BackWideGrid);
    SetupAnsiGrid(FrontAnsiGrid);
    SetupAnsiGrid(BackAnsiGrid);

    FrontAnsiGrid->SetColWidth(0, 45);
    FrontWideGrid->SetColWidth(0, 45);
    BackAnsiGrid->SetColWidth(0, 0);
    BackWideGrid->SetColWidth(0, 0);
    const QByteArray gbk = Encoding(EncodingGBK).columnHeader;
    FrontWideGrid->SetCells(1, 0, QStringLiteral("Unicode"));
    BackWideGrid->SetCells(1, 0, QStringLiteral("Unicode"));
    FrontAnsiGrid->SetCells(1, 0, gbk);
    BackAnsiGrid->SetCells(1, 0, gbk);

    FrontAnsiGrid->SetTag(1);
    FrontWideGrid->SetTag(2);
    BackAnsiGrid->SetTag(3);
    BackWideGrid->SetTag(4);
}

void TGridPanel::SetupGrid(TCustomGrid* Grid)
{
    Grid->move(Grid->x(), 0);
    Grid->SetWidth(90);
    Grid->SetColCount(2);
    Grid->SetFontName(Encoding(EncodingGBK).fontFace);
    Grid->SetFontSize(12);
    Grid->setVisible(false);
    Grid->SetEditing(true);
    Grid->SetGridLineWidth(0);
    Grid->SetBorderSingle(BorderStyle() == TBorderStyle::Single);
    Grid->OnSelectCell = [this](TCustomGrid* sender, int col, int row, bool& maySelect) {
        GridSelectCell(sender, col, row, maySelect);
    };
    Grid->OnKeyUp = [this](TCustomGrid* sender, int& key, Qt::KeyboardModifiers shift) {
        GridKeyUp(sender, key, shift);
    };
    Grid->OnMouseUp = [this](TCustomGrid* sender, Qt::MouseButton button,
                             Qt::KeyboardModifiers shift, int x, int y) {
        GridMouseUp(sender, button, shift, x, y);
    };
}

void TGridPanel::SetupAnsiGrid(TStringGrid* Grid)
{
    SetupGrid(Grid);
    Grid->SetCells(0, 0, QByteArrayLiteral("No."));
}

void TGridPanel::SetupWideGrid(TTntStringGrid* Grid)
{
    SetupGrid(Grid);
    Grid->SetCells(0, 0, QStringLiteral("No."));
}

TCustomGrid* TGridPanel::VisibleGrid(int Column) const
{
    if (Column == 1)
        return FrontIsWide() ? static_cast<TCustomGrid*>(FrontWideGrid) : FrontAnsiGrid;
    return BackIsWide() ? static_cast<TCustomGrid*>(BackWideGrid) : BackAnsiGrid;
}

void TGridPanel::UpdateHint()
{
    RowScrollBar->SetHint(QString::number(FCurrentRow) + u':' + QString::number(FRowCount));
}

int TGridPanel::EncodingOfName(const QByteArray& HeaderText)
{
    return ::EncodingOfName(HeaderText);
}

void TGridPanel::SetGridMode(int Mode)
{
    if (!GridModes::IsValid(Mode))
        throw RangeError(QStringLiteral("显示模式 %1 不是 0 到 3 之一").arg(Mode));
    FGridMode = Mode;

    SetAlign(FrontWideGrid, TAlign::Left);
    SetAlign(FrontAnsiGrid, TAlign::Left);
    SetAlign(BackAnsiGrid, TAlign::Client);
    SetAlign(BackWideGrid, TAlign::Client);

    TCustomGrid* front = VisibleGrid(1);
    TCustomGrid* back = VisibleGrid(2);
    TCustomGrid* hiddenFront = front == FrontAnsiGrid ? static_cast<TCustomGrid*>(FrontWideGrid)
                                                      : FrontAnsiGrid;
    TCustomGrid* hiddenBack =
        back == BackAnsiGrid ? static_cast<TCustomGrid*>(BackWideGrid) : BackAnsiGrid;
    hiddenFront->setVisible(false);
    hiddenBack->setVisible(false);
    front->setVisible(true);
    back->setVisible(true);

    FSchemeType = SchemeTypes::ForGridMode(Mode, EncodingOfName(FrontAnsiGrid->Cells(1, 0)),
                                           EncodingOfName(BackAnsiGrid->Cells(1, 0)));
    // A grid just shown stands where it was left while hidden. A front grid
    // there on row 1 already would not move, and then neither would the back
    // grid, the current row nor the scroll bar: row 1 is selected as a click
    // selects it, so that the two visible grids read as one table again.
    if (front->Row() != 1) {
        front->SetRow(1);
    } else if (back->Row() != 1 || FCurrentRow != 1 || RowScrollBar->Position() != 1) {
        bool maySelect = true;
        GridSelectCell(front, front->Col(), 1, maySelect);
    }
    back->SetTopRow(front->TopRow());
}

void TGridPanel::SetColumnEncoding(int Column, int Encoding)
{
    if (Encoding < 0 || Encoding > 3)
        return;
    const EncodingInfo& info = ::Encoding(Encoding + 1);
    TStringGrid* grid = Column == 1 ? FrontAnsiGrid : BackAnsiGrid;
    grid->SetFontName(info.fontFace);
    grid->SetFontCharset(info.fontCharset);
    grid->SetCells(1, 0, info.columnHeader);
    if (Column == 1)
        FSchemeType = SchemeTypes::WithFront(FSchemeType, info.id);
    else
        FSchemeType = SchemeTypes::WithBack(FSchemeType, info.id);
}

void TGridPanel::Resize()
{
    const int W = std::max(
        0, HalfRoundedToEven(width() - RowScrollBar->width() - FrontAnsiGrid->ColWidth(0)));
    FrontAnsiGrid->SetColWidth(1, W);
    FrontAnsiGrid->SetWidth(FrontAnsiGrid->ColWidth(0) + W);
    FrontWideGrid->SetColWidth(1, W);
    FrontWideGrid->SetWidth(FrontWideGrid->ColWidth(0) + W);
    BackAnsiGrid->SetColWidth(1, W);
    BackAnsiGrid->SetWidth(W);
    BackWideGrid->SetColWidth(1, W);
    BackWideGrid->SetWidth(W);
    FColumnWidth = W;
}

void TGridPanel::SetRowHeight(int Height)
{
    FrontAnsiGrid->SetDefaultRowHeight(Height);
    BackAnsiGrid->SetDefaultRowHeight(Height);
    FrontWideGrid->SetDefaultRowHeight(Height);
    BackWideGrid->SetDefaultRowHeight(Height);
}

void TGridPanel::SetRowCount(int Count)
{
    if (Count == FRowCount)
        return;
    if (Count < 1)
        throw RangeError(QStringLiteral("表格不能有 %1 行，至少要保留一行").arg(Count));
    const int First = FRowCount == 0 ? 1 : FRowCount;
    FRowCount = Count;
    UpdateHint();

    FrontAnsiGrid->SetRowCount(Count + 1);
    BackAnsiGrid->SetRowCount(Count + 1);
    FrontWideGrid->SetRowCount(Count + 1);
    BackWideGrid->SetRowCount(Count + 1);

    // A row or two more (insert, append) are numbered cell by cell; a larger
    // growth rewrites the number column in one go.
    if (Count - First < 16) {
        for (int r = First; r <= Count; ++r) {
            const QString number = QString::number(r);
            FrontAnsiGrid->SetCells(0, r, number.toLatin1());
            FrontWideGrid->SetCells(0, r, number);
        }
    } else {
        QList<QByteArray> ansiNumbers = FrontAnsiGrid->Cols(0);
        QList<QString> wideNumbers = FrontWideGrid->Cols(0);
        for (int r = First; r <= Count; ++r) {
            const QString number = QString::number(r);
            ansiNumbers[r] = number.toLatin1();
            wideNumbers[r] = number;
        }
        FrontAnsiGrid->SetCols(0, std::move(ansiNumbers));
        FrontWideGrid->SetCols(0, std::move(wideNumbers));
    }

    if (RowScrollBar->Position() > Count)
        RowScrollBar->SetPosition(Count);
    RowScrollBar->SetMax(Count);
}

void TGridPanel::ClearCells()
{
    setDataColumn(FrontAnsiGrid, QList<QByteArray>(FRowCount));
    setDataColumn(BackAnsiGrid, QList<QByteArray>(FRowCount));
    setDataColumn(FrontWideGrid, QList<QString>(FRowCount));
    setDataColumn(BackWideGrid, QList<QString>(FRowCount));
}

void TGridPanel::SelectRow(int Row)
{
    FrontAnsiGrid->SetRow(Row);
    FrontWideGrid->SetRow(Row);
    FCurrentRow = Row;
    UpdateHint();
}

QByteArray TGridPanel::GetCellCode(int Column, int Row) const
{
    if (Column == 1) {
        if (FrontIsWide())
            return WideCharToCode(FrontWideGrid->Cells(1, Row));
        return FrontAnsiGrid->Cells(1, Row);
    }
    if (BackIsWide())
        return WideCharToCode(BackWideGrid->Cells(1, Row));
    return BackAnsiGrid->Cells(1, Row);
}

void TGridPanel::SetCellCode(int Column, int Row, const QByteArray& Code)
{
    if (Column == 1) {
        if (FrontIsWide())
            FrontWideGrid->SetCells(1, Row, CodeToWideChar(Code));
        else
            FrontAnsiGrid->SetCells(1, Row, Code);
        return;
    }
    if (BackIsWide())
        BackWideGrid->SetCells(1, Row, CodeToWideChar(Code));
    else
        BackAnsiGrid->SetCells(1, Row, Code);
}
