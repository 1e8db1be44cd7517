#include "HexEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QTest>

#include <memory>

namespace {

// One key as a keyboard delivers it: the key, the text it types, modifiers.
struct Key
{
    Qt::Key key;
    QString text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
using Keys = QList<Key>;

Keys typed(const char* characters)
{
    Keys keys;
    for (const char* c = characters; *c; ++c)
        keys.append({QTest::asciiToKey(*c), QString(QLatin1Char(*c))});
    return keys;
}

Keys key(Qt::Key k, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {{k, text, modifiers}};
}

} // namespace

class TestHexEdit : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void settings();
    void typing_data();
    void typing();
    void inputMethodCommitIsFiltered();
    void assignedAndPastedText_data();
    void assignedAndPastedText();
    void rightButtonPressDoesNothing_data();
    void rightButtonPressDoesNothing();
    void contextMenu_data();
    void contextMenu();

private:
    THexEdit* box() const { return m_box; }

    std::unique_ptr<QWidget> m_window;
    THexEdit* m_box = nullptr;
};

void TestHexEdit::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(200, 60);
    m_box = new THexEdit(m_window.get());
    // As the main window wires its boxes: every change is formatted.
    connect(m_box, &QLineEdit::textChanged, m_box, [this] { FormatHexText(m_box); });
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    m_box->setFocus();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestHexEdit::cleanup()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    m_window.reset();
    m_box = nullptr;
}

void TestHexEdit::settings()
{
    QCOMPARE(box()->width(), 70);
    QCOMPARE(box()->font().pixelSize(), 17);
    QCOMPARE(box()->font().families().value(0), u"MS Sans Serif"_qs);
    QVERIFY(box()->isEnabled());
    QVERIFY(box()->isVisible());
    // Placed on a panel that is already shown, it shows as well.
    auto* later = new THexEdit(m_window.get());
    QVERIFY(later->isVisible());
    QCOMPARE(later->text(), QString());
}

void TestHexEdit::typing_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("caret");
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caretAfter");

    // Which characters get in.
    QTest::newRow("digits and A-F") << u""_qs << 0 << typed("09AF") << u"09 AF"_qs << 5;
    QTest::newRow("a-f as upper case") << u""_qs << 0 << typed("abcdef") << u"AB CD"_qs << 5;
    QTest::newRow("space") << u"4"_qs << 1 << typed(" ") << u"4 "_qs << 2;
    QTest::newRow("g") << u"4"_qs << 1 << typed("g") << u"4"_qs << 1;
    QTest::newRow("minus") << u"4"_qs << 1 << typed("-") << u"4"_qs << 1;
    QTest::newRow("Enter") << u"4"_qs << 1 << key(Qt::Key_Return, u"\r"_qs) << u"4"_qs << 1;
    QTest::newRow("Tab") << u"4"_qs << 1 << key(Qt::Key_Tab, u"\t"_qs) << u"4"_qs << 1;
    QTest::newRow("Escape") << u"4"_qs << 1 << key(Qt::Key_Escape, u"\x1b"_qs) << u"4"_qs << 1;
    QTest::newRow("control character Ctrl+K")
        << u"4E 2D"_qs << 2 << key(Qt::Key_K, u"\x0b"_qs, Qt::ControlModifier) << u"4E 2D"_qs << 2;
    QTest::newRow("control character Ctrl+B")
        << u"4"_qs << 1 << key(Qt::Key_B, u"\x02"_qs, Qt::ControlModifier) << u"4"_qs << 1;
    QTest::newRow("Arabic-Indic digit three")
        << u"4"_qs << 1 << key(Qt::Key_unknown, u"\u0663"_qs) << u"4"_qs << 1;
    QTest::newRow("fullwidth A") << u"4"_qs << 1 << key(Qt::Key_unknown, u"\uFF21"_qs) << u"4"_qs
                                 << 1;
    // Keys that edit or move without typing.
    QTest::newRow("Backspace") << u"4E"_qs << 2 << key(Qt::Key_Backspace, u"\b"_qs) << u"4"_qs << 1;
    QTest::newRow("Delete") << u"4E"_qs << 0 << key(Qt::Key_Delete, u"\x7f"_qs) << u"E"_qs << 0;
    QTest::newRow("Left") << u"4E 2D"_qs << 5 << key(Qt::Key_Left) + key(Qt::Key_Left)
                          << u"4E 2D"_qs << 3;
    QTest::newRow("Home") << u"4E 2D"_qs << 4 << key(Qt::Key_Home) << u"4E 2D"_qs << 0;
    QTest::newRow("End") << u"4E 2D"_qs << 1 << key(Qt::Key_End) << u"4E 2D"_qs << 5;

    // The formatting while typing.
    QTest::newRow("4") << u""_qs << 0 << typed("4") << u"4"_qs << 1;
    QTest::newRow("4E") << u""_qs << 0 << typed("4E") << u"4E"_qs << 2;
    QTest::newRow("4E2: the space goes in") << u""_qs << 0 << typed("4E2") << u"4E 2"_qs << 4;
    QTest::newRow("4E2D") << u""_qs << 0 << typed("4E2D") << u"4E 2D"_qs << 5;
    QTest::newRow("a sixth character is dropped")
        << u"4E 2D"_qs << 5 << typed("F") << u"4E 2D"_qs << 5;
    QTest::newRow("the space deleted with Backspace comes back")
        << u"4E 2D"_qs << 3 << key(Qt::Key_Backspace, u"\b"_qs) << u"4E 2D"_qs << 3;
    QTest::newRow("the space deleted with Delete comes back")
        << u"4E 2D"_qs << 2 << key(Qt::Key_Delete) << u"4E 2D"_qs << 3;
    QTest::newRow("1 in front of 00 00: the space first, then the cut")
        << u"00 00"_qs << 0 << typed("1") << u"10 0 "_qs << 2;
    QTest::newRow("a digit of the second pair deleted")
        << u"4E 2D"_qs << 4 << key(Qt::Key_Backspace, u"\b"_qs) << u"4E D"_qs << 3;
    QTest::newRow("first pair typed with a space in it")
        << u""_qs << 0 << typed("4 E") << u"4 E"_qs << 3;
}

