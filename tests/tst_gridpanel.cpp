#include "GridPanel.h"
#include "Errors.h"
#include "GuiKit.h"
#include "TelvoraEvent.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using B = QByteArray;

namespace {

// The mapping table in a sized window, reset the way a new scheme is.
struct Table {
    QWidget window;
    TGridPanel* panel;
    int notifications = 0;

    explicit Table(int rows = 100, bool handler = true)
    {
        window.resize(600, 500);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new TGridPanel;
        layout->addWidget(panel);
        panel->SetRowHeight(20);
        panel->SetGridMode(1);
        panel->SetColumnEncoding(1, 0);
        panel->SetColumnEncoding(2, 0);
        panel->SetRowCount(rows);
        panel->SelectRow(1);
        panel->ClearCells();
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the table's window was not exposed");
        if (handler)
            listen();
    }
    void listen()
    {
        GridChangeEvent->SetHandler([this](QObject*) { ++notifications; });
    }
    ~Table() { GridChangeEvent->SetHandler(nullptr); }

    TCustomGrid* grid(int tag) const
    {
        switch (tag) {
        case 1:
            return panel->FrontAnsiGrid;
        case 2:
            return panel->FrontWideGrid;
        case 3:
            return panel->BackAnsiGrid;
        default:
            return panel->BackWideGrid;
        }
    }
    void click(TCustomGrid* g, int row)
    {
        const QRect r = g->CellRect(1, row);
        QVERIFY2(r.isValid(), "cell not in view");
        QTest::mouseClick(g->InputWidget(), Qt::LeftButton, {}, r.center());
    }
};

} // namespace

class TestGridPanel : public QObject
{
    Q_OBJECT
private slots:
    void construction();
    void schemeType_data();
    void schemeType();
    void visibleGrids_data();
    void visibleGrids();
    void setRowCount();
    void setRowCountRefusesBelowOne();
    void resizeRounding_data();
    void resizeRounding();
    void cellCodes_data();
    void cellCodes();
    void clearCells();

    void clickFrontRow();
    void clickBackGridMovesVisibleFront_data();
    void clickBackGridMovesVisibleFront();
    void scrollBarDrivesRow_data();
    void scrollBarDrivesRow();
    void typingFollowsColumnEncoding_data();
    void typingFollowsColumnEncoding();
    void rowChangePauses();
    void notificationComesAfterTheMove();
    void failedMoveLeavesSelectionWorking();
    void leavingRowTrimsCells_data();
    void leavingRowTrimsCells();
    void clickOnCurrentCellEdits();
    void noNotificationBeforeHandler();
    void keyUpNotifies();
    void selectRowHint();

private:
    GridChangeEventScope notification;
};

void TestGridPanel::construction()
{
    TGridPanel p;
    QCOMPARE(p.RowCount(), 2);
    QCOMPARE(p.CurrentRow(), 1);
    QCOMPARE(p.GridMode(), 0);
    QCOMPARE(p.SchemeType(), 0);
    QCOMPARE(p.LastSelectedRow(), 0);
    QVERIFY(!p.QuickDelete());
    QCOMPARE(p.RowScrollBar->Min(), 1);
    QCOMPARE(p.RowScrollBar->Max(), 2);
    const int tags[] = {p.FrontAnsiGrid->Tag(), p.FrontWideGrid->Tag(), p.BackAnsiGrid->Tag(),
                        p.BackWideGrid->Tag()};
    QCOMPARE(std::vector<int>(tags, tags + 4), (std::vector<int>{1, 2, 3, 4}));
    for (TCustomGrid* g : {static_cast<TCustomGrid*>(p.FrontAnsiGrid),
                           static_cast<TCustomGrid*>(p.FrontWideGrid),
                           static_cast<TCustomGrid*>(p.BackAnsiGrid),
                           static_cast<TCustomGrid*>(p.BackWideGrid)}) {
        QVERIFY(g->isHidden());
        QCOMPARE(g->RowCount(), 3);
        QCOMPARE(g->FontSize(), 12);
        QCOMPARE(g->FontName(), QStringLiteral("宋体"));
    }
    QCOMPARE(p.FrontAnsiGrid->ColWidth(0), 45);
    QCOMPARE(p.FrontWideGrid->ColWidth(0), 45);
    QCOMPARE(p.BackAnsiGrid->ColWidth(0), 0);
    QCOMPARE(p.BackWideGrid->ColWidth(0), 0);
    QCOMPARE(p.FrontAnsiGrid->Cells(1, 0), B("ASCII-GBK"));
    QCOMPARE(p.BackAnsiGrid->Cells(1, 0), B("ASCII-GBK"));
    QCOMPARE(p.FrontWideGrid->Cells(1, 0), QStringLiteral("Unicode"));
    QCOMPARE(p.FrontAnsiGrid->Cells(0, 0), B("No."));
    QCOMPARE(p.BackWideGrid->Cells(0, 0), QStringLiteral("No."));
    QCOMPARE(p.FrontWideGrid->Cells(0, 1), QStringLiteral("1"));
    QCOMPARE(p.FrontAnsiGrid->Cells(0, 2), B("2"));
}

