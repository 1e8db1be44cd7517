// The string grids: the classic select-cell order, in-place editing, key and
// mouse events, byte cells shown through their code page, columns and cells,
// and what the header and number column draw.

#include "CodePage.h"
#include "Errors.h"
#include "Grid.h"
#include "GridView.h"
#include "GuiKit.h"

#include <QAbstractItemView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

using B = QByteArray;
using S = QString;

namespace {

QString W(QStringView text)
{
    return text.toString();
}

// A grid of one data column in a window 200 x 220: with 20-pixel rows and no
// border, the header row and ten data rows fill it exactly.
template <typename G> struct Shown
{
    GuiKit::Host host{QSize(200, 220)};
    G* grid;

    explicit Shown(int rows = 100) : grid(host.put(new G))
    {
        grid->SetColCount(2);
        grid->SetRowCount(rows);
        grid->SetDefaultRowHeight(20);
        grid->SetBorderSingle(false);
        grid->SetEditing(true);
        host.showAndWait();
        grid->setFocus();
    }
};

// Every select-cell event as (row before, row asked for).
struct Selections
{
    QList<QPair<int, int>> seen;
    bool allow = true;

    void attach(TCustomGrid* grid)
    {
        grid->OnSelectCell = [this](TCustomGrid* sender, int col, int row, bool& canSelect) {
            QCOMPARE(col, 1);
            seen.append({sender->Row(), row});
            canSelect = allow;
        };
    }
};

QAbstractItemModel* shownModel(TCustomGrid* grid)
{
    return qobject_cast<QAbstractItemView*>(grid->InputWidget()->parentWidget())->model();
}

// The text drawn for a cell: data cells, the header row, the number column.
QString shownText(TCustomGrid* grid, int col, int row)
{
    QAbstractItemModel* m = shownModel(grid);
    if (row == 0)
        return m->headerData(col - 1, Qt::Horizontal).toString();
    if (col == 0)
        return m->headerData(row - 1, Qt::Vertical).toString();
    return m->index(row - 1, col - 1).data().toString();
}

QLineEdit* editorOf(TCustomGrid* grid)
{
    return qobject_cast<QLineEdit*>(grid->Editor());
}

} // namespace

class TestGrid : public QObject
{
    Q_OBJECT
private slots:
    void setRowRaisesSelectCellFirst_data();
    void setRowRaisesSelectCellFirst();
    void setRowOutsideDataRowsThrows_data();
    void setRowOutsideDataRowsThrows();
    void setRowKeepsCurrentRowInView();
    void topRowScrollsWithoutMoving();
    void rowCountGrowsWithEmptyRows();
    void rowCountShrinkMovesCurrentRowThroughEvent_data();
    void rowCountShrinkMovesCurrentRowThroughEvent();
    void countsBelowTwoThrow();

    void clickOnDataCellSelectsThroughEvent();
    void clickOnCurrentCellOpensEditorWithoutEvent();
    void editorWritesCellOnEveryKeystroke();
    void typingOnCurrentCellReplacesText();
    void inputMethodTextOpensEditor();
    void f2AndEnterOpenEditorKeepingText_data();
    void f2AndEnterOpenEditorKeepingText();
    void leavingRowClosesEditorAndKeepsWhatHandlerWrote();
    void editingOffOpensNoEditor();
    void navigationKeysMoveRowThroughEvent_data();
    void navigationKeysMoveRowThroughEvent();
    void wheelMovesOneRowPerNotch_data();
    void wheelMovesOneRowPerNotch();
    void keyUpForEveryReleasedKey_data();
    void keyUpForEveryReleasedKey();
    void mouseUpForEveryButtonOverCells_data();
    void mouseUpForEveryButtonOverCells();
    void handlerErrorsDoNotLeaveTheGrid();

    void byteGridShowsBytesInCharsetCodePage_data();
    void byteGridShowsBytesInCharsetCodePage();
    void byteGridStoresTypedTextInCodePage_data();
    void byteGridStoresTypedTextInCodePage();
    void charsetChangeRedrawsCells();
    void openingUndecodableCellLosesNoBytes();
    void fontHasCjkFallbackOfCharset_data();
    void fontHasCjkFallbackOfCharset();

    void colsReadAndAssignWholeColumn();
    void colsOfWrongLengthThrow();
    void colsTextSplitsLines_data();
    void colsTextSplitsLines();
    void cellsOutsideGridThrow();
    void widthsAndHeights();
    void headerTextFitsItsSection_data();
    void headerTextFitsItsSection();
    void numberColumnDrawsFiveDigitsWhole();


};

// --- current row -----------------------------------------------------------

void TestGrid::setRowRaisesSelectCellFirst_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("allow");
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("rowAfter");
    QTest::newRow("moves") << 3 << 7 << true << 1 << 7;
    QTest::newRow("same row: nothing") << 3 << 3 << true << 0 << 3;
    QTest::newRow("refused: stays") << 3 << 7 << false << 1 << 3;
    QTest::newRow("to the last row") << 1 << 9 << true << 1 << 9;
}

