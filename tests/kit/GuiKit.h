#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <utility>

class QVBoxLayout;
class TCustomGrid;
class TScrollBar;

// Drives the controls as a user would, on Qt's offscreen platform. Failures
// to reach a control (a cell out of view, a window that never shows) throw
// std::runtime_error, which QtTest reports as a failure of the test.
namespace GuiKit {

// Selects the offscreen platform unless one is chosen already; must run
// before the application object exists. Linking the kit does it already.
void ensureOffscreen();

// A top-level window of a fixed size; the controls put into it fill it.
class Host : public QWidget
{
public:
    explicit Host(QSize size = QSize(400, 300));

    template <typename W> W* put(W* control)
    {
        add(control);
        return control;
    }
    // Shows the window and waits until it is exposed and active.
    void showAndWait();

private:
    void add(QWidget* control);
    QVBoxLayout* m_layout;
};

// A press and release of the button in the middle of the cell, delivered to
// the widget that draws it (header and number column included).
void clickCell(TCustomGrid* grid, int col, int row, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A key press and release. For a grid, each goes where the keyboard would
// send it: the open editor, else the grid's view.
void pressAndReleaseKey(QWidget* widget, Qt::Key key, const QString& text = {},
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void pressAndReleaseKey(TCustomGrid* grid, Qt::Key key, const QString& text = {},
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// One press and release per character of text.
void typeText(QWidget* widget, const QString& text);
void typeText(TCustomGrid* grid, const QString& text);

// Mouse wheel over the grid: positive notches roll towards the user (down
// the table), negative ones away; one notch is 120 eighths of a degree.
void wheel(TCustomGrid* grid, int notches);

// Drags the slider to position in one move, as the mouse would (slider
// down, moved, released).
void dragScrollBar(TScrollBar* bar, int position);
// Clicks on the arrows: positive steps down/right, negative up/left.
void stepScrollBar(TScrollBar* bar, int steps);

// Counts the calls of any event that takes a std::function, and may pass
// them on: grid->OnSelectCell = counter.counting([&](auto*, int, int row,
// bool&) { ... });
class Counter
{
public:
    int count = 0;

    auto handler()
    {
        return [this](auto&&...) { ++count; };
    }
    template <typename F> auto counting(F action)
    {
        return [this, action](auto&&... args) {
            ++count;
            action(std::forward<decltype(args)>(args)...);
        };
    }
};

} // namespace GuiKit