// Steps are "e<column><encoding>" for SetColumnEncoding and "m<mode>" for
// SetGridMode, applied in order to a new GBK/GBK scheme (type 11).
void TestGridPanel::schemeType_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mode");
    const auto s = [](const char* text) { return QString::fromLatin1(text).split(u' '); };
    QTest::newRow("Big5/JP mode 1") << s("e11 e23 m1") << 24 << 1;
    QTest::newRow("Big5/JP mode 3") << s("e11 e23 m3") << 25 << 3;
    QTest::newRow("Big5/JP mode 2") << s("e11 e23 m2") << 54 << 2;
    QTest::newRow("Big5/JP mode 0") << s("e11 e23 m0") << 55 << 0;
    QTest::newRow("12 then front JP then back GBK") << s("e21 e13 e20") << 41 << 1;
    QTest::newRow("mode 0 front Big5 digit only") << s("m0 e11") << 25 << 0;
    QTest::newRow("encoding 4 changes nothing") << s("e14 e2-1") << 11 << 1;
    QTest::newRow("Korean both") << s("e12 e22") << 33 << 1;
}

void TestGridPanel::schemeType()
{
    QFETCH(QStringList, steps);
    QFETCH(int, type);
    QFETCH(int, mode);
    Table t(5, false);
    for (const QString& step : steps) {
        if (step[0] == u'm')
            t.panel->SetGridMode(step.mid(1).toInt());
        else
            t.panel->SetColumnEncoding(step.mid(1, 1).toInt(), step.mid(2).toInt());
    }
    QCOMPARE(t.panel->SchemeType(), type);
    QCOMPARE(t.panel->GridMode(), mode);
}

void TestGridPanel::visibleGrids_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("visibleTags");
    QTest::newRow("0") << 0 << QList<int>{2, 4};
    QTest::newRow("1") << 1 << QList<int>{1, 3};
    QTest::newRow("2") << 2 << QList<int>{2, 3};
    QTest::newRow("3") << 3 << QList<int>{1, 4};
}

void TestGridPanel::visibleGrids()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, visibleTags);
    Table t(30, false);
    t.panel->SelectRow(9);
    t.panel->SetGridMode(mode);
    for (int tag = 1; tag <= 4; ++tag)
        QCOMPARE(t.grid(tag)->isVisible(), visibleTags.contains(tag));
    // The visible grids sit side by side, front at the left, scroll bar right.
    TCustomGrid* front = t.grid(visibleTags[0]);
    TCustomGrid* back = t.grid(visibleTags[1]);
    QCOMPARE(front->x(), 0);
    QCOMPARE(back->x(), front->width());
    QCOMPARE(back->x() + back->width(), t.panel->RowScrollBar->x());
    // Row 1 of the visible front grid becomes current, and the back follows.
    QCOMPARE(t.panel->CurrentRow(), 1);
    QCOMPARE(front->Row(), 1);
    QCOMPARE(back->Row(), 1);
    QCOMPARE(t.panel->RowScrollBar->Position(), 1);
}