void TestGrid::setRowRaisesSelectCellFirst()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, allow);
    QFETCH(int, events);
    QFETCH(int, rowAfter);

    Shown<TTntStringGrid> t(10);
    t.grid->SetRow(from);
    Selections s;
    s.attach(t.grid);
    s.allow = allow;

    t.grid->SetRow(to);
    QCOMPARE(s.seen.size(), events);
    if (events)
        QCOMPARE(s.seen.first(), qMakePair(from, to)); // the old row, the new row
    QCOMPARE(t.grid->Row(), rowAfter);
}

void TestGrid::setRowOutsideDataRowsThrows_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("header row") << 0;
    QTest::newRow("row count") << 10;
    QTest::newRow("negative") << -1;
}

void TestGrid::setRowOutsideDataRowsThrows()
{
    QFETCH(int, row);
    TStringGrid grid;
    grid.SetRowCount(10);
    grid.SetRow(4);
    Selections s;
    s.attach(&grid);
    QVERIFY_THROWS_EXCEPTION(RangeError, grid.SetRow(row));
    QVERIFY_THROWS_EXCEPTION(RangeError, grid.SetTopRow(row));
    QCOMPARE(s.seen.size(), 0);
    QCOMPARE(grid.Row(), 4);
}

void TestGrid::setRowKeepsCurrentRowInView()
{
    Shown<TStringGrid> t(100);
    QVERIFY(!t.grid->CellRect(1, 1).isEmpty());
    QVERIFY(t.grid->CellRect(1, 60).isEmpty());
    t.grid->SetRow(60);
    QVERIFY(!t.grid->CellRect(1, 60).isEmpty());
    QVERIFY(t.grid->CellRect(1, 1).isEmpty());
    // The header row stays where it is.
    QCOMPARE(t.grid->CellRect(1, 0).top(), -20);
}

void TestGrid::topRowScrollsWithoutMoving()
{
    // Ten data rows in view.
    Shown<TStringGrid> t(100);
    t.grid->SetRow(5);
    QCOMPARE(t.grid->TopRow(), 1);
    Selections s;
    s.attach(t.grid);

    t.grid->SetTopRow(40);
    QCOMPARE(t.grid->TopRow(), 40);
    QCOMPARE(t.grid->CellRect(1, 40).top(), 0);
    QCOMPARE(t.grid->Row(), 5);
    QCOMPARE(s.seen.size(), 0);

    // The last rows fill the view; there is nothing to scroll beyond them.
    t.grid->SetTopRow(99);
    QCOMPARE(t.grid->TopRow(), 90);
    QVERIFY(!t.grid->CellRect(1, 99).isEmpty());

    // Moving the current row brings it back into view.
    t.grid->SetRow(6);
    QVERIFY(!t.grid->CellRect(1, 6).isEmpty());
}

void TestGrid::rowCountGrowsWithEmptyRows()
{
    TTntStringGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(10);
    for (int r = 0; r < 10; ++r)
        grid.SetCells(1, r, S::number(r));
    grid.SetRowCount(5);
    grid.SetRowCount(12);

    QCOMPARE(grid.RowCount(), 12);
    QCOMPARE(grid.Cols(1).size(), 12);
    for (int r = 0; r < 12; ++r)
        QCOMPARE(grid.Cells(1, r), r < 5 ? S::number(r) : S());
}

void TestGrid::rowCountShrinkMovesCurrentRowThroughEvent_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("allow");
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("rowAfter");
    QTest::newRow("current row goes") << 8 << 5 << true << 1 << 4;
    QTest::newRow("even if refused: no row to stay on") << 8 << 5 << false << 1 << 4;
    QTest::newRow("current row stays") << 3 << 5 << true << 0 << 3;
    QTest::newRow("last row goes") << 9 << 9 << true << 1 << 8;
}

void TestGrid::rowCountShrinkMovesCurrentRowThroughEvent()
{
    QFETCH(int, current);
    QFETCH(int, count);
    QFETCH(bool, allow);
    QFETCH(int, events);
    QFETCH(int, rowAfter);

    Shown<TStringGrid> t(10);
    t.grid->SetRow(current);
    Selections s;
    s.attach(t.grid);
    s.allow = allow;
    int rowsDuringEvent = 0;
    const auto record = t.grid->OnSelectCell;
    t.grid->OnSelectCell = [&](TCustomGrid* g, int c, int r, bool& can) {
        rowsDuringEvent = g->RowCount();
        record(g, c, r, can);
    };

    t.grid->SetRowCount(count);
    QCOMPARE(s.seen.size(), events);
    if (events) {
        QCOMPARE(s.seen.first(), qMakePair(current, count - 1));
        QCOMPARE(rowsDuringEvent, 10); // the old rows are still there
    }
    QCOMPARE(t.grid->Row(), rowAfter);
    QVERIFY(!t.grid->CellRect(1, rowAfter).isEmpty());
}