void TestHexEdit::typing()
{
    QFETCH(QString, start);
    QFETCH(int, caret);
    QFETCH(Keys, keys);
    QFETCH(QString, text);
    QFETCH(int, caretAfter);

    box()->setText(start);
    QCOMPARE(box()->text(), start);
    box()->setCursorPosition(caret);
    for (const Key& k : keys)
        QTest::sendKeyEvent(QTest::Click, box(), k.key, k.text, k.modifiers);
    QCOMPARE(box()->text(), text);
    QCOMPARE(box()->cursorPosition(), caretAfter);
}

void TestHexEdit::inputMethodCommitIsFiltered()
{
    QInputMethodEvent composing(u"ni"_qs, {});
    QApplication::sendEvent(box(), &composing);
    QInputMethodEvent commit;
    commit.setCommitString(u"4e中g2D"_qs);
    QApplication::sendEvent(box(), &commit);
    QCOMPARE(box()->text(), u"4E 2D"_qs);
    QCOMPARE(box()->cursorPosition(), 5);
}

void TestHexEdit::assignedAndPastedText_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caretAfter");

    // What the row display hands over for a two-byte code.
    QTest::newRow("set D6D0") << u""_qs << 0 << u"set"_qs << u"D6D0"_qs << u"D6 D0"_qs << 5;
    QTest::newRow("set 00 41") << u"4E 2D"_qs << 0 << u"set"_qs << u"00 41"_qs << u"00 41"_qs << 5;
    QTest::newRow("set text that cannot be typed")
        << u""_qs << 0 << u"set"_qs << u"zz!x"_qs << u"zz !x"_qs << 5;
    QTest::newRow("set lower case, cut")
        << u""_qs << 0 << u"set"_qs << u"abcdefgh"_qs << u"ab cd"_qs << 5;
    QTest::newRow("set empty") << u"4E 2D"_qs << 0 << u"set"_qs << u""_qs << u""_qs << 0;
    QTest::newRow("paste") << u""_qs << 0 << u"paste"_qs << u"g1h2"_qs << u"g1 h2"_qs << 5;
    QTest::newRow("Ctrl+V in front")
        << u"00 00"_qs << 0 << u"Ctrl+V"_qs << u"xy"_qs << u"xy 00"_qs << 3;
    QTest::newRow("Shift+Insert keeps lower case")
        << u""_qs << 0 << u"Shift+Insert"_qs << u"4e"_qs << u"4e"_qs << 2;
}

void TestHexEdit::assignedAndPastedText()
{
    QFETCH(QString, start);
    QFETCH(int, caret);
    QFETCH(QString, how);
    QFETCH(QString, given);
    QFETCH(QString, text);
    QFETCH(int, caretAfter);

    box()->setText(start);
    box()->setCursorPosition(caret);
    if (how == u"set") {
        box()->setText(given);
    } else {
        QGuiApplication::clipboard()->setText(given);
        QCOMPARE(QGuiApplication::clipboard()->text(), given);
        if (how == u"paste")
            box()->paste();
        else if (how == u"Ctrl+V")
            QTest::keyClick(box(), Qt::Key_V, Qt::ControlModifier);
        else
            QTest::keyClick(box(), Qt::Key_Insert, Qt::ShiftModifier);
    }
    QCOMPARE(box()->text(), text);
    QCOMPARE(box()->cursorPosition(), caretAfter);
}

void TestHexEdit::rightButtonPressDoesNothing_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("moves");
    QTest::newRow("left button moves the caret") << Qt::LeftButton << true;
    QTest::newRow("right button does not") << Qt::RightButton << false;
}

void TestHexEdit::rightButtonPressDoesNothing()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, moves);

    box()->setText(u"4E 2D"_qs);
    box()->setSelection(1, 2);
    const QPoint nearEnd(box()->width() - 8, box()->height() / 2);
    QTest::mousePress(box(), button, Qt::NoModifier, nearEnd);
    QTest::mouseRelease(box(), button, Qt::NoModifier, nearEnd);
    QCOMPARE(box()->text(), u"4E 2D"_qs);
    if (moves) {
        QCOMPARE(box()->cursorPosition(), 5);
        QVERIFY(!box()->hasSelectedText());
    } else {
        QCOMPARE(box()->selectionStart(), 1);
        QCOMPARE(box()->selectedText(), u"E "_qs);
    }
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

void TestHexEdit::contextMenu_data()
{
    QTest::addColumn<QContextMenuEvent::Reason>("reason");
    QTest::addColumn<bool>("opens");
    QTest::newRow("right click") << QContextMenuEvent::Mouse << false;
    QTest::newRow("menu key") << QContextMenuEvent::Keyboard << true;
}

void TestHexEdit::contextMenu()
{
    QFETCH(QContextMenuEvent::Reason, reason);
    QFETCH(bool, opens);

    const QPoint at = box()->rect().center();
    QContextMenuEvent event(reason, at, box()->mapToGlobal(at));
    QApplication::sendEvent(box(), &event);
    QCOMPARE(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr, opens);
}

QTEST_MAIN(TestHexEdit)
#include "tst_hexedit.moc"