void TestGridPanel::setRowCount()
{
    Table t(100, false);
    t.panel->SelectRow(5);
    QCOMPARE(t.panel->RowScrollBar->Hint(), QStringLiteral("5:100"));
    // The same count changes nothing, not even the hint.
    t.panel->RowScrollBar->SetHint(QStringLiteral("marker"));
    t.panel->SetRowCount(100);
    QCOMPARE(t.panel->RowScrollBar->Hint(), QStringLiteral("marker"));

    t.panel->SetRowCount(103);
    QCOMPARE(t.panel->RowScrollBar->Hint(), QStringLiteral("5:103"));
    QCOMPARE(t.panel->RowScrollBar->Max(), 103);
    for (int r = 100; r <= 103; ++r) {
        QCOMPARE(t.panel->FrontAnsiGrid->Cells(0, r), QByteArray::number(r));
        QCOMPARE(t.panel->FrontWideGrid->Cells(0, r), QString::number(r));
    }

    // Rows given back after a shrink are empty in all four grids.
    t.panel->SetCellCode(1, 101, "\xB0\xA1");
    t.panel->FrontWideGrid->SetCells(1, 101, QStringLiteral("啊"));
    t.panel->BackAnsiGrid->SetCells(1, 101, "A");
    t.panel->BackWideGrid->SetCells(1, 101, QStringLiteral("B"));
    t.panel->SetRowCount(90);
    QCOMPARE(t.panel->RowCount(), 90);
    QCOMPARE(t.panel->RowScrollBar->Max(), 90);
    for (int tag = 1; tag <= 4; ++tag)
        QCOMPARE(t.grid(tag)->RowCount(), 91);
    t.panel->SetRowCount(101);
    QVERIFY(t.panel->FrontAnsiGrid->Cells(1, 101).isEmpty());
    QVERIFY(t.panel->FrontWideGrid->Cells(1, 101).isEmpty());
    QVERIFY(t.panel->BackAnsiGrid->Cells(1, 101).isEmpty());
    QVERIFY(t.panel->BackWideGrid->Cells(1, 101).isEmpty());

    // A shrink below the current row moves it to the new last row.
    t.panel->SelectRow(80);
    t.panel->SetRowCount(50);
    QCOMPARE(t.panel->CurrentRow(), 50);
    QCOMPARE(t.panel->RowScrollBar->Position(), 50);
    QCOMPARE(t.panel->FrontAnsiGrid->Row(), 50);
    QCOMPARE(t.panel->BackAnsiGrid->Row(), 50);
}

void TestGridPanel::setRowCountRefusesBelowOne()
{
    Table t(7, false);
    t.panel->SetCellCode(1, 3, "x");
    for (int bad : {0, -1}) {
        QVERIFY_THROWS_EXCEPTION(RangeError, t.panel->SetRowCount(bad));
        QCOMPARE(t.panel->RowCount(), 7);
        QCOMPARE(t.panel->FrontAnsiGrid->RowCount(), 8);
        QCOMPARE(t.panel->RowScrollBar->Max(), 7);
        QCOMPARE(t.panel->GetCellCode(1, 3), B("x"));
    }
    t.panel->SetRowCount(1);
    QCOMPARE(t.panel->RowCount(), 1);
}

void TestGridPanel::resizeRounding_data()
{
    // What is left for the two data columns after the scroll bar and the
    // number column, and the width each data column gets.
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("column");
    QTest::newRow("339 -> 169.5 -> 170") << 339 << 170;
    QTest::newRow("341 -> 170.5 -> 170") << 341 << 170;
    QTest::newRow("343 -> 171.5 -> 172") << 343 << 172;
    QTest::newRow("even 400") << 400 << 200;
}