void TestGrid::countsBelowTwoThrow()
{
    TStringGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(3);
    QVERIFY_THROWS_EXCEPTION(RangeError, grid.SetRowCount(1));
    QVERIFY_THROWS_EXCEPTION(RangeError, grid.SetColCount(1));
    QCOMPARE(grid.RowCount(), 3);
    QCOMPARE(grid.ColCount(), 2);
}

// --- mouse, keys, editor -----------------------------------------------------

void TestGrid::clickOnDataCellSelectsThroughEvent()
{
    Shown<TTntStringGrid> t(100);
    Selections s;
    s.attach(t.grid);
    GuiKit::clickCell(t.grid, 1, 7);
    QCOMPARE(s.seen, (QList<QPair<int, int>>{{1, 7}}));
    QCOMPARE(t.grid->Row(), 7);
    QVERIFY(!t.grid->IsEditingCell());

    s.allow = false;
    GuiKit::clickCell(t.grid, 1, 3);
    QCOMPARE(s.seen.size(), 2);
    QCOMPARE(t.grid->Row(), 7);
}

void TestGrid::clickOnCurrentCellOpensEditorWithoutEvent()
{
    Shown<TTntStringGrid> t(100);
    t.grid->SetRow(4);
    t.grid->SetCells(1, 4, W(u"我"));
    Selections s;
    s.attach(t.grid);
    GuiKit::clickCell(t.grid, 1, 4);
    QCOMPARE(s.seen.size(), 0);
    QVERIFY(t.grid->IsEditingCell());
    QCOMPARE(editorOf(t.grid)->text(), W(u"我"));
}

void TestGrid::editorWritesCellOnEveryKeystroke()
{
    Shown<TTntStringGrid> t(100);
    GuiKit::clickCell(t.grid, 1, 1); // row 1 is current: this opens the editor
    QVERIFY(t.grid->IsEditingCell());
    editorOf(t.grid)->clear();
    QStringList seenOnKeyUp;
    t.grid->OnKeyUp = [&](TCustomGrid* g, int&, Qt::KeyboardModifiers) {
        seenOnKeyUp << static_cast<TTntStringGrid*>(g)->Cells(1, 1);
    };
    GuiKit::typeText(t.grid, W(u"我a"));
    QCOMPARE(seenOnKeyUp, (QStringList{W(u"我"), W(u"我a")}));

    // Escape closes the editor; the cell keeps what was typed.
    GuiKit::pressAndReleaseKey(t.grid, Qt::Key_Escape);
    QVERIFY(!t.grid->IsEditingCell());
    QCOMPARE(t.grid->Cells(1, 1), W(u"我a"));
}

void TestGrid::typingOnCurrentCellReplacesText()
{
    Shown<TTntStringGrid> t(100);
    t.grid->SetCells(1, 1, W(u"xyz"));
    Selections s;
    s.attach(t.grid);
    GuiKit::typeText(t.grid, W(u"q"));
    QVERIFY(t.grid->IsEditingCell());
    QCOMPARE(t.grid->Cells(1, 1), W(u"q"));
    GuiKit::typeText(t.grid, W(u"r"));
    QCOMPARE(t.grid->Cells(1, 1), W(u"qr"));
    QCOMPARE(s.seen.size(), 0);
}

void TestGrid::inputMethodTextOpensEditor()
{
    Shown<TStringGrid> t(100);
    t.grid->SetFontCharset(134);
    t.grid->SetRow(3);
    t.grid->SetCells(1, 3, B("x"));
    QInputMethodEvent commit;
    commit.setCommitString(W(u"中"));
    QVERIFY(QApplication::focusWidget());
    QApplication::sendEvent(QApplication::focusWidget(), &commit);
    QCOMPARE(t.grid->Row(), 3);
    QVERIFY(t.grid->IsEditingCell());
    QCOMPARE(t.grid->Cells(1, 3), B("\xD6\xD0"));
}

void TestGrid::f2AndEnterOpenEditorKeepingText_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("F2") << int(Qt::Key_F2);
    QTest::newRow("Enter") << int(Qt::Key_Return);
}

void TestGrid::f2AndEnterOpenEditorKeepingText()
{
    QFETCH(int, key);
    Shown<TTntStringGrid> t(100);
    t.grid->SetRow(2);
    t.grid->SetCells(1, 2, W(u"xyz"));
    GuiKit::pressAndReleaseKey(t.grid, Qt::Key(key));
    QVERIFY(t.grid->IsEditingCell());
    QCOMPARE(editorOf(t.grid)->text(), W(u"xyz"));
    QCOMPARE(t.grid->Cells(1, 2), W(u"xyz"));

    GuiKit::pressAndReleaseKey(t.grid, Qt::Key_Return);
    QVERIFY(!t.grid->IsEditingCell());
    QCOMPARE(t.grid->Row(), 2); // closing the editor moves nowhere
    QCOMPARE(t.grid->Cells(1, 2), W(u"xyz"));
}

