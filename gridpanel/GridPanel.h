#pragma once

#include "Grid.h"
#include "GridMode.h"
#include "Panel.h"
#include "ScrollBar.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The two-column mapping table: the live copy of the scheme being edited.
// Each column has a byte-string grid (the double-byte encodings) and a
// Unicode grid; the grid mode decides which of each pair is shown. The hidden
// grids keep the same rows and take part in every row operation, so a row
// number means the same entry in all four. Row numbers are 1-based data rows
// (row 0 of each grid is its header); a column argument of 1 means the front
// column, any other value the back column.
class TGridPanel : public TPanel
{
    Q_OBJECT
public:
    // The select-cell handling pauses this long on every change of the
    // current row before it notifies the main window.
    static constexpr int SelectPauseMs = 10;

    explicit TGridPanel(QWidget* AOwner = nullptr);

    // The text of rows to append, one entry per row in each of the four grids'
    // lists (all four of the same length).
    struct TRowsText
    {
        QList<QByteArray> FrontAnsi, BackAnsi;
        QList<QString> FrontWide, BackWide;
        qsizetype size() const { return FrontAnsi.size(); }
    };

    int SchemeType() const { return FSchemeType; }
    int CurrentRow() const { return FCurrentRow; }
    int RowCount() const { return FRowCount; }
    int GridMode() const { return FGridMode; }
    int ColumnWidth() const { return FColumnWidth; }
    int LastSelectedRow() const { return FLastSelectedRow; }

    // Shows the grids of Mode (one of GridModes), sets SchemeType afresh from
    // the byte-string grids' headers and makes row 1 of the visible front
    // grid current. Any other mode throws RangeError.
    void SetGridMode(int Mode);
    // Double-byte encoding 0 GBK, 1 Big5, 2 Korean, 3 Japanese for the
    // column's byte-string grid (font, character set, header) and its digit of
    // SchemeType; any other value does nothing.
    void SetColumnEncoding(int Column, int Encoding);
    void SetRowHeight(int Height);
    // Count below 1 throws RangeError and changes nothing.
    void SetRowCount(int Count);
    void ClearCells();
    void SelectRow(int Row);

    QByteArray GetCellCode(int Column, int Row) const;
    void SetCellCode(int Column, int Row, const QByteArray& Code);

    static int EncodingOfName(const QByteArray& HeaderText);

    // Whether a column is shown by its Unicode grid (by GridMode).
    bool FrontIsWide() const { return GridModes::FrontIsWide(FGridMode); }
    bool BackIsWide() const { return GridModes::BackIsWide(FGridMode); }
    // The grid that shows the column (1 the front, any other the back).
    TCustomGrid* VisibleGrid(int Column) const;

    // Calls Use with the data column (Cols(1), row 0 the header) of the
    // visible front grid, of the visible back grid, or of both (front first):
    // the passes over a whole table read each column once this way.
    template <typename Use> decltype(auto) WithFrontColumn(Use&& use) const
    {
        if (FrontIsWide())
            return use(FrontWideGrid->Cols(1));
        return use(FrontAnsiGrid->Cols(1));
    }
    template <typename Use> decltype(auto) WithBackColumn(Use&& use) const
    {
        if (BackIsWide())
            return use(BackWideGrid->Cols(1));
        return use(BackAnsiGrid->Cols(1));
    }
    template <typename Use> decltype(auto) WithVisibleColumns(Use&& use) const
    {
        return WithFrontColumn([&](const auto& front) {
            return WithBackColumn([&](const auto& back) { return use(front, back); });
        });
    }

    // Row editing; a Row of 0 stands for the current row.
    void InsertRow(int Row);
    void AppendRow();
    void DeleteRow(int Row);
    void MoveRow(bool Up, int Row);
    int DeleteEmptyRows();
    void SwapColumns();

    // Appends the rows and fills them in one pass, leaving exactly what
    // appending, selecting and filling them one by one leaves: each row but
    // the last cut back to one character in the visible grids as a row that
    // is left is, the row left first cut the same way, the last row current
    // and whole, and the main window notified as the last selection notifies
    // it (before that row's cells are filled). Nothing changes for no rows.
    void AppendRows(const TRowsText& Rows);

    // Row changes that the program makes in bulk skip the pause of the
    // select-cell handling; those the user makes keep it. Off for the life of
    // one guard.
    class TSelectPauseOff
    {
    public:
        explicit TSelectPauseOff(TGridPanel& Table) : FTable(Table), FWas(Table.FSelectPause)
        {
            Table.FSelectPause = false;
        }
        ~TSelectPauseOff() { FTable.FSelectPause = FWas; }
        TSelectPauseOff(const TSelectPauseOff&) = delete;
        TSelectPauseOff& operator=(const TSelectPauseOff&) = delete;

    private:
        TGridPanel& FTable;
        bool FWas;
    };

    // When on, a mouse button released over a grid deletes the current row.
    bool QuickDelete() const { return FQuickDelete; }
    void SetQuickDelete(bool On) { FQuickDelete = On; }

    TTntStringGrid* FrontWideGrid = nullptr;
    TStringGrid* FrontAnsiGrid = nullptr;
    TTntStringGrid* BackWideGrid = nullptr;
    TStringGrid* BackAnsiGrid = nullptr;
    TScrollBar* RowScrollBar = nullptr;

protected:
    void Resize() override;

private:
    void CreateGrids();
    void SetupAnsiGrid(TStringGrid* Grid);
    void SetupWideGrid(TTntStringGrid* Grid);
    void SetupGrid(TCustomGrid* Grid);

    void GridSelectCell(TCustomGrid* Sender, int Column, int Row, bool& MaySelect);
    void GridKeyUp(TCustomGrid* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void GridMouseUp(TCustomGrid* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                     int X, int Y);
    void ScrollBarChange(TScrollBar* Sender);
    void TrimRowCells(int Row);

    void UpdateHint();

    int FSchemeType = 0;
    int FColumnWidth = 0;
    bool FSelecting = false;
    int FCurrentRow = 1;
    int FLastSelectedRow = 0;
    int FRowCount = 0;
    int FGridMode = 0;
    bool FSelectPause = true;
    bool FQuickDelete = false;
};
