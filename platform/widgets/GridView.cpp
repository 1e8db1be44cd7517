#include "GridView.h"

#include "Grid.h"
#include "GridModel.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <QWheelEvent>

#include <algorithm>

GridView::GridView(TCustomGrid* grid) : QTableView(grid), m_grid(grid)
{
    m_rowHeader = new GridHeader(Qt::Vertical, this);
    m_colHeader = new GridHeader(Qt::Horizontal, this);
    setVerticalHeader(m_rowHeader);
    setHorizontalHeader(m_colHeader);
    m_delegate = new GridDelegate(grid, this);
    setItemDelegate(m_delegate);
    setEditTriggers(NoEditTriggers); // the grid opens the editor itself
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);

    for (GridHeader* header : {m_colHeader, m_rowHeader})
        header->viewport()->installEventFilter(this);
    viewport()->installEventFilter(this);
    installEventFilter(this);

    m_corner = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (m_corner)
        m_corner->installEventFilter(this);
}

QLineEdit* GridView::editor() const
{
    return m_delegate->editor();
}

void GridView::reportInputError(const std::exception& error)
{
    m_grid->reportInputError(error);
}

bool GridView::openEditor()
{
    if (!m_grid->Editing())
        return false;
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return false;
    if (editor())
        return true;
    return edit(current, AllEditTriggers, nullptr) && editor();
}

void GridView::closeOpenEditor()
{
    if (QLineEdit* open = editor())
        closeEditor(open, QAbstractItemDelegate::NoHint);
}

void GridView::showCurrent()
{
    settle();
    const QModelIndex current = currentIndex();
    if (current.isValid())
        scrollTo(current, EnsureVisible);
}

int GridView::pageRows() const
{
    const int height = std::max(1, m_grid->DefaultRowHeight());
    return std::max(1, viewport()->height() / height);
}

void GridView::stepRow(int delta)
{
    const int last = m_grid->RowCount() - 1;
    const int target = std::clamp(m_grid->Row() + delta, 1, last);
    if (target != m_grid->Row())
        m_grid->SetRow(target);
}

bool GridView::navigate(int key)
{
    switch (key) {
    case Qt::Key_Up:
        stepRow(-1);
        return true;
    case Qt::Key_Down:
        stepRow(1);
        return true;
    case Qt::Key_PageUp:
        stepRow(-pageRows());
        return true;
    case Qt::Key_PageDown:
        stepRow(pageRows());
        return true;
    case Qt::Key_Home:
        stepRow(1 - m_grid->Row());
        return true;
    case Qt::Key_End:
        stepRow(m_grid->RowCount() - 1 - m_grid->Row());
        return true;
    default:
        return false;
    }
}

void GridView::raiseKeyUp(QKeyEvent* event)
{
    if (event->isAutoRepeat() || !m_grid->OnKeyUp)
        return;
    int key = event->key();
    guarded([&] { m_grid->OnKeyUp(m_grid, key, event->modifiers()); });
}

void GridView::raiseMouseUp(QWidget* over, QMouseEvent* event)
{
    if (!m_grid->OnMouseUp)
        return;
    const QPoint at = over->mapTo(m_grid, event->position().toPoint());
    guarded(
        [&] { m_grid->OnMouseUp(m_grid, event->button(), event->modifiers(), at.x(), at.y()); });
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    bool handled = false;
    guarded([&] { handled = navigate(key); });
    if (handled) {
        event->accept();
        return;
    }
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        event->accept(); // one data column: nowhere to go
        return;
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            openEditor();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    const QString text = event->text();
    const bool typing =
        !text.isEmpty() && text.front().isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typing && openEditor()) {
        // As in a classic grid, the first character typed replaces the text
        // (the editor opens with it all selected).
        editor()->selectAll();
        QCoreApplication::sendEvent(editor(), event);
        event->accept();
        return;
    }
    event->ignore();
}

void GridView::inputMethodEvent(QInputMethodEvent* event)
{
    // Text from an input method (Chinese typed through an IME) opens the
    // editor like a typed character and goes on into it.
    if (!event->commitString().isEmpty() || !event->preeditString().isEmpty()) {
        if (openEditor()) {
            editor()->selectAll();
            QCoreApplication::sendEvent(editor(), event);
        }
    }
    event->accept();
}

void GridView::keyboardSearch(const QString&)
{
    // Qt would move the current index to a matching row; the grid does not.
}

void GridView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    const int row = index.row() + 1;
    guarded([&] {
        if (row == m_grid->Row()) {
            openEditor();
        } else {
            m_grid->SetRow(row);
            m_selecting = true;
        }
    });
}

void GridView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    // Dragging with the button down walks the current row, as in a classic grid.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.row() + 1 != m_grid->Row())
        guarded([&] { m_grid->SetRow(index.row() + 1); });
}

void GridView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        m_selecting = false;
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a press like the first: on the
    // cell just made current it opens the editor.
    mousePressEvent(event);
}

void GridView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    // One row per notch; finer wheels add up to a notch.
    m_wheelRest += event->angleDelta().y();
    guarded([&] {
        while (std::abs(m_wheelRest) >= 120) {
            const int step = m_wheelRest > 0 ? -1 : 1;
            m_wheelRest += step * 120;
            stepRow(step);
        }
    });
}

void GridView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    showCurrent();
}

void GridView::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    showCurrent();
}

QModelIndex GridView::moveCursor(CursorAction, Qt::KeyboardModifiers)
{
    // Qt asks this when it would move the current index by itself (an editor
    // closed with "edit next", for one); the answer is always "stay".
    return currentIndex();
}

void GridView::paintCorner()
{
    QStylePainter painter(m_corner);
    QStyleOptionHeader option;
    option.initFrom(m_corner);
    // The button itself is disabled (it must select nothing); its text is drawn
    // like the other fixed cells.
    if (m_grid->isEnabled()) {
        option.state |= QStyle::State_Enabled;
        option.palette.setCurrentColorGroup(isActiveWindow() ? QPalette::Active
                                                             : QPalette::Inactive);
    }
    option.state |= QStyle::State_Raised | QStyle::State_Horizontal;
    option.rect = m_corner->rect();
    option.position = QStyleOptionHeader::OnlyOneSection;
    option.text = m_grid->model()->text(0, 0);
    option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.orientation = Qt::Horizontal;
    painter.drawControl(QStyle::CE_Header, option);
}

bool GridView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyRelease:
        if (watched == this)
            raiseKeyUp(static_cast<QKeyEvent*>(event));
        break;
    case QEvent::MouseButtonRelease:
        if (watched != this)
            raiseMouseUp(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (watched != this && watched != viewport()) {
            // The fixed cells select nothing, but take the focus like the grid.
            setFocus(Qt::MouseFocusReason);
            if (watched == m_corner)
                return true;
        }
        break;
    case QEvent::Paint:
        if (watched == m_corner) {
            paintCorner();
            return true;
        }
        break;
    default:
        break;
    }
    return QTableView::eventFilter(watched, event);
}