void TestGrid::leavingRowClosesEditorAndKeepsWhatHandlerWrote()
{
    // A handler that cuts the row left back to one character, as the mapping
    // table does: the closing editor must not write its longer text back.
    Shown<TTntStringGrid> t(100);
    t.grid->OnSelectCell = [&](TCustomGrid*, int, int, bool&) {
        t.grid->SetCells(1, t.grid->Row(), t.grid->Cells(1, t.grid->Row()).left(1));
    };
    GuiKit::typeText(t.grid, W(u"abc"));
    QCOMPARE(t.grid->Cells(1, 1), W(u"abc"));
    GuiKit::pressAndReleaseKey(t.grid, Qt::Key_Down);
    QCOMPARE(t.grid->Row(), 2);
    QVERIFY(!t.grid->IsEditingCell());
    QCoreApplication::processEvents();
    QCOMPARE(t.grid->Cells(1, 1), W(u"a"));

    // A program move does the same.
    GuiKit::typeText(t.grid, W(u"de"));
    t.grid->SetRow(40);
    QVERIFY(!t.grid->IsEditingCell());
    QCOMPARE(t.grid->Cells(1, 2), W(u"d"));
}

void TestGrid::editingOffOpensNoEditor()
{
    Shown<TTntStringGrid> t(100);
    t.grid->SetEditing(false);
    t.grid->SetCells(1, 1, W(u"x"));
    GuiKit::clickCell(t.grid, 1, 1);
    GuiKit::pressAndReleaseKey(t.grid, Qt::Key_F2);
    GuiKit::typeText(t.grid, W(u"q"));
    QVERIFY(!t.grid->IsEditingCell());
    QCOMPARE(t.grid->Cells(1, 1), W(u"x"));
}

void TestGrid::navigationKeysMoveRowThroughEvent_data()
{
    QTest::addColumn<bool>("editing"); // the key goes to an open editor
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to"); // ten rows fill a page
    QTest::newRow("down") << false << 5 << int(Qt::Key_Down) << 6;
    QTest::newRow("up") << false << 5 << int(Qt::Key_Up) << 4;
    QTest::newRow("up at the first row") << false << 1 << int(Qt::Key_Up) << 1;
    QTest::newRow("down at the last row") << false << 99 << int(Qt::Key_Down) << 99;
    QTest::newRow("page down") << false << 1 << int(Qt::Key_PageDown) << 11;
    QTest::newRow("page down near the end") << false << 95 << int(Qt::Key_PageDown) << 99;
    QTest::newRow("page up") << false << 25 << int(Qt::Key_PageUp) << 15;
    QTest::newRow("page up near the start") << false << 5 << int(Qt::Key_PageUp) << 1;
    QTest::newRow("home") << false << 50 << int(Qt::Key_Home) << 1;
    QTest::newRow("end") << false << 50 << int(Qt::Key_End) << 99;
    QTest::newRow("down from the editor") << true << 5 << int(Qt::Key_Down) << 6;
    QTest::newRow("page up from the editor") << true << 25 << int(Qt::Key_PageUp) << 15;
}

void TestGrid::navigationKeysMoveRowThroughEvent()
{
    QFETCH(bool, editing);
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);

    Shown<TStringGrid> t(100);
    t.grid->SetRow(from);
    if (editing)
        GuiKit::pressAndReleaseKey(t.grid, Qt::Key_F2);
    QCOMPARE(t.grid->IsEditingCell(), editing);
    Selections s;
    s.attach(t.grid);

    GuiKit::pressAndReleaseKey(t.grid, Qt::Key(key));
    QCOMPARE(t.grid->Row(), to);
    using Seen = QList<QPair<int, int>>;
    const Seen expected = to == from ? Seen{} : Seen{{from, to}};
    QCOMPARE(s.seen, expected);
    QVERIFY(!t.grid->CellRect(1, to).isEmpty());
    QVERIFY(!t.grid->IsEditingCell() || to == from);
}

void TestGrid::wheelMovesOneRowPerNotch_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("notches");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("events");
    QTest::newRow("one down") << 5 << 1 << 6 << 1;
    QTest::newRow("two up") << 5 << -2 << 3 << 2;
    QTest::newRow("up at the first row") << 1 << -1 << 1 << 0;
    QTest::newRow("down past the last row") << 98 << 3 << 99 << 1;
}

void TestGrid::wheelMovesOneRowPerNotch()
{
    QFETCH(int, from);
    QFETCH(int, notches);
    QFETCH(int, to);
    QFETCH(int, events);

    Shown<TTntStringGrid> t(100);
    t.grid->SetRow(from);
    Selections s;
    s.attach(t.grid);
    GuiKit::wheel(t.grid, notches);
    QCOMPARE(t.grid->Row(), to);
    QCOMPARE(s.seen.size(), events);
    QVERIFY(!t.grid->CellRect(1, to).isEmpty());
}

void TestGrid::keyUpForEveryReleasedKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("editorOpen"); // the release reaches the editor
    QTest::newRow("arrow") << int(Qt::Key_Down) << S() << false;
    QTest::newRow("function key") << int(Qt::Key_F5) << S() << false;
    QTest::newRow("shift") << int(Qt::Key_Shift) << S() << false;
    QTest::newRow("letter, opening the editor") << int(Qt::Key_A) << W(u"a") << true;
    QTest::newRow("F2, opening the editor") << int(Qt::Key_F2) << S() << true;
}

void TestGrid::keyUpForEveryReleasedKey()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(bool, editorOpen);

    Shown<TStringGrid> t(100);
    QList<int> released;
    t.grid->OnKeyUp = [&](TCustomGrid* g, int& k, Qt::KeyboardModifiers) {
        QCOMPARE(g, t.grid);
        released << k;
    };
    GuiKit::pressAndReleaseKey(t.grid, Qt::Key(key), text);
    QCOMPARE(released, QList<int>{key});
    QCOMPARE(t.grid->IsEditingCell(), editorOpen);

    // Releases of auto-repeat count as the key held, not as releases.
    QWidget* target = t.grid->Editor() ? t.grid->Editor() : t.grid->InputWidget();
    QKeyEvent repeat(QEvent::KeyRelease, key, Qt::NoModifier, text, true);
    QApplication::sendEvent(target, &repeat);
    QCOMPARE(released.size(), 1);
}

void TestGrid::mouseUpForEveryButtonOverCells_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("rowAfter"); // only the left button selects
    QTest::addColumn<bool>("inEditor"); // the cell's editor is open under the click
    QTest::newRow("left on a data cell") << int(Qt::LeftButton) << 1 << 5 << 5 << false;
    QTest::newRow("right on a data cell") << int(Qt::RightButton) << 1 << 5 << 1 << false;
    QTest::newRow("middle on a data cell") << int(Qt::MiddleButton) << 1 << 5 << 1 << false;
    QTest::newRow("left on the header") << int(Qt::LeftButton) << 1 << 0 << 1 << false;
    QTest::newRow("right on the number column") << int(Qt::RightButton) << 0 << 3 << 1 << false;
    QTest::newRow("left on the number column") << int(Qt::LeftButton) << 0 << 3 << 1 << false;
    QTest::newRow("left on the corner") << int(Qt::LeftButton) << 0 << 0 << 1 << false;
    QTest::newRow("left in the editor") << int(Qt::LeftButton) << 1 << 1 << 1 << true;
    QTest::newRow("right in the editor") << int(Qt::RightButton) << 1 << 1 << 1 << true;
    QTest::newRow("middle in the editor") << int(Qt::MiddleButton) << 1 << 1 << 1 << true;
}

void TestGrid::mouseUpForEveryButtonOverCells()
{
    QFETCH(int, button);
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(int, rowAfter);
    QFETCH(bool, inEditor);

    Shown<TTntStringGrid> t(100);
    t.grid->SetColWidth(0, 45);
    QList<Qt::MouseButton> buttons;
    QPoint at;
    t.grid->OnMouseUp = [&](TCustomGrid*, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        buttons << b;
        at = QPoint(x, y);
    };
    if (inEditor) {
        GuiKit::clickCell(t.grid, col, row); // on the current cell: opens its editor
        QVERIFY(t.grid->IsEditingCell());
        buttons.clear();
    }
    GuiKit::clickCell(t.grid, col, row, Qt::MouseButton(button));
    QCOMPARE(buttons, QList<Qt::MouseButton>{Qt::MouseButton(button)});
    // The point is in the grid's own coordinates.
    const QRect cell = t.grid->CellRect(col, row);
    QCOMPARE(at, t.grid->InputWidget()->mapTo(t.grid, cell.center()));
    QCOMPARE(t.grid->Row(), rowAfter);
    QCOMPARE(t.grid->IsEditingCell(), inEditor);
}

void TestGrid::handlerErrorsDoNotLeaveTheGrid()
{
    Shown<TTntStringGrid> t(100);
    QStringList errors;
    TCustomGrid::OnInputError = [&](TCustomGrid*, const std::exception& e) {
        errors << S::fromUtf8(e.what());
    };
    t.grid->OnSelectCell = [](TCustomGrid*, int, int, bool&) {
        throw std::runtime_error("refused by the handler");
    };
    GuiKit::clickCell(t.grid, 1, 6);
    GuiKit::pressAndReleaseKey(t.grid, Qt::Key_Down);
    TCustomGrid::OnInputError = nullptr;
    QCOMPARE(errors, QStringList(2, W(u"refused by the handler")));
    QCOMPARE(t.grid->Row(), 1);
}

