#include "GridView.h"

#include "Grid.h"
#include "GridModel.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <QWheelEvent>

template <typename F> void GridView::guarded(F&& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        m_grid->reportInputError(e);
    }
}

GridDelegate::GridDelegate(TCustomGrid* grid, QObject* parent)
    : QStyledItemDelegate(parent), m_grid(grid)
{
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    // The cell follows every keystroke; the view hands it to setModelData.
    connect(editor, &QLineEdit::textEdited, this,
            [this, editor] { emit const_cast<GridDelegate*>(this)->commitData(editor); });
    m_editor = editor;
    return editor;
}

void GridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    if (editor == m_editor)
        m_editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Also called whenever the cell changes under an open editor: the editor
    // then shows the cell, keeping its caret, but is left alone when it already
    // shows it (a rewrite would reset the caret and the undo history).
    auto* line = static_cast<QLineEdit*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    if (line->text() == text)
        return;
    const int caret = line->cursorPosition();
    line->setText(text);
    line->setCursorPosition(std::min<int>(caret, text.size()));
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const
{
    // Only text the user changed is written: a byte cell that does not decode
    // cleanly (a lone lead byte, say) would otherwise lose bytes merely by
    // being opened and closed.
    const QString text = static_cast<QLineEdit*>(editor)->text();
    if (model->data(index, Qt::EditRole).toString() != text)
        model->setData(index, text, Qt::EditRole);
}

bool GridDelegate::eventFilter(QObject* watched, QEvent* event)
{
    auto* editor = qobject_cast<QLineEdit*>(watched);
    auto* view = qobject_cast<GridView*>(parent());
    if (!editor || !view)
        return QStyledItemDelegate::eventFilter(watched, event);

    if (event->type() == QEvent::KeyRelease) {
        // Handled here, so that the release does not travel on to the view.
        view->raiseKeyUp(static_cast<QKeyEvent*>(event));
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        // The editor keeps the release for its own caret and selection, so
        // the view never sees it. A handler may remove the edited row; the
        // editor then goes only later, after this event.
        view->raiseMouseUp(editor, static_cast<QMouseEvent*>(event));
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // The cell already holds the text; closing only hides the editor
            // (no move to another cell, which only the grid decides).
            emit closeEditor(editor, NoHint);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            view->guarded([&] { view->navigate(key->key()); });
            return true;
        default:
            break;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

GridHeader::GridHeader(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
{
    setSectionResizeMode(Fixed);
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setMinimumSectionSize(0);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (orientation == Qt::Horizontal)
        setStretchLastSection(false);
}

void GridHeader::setDepth(int depth)
{
    m_depth = depth;
    if (orientation() == Qt::Vertical)
        setFixedWidth(depth);
    else
        setFixedHeight(depth);
    updateGeometry();
}

QSize GridHeader::sizeHint() const
{
    return sectionSizeFromContents(0);
}

QSize GridHeader::sectionSizeFromContents(int) const
{
    // Every section is as deep as the header and as long as the default.
    if (orientation() == Qt::Vertical)
        return QSize(m_depth, defaultSectionSize());
    return QSize(defaultSectionSize(), m_depth);
}

namespace {

// Narrower than this the digits would touch the section's edge lines.
constexpr int tightMargin = 2;
// Condensed further, or smaller than this, the digits stop being legible.
constexpr int narrowestStretch = QFont::Condensed;
constexpr int smallestPixelSize = 6;

int advanceOf(const QString& text, const QFont& font, const QPaintDevice* device)
{
    return QFontMetrics(font, device).horizontalAdvance(text);
}

int pixelSizeOf(const QFont& font, const QPaintDevice* device)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    const int dpi = device ? device->logicalDpiY() : 96;
    return std::max(1, qRound(font.pointSizeF() * dpi / 72.0));
}

} // namespace

HeaderTextFit fitHeaderText(const QString& text, const QFont& font, int width, int margin,
                            const QPaintDevice* device)
{
    const int advance = advanceOf(text, font, device);
    if (advance <= width - 2 * margin)
        return {font, margin, true};
    const int tight = std::min(margin, tightMargin);
    const int room = width - 2 * tight;
    if (advance <= room)
        return {font, std::max(tight, (width - advance) / 2), true};
    if (room <= 0)
        return {font, tight, false};

    // Advances do not scale exactly with the stretch (hinting rounds each
    // glyph), so the estimate is only where the search starts.
    QFont condensed = font;
    const int estimate = std::clamp(100 * room / std::max(1, advance), narrowestStretch, 99);
    for (int stretch = estimate; stretch >= narrowestStretch; --stretch) {
        condensed.setStretch(stretch);
        if (advanceOf(text, condensed, device) <= room)
            return {condensed, tight, true};
    }
    // Fonts that cannot be condensed measure the same at any stretch: smaller
    // then, keeping the narrowest stretch for those that can.
    QFont smaller = condensed;
    const int pixels = pixelSizeOf(font, device);
    const int floor = std::min(pixels, std::max(smallestPixelSize, pixels / 2));
    for (int size = pixels - 1; size >= floor; --size) {
        smaller.setPixelSize(size);
        if (advanceOf(text, smaller, device) <= room)
            return {smaller, tight, true};
    }
    return {smaller, tight, false};
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (orientation() != Qt::Vertical || !rect.isValid() || !model()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const QString text = model()->headerData(logicalIndex, Qt::Vertical).toString();
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, &option, this);
    const HeaderTextFit fit = fitHeaderText(text, painter->font(), rect.width(), margin, this);
    if (fit.margin == margin && fit.font == painter->font()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }

    // The section as Qt draws it, without its text; then the text in the
    // fitted font, between the fitted margins and the style's own top and
    // bottom ones.
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    option.text.clear();
    // The style leaves the painter clipped to what it found, which is an
    // empty region (everything clipped) when nothing was clipped before.
    painter->save();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();

    QStyleOptionHeaderV2 label = option;
    const QRect styled = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
    label.rect = QRect(rect.left() + fit.margin, styled.top(), rect.width() - 2 * fit.margin,
                       styled.height());
    label.text = text;
    label.fontMetrics = QFontMetrics(fit.font, this);
    label.textElideMode = fit.fits ? Qt::ElideNone : Qt::ElideRight;
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    painter->setFont(fit.font);
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    painter->restore();
}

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
