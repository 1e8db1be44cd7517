#pragma once

#include <QLineEdit>

// A box for one code in hex code text, "HH LL" (the front and back codes of
// the current row, and the code to search for).
//
// Only hexadecimal digits, the space and backspace can be typed; a-f are
// taken as A-F. Keys that edit or move without typing a character (Delete,
// arrows, Home, End) and the standard clipboard, undo and select-all commands
// work as in any edit box. What is pasted or set by the program is not
// filtered: it is only formatted, and malformed codes are caught when the box
// is read (HexTextToCode). A right-button press does nothing to the box.
//
// The box does not format itself: its owner runs FormatHexText from the
// handler of textChanged, which every change of the text raises.
class THexEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit THexEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// Brings the text of a box towards hex code text after a change. Texts of
// up to two characters, and three or four with a space where the user is
// still typing the first pair, are left alone. Otherwise the text is cut to
// five characters and, unless its third character is already a space, a
// space is put in after the first pair (and the text cut to five again), so
// that typing a third character inserts the space, a deleted space comes back
// and characters beyond the fifth are dropped. The caret stays where it was,
// one place further when a space went in before it, and at most at the end.
//
// Meant to run on every textChanged of the box. Setting the new text raises
// textChanged once more; that nested run finds the text formatted and leaves
// it as it is, and this run then places the caret.
void FormatHexText(QLineEdit* box);