// --- byte cells and code pages ---------------------------------------------

void TestGrid::byteGridShowsBytesInCharsetCodePage_data()
{
    QTest::addColumn<int>("charset");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("shown"); // of the bytes B0 A1
    QTest::newRow("GB2312") << 134 << 936 << W(u"啊");
    QTest::newRow("Big5") << 136 << 950 << W(u"陛");
    QTest::newRow("Hangeul") << 129 << 949 << W(u"가");
    QTest::newRow("Shift-JIS: two half-width kana") << 128 << 932 << W(u"ｰ｡");
    QTest::newRow("default: the ANSI code page")
        << 1 << CodePage::systemAnsiCodePage()
        << CodePage::toUnicode(CodePage::systemAnsiCodePage(), B("\xB0\xA1"));
}

void TestGrid::byteGridShowsBytesInCharsetCodePage()
{
    QFETCH(int, charset);
    QFETCH(int, codePage);
    QFETCH(QString, shown);

    TStringGrid grid;
    grid.SetColCount(2);
    grid.SetFontCharset(charset);
    QCOMPARE(grid.CodePage(), codePage);
    grid.SetCells(1, 2, B("\xB0\xA1"));
    grid.SetCells(1, 0, B("\xB0\xA1"));
    grid.SetCells(0, 2, B("\xB0\xA1"));
    QCOMPARE(shownText(&grid, 1, 2), shown);
    QCOMPARE(shownText(&grid, 1, 0), shown);
    QCOMPARE(shownText(&grid, 0, 2), shown);
    QCOMPARE(grid.Cells(1, 2), B("\xB0\xA1")); // the bytes themselves stay
}

void TestGrid::byteGridStoresTypedTextInCodePage_data()
{
    QTest::addColumn<int>("charset");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<B>("stored");
    QTest::addColumn<QString>("editorShows");
    QTest::newRow("GBK") << 134 << W(u"中") << B("\xD6\xD0") << W(u"中");
    QTest::newRow("Big5") << 136 << W(u"中") << B("\xA4\xA4") << W(u"中");
    QTest::newRow("GBK, letter then character") << 134 << W(u"a中") << B("a\xD6\xD0") << W(u"a中");
    QTest::newRow("not in GBK: what is stored is shown") << 134 << W(u"가") << B("?") << W(u"?");
}

void TestGrid::byteGridStoresTypedTextInCodePage()
{
    QFETCH(int, charset);
    QFETCH(QString, typed);
    QFETCH(B, stored);
    QFETCH(QString, editorShows);

    Shown<TStringGrid> t(100);
    t.grid->SetFontCharset(charset);
    GuiKit::typeText(t.grid, typed);
    QCOMPARE(t.grid->Cells(1, 1), stored);
    QCOMPARE(editorOf(t.grid)->text(), editorShows);
}

void TestGrid::charsetChangeRedrawsCells()
{
    Shown<TStringGrid> t(100);
    t.grid->SetFontCharset(134);
    t.grid->SetCells(1, 1, B("\xB0\xA1"));
    QSignalSpy redrawn(shownModel(t.grid), &QAbstractItemModel::dataChanged);
    t.grid->SetFontCharset(136);
    QVERIFY(!redrawn.isEmpty());
    const QModelIndex cell = shownModel(t.grid)->index(0, 0);
    QVERIFY(std::any_of(redrawn.cbegin(), redrawn.cend(), [&](const QList<QVariant>& args) {
        return QItemSelectionRange(args[0].toModelIndex(), args[1].toModelIndex()).contains(cell);
    }));
    QCOMPARE(shownText(t.grid, 1, 1), W(u"陛"));
}

void TestGrid::openingUndecodableCellLosesNoBytes()
{
    // A letter and a lone lead byte (what cutting to two bytes can leave)
    // shows as "a?"; opening the editor and leaving it keeps the bytes.
    Shown<TStringGrid> t(100);
    t.grid->SetFontCharset(134);
    t.grid->SetCells(1, 1, B("a\xD6"));
    GuiKit::pressAndReleaseKey(t.grid, Qt::Key_F2);
    QCOMPARE(editorOf(t.grid)->text(), W(u"a?"));
    t.host.setFocus(); // the focus leaves the grid, which closes the editor
    QTRY_VERIFY(!t.grid->IsEditingCell());
    QCOMPARE(t.grid->Cells(1, 1), B("a\xD6"));
}

void TestGrid::fontHasCjkFallbackOfCharset_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("charset");
    QTest::addColumn<QString>("fallback");
    QTest::newRow("GB2312") << W(u"宋体") << 134 << W(u"Noto Sans CJK SC");
    QTest::newRow("Big5") << W(u"MingLiU") << 136 << W(u"Noto Sans CJK TC");
    QTest::newRow("Hangeul") << W(u"GulimChe") << 129 << W(u"Noto Sans CJK KR");
    QTest::newRow("Shift-JIS") << W(u"MS PMincho") << 128 << W(u"Noto Sans CJK JP");
    QTest::newRow("default") << W(u"宋体") << 1 << W(u"Noto Sans CJK SC");
}

