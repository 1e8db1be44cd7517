#include "CodePage.h"
#include "Codes.h"
#include "Files.h"
#include "GuiKit.h"
#include "HexEdit.h"
#include "Schemes.h"
#include "TelvoraEvent.h"
#include "Window.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using TKind = TScriptedDialogs::TKind;
using B = QByteArray;

namespace {

// The main window on screen, with scripted message boxes.
struct Window : TWindow
{
    Window() { showAndWait(); }

    THexEdit* box(int which) const
    {
        return which == 0 ? form.FrontHexEdit : which == 1 ? form.BackHexEdit : form.SearchHexEdit;
    }
    // A cell of the visible grid: the text itself in a Unicode grid, its GBK
    // bytes in a byte-string grid.
    void putCell(int column, int row, const QString& text)
    {
        TCustomGrid* grid = table.VisibleGrid(column);
        if (auto* wide = qobject_cast<TTntStringGrid*>(grid))
            wide->SetCells(1, row, text);
        else
            static_cast<TStringGrid*>(grid)->SetCells(1, row,
                                                      CodePage::fromUnicode(CodePage::GBK, text));
    }
};

} // namespace

class TestHexEditing : public QObject
{
    Q_OBJECT
private slots:
    void boxesAtStart();
    void typingIntoTheBoxes_data();
    void typingIntoTheBoxes();
    void rightButtonPressIgnored();
    void showCurrentCodes_data();
    void showCurrentCodes();
    void typingInACellShowsItsCode();
    void boxesFollowCommands_data();
    void boxesFollowCommands();
    void apply_data();
    void apply();
    void noNotificationAfterClose();

private:
    GridChangeEventScope notification;
};

void TestHexEditing::boxesAtStart()
{
    Window w;
    const QList<std::pair<THexEdit*, QFrame*>> placed = {
        {w.form.FrontHexEdit, w.child<QFrame>(u"Panel_1")},
        {w.form.BackHexEdit, w.child<QFrame>(u"Panel_2")},
        {w.form.SearchHexEdit, w.child<QFrame>(u"Panel_SearchHex")}};
    for (const auto& [box, panel] : placed) {
        QVERIFY(box);
        QCOMPARE(box->parentWidget(), panel);
        QCOMPARE(box->geometry(), QRect(0, 0, 70, 25));
        QCOMPARE(panel->size(), QSize(70, 25));
        QVERIFY(box->isVisible());
    }
    QCOMPARE(w.form.FrontHexEdit->text(), u"00 00"_s);
    QCOMPARE(w.form.BackHexEdit->text(), u"00 00"_s);
    QCOMPARE(w.form.SearchHexEdit->text(), QString());
    QCOMPARE(w.currentRowText(), u"1"_s);
    QVERIFY(w.messages().isEmpty());
}

void TestHexEditing::typingIntoTheBoxes_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys"); // "\b" is Backspace
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caretAfter");

    QTest::newRow("front: the space goes in, lower case comes up")
        << 0 << u""_s << 0 << u"4e2d"_s << u"4E 2D"_s << 5;
    QTest::newRow("back: a fifth digit is dropped")
        << 1 << u""_s << 0 << u"4E2DF"_s << u"4E 2D"_s << 5;
    QTest::newRow("search: only hex digits get in") << 2 << u""_s << 0 << u"4g-\r"_s << u"4"_s << 1;
    QTest::newRow("front: a deleted space comes back")
        << 0 << u"4E 2D"_s << 3 << u"\b"_s << u"4E 2D"_s << 3;
    QTest::newRow("back: 1 typed before 00 00")
        << 1 << u"00 00"_s << 0 << u"1"_s << u"10 0 "_s << 2;
}

void TestHexEditing::typingIntoTheBoxes()
{
    QFETCH(int, which);
    QFETCH(QString, start);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, caretAfter);

    Window w;
    THexEdit* box = w.box(which);
    box->setText(start);
    box->setCursorPosition(caret);
    box->setFocus();
    QTest::keyClicks(box, keys);
    QCOMPARE(box->text(), text);
    QCOMPARE(box->cursorPosition(), caretAfter);
}

void TestHexEditing::rightButtonPressIgnored()
{
    Window w;
    for (int which = 0; which < 3; ++which) {
        THexEdit* box = w.box(which);
        box->setText(u"4E 2D"_s);
        box->setCursorPosition(1);
        QTest::mousePress(box, Qt::RightButton, {}, QPoint(box->width() - 3, box->height() / 2));
        QTest::mouseRelease(box, Qt::RightButton, {}, QPoint(box->width() - 3, box->height() / 2));
        QCOMPARE(box->text(), u"4E 2D"_s);
        QCOMPARE(box->cursorPosition(), 1);
        QVERIFY(!box->hasSelectedText());
    }
}