void TestGridPanel::resizeRounding()
{
    QFETCH(int, room);
    QFETCH(int, column);
    Table t(10, false);
    const int width = room + t.panel->RowScrollBar->width() + 45;
    t.window.resize(width, 300);
    QTRY_COMPARE(t.panel->width(), width);
    QCOMPARE(t.panel->ColumnWidth(), column);
    QCOMPARE(t.panel->FrontAnsiGrid->ColWidth(1), column);
    QCOMPARE(t.panel->BackWideGrid->ColWidth(1), column);
    QCOMPARE(t.panel->FrontAnsiGrid->width(), column + 45);
    QCOMPARE(t.panel->FrontWideGrid->width(), column + 45);
    QCOMPARE(t.panel->BackAnsiGrid->ColWidth(1), column);
}

void TestGridPanel::cellCodes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("column");
    QTest::addColumn<B>("code");     // what SetCellCode writes
    QTest::addColumn<B>("readBack"); // what GetCellCode then gives
    QTest::addColumn<int>("tag");    // the grid that holds it
    QTest::newRow("front ansi two chars") << 1 << 1 << B("ab") << B("ab") << 1;
    QTest::newRow("front ansi one byte") << 3 << 1 << B("A") << B("A") << 1;
    QTest::newRow("front ansi three bytes") << 1 << 1 << B("abc") << B("abc") << 1;
    QTest::newRow("front wide 62 11") << 0 << 1 << B("\x62\x11") << B("\x62\x11") << 2;
    QTest::newRow("front wide one byte empties") << 2 << 1 << B("A") << B() << 2;
    QTest::newRow("front wide empty") << 0 << 1 << B() << B() << 2;
    QTest::newRow("back ansi mode 2") << 2 << 2 << B("\xB0\xA1") << B("\xB0\xA1") << 3;
    QTest::newRow("back wide mode 3") << 3 << 2 << B("\x00\x41", 2) << B("\x00\x41", 2) << 4;
    QTest::newRow("back wide one byte empties") << 0 << 2 << B("x") << B() << 4;
    QTest::newRow("back ansi space kept") << 1 << 2 << B(" ") << B(" ") << 3;
}

void TestGridPanel::cellCodes()
{
    QFETCH(int, mode);
    QFETCH(int, column);
    QFETCH(B, code);
    QFETCH(B, readBack);
    QFETCH(int, tag);
    Table t(5, false);
    t.panel->SetGridMode(mode);
    // A marker in every grid shows that only the visible one is written.
    t.panel->FrontAnsiGrid->SetCells(1, 4, "m");
    t.panel->BackAnsiGrid->SetCells(1, 4, "m");
    t.panel->FrontWideGrid->SetCells(1, 4, QStringLiteral("m"));
    t.panel->BackWideGrid->SetCells(1, 4, QStringLiteral("m"));
    t.panel->SetCellCode(column, 4, code);
    QCOMPARE(t.panel->GetCellCode(column, 4), readBack);
    for (int other = 1; other <= 4; ++other) {
        if (other == tag)
            continue;
        TCustomGrid* g = t.grid(other);
        if (auto* ansi = qobject_cast<TStringGrid*>(g))
            QCOMPARE(ansi->Cells(1, 4), B("m"));
        else
            QCOMPARE(static_cast<TTntStringGrid*>(g)->Cells(1, 4), QStringLiteral("m"));
    }
}

void TestGridPanel::clearCells()
{
    Table t(4, false);
    t.panel->SetCellCode(1, 2, "a");
    t.panel->BackWideGrid->SetCells(1, 4, QStringLiteral("z"));
    t.panel->SelectRow(3);
    t.panel->ClearCells();
    for (int r = 1; r <= 4; ++r) {
        QVERIFY(t.panel->FrontAnsiGrid->Cells(1, r).isEmpty());
        QVERIFY(t.panel->BackWideGrid->Cells(1, r).isEmpty());
    }
    QCOMPARE(t.panel->FrontAnsiGrid->Cells(1, 0), B("ASCII-GBK"));
    QCOMPARE(t.panel->FrontAnsiGrid->Cells(0, 4), B("4"));
    QCOMPARE(t.panel->CurrentRow(), 3);
}