void TestGrid::fontHasCjkFallbackOfCharset()
{
    QFETCH(QString, face);
    QFETCH(int, charset);
    QFETCH(QString, fallback);
    TStringGrid grid;
    grid.SetFontName(face);
    grid.SetFontSize(12);
    grid.SetFontCharset(charset);
    QCOMPARE(grid.FontName(), face);
    QCOMPARE(grid.InputWidget()->font().families(),
             (QStringList{face, fallback, W(u"Noto Serif CJK SC")}));
    QCOMPARE(grid.InputWidget()->font().pointSize(), 12);
}

// --- columns and cells -------------------------------------------------------

void TestGrid::colsReadAndAssignWholeColumn()
{
    TStringGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(4);
    grid.SetCols(1, {B("head"), B("\xB0\xA1"), B(), B("x")});
    grid.SetCols(0, {B("No."), B("1"), B("2"), B("3")});
    QCOMPARE(grid.Cols(1), (QList<B>{B("head"), B("\xB0\xA1"), B(), B("x")}));
    QCOMPARE(grid.Cells(1, 1), B("\xB0\xA1"));
    QCOMPARE(shownText(&grid, 1, 0), W(u"head"));
    QCOMPARE(shownText(&grid, 1, 3), W(u"x"));
    QCOMPARE(shownText(&grid, 0, 2), W(u"2"));
}

void TestGrid::colsOfWrongLengthThrow()
{
    TTntStringGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(4);
    grid.SetCells(1, 1, W(u"kept"));
    QVERIFY_THROWS_EXCEPTION(RangeError, grid.SetCols(1, QList<S>(3)));
    QVERIFY_THROWS_EXCEPTION(RangeError, grid.SetCols(1, QList<S>(5)));
    QVERIFY_THROWS_EXCEPTION(RangeError, grid.SetCols(2, QList<S>(4)));
    QCOMPARE(grid.Cells(1, 1), W(u"kept"));
}

void TestGrid::colsTextSplitsLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("column"); // four rows, the header first
    QTest::newRow("LF") << W(u"h\na\nb\nc") << QStringList{W(u"h"), W(u"a"), W(u"b"), W(u"c")};
    QTest::newRow("CR LF") << W(u"h\r\na\r\nb\r\nc\r\n")
                           << QStringList{W(u"h"), W(u"a"), W(u"b"), W(u"c")};
    QTest::newRow("missing rows empty") << W(u"h\na") << QStringList{W(u"h"), W(u"a"), {}, {}};
    QTest::newRow("extra lines ignored")
        << W(u"h\na\nb\nc\nd\ne") << QStringList{W(u"h"), W(u"a"), W(u"b"), W(u"c")};
    QTest::newRow("empty lines kept") << W(u"h\n\nb") << QStringList{W(u"h"), {}, W(u"b"), {}};
    QTest::newRow("nothing") << S() << QStringList{{}, {}, {}, {}};
}

void TestGrid::colsTextSplitsLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, column);

    TTntStringGrid wide;
    wide.SetRowCount(4);
    wide.SetCols(1, QList<S>(4, W(u"old")));
    wide.SetColsText(1, text);
    QCOMPARE(wide.Cols(1), column);

    TStringGrid bytes;
    bytes.SetRowCount(4);
    bytes.SetCols(1, QList<B>(4, B("old")));
    bytes.SetColsText(1, text.toLatin1());
    QList<B> expected;
    for (const S& line : std::as_const(column))
        expected << line.toLatin1();
    QCOMPARE(bytes.Cols(1), expected);
}

void TestGrid::cellsOutsideGridThrow()
{
    TStringGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(3);
    QVERIFY_THROWS_EXCEPTION(RangeError, grid.Cells(1, 3));
    QVERIFY_THROWS_EXCEPTION(RangeError, grid.Cells(2, 1));
    QVERIFY_THROWS_EXCEPTION(RangeError, grid.SetCells(-1, 1, B("x")));
    QVERIFY_THROWS_EXCEPTION(RangeError, grid.SetCells(1, -1, B("x")));
}

