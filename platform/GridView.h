#pragma once

#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

class QAbstractButton;
class QPaintDevice;
class TCustomGrid;

// How a number-column text is drawn in a section `width` pixels wide, when
// `margin` is the style's margin on either side. A text that fits is left as
// it is; else the margins narrow (to 2 pixels), then the font is condensed
// (to 75 %), then made smaller (to half its size, 6 pixels at least): the
// first that fits wins. `fits` is false only when even that fails (a column
// far too narrow), and the paint then elides the text. Measured for `device`.
struct HeaderTextFit
{
    QFont font;
    int margin = 0;
    bool fits = true;
};
HeaderTextFit fitHeaderText(const QString& text, const QFont& font, int width, int margin,
                            const QPaintDevice* device);

// The in-place editor: a line edit that writes its cell on every keystroke,
// so the cell always holds what the editor shows.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    GridDelegate(TCustomGrid* grid, QObject* parent);

    QLineEdit* editor() const { return m_editor; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TCustomGrid* m_grid;
    mutable QPointer<QLineEdit> m_editor;
};

// A fixed row or column of a grid. Its depth (the width of the number
// column, the height of the header row) is set by the grid, never measured:
// Qt would otherwise measure the text of up to 200 sections every time the
// view lays itself out again, which is after every change of the rows.
class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    GridHeader(Qt::Orientation orientation, QWidget* parent);

    void setDepth(int depth);

    QSize sizeHint() const override;

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    // The number column fits its texts rather than eliding them: five-digit
    // row numbers are wider than the classic column with the fallback fonts.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int m_depth = 0;
};

// The table view of a grid. It never moves its current index by itself: user
// input becomes a target row that goes through the grid's SetRow, and only
// the grid moves the index.
class GridView : public QTableView
{
    Q_OBJECT
public:
    explicit GridView(TCustomGrid* grid);

    QLineEdit* editor() const { return m_delegate->editor(); }
    // Opens the editor on the current cell; false when editing is off.
    bool openEditor();
    void closeOpenEditor();
    void showCurrent();
    // Lays out what Qt would lay out later, so geometry asked now is right.
    void settle() { executeDelayedItemsLayout(); }
    QAbstractButton* corner() const { return m_corner; }
    GridHeader* rowHeader() const { return m_rowHeader; }
    GridHeader* colHeader() const { return m_colHeader; }

    // The grid's reaction to a navigation key, from the view or the editor;
    // false when the key is not one of them.
    bool navigate(int key);
    void raiseKeyUp(QKeyEvent* event);
    // Every button released over the grid, on any of its parts or in its
    // editor, is the grid's mouse-up; the point is in the grid's coordinates.
    void raiseMouseUp(QWidget* over, QMouseEvent* event);
    template <typename F> void guarded(F&& action);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stepRow(int delta);
    int pageRows() const;
    void paintCorner();

    TCustomGrid* m_grid;
    GridDelegate* m_delegate;
    GridHeader* m_rowHeader;
    GridHeader* m_colHeader;
    QAbstractButton* m_corner = nullptr;
    int m_wheelRest = 0;
    bool m_selecting = false; // a left press on a data cell is being dragged
};
