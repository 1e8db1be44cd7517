#pragma once

#include "Align.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

class GridModelBase;
class GridView;

// A grid of text cells in the manner of a classic string grid: ColCount
// columns and RowCount rows, of which column 0 and row 0 are fixed (row 0 is
// the header row, column 0 the number column). Cells are addressed as
// (column, row). The grid has no scroll bars of its own: it keeps its current
// row in view.
//
// The current row follows the classic event order: setting a different row
// raises OnSelectCell before the grid moves, setting the row it already has
// does nothing, and a row outside 1..RowCount-1 throws RangeError.
// User input takes the same path: a press on a data cell, the arrow keys,
// Page Up/Down, Home/End and the mouse wheel all set the row through SetRow.
// A press on the cell that is already current opens it for editing (when
// editing is on) and raises no select-cell event. The in-place editor writes
// the cell on every keystroke, so OnKeyUp already sees what was typed.
// OnKeyUp is raised for every key released in the grid or its editor,
// OnMouseUp for every mouse button released over it.
class TCustomGrid : public QWidget
{
    Q_OBJECT
public:
    using SelectCellEvent =
        std::function<void(TCustomGrid* sender, int col, int row, bool& canSelect)>;
    using KeyUpEvent =
        std::function<void(TCustomGrid* sender, int& key, Qt::KeyboardModifiers shift)>;
    using MouseUpEvent = std::function<void(TCustomGrid* sender, Qt::MouseButton button,
                                            Qt::KeyboardModifiers shift, int x, int y)>;

    ~TCustomGrid() override;

    // Counts include the fixed row and column. Rows added are empty; when the
    // current row no longer exists, the last row becomes current through
    // SetRow (and so through OnSelectCell). A count below 2 throws.
    int RowCount() const;
    void SetRowCount(int count);
    int ColCount() const;
    void SetColCount(int count);

    int Row() const;
    void SetRow(int row);
    int Col() const;
    // The first data row in view. Setting it scrolls without moving the
    // current row and raises no event; a row outside 1..RowCount-1 throws
    // RangeError, and the grid stops where its last rows fill the view.
    int TopRow() const;
    void SetTopRow(int row);

    int ColWidth(int col) const;
    void SetColWidth(int col, int width); // 0 hides the column
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int height);

    QString FontName() const;
    void SetFontName(const QString& name);
    int FontSize() const; // points
    void SetFontSize(int points);
    // A Windows character set number (134 GB2312, 136 Big5, 129 Hangeul,
    // 128 Shift-JIS, 1 default). It chooses the code page of a byte-string
    // grid and the fallback fonts used to draw the glyphs.
    int FontCharset() const;
    void SetFontCharset(int charset);

    int Tag() const;
    void SetTag(int tag);
    TAlign Align() const;
    void SetAlign(TAlign align);
    void SetWidth(int width);

    bool Editing() const; // in-place editing allowed
    void SetEditing(bool on);
    int GridLineWidth() const;
    void SetGridLineWidth(int width);
    bool BorderSingle() const;
    void SetBorderSingle(bool single);

    SelectCellEvent OnSelectCell;
    KeyUpEvent OnKeyUp;
    MouseUpEvent OnMouseUp;

    // For tests and tools that drive the grid as a user would: the widget that
    // receives mouse and key input, and where a cell is drawn in it (an empty
    // rectangle when the cell is not in view).
    QWidget* InputWidget() const;
    QRect CellRect(int col, int row) const;
    bool IsEditingCell() const;
    QWidget* Editor() const; // the open in-place editor, or nullptr

    // An exception that an event handler throws while the grid handles user
    // input must not cross the event loop; it goes here instead (the
    // application shows its error box). Unset, it is logged as a warning.
    static inline std::function<void(TCustomGrid* grid, const std::exception& error)> OnInputError;

protected:
    explicit TCustomGrid(GridModelBase* model, QWidget* parent);
    GridModelBase* model() const { return m_model; }

private:
    friend class GridView;
    // The view follows the grid's size at once (a layout would wait for the
    // event loop, and a cell would not be where the grid says it is).
    void resizeEvent(QResizeEvent* event) override;
    void moveTo(int row);
    void checkDataRow(int row) const;
    void applyFont();
    void applyRowHeight();
    void reportInputError(const std::exception& error);

    GridModelBase* m_model;
    GridView* m_view;
    int m_row = 1;
    QList<int> m_colWidths;
    int m_rowHeight = 24;
    QString m_fontName;
    int m_fontSize = 0;
    int m_tag = 0;
    int m_gridLineWidth = 1;
    bool m_editing = false;
    bool m_borderSingle = true;
    int m_charset = 1;
};

template <typename T> class GridModel;

// What both grids are: cells of Text (byte strings or UTF-16), kept by their
// model; the two grids differ only in how they draw and take input.
template <typename Text> class TTextGrid : public TCustomGrid
{
public:
    Text Cells(int col, int row) const;
    void SetCells(int col, int row, const Text& text);
    // A whole column, row 0 included (RowCount entries). Assigning a list of
    // another length throws RangeError.
    const QList<Text>& Cols(int col) const;
    void SetCols(int col, QList<Text> cells);
    // Edits the column in place (the bulk row operations); the edit must keep
    // its length, or std::logic_error is thrown after the column is restored
    // to its length.
    void EditCols(int col, const std::function<void(QList<Text>&)>& edit);
    // Sets the column from one text of lines (LF or CR LF), row 0 first;
    // missing rows become empty, extra lines are ignored.
    void SetColsText(int col, const Text& lines);

protected:
    using TCustomGrid::TCustomGrid;

private:
    GridModel<Text>* store() const;
};

extern template class TTextGrid<QByteArray>;
extern template class TTextGrid<QString>;

// Cells are byte strings, drawn decoded with the code page of the font's
// character set; what the user types is encoded with that code page.
class TStringGrid : public TTextGrid<QByteArray>
{
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* parent = nullptr);

    int CodePage() const;
};

// Cells are UTF-16 text.
class TTntStringGrid : public TTextGrid<QString>
{
    Q_OBJECT
public:
    explicit TTntStringGrid(QWidget* parent = nullptr);
};