void TestGrid::widthsAndHeights()
{
    Shown<TTntStringGrid> t(100);
    t.grid->SetGridLineWidth(0); // a grid line would take a pixel of the cell
    t.grid->SetColWidth(0, 45);
    t.grid->SetColWidth(1, 120);
    QCOMPARE(t.grid->CellRect(1, 3).width(), 120);
    QCOMPARE(t.grid->CellRect(1, 3).height(), 20);
    QCOMPARE(t.grid->CellRect(0, 3).width(), 45);
    QCOMPARE(t.grid->CellRect(1, 0).height(), 20); // the header row too
    QCOMPARE(t.grid->CellRect(0, 0).size(), QSize(45, 20));

    t.grid->SetDefaultRowHeight(30);
    QCOMPARE(t.grid->CellRect(1, 1).height(), 30);
    QCOMPARE(t.grid->CellRect(1, 0).height(), 30);

    // Width 0 hides a column.
    t.grid->SetColWidth(0, 0);
    QCOMPARE(t.grid->ColWidth(0), 0);
    QVERIFY(t.grid->CellRect(0, 3).isEmpty());
    QCOMPARE(t.grid->CellRect(1, 3).left(), 0);
    t.grid->SetColWidth(1, 0);
    QVERIFY(t.grid->CellRect(1, 3).isEmpty());
    t.grid->SetColWidth(1, 80);
    QCOMPARE(t.grid->CellRect(1, 3).width(), 80);
}

namespace {

// The columns of a number cell that hold clear ink: a pixel well darker than
// in the bare section (the same section without text).
QList<bool> inkedColumns(const QImage& cell, const QImage& bare)
{
    QList<bool> inked(cell.width(), false);
    for (int x = 0; x < cell.width(); ++x)
        for (int y = 0; y < cell.height(); ++y)
            if (qGray(bare.pixel(x, y)) - qGray(cell.pixel(x, y)) >= 64)
                inked[x] = true;
    return inked;
}

// How wide the first and the last glyph are drawn: the runs of inked columns
// at either end.
QPair<int, int> endGlyphWidths(const QList<bool>& inked)
{
    const qsizetype first = inked.indexOf(true);
    const qsizetype last = inked.lastIndexOf(true);
    if (first < 0)
        return {0, 0};
    qsizetype end = first;
    while (inked[end])
        ++end;
    qsizetype start = last;
    while (inked[start])
        --start;
    return {int(end - first), int(last - start)};
}

} // namespace

void TestGrid::headerTextFitsItsSection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("asIs"); // the header's font and the style's margins
    QTest::addColumn<bool>("fits");
    QTest::newRow("one digit") << W(u"9") << 45 << true << true;
    QTest::newRow("five digits, wide column") << W(u"22001") << 200 << true << true;
    QTest::newRow("five digits") << W(u"22001") << 45 << false << true;
    QTest::newRow("ten digits") << W(u"2200122001") << 45 << false << true;
    QTest::newRow("no room") << W(u"22001") << 8 << false << false;
}

void TestGrid::headerTextFitsItsSection()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(bool, asIs);
    QFETCH(bool, fits);
    // The mapping table's number column: where its face is missing, the
    // fallback's digits are too wide for five of them between the margins.
    TTntStringGrid grid;
    grid.SetFontName(W(u"宋体"));
    grid.SetFontSize(12);
    grid.SetFontCharset(134);
    const QFont font = grid.InputWidget()->font();
    const int margin = grid.style()->pixelMetric(QStyle::PM_HeaderMargin);

    const HeaderTextFit fit = fitHeaderText(text, font, width, margin, &grid);
    QCOMPARE(fit.fits, fits);
    if (fits)
        QVERIFY(QFontMetrics(fit.font, &grid).horizontalAdvance(text) <= width - 2 * fit.margin);
    if (asIs) {
        QCOMPARE(fit.font, font);
        QCOMPARE(fit.margin, margin);
    } else {
        QVERIFY(fit.margin >= std::min(margin, 2));
    }
}

void TestGrid::numberColumnDrawsFiveDigitsWhole()
{
    Shown<TTntStringGrid> t(5);
    t.grid->SetFontName(W(u"宋体"));
    t.grid->SetFontSize(12);
    t.grid->SetFontCharset(134);
    t.grid->SetColWidth(0, 45);
    t.grid->SetCols(0, {W(u"No."), W(u"9"), W(u"22001"), W(u"10001"), S()});
    const QImage shot = t.grid->grab().toImage();
    auto cell = [&](int row) {
        const QRect r = t.grid->CellRect(0, row);
        return shot.copy(QRect(t.grid->InputWidget()->mapTo(t.grid, r.topLeft()), r.size()));
    };
    const QImage bare = cell(4);
    QCOMPARE(bare.width(), 45);

    // Cut at the margin or elided, the last "1" would not be drawn as wide as
    // the first.
    const auto [first, last] = endGlyphWidths(inkedColumns(cell(3), bare));
    QVERIFY2(first > 0 && std::abs(first - last) <= 1,
             qPrintable(QStringLiteral("first 1 %1 px wide, last %2 px").arg(first).arg(last)));
    const QList<bool> wide = inkedColumns(cell(2), bare);
    QVERIFY(wide.indexOf(true) >= 1);
    QVERIFY(wide.lastIndexOf(true) < 44); // clear of the section's edge line

    // A short number keeps its place after the style's margin.
    const int margin = t.grid->style()->pixelMetric(QStyle::PM_HeaderMargin);
    QVERIFY(inkedColumns(cell(1), bare).indexOf(true) >= margin);
}

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
