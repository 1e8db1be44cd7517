#include "HexEdit.h"

#include <QContextMenuEvent>
#include <QFont>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

// What typing `text` may put into a box: hexadecimal digits, lower-case
// letters as upper case, and spaces. Only ASCII counts: other scripts' digits
// are no hex digits.
QString HexTyping(const QString& text)
{
    QString typed;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || u == u' ')
            typed += c;
        else if (u >= u'a' && u <= u'f')
            typed += QChar(u - u'a' + u'A');
    }
    return typed;
}

// Keys that change the text or the caret without typing a character: they
// keep working although some of them carry a control character as text.
bool IsEditingKey(const QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    for (const auto command : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
                               QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll})
        if (event->matches(command))
            return true;
    return false;
}

} // namespace

THexEdit::THexEdit(QWidget* parent) : QLineEdit(parent)
{
    // The face the layout was made for, then faces of the same width class
    // that other systems have.
    QFont face(QStringLiteral("MS Sans Serif"));
    face.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Arial")});
    face.setStyleHint(QFont::SansSerif);
    face.setPixelSize(17);
    setFont(face);
    // Exactly the panel that holds it.
    resize(70, 25);
    setEnabled(true);
    // A box placed on a panel that is already on screen shows at once, like
    // one created with the panel; a box without a parent has nowhere to show.
    if (parent)
        setVisible(true);
}

void THexEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty() || IsEditingKey(event)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString typed = HexTyping(text);
    if (typed.isEmpty()) {
        event->accept(); // swallowed, so that it reaches neither the box nor its parents
        return;
    }
    if (typed == text) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent filtered(event->type(), event->key(), event->modifiers(), typed,
                       event->isAutoRepeat(), ushort(event->count()));
    QLineEdit::keyPressEvent(&filtered);
    event->setAccepted(filtered.isAccepted());
}

void THexEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // An input method commits whole strings; they are typed text like any
    // other. Text still being composed is not shown: nothing but hex belongs
    // in the box.
    const QString typed = HexTyping(event->commitString());
    if (typed == event->commitString() && event->preeditString().isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent filtered;
    filtered.setCommitString(typed, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
    event->accept();
}

void THexEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept(); // neither caret nor selection moves
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void THexEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu that a right click would open; the menu key still opens it.
    if (event->reason() == QContextMenuEvent::Mouse) {
        event->accept();
        return;
    }
    QLineEdit::contextMenuEvent(event);
}

void FormatHexText(QLineEdit* box)
{
    const int caret = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
    QString text = box->text();
    const qsizetype n = text.size();
    // Still typing the first pair.
    if (n <= 2 || (n == 3 && text[0] == u' ') || ((n == 3 || n == 4) && text[1] == u' '))
        return;
    text.truncate(5);
    int newCaret = caret;
    if (text[2] != u' ') {
        text.insert(2, u' ');
        text.truncate(5);
        newCaret = caret + 1;
    }
    // A different text comes back here once through textChanged; an equal
    // one raises nothing. setText leaves the caret at the end, so it is put
    // back afterwards.
    box->setText(text);
    box->setCursorPosition(std::min(newCaret, int(box->text().size())));
}
