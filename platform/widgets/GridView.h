#pragma once

#include "GridDelegate.h"
#include "GridHeader.h"

#include <QTableView>

#include <exception>

class QAbstractButton;
class QLineEdit;
class TCustomGrid;

// The table view of a grid. It never moves its current index by itself: user
// input becomes a target row that goes through the grid's SetRow, and only
// the grid moves the index.
class GridView : public QTableView
{
    Q_OBJECT
public:
    explicit GridView(TCustomGrid* grid);

    QLineEdit* editor() const;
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
    // Runs a reaction to user input; what it throws goes to the grid's
    // input error handler instead of through Qt's event loop.
    template <typename F> void guarded(F&& action)
    {
        try {
            action();
        } catch (const std::exception& e) {
            reportInputError(e);
        }
    }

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
    void reportInputError(const std::exception& error);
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