void TestGridPanel::clickFrontRow()
{
    Table t;
    t.click(t.panel->FrontAnsiGrid, 7);
    QCOMPARE(t.panel->CurrentRow(), 7);
    QCOMPARE(t.panel->FrontAnsiGrid->Row(), 7);
    QCOMPARE(t.panel->BackAnsiGrid->Row(), 7);
    QCOMPARE(t.panel->RowScrollBar->Position(), 7);
    QCOMPARE(t.panel->RowScrollBar->Hint(), QStringLiteral("7:100"));
    QCOMPARE(t.notifications, 1);
}

void TestGridPanel::clickBackGridMovesVisibleFront_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("backTag");
    QTest::addColumn<int>("frontTag");
    QTest::newRow("mode 1") << 1 << 3 << 1;
    QTest::newRow("mode 2") << 2 << 3 << 2;
    QTest::newRow("mode 3") << 3 << 4 << 1;
    QTest::newRow("mode 0") << 0 << 4 << 2;
}

void TestGridPanel::clickBackGridMovesVisibleFront()
{
    QFETCH(int, mode);
    QFETCH(int, backTag);
    QFETCH(int, frontTag);
    Table t;
    t.panel->SetGridMode(mode);
    t.notifications = 0;
    t.click(t.grid(backTag), 7);
    QCOMPARE(t.grid(frontTag)->Row(), 7);
    QCOMPARE(t.grid(backTag)->Row(), 7);
    QCOMPARE(t.panel->CurrentRow(), 7);
    QCOMPARE(t.notifications, 1);
}

void TestGridPanel::scrollBarDrivesRow_data()
{
    QTest::addColumn<int>("mode");
    for (int mode = 0; mode <= 3; ++mode)
        QTest::addRow("mode %d", mode) << mode;
}

void TestGridPanel::scrollBarDrivesRow()
{
    QFETCH(int, mode);
    Table t;
    t.panel->SetGridMode(mode);
    TCustomGrid* front = t.panel->VisibleGrid(1);
    TCustomGrid* back = t.panel->VisibleGrid(2);
    t.panel->RowScrollBar->SetPosition(40);
    QCOMPARE(front->Row(), 40);
    QCOMPARE(back->Row(), 40);
    QCOMPARE(t.panel->CurrentRow(), 40);
    QCOMPARE(t.panel->RowScrollBar->Hint(), QStringLiteral("40:100"));
    // As a user would: one step down from the arrow.
    t.panel->RowScrollBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(t.panel->CurrentRow(), 41);
    QCOMPARE(front->Row(), 41);
    QCOMPARE(back->Row(), 41);
}

void TestGridPanel::typingFollowsColumnEncoding_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<B>("code");
    // 中 in each code page: a column must store what its own encoding reads.
    QTest::newRow("GBK") << 0 << B("\xD6\xD0");
    QTest::newRow("Big5") << 1 << B("\xA4\xA4");
    QTest::newRow("Korean") << 2 << B("\xF1\xE9");
    QTest::newRow("Japanese") << 3 << B("\x92\x86");
}

void TestGridPanel::typingFollowsColumnEncoding()
{
    QFETCH(int, encoding);
    QFETCH(B, code);
    Table t;
    t.panel->SetColumnEncoding(1, 0);
    t.panel->SetColumnEncoding(2, 0);
    t.panel->SetColumnEncoding(1, encoding);
    t.panel->SetColumnEncoding(2, encoding);
    t.click(t.panel->FrontAnsiGrid, 4);
    GuiKit::typeText(t.panel->FrontAnsiGrid, QStringLiteral("中"));
    QCOMPARE(t.panel->GetCellCode(1, 4), code);
    t.click(t.panel->BackAnsiGrid, 4);
    GuiKit::typeText(t.panel->BackAnsiGrid, QStringLiteral("中"));
    QCOMPARE(t.panel->GetCellCode(2, 4), code);
}

