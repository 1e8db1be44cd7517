#include "GridDelegate.h"

#include "GridView.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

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