void TestHexEditing::showCurrentCodes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("back");
    QTest::addColumn<bool>("byKey"); // else by a click on the row
    QTest::addColumn<QString>("frontHex");
    QTest::addColumn<QString>("backHex");

    for (const bool byKey : {false, true}) {
        const char* how = byKey ? "key up" : "click";
        QTest::addRow("%s: GBK 中 and empty", how)
            << 1 << u"中"_s << u""_s << byKey << u"D6 D0"_s << u"00 00"_s;
        QTest::addRow("%s: one byte A and abc", how)
            << 1 << u"A"_s << u"abc"_s << byKey << u"00 41"_s << u"61 62"_s;
        QTest::addRow("%s: Unicode 中 and GBK 中", how)
            << 2 << u"中"_s << u"中"_s << byKey << u"4E 2D"_s << u"D6 D0"_s;
        QTest::addRow("%s: empty and Unicode A", how)
            << 0 << u""_s << u"A"_s << byKey << u"00 00"_s << u"00 41"_s;
    }
}

void TestHexEditing::showCurrentCodes()
{
    QFETCH(int, mode);
    QFETCH(QString, front);
    QFETCH(QString, back);
    QFETCH(bool, byKey);
    QFETCH(QString, frontHex);
    QFETCH(QString, backHex);

    Window w;
    w.form.GridPanel->SetGridMode(mode);
    // By key, the cells change under the current row and only the release
    // tells; by click, the row is reached with its cells already there.
    if (byKey)
        w.form.GridPanel->SelectRow(6);
    // Something else in the boxes first, so that a refresh shows.
    w.form.FrontHexEdit->setText(u"12 34"_s);
    w.form.BackHexEdit->setText(u"56 78"_s);
    w.putCell(1, 6, front);
    w.putCell(2, 6, back);
    if (byKey)
        GuiKit::pressAndReleaseKey(w.table.VisibleGrid(2), Qt::Key_Shift);
    else
        GuiKit::clickCell(w.table.VisibleGrid(1), 1, 6);
    QCOMPARE(w.form.GridPanel->CurrentRow(), 6);
    QCOMPARE(w.currentRowText(), u"6"_s);
    QCOMPARE(w.form.FrontHexEdit->text(), frontHex);
    QCOMPARE(w.form.BackHexEdit->text(), backHex);
}

void TestHexEditing::typingInACellShowsItsCode()
{
    Window w;
    TCustomGrid* grid = w.form.GridPanel->FrontAnsiGrid;
    GuiKit::clickCell(grid, 1, 3);
    GuiKit::clickCell(grid, 1, 3); // the current cell opens for editing
    QVERIFY(grid->IsEditingCell());
    GuiKit::typeText(grid, u"a"_s);
    QCOMPARE(w.form.FrontHexEdit->text(), u"00 61"_s);
    GuiKit::typeText(grid, u"b"_s);
    QCOMPARE(w.form.FrontHexEdit->text(), u"61 62"_s);
    QCOMPARE(w.currentRowText(), u"3"_s);
}