void TestGridPanel::rowChangePauses()
{
    // Every change of row waits 10 ms (what the converter's users are used
    // to); the same row again does not.
    Table t;
    QElapsedTimer timer;
    timer.start();
    t.panel->SelectRow(7);
    QVERIFY2(timer.elapsed() >= 10, qPrintable(QString::number(timer.elapsed())));
    timer.restart();
    t.panel->SelectRow(7);
    QVERIFY(timer.elapsed() < 10);
}

void TestGridPanel::notificationComesAfterTheMove()
{
    // A handler that moves to another row is followed like any move: the
    // notification comes after the selection is over. (The clicked grid
    // itself moves after its select-cell event, the classic order, so only
    // the table's row, the partner grid and the scroll bar tell.)
    Table t;
    bool moved = false;
    GridChangeEvent->SetHandler([&](QObject*) {
        if (!moved) {
            moved = true;
            t.panel->SelectRow(9);
        }
    });
    t.click(t.panel->FrontAnsiGrid, 5);
    QCOMPARE(t.panel->CurrentRow(), 9);
    QCOMPARE(t.panel->BackAnsiGrid->Row(), 9);
    QCOMPARE(t.panel->RowScrollBar->Position(), 9);
}

void TestGridPanel::failedMoveLeavesSelectionWorking()
{
    Table t(20);
    // The partner grid cannot take the row: the move throws half-way.
    t.panel->BackAnsiGrid->SetRowCount(4);
    QVERIFY_THROWS_EXCEPTION(std::exception, t.panel->FrontAnsiGrid->SetRow(6));
    t.panel->BackAnsiGrid->SetRowCount(21);
    // Later selections still keep the grids on one row.
    t.panel->FrontAnsiGrid->SetRow(2);
    QCOMPARE(t.panel->CurrentRow(), 2);
    QCOMPARE(t.panel->BackAnsiGrid->Row(), 2);
    QCOMPARE(t.panel->RowScrollBar->Position(), 2);
}

void TestGridPanel::leavingRowTrimsCells_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<B>("ansiBefore");
    QTest::addColumn<B>("ansiAfter");
    QTest::addColumn<QString>("wideBefore");
    QTest::addColumn<QString>("wideAfter");
    QTest::newRow("abc -> ab, wide front") << 2 << B("abc") << B("ab") << QStringLiteral("一二")
                                          << QStringLiteral("一");
    QTest::newRow("letter + GBK char keeps a lead byte")
        << 3 << B("A\xB0\xA1") << B("A\xB0") << QStringLiteral("xyz") << QStringLiteral("x");
    QTest::newRow("short cells stay") << 2 << B("ab") << B("ab") << QStringLiteral("a")
                                      << QStringLiteral("a");
}

void TestGridPanel::leavingRowTrimsCells()
{
    QFETCH(int, mode);
    QFETCH(B, ansiBefore);
    QFETCH(B, ansiAfter);
    QFETCH(QString, wideBefore);
    QFETCH(QString, wideAfter);
    Table t(10, false);
    t.panel->SetGridMode(mode); // 2: front wide, back ansi; 3: front ansi, back wide
    t.panel->SelectRow(4);
    TStringGrid* ansi =
        mode == GridModes::FrontUnicode ? t.panel->BackAnsiGrid : t.panel->FrontAnsiGrid;
    TTntStringGrid* wide =
        mode == GridModes::FrontUnicode ? t.panel->FrontWideGrid : t.panel->BackWideGrid;
    ansi->SetCells(1, 4, ansiBefore);
    wide->SetCells(1, 4, wideBefore);
    // The hidden grids are never cut.
    TStringGrid* hiddenAnsi =
        mode == GridModes::FrontUnicode ? t.panel->FrontAnsiGrid : t.panel->BackAnsiGrid;
    hiddenAnsi->SetCells(1, 4, "hidden");
    t.click(mode == GridModes::FrontUnicode ? static_cast<TCustomGrid*>(wide) : ansi, 6);
    QCOMPARE(ansi->Cells(1, 4), ansiAfter);
    QCOMPARE(wide->Cells(1, 4), wideAfter);
    QCOMPARE(hiddenAnsi->Cells(1, 4), B("hidden"));
    QCOMPARE(t.panel->LastSelectedRow(), 6);
}

void TestGridPanel::clickOnCurrentCellEdits()
{
    Table t;
    t.click(t.panel->FrontAnsiGrid, 3);
    t.panel->FrontAnsiGrid->SetCells(1, 3, "abc");
    t.notifications = 0;
    t.click(t.panel->FrontAnsiGrid, 3);
    QCOMPARE(t.notifications, 0);
    QVERIFY(t.panel->FrontAnsiGrid->IsEditingCell());
    QCOMPARE(t.panel->FrontAnsiGrid->Cells(1, 3), B("abc"));
}

void TestGridPanel::noNotificationBeforeHandler()
{
    Table t(100, false);
    int calls = 0;
    GridChangeEvent->SetHandler(nullptr);
    t.click(t.panel->FrontAnsiGrid, 5);
    QCOMPARE(t.panel->CurrentRow(), 5);
    QCOMPARE(t.panel->BackAnsiGrid->Row(), 5);
    GridChangeEvent->SetHandler([&](QObject*) { ++calls; });
    t.click(t.panel->FrontAnsiGrid, 6);
    QCOMPARE(calls, 1);
}

void TestGridPanel::keyUpNotifies()
{
    Table t;
    t.click(t.panel->FrontAnsiGrid, 3);
    t.notifications = 0;
    QObject* sender = nullptr;
    GridChangeEvent->SetHandler([&](QObject* s) {
        ++t.notifications;
        sender = s;
    });
    // An arrow key: once for the move, once for the release.
    QTest::keyClick(t.panel->FrontAnsiGrid->InputWidget(), Qt::Key_Down);
    QCOMPARE(t.panel->CurrentRow(), 4);
    QCOMPARE(t.panel->BackAnsiGrid->Row(), 4);
    QCOMPARE(t.notifications, 2);
    QCOMPARE(sender, t.panel->FrontAnsiGrid);
    // Typing in place: the release already sees the typed text.
    QByteArray seen;
    GridChangeEvent->SetHandler([&](QObject*) { seen = t.panel->GetCellCode(1, 4); });
    QWidget* input = t.panel->FrontAnsiGrid->InputWidget();
    QTest::sendKeyEvent(QTest::Press, input, Qt::Key_unknown, QStringLiteral("中"), {});
    QWidget* focus = QApplication::focusWidget();
    QTest::sendKeyEvent(QTest::Release, focus ? focus : input, Qt::Key_unknown,
                        QStringLiteral("中"), {});
    QCOMPARE(seen, B("\xD6\xD0"));
}

void TestGridPanel::selectRowHint()
{
    Table t;
    t.panel->SelectRow(5);
    QCOMPARE(t.panel->RowScrollBar->Hint(), QStringLiteral("5:100"));
    QCOMPARE(t.panel->CurrentRow(), 5);
    QCOMPARE(t.panel->FrontAnsiGrid->Row(), 5);
    QCOMPARE(t.panel->FrontWideGrid->Row(), 5);
    QCOMPARE(t.panel->BackAnsiGrid->Row(), 5);
    QCOMPARE(t.panel->RowScrollBar->Position(), 5);
    QVERIFY(t.notifications >= 1);
}

QTEST_MAIN(TestGridPanel)
#include "tst_gridpanel.moc"