void TestHexEditing::boxesFollowCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("frontHex");
    QTest::addColumn<QString>("backHex");
    QTest::addColumn<int>("currentAfter");

    // Rows 1 and 4 hold 中 and A, row 5 啊 and B; the opened file's row 1 一
    // and C.
    QTest::newRow("New, row 1 current")
        << u"mn_NewDxt"_s << 50 << 1 << u"00 00"_s << u"00 00"_s << 1;
    QTest::newRow("Open, row 1 current")
        << u"mn_OpenDxt"_s << 50 << 1 << u"D2 BB"_s << u"00 43"_s << 1;
    QTest::newRow("insert at the current row")
        << u"mn_GridInsert"_s << 50 << 4 << u"00 20"_s << u"00 20"_s << 4;
    QTest::newRow("delete the current row")
        << u"mn_GridDelete"_s << 50 << 4 << u"B0 A1"_s << u"00 42"_s << 4;
    QTest::newRow("delete the current row of 300: emptied")
        << u"SB_RowDelete"_s << 300 << 4 << u"00 00"_s << u"00 00"_s << 4;
    QTest::newRow("quick delete by a click on the current row")
        << u"quick delete"_s << 50 << 4 << u"B0 A1"_s << u"00 42"_s << 4;
    // Sorting puts the 47 blank rows first (row 1 then shows an empty cell);
    // the swap exchanges the current row's two codes; Save removes the blank
    // rows and sorts, so row 1 holds 啊.
    QTest::newRow("sort, row 1 current")
        << u"SB_Sort"_s << 50 << 1 << u"00 00"_s << u"00 00"_s << 1;
    QTest::newRow("swap the columns")
        << u"SB_ChangeFB"_s << 50 << 1 << u"00 41"_s << u"D6 D0"_s << 1;
    QTest::newRow("save, row 1 current")
        << u"mn_SaveDxt"_s << 50 << 1 << u"B0 A1"_s << u"00 42"_s << 1;
    // A column that moves between its byte-string and its Unicode grid shows
    // what that grid holds: here nothing, as the cells were typed into the
    // byte-string grids only.
    QTest::newRow("编码 → Unicode, row 1 current")
        << u"mn_List1Un"_s << 50 << 1 << u"00 00"_s << u"00 00"_s << 1;
    // The imported rows follow the 50; the last becomes current with its
    // cells filled after the row change.
    QTest::newRow("import")
        << u"mn_OpenCsv"_s << 50 << 1 << u"B0 A1"_s << u"00 42"_s << 52;
    QTest::newRow("特殊 → Unicode, row 1 current")
        << u"mn_List2UN"_s << 50 << 1 << u"D6 D0"_s << u"00 00"_s << 1;
}

void TestHexEditing::boxesFollowCommands()
{
    QFETCH(QString, command);
    QFETCH(int, rows);
    QFETCH(int, current);
    QFETCH(QString, frontHex);
    QFETCH(QString, backHex);
    QFETCH(int, currentAfter);

    QTemporaryDir dir;
    const QString scheme = testkit::WriteScheme(QDir::toNativeSeparators(dir.filePath(u"一.dtt"_s)),
                                                11, {{0xD2BB, 0x2043}, {0xB0A1, 0x2042}});
    const QString text = QDir::toNativeSeparators(dir.filePath(u"rows.csv"_s));
    testkit::WriteFile(text, "\xD2\xBB,C\r\n\xB0\xA1,B\r\n");

    Window w;
    w.table.SetRowCount(rows);
    for (int row : {1, 4}) {
        w.putCell(1, row, u"中"_s);
        w.putCell(2, row, u"A"_s);
    }
    w.putCell(1, 5, u"啊"_s);
    w.putCell(2, 5, u"B"_s);
    w.table.SelectRow(current == 1 ? 2 : 1);
    w.table.SelectRow(current);
    QCOMPARE(w.form.FrontHexEdit->text(), u"D6 D0"_s);
    QCOMPARE(w.form.BackHexEdit->text(), u"00 41"_s);

    if (command == u"quick delete") {
        w.form.SetQuickDeleteMode(true);
        GuiKit::clickCell(w.table.VisibleGrid(1), 1, current);
    } else {
        if (command == u"mn_OpenDxt")
            w.dialogs.ChoosePath(scheme);
        else if (command == u"mn_OpenCsv")
            w.dialogs.ChoosePath(text);
        else if (command == u"mn_SaveDxt")
            w.dialogs.ChoosePath(QDir::toNativeSeparators(dir.filePath(u"saved.dtt"_s)));
        else if (command != u"mn_GridInsert" && command != u"SB_Sort" &&
                 command != u"SB_ChangeFB" && command != u"mn_List1Un")
            w.dialogs.Answer(TAnswer::Yes);
        w.click(command);
    }
    QCOMPARE(w.dialogs.Pending(), 0);
    QCOMPARE(w.table.CurrentRow(), currentAfter);
    QCOMPARE(w.currentRowText(), QString::number(currentAfter));
    QCOMPARE(w.form.FrontHexEdit->text(), frontHex);
    QCOMPARE(w.form.BackHexEdit->text(), backHex);
    // 确认修改 now writes back what the row holds (a blank cell may come
    // back empty: the boxes' codes are trimmed).
    const B front = w.table.GetCellCode(1, currentAfter).trimmed();
    const B back = w.table.GetCellCode(2, currentAfter).trimmed();
    w.click(u"Button_HexDo");
    QCOMPARE(w.table.GetCellCode(1, currentAfter).trimmed(), front);
    QCOMPARE(w.table.GetCellCode(2, currentAfter).trimmed(), back);
}

void TestHexEditing::apply_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("frontText");
    QTest::addColumn<QString>("backText");
    QTest::addColumn<B>("frontCode"); // as GetCellCode reads it afterwards
    QTest::addColumn<B>("backCode");
    QTest::addColumn<QStringList>("messages");

    // Before applying, the row holds X in front and Y at the back.
    const B X = "X", Y = "Y", wideX = B("\x00X", 2), wideY = B("\x00Y", 2);
    const B none;
    QTest::newRow("00 00 empties byte cells")
        << 1 << u"00 00"_s << u"00 00"_s << none << none << QStringList();
    QTest::newRow("00 00 empties Unicode cells")
        << 0 << u"00 00"_s << u"00 00"_s << none << none << QStringList();
    QTest::newRow("00 41: U+0041 in front, A at the back")
        << 2 << u"00 41"_s << u"00 41"_s << B("\x00\x41", 2) << B("A") << QStringList();
    QTest::newRow("41 00: U+4100 in front, A at the back")
        << 2 << u"41 00"_s << u"41 00"_s << B("\x41\x00", 2) << B("A") << QStringList();
    QTest::newRow("4E 00: N in front, U+4E00 at the back")
        << 3 << u"4E 00"_s << u"4E 00"_s << B("N") << B("\x4E\x00", 2) << QStringList();
    QTest::newRow("D6 D0: both bytes, and U+D6D0")
        << 3 << u"D6 D0"_s << u"d6 d0"_s << B("\xD6\xD0") << B("\xD6\xD0") << QStringList();
    QTest::newRow("00 20 and 00 1F empty either kind")
        << 3 << u"00 20"_s << u"00 1F"_s << none << none << QStringList();
    QTest::newRow("00 21 is a character in a Unicode cell")
        << 0 << u"00 21"_s << u"20 00"_s << B("\x00!", 2) << B("\x20\x00", 2) << QStringList();
    QTest::newRow("valid front, malformed back: front changed")
        << 1 << u"4E 2D"_s << u"4E 2"_s << B("N-") << Y << QStringList{u"2格式错误"_s};
    QTest::newRow("both malformed: only the first reported, nothing changed")
        << 1 << u"4E 2G"_s << u"4E 2"_s << X << Y << QStringList{u"1格式错误"_s};
    QTest::newRow("Unicode: malformed front leaves both")
        << 0 << u""_s << u"00 41"_s << wideX << wideY << QStringList{u"1格式错误"_s};
}

void TestHexEditing::apply()
{
    QFETCH(int, mode);
    QFETCH(QString, frontText);
    QFETCH(QString, backText);
    QFETCH(B, frontCode);
    QFETCH(B, backCode);
    QFETCH(QStringList, messages);

    Window w;
    TGridPanel* table = w.form.GridPanel;
    table->SetGridMode(mode);
    table->SelectRow(4);
    w.putCell(1, 4, u"X"_s);
    w.putCell(2, 4, u"Y"_s);
    w.form.FrontHexEdit->setText(frontText);
    w.form.BackHexEdit->setText(backText);

    w.click(u"Button_HexDo");

    QCOMPARE(table->GetCellCode(1, 4), frontCode);
    QCOMPARE(table->GetCellCode(2, 4), backCode);
    QCOMPARE(w.messages(), messages);
    // Neighbouring rows are left alone, and the boxes keep what was typed.
    QCOMPARE(table->GetCellCode(1, 3), B());
    QCOMPARE(table->GetCellCode(2, 5), B());
    QCOMPARE(w.form.FrontHexEdit->text(), frontText);
    QCOMPARE(w.form.BackHexEdit->text(), backText);
}

void TestHexEditing::noNotificationAfterClose()
{
    // The holder outlives the window; a row change after closing, and after
    // the window has gone, must not reach it.
    {
        Window w;
        w.form.close();
        QVERIFY(!w.form.FrontHexEdit);
        QVERIFY(!w.form.SearchHexEdit);
        w.form.GridPanel->SelectRow(9);
        QCOMPARE(w.currentRowText(), u"1"_s);
    }
    GridChangeEvent->Fire(nullptr);
    {
        // A window that goes without closing stops listening too.
        auto w = std::make_unique<Window>();
        w.reset();
        GridChangeEvent->Fire(nullptr);
    }
    // A later window is still reached.
    Window w;
    w.form.GridPanel->SelectRow(9);
    QCOMPARE(w.currentRowText(), u"9"_s);
}

QTEST_MAIN(TestHexEditing)
#include "tst_hexediting.moc"
