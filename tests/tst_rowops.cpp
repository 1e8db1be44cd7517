// Row editing of the mapping table: inserting, appending, deleting and moving
// rows, removing blank rows, swapping the columns and quick delete, always on
// all four grids at once.

#include "Errors.h"
#include "GridPanel.h"
#include "GuiKit.h"
#include "TelvoraEvent.h"

#include <QTest>

using B = QByteArray;
using S = QString;

namespace {

// The data column (header included) of each of the four grids.
struct Columns
{
    QList<B> fa, ba;
    QList<S> fw, bw;
};

Columns columnsOf(const TGridPanel* p)
{
    return {p->FrontAnsiGrid->Cols(1), p->BackAnsiGrid->Cols(1), p->FrontWideGrid->Cols(1),
            p->BackWideGrid->Cols(1)};
}

// A character that is not blank and tells grid and row apart (rows up to 511).
B ansiMark(int grid, int row)
{
    B code;
    code.append(char(0x81 + 2 * grid + row / 256)).append(char(row % 256));
    return code;
}

S wideMark(int grid, int row)
{
    return S(QChar(char16_t(0x4E00 + 0x400 * grid + row)));
}

// Marks every cell with its own character, then leaves a few truly empty:
// row 2 has an empty back column, row 3 an empty front column (neither row
// is blank). Row 4 holds a line separator in the front Unicode grid and a
// line feed byte in the back byte-string grid: nothing may treat a cell as a
// line of text.
void fillMarks(TGridPanel* p)
{
    Columns c = columnsOf(p);
    for (int r = 1; r <= p->RowCount(); ++r) {
        c.fa[r] = ansiMark(0, r);
        c.ba[r] = ansiMark(1, r);
        c.fw[r] = wideMark(0, r);
        c.bw[r] = wideMark(1, r);
    }
    if (p->RowCount() >= 2) {
        c.ba[2].clear();
        c.bw[2].clear();
    }
    if (p->RowCount() >= 3) {
        c.fa[3].clear();
        c.fw[3].clear();
    }
    if (p->RowCount() >= 4) {
        c.fw[4] = S(QChar(u'\u2028'));
        c.ba[4] = B("\n");
    }
    p->FrontAnsiGrid->SetCols(1, c.fa);
    p->BackAnsiGrid->SetCols(1, c.ba);
    p->FrontWideGrid->SetCols(1, c.fw);
    p->BackWideGrid->SetCols(1, c.bw);
}

// Makes the visible cells of Row blank in several ways (the hidden grids keep
// their characters, so removing the row shows in them too).
void blankVisibleCells(TGridPanel* p, int row)
{
    if (p->FrontIsWide())
        p->FrontWideGrid->SetCells(1, row, S());
    else
        p->FrontAnsiGrid->SetCells(1, row, B());
    if (p->BackIsWide())
        p->BackWideGrid->SetCells(1, row, S(QChar(u'\u2020')));
    else
        p->BackAnsiGrid->SetCells(1, row, B("\t"));
}

// Where each row of the table came from: "2-5,0,e,7": rows 2 to 5 of the
// table before, then a blank row holding spaces (0), then an emptied row (e),
// then row 7.
constexpr int SpaceRow = 0;
constexpr int EmptyRow = -1;

QList<int> parseOrigin(const QString& text)
{
    QList<int> origin;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        if (part == QLatin1StringView("e")) {
            origin << EmptyRow;
        } else if (part.contains(u'-')) {
            const int from = part.section(u'-', 0, 0).toInt();
            const int to = part.section(u'-', 1, 1).toInt();
            for (int r = from; r <= to; ++r)
                origin << r;
        } else {
            origin << part.toInt();
        }
    }
    return origin;
}

template <typename T> T expectedCell(const QList<T>& before, int origin, bool fills, T space)
{
    if (origin == SpaceRow)
        return space;
    if (origin == EmptyRow)
        return T();
    const T& cell = before[origin];
    return fills && cell.isEmpty() ? space : cell;
}

QString shown(const B& cell)
{
    return QString::fromLatin1(cell.toHex(' '));
}

QString shown(const S& cell)
{
    QStringList units;
    for (QChar c : cell)
        units << QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return units.join(u' ');
}

template <typename T>
void compareColumn(const char* grid, const QList<T>& now, const QList<T>& before,
                   const QList<int>& origin, bool fills, const T& space)
{
    QCOMPARE(now.size(), origin.size() + 1);
    QCOMPARE(now[0], before[0]); // the header never moves
    for (int r = 1; r <= origin.size(); ++r) {
        const T expected = expectedCell(before, origin[r - 1], fills, space);
        if (now[r] != expected)
            QFAIL(qPrintable(QStringLiteral("%1 row %2: got [%3], expected [%4]")
                                 .arg(QLatin1StringView(grid))
                                 .arg(r)
                                 .arg(shown(now[r]), shown(expected))));
    }
}

// The table against the one before and where each row came from. With
// fills, the operation turned the empty cells that it kept into spaces.
void compareTable(const TGridPanel* p, const Columns& before, const QList<int>& origin, bool fills)
{
    QCOMPARE(p->RowCount(), int(origin.size()));
    const Columns now = columnsOf(p);
    compareColumn("front byte-string", now.fa, before.fa, origin, fills, B(" "));
    compareColumn("back byte-string", now.ba, before.ba, origin, fills, B(" "));
    compareColumn("front Unicode", now.fw, before.fw, origin, fills, S(u' '));
    compareColumn("back Unicode", now.bw, before.bw, origin, fills, S(u' '));
    // The row numbers number positions.
    for (int r = 1; r <= p->RowCount(); ++r) {
        QCOMPARE(p->FrontAnsiGrid->Cells(0, r), B::number(r));
        QCOMPARE(p->FrontWideGrid->Cells(0, r), S::number(r));
    }
    QCOMPARE(p->FrontAnsiGrid->Cells(0, 0), B("No."));
    QCOMPARE(p->BackWideGrid->Cells(0, 0), QStringLiteral("No."));
    // Blank rows read as a space (00 20 from a Unicode column) or as nothing.
    for (int r = 1; r <= p->RowCount(); ++r) {
        if (origin[r - 1] > 0)
            continue;
        for (int column : {1, 2}) {
            const bool wide = GridModes::ColumnIsWide(column, p->GridMode());
            const B blank = wide ? B("\0 ", 2) : B(" ");
            QCOMPARE(p->GetCellCode(column, r), origin[r - 1] == SpaceRow ? blank : B());
        }
    }
}

// The column with its empty data cells holding a space.
QList<B> spaced(QList<B> cells)
{
    for (qsizetype r = 1; r < cells.size(); ++r)
        if (cells[r].isEmpty())
            cells[r] = B(" ");
    return cells;
}

QList<S> spaced(QList<S> cells)
{
    for (qsizetype r = 1; r < cells.size(); ++r)
        if (cells[r].isEmpty())
            cells[r] = S(u' ');
    return cells;
}

void compareCurrentRow(const TGridPanel* p, int row)
{
    QCOMPARE(p->CurrentRow(), row);
    QCOMPARE(p->VisibleGrid(1)->Row(), row);
    QCOMPARE(p->VisibleGrid(2)->Row(), row);
    QCOMPARE(p->RowScrollBar->Position(), row);
    QCOMPARE(p->RowScrollBar->Hint(), S::number(row) + u':' + S::number(p->RowCount()));
}

// The mapping table in a shown window, as a new scheme in Mode, with marked
// rows and Current as the current row.
struct Table
{
    GuiKit::Host window{QSize(500, 600)};
    TGridPanel* panel = window.put(new TGridPanel);
    int notifications = 0;

    Table(int mode, int rows, int current = 1)
    {
        panel->SetRowHeight(20);
        panel->SetColumnEncoding(1, 0);
        panel->SetColumnEncoding(2, 0);
        panel->SetGridMode(mode);
        panel->SetRowCount(rows);
        panel->ClearCells();
        fillMarks(panel);
        panel->SelectRow(current);
        window.showAndWait();
        GridChangeEvent->SetHandler([this](QObject*) { ++notifications; });
    }
    ~Table() { GridChangeEvent->SetHandler(nullptr); }
};

const char* const ModeNames[] = {"mode 0", "mode 1", "mode 2", "mode 3"};

} // namespace

class TestRowOps : public QObject
{
    Q_OBJECT
private slots:
    void rowEdits_data();
    void rowEdits();
    void blankRows_data();
    void blankRows();
    void deleteEmptyRows_data();
    void deleteEmptyRows();
    void deleteEmptyRowsPastSixteenBits();
    void swapColumns_data();
    void swapColumns();
    void quickDelete_data();
    void quickDelete();

private:
    GridChangeEventScope notification;
};

void TestRowOps::rowEdits_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("current"); // before the operation
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("row"); // the argument; 0 is the current row
    QTest::addColumn<QString>("origin");
    QTest::addColumn<int>("after"); // current row afterwards
    QTest::addColumn<bool>("fills");
    QTest::addColumn<bool>("fails");

    struct Case
    {
        const char* name;
        int rows, current;
        const char* op;
        int row;
        const char* origin;
        int after;
        bool fills, fails;
    };
    const Case cases[] = {
        {"insert at 1 of 100", 100, 1, "insert", 1, "0,1-100", 1, true, false},
        {"insert at current", 10, 5, "insert", 0, "1-4,0,5-10", 5, true, false},
        {"insert before last", 10, 2, "insert", 10, "1-9,0,10", 10, true, false},
        {"append", 10, 3, "append", 0, "1-10,e", 11, false, false},
        {"delete last of 10", 10, 1, "delete", 10, "1-9", 9, true, false},
        {"delete next to last of 10", 10, 1, "delete", 9, "1-8,10", 8, true, false},
        {"delete current of 10", 10, 5, "delete", 0, "1-4,6-10", 5, true, false},
        {"delete row 1 of 2", 2, 2, "delete", 1, "2", 1, true, false},
        {"delete the only row", 1, 1, "delete", 0, "e", 1, false, false},
        {"delete row 1 of 200", 200, 1, "delete", 1, "2-200", 1, true, false},
        {"delete row 1 of 201 empties it", 201, 5, "delete", 1, "e,2-201", 5, false, false},
        {"up on row 5", 10, 5, "up", 0, "1-3,5,4,6-10", 4, true, false},
        {"down on row 3", 10, 1, "down", 3, "1-2,4,3,5-10", 4, true, false},
        {"up on row 1", 10, 1, "up", 0, "1-10", 1, false, false},
        {"down on the last row", 10, 10, "down", 0, "1-10", 10, false, true},
        {"insert before a row past the end", 10, 2, "insert", 11, "1-10", 2, false, true},
        {"delete a row past the end of 201", 201, 2, "delete", 202, "1-201", 2, false, true},
        {"delete row -1", 10, 2, "delete", -1, "1-10", 2, false, true},
        {"up on a row past the end", 10, 2, "up", 11, "1-10", 2, false, true},
    };
    for (int mode = 0; mode < 4; ++mode)
        for (const Case& c : cases)
            QTest::addRow("%s, %s", c.name, ModeNames[mode])
                << mode << c.rows << c.current << S::fromLatin1(c.op) << c.row
                << S::fromLatin1(c.origin) << c.after << c.fills << c.fails;
}

void TestRowOps::rowEdits()
{
    QFETCH(int, mode);
    QFETCH(int, rows);
    QFETCH(int, current);
    QFETCH(QString, op);
    QFETCH(int, row);
    QFETCH(QString, origin);
    QFETCH(int, after);
    QFETCH(bool, fills);
    QFETCH(bool, fails);

    Table t(mode, rows, current);
    TGridPanel* p = t.panel;
    const Columns before = columnsOf(p);
    const auto run = [&] {
        if (op == QLatin1StringView("insert"))
            p->InsertRow(row);
        else if (op == QLatin1StringView("append"))
            p->AppendRow();
        else if (op == QLatin1StringView("delete"))
            p->DeleteRow(row);
        else
            p->MoveRow(op == QLatin1StringView("up"), row);
    };
    if (fails)
        QVERIFY_THROWS_EXCEPTION(RangeError, run());
    else
        run();

    compareTable(p, before, parseOrigin(origin), fills);
    if (QTest::currentTestFailed())
        return;
    compareCurrentRow(p, after);
    // The main window hears of a new current row, and only of that.
    QCOMPARE(t.notifications > 0, after != current);
    QCOMPARE(p->GridMode(), mode);
    QCOMPARE(p->SchemeType(), mode == 0 ? 55 : mode == 1 ? 11 : mode == 2 ? 51 : 15);
}

void TestRowOps::blankRows_data()
{
    // Row 2 of three holds these cells; the hidden grids' cells hold
    // characters, which the test must not look at.
    QTest::addColumn<int>("mode");
    QTest::addColumn<B>("frontAnsi");
    QTest::addColumn<S>("frontWide");
    QTest::addColumn<B>("backAnsi");
    QTest::addColumn<S>("backWide");
    QTest::addColumn<bool>("blank");
    const B a("\xCE\xD2");
    const S w = QStringLiteral("我");
    const auto u = [](char16_t c) { return S(QChar(c)); };

    QTest::newRow("bytes: spaces") << 1 << B(" ") << w << B(" ") << w << true;
    QTest::newRow("bytes: tab, empty") << 1 << B("\t") << w << B() << w << true;
    QTest::newRow("bytes: control bytes") << 1 << B("\x01\x1f") << w << B("\0 ", 2) << w << true;
    QTest::newRow("bytes: letter") << 1 << B("a") << w << B() << w << false;
    QTest::newRow("bytes: space, letter") << 1 << B() << w << B(" a") << w << false;
    QTest::newRow("bytes: GBK ideographic space") << 1 << B("\xA1\xA1") << w << B() << w << false;

    QTest::newRow("Unicode: spaces") << 0 << a << u(u' ') << a << u(u' ') << true;
    QTest::newRow("Unicode: empty") << 0 << a << S() << a << S() << true;
    QTest::newRow("Unicode: rebuilt empty U+2020")
        << 0 << a << u(u'\u2020') << a << u(u'\u2020') << true;
    QTest::newRow("Unicode: tab, U+0001") << 0 << a << u(u'\t') << a << u(u'\x01') << true;
    QTest::newRow("Unicode: only the first unit counts")
        << 0 << a << QStringLiteral(" 我") << a << S() << true;
    QTest::newRow("Unicode: U+201C to U+2018")
        << 0 << a << u(u'\u201C') << a << u(u'\u2018') << false;
    QTest::newRow("Unicode: ideographic space") << 0 << a << u(u'\u3000') << a << S() << false;
    QTest::newRow("Unicode: U+2021") << 0 << a << S() << a << u(u'\u2021') << false;
    QTest::newRow("Unicode: line separator") << 0 << a << u(u'\u2028') << a << S() << false;

    QTest::newRow("mixed 2: U+2020, tab") << 2 << a << u(u'\u2020') << B("\t") << w << true;
    QTest::newRow("mixed 2: empty, letter") << 2 << a << S() << B("x") << w << false;
    QTest::newRow("mixed 3: tab, ideographic space")
        << 3 << B("\t") << w << a << u(u'\u3000') << false;
    QTest::newRow("mixed 3: empty, space") << 3 << B() << w << a << u(u' ') << true;
}

void TestRowOps::blankRows()
{
    QFETCH(int, mode);
    QFETCH(B, frontAnsi);
    QFETCH(S, frontWide);
    QFETCH(B, backAnsi);
    QFETCH(S, backWide);
    QFETCH(bool, blank);

    Table t(mode, 3);
    TGridPanel* p = t.panel;
    p->FrontAnsiGrid->SetCells(1, 2, frontAnsi);
    p->FrontWideGrid->SetCells(1, 2, frontWide);
    p->BackAnsiGrid->SetCells(1, 2, backAnsi);
    p->BackWideGrid->SetCells(1, 2, backWide);
    const Columns before = columnsOf(p);

    QCOMPARE(p->DeleteEmptyRows(), blank ? 1 : 0);
    compareTable(p, before, parseOrigin(blank ? QStringLiteral("1,3") : QStringLiteral("1-3")),
                 blank);
}

void TestRowOps::deleteEmptyRows_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("blankRows");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("found");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<int>("after");
    for (int mode = 0; mode < 4; ++mode) {
        QTest::addRow("none blank, %s", ModeNames[mode])
            << mode << 10 << QStringLiteral("") << 5 << 0 << QStringLiteral("1-10") << 5;
        QTest::addRow("some blank, %s", ModeNames[mode])
            << mode << 10 << QStringLiteral("1,6,10") << 4 << 3 << QStringLiteral("2-5,7-9") << 1;
        QTest::addRow("all 100 blank, %s", ModeNames[mode])
            << mode << 100 << QStringLiteral("1-100") << 7 << 100 << QStringLiteral("0") << 1;
    }
}

void TestRowOps::deleteEmptyRows()
{
    QFETCH(int, mode);
    QFETCH(int, rows);
    QFETCH(QString, blankRows);
    QFETCH(int, current);
    QFETCH(int, found);
    QFETCH(QString, origin);
    QFETCH(int, after);

    Table t(mode, rows, current);
    TGridPanel* p = t.panel;
    for (int r : parseOrigin(blankRows))
        blankVisibleCells(p, r);
    const Columns before = columnsOf(p);

    QCOMPARE(p->DeleteEmptyRows(), found);
    compareTable(p, before, parseOrigin(origin), found > 0);
    compareCurrentRow(p, after);
    QCOMPARE(t.notifications > 0, after != current);
}

void TestRowOps::deleteEmptyRowsPastSixteenBits()
{
    // 70000 rows of which all but every hundredth are blank: more rows and
    // more blank rows than 16 bits or the scheme record could count.
    constexpr int rows = 70000;
    Table t(2, 1);
    TGridPanel* p = t.panel;
    p->SetRowCount(rows);
    Columns c = columnsOf(p);
    for (int r = 1; r <= rows; ++r) {
        const bool kept = r % 100 == 0;
        c.fa[r] = B::number(r);
        c.bw[r] = S::number(r);
        c.fw[r] = kept ? S::number(r) : S();
        c.ba[r] = kept ? B::number(r) : B(" ");
    }
    p->FrontAnsiGrid->SetCols(1, c.fa);
    p->BackAnsiGrid->SetCols(1, c.ba);
    p->FrontWideGrid->SetCols(1, c.fw);
    p->BackWideGrid->SetCols(1, c.bw);

    QCOMPARE(p->DeleteEmptyRows(), rows - rows / 100);
    QCOMPARE(p->RowCount(), rows / 100);
    const Columns now = columnsOf(p);
    for (int r = 1; r <= rows / 100; ++r) {
        const int was = 100 * r;
        QCOMPARE(now.fa[r], B::number(was));
        QCOMPARE(now.ba[r], B::number(was));
        QCOMPARE(now.fw[r], S::number(was));
        QCOMPARE(now.bw[r], S::number(was));
    }
    compareCurrentRow(p, 1);
}

void TestRowOps::swapColumns_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("frontEncoding");
    QTest::addColumn<int>("backEncoding");
    QTest::addColumn<int>("typeBefore");
    QTest::addColumn<int>("typeAfter");
    QTest::addColumn<int>("modeAfter");
    QTest::addColumn<B>("frontHeader"); // of the byte-string grids after one swap
    QTest::addColumn<B>("backHeader");
    QTest::newRow("12 -> 21") << 1 << 0 << 1 << 12 << 21 << 1 << B("ASCII-Big5") << B("ASCII-GBK");
    QTest::newRow("34 -> 43") << 1 << 2 << 3 << 34 << 43 << 1 << B("ASCII-JP") << B("ASCII-Korean");
    QTest::newRow("15 mode 3 -> 51 mode 2")
        << 3 << 0 << 1 << 15 << 51 << 2 << B("ASCII-GBK") << B("ASCII-GBK");
    QTest::newRow("45 mode 3 -> 54 mode 2")
        << 3 << 3 << 2 << 45 << 54 << 2 << B("ASCII-JP") << B("ASCII-JP");
    QTest::newRow("52 mode 2 -> 25 mode 3")
        << 2 << 2 << 1 << 52 << 25 << 3 << B("ASCII-Big5") << B("ASCII-Big5");
    // The byte-string grids are hidden and keep their encodings.
    QTest::newRow("55 stays 55") << 0 << 1 << 2 << 55 << 55 << 0 << B("ASCII-Big5")
                                 << B("ASCII-Korean");
}

void TestRowOps::swapColumns()
{
    QFETCH(int, mode);
    QFETCH(int, frontEncoding);
    QFETCH(int, backEncoding);
    QFETCH(int, typeBefore);
    QFETCH(int, typeAfter);
    QFETCH(int, modeAfter);
    QFETCH(B, frontHeader);
    QFETCH(B, backHeader);

    Table t(mode, 10, 5);
    TGridPanel* p = t.panel;
    p->SetColumnEncoding(1, frontEncoding);
    p->SetColumnEncoding(2, backEncoding);
    p->SetGridMode(mode);
    p->SelectRow(5);
    QCOMPARE(p->SchemeType(), typeBefore);
    const Columns b = columnsOf(p);
    const auto withHeader = [](auto cells, const auto& header) {
        cells[0] = header;
        return cells;
    };
    t.notifications = 0;

    p->SwapColumns();
    QCOMPARE(p->SchemeType(), typeAfter);
    QCOMPARE(p->GridMode(), modeAfter);
    Columns now = columnsOf(p);
    QCOMPARE(now.fa[0], frontHeader);
    QCOMPARE(now.ba[0], backHeader);
    QCOMPARE(now.fw[0], QStringLiteral("Unicode"));
    QCOMPARE(now.bw[0], QStringLiteral("Unicode"));
    // The back column comes from a copy of the front, whose empty cells
    // become spaces in modes 0 and 1; modes 2 and 3 copy the visible columns
    // into the grids that show them next.
    switch (mode) {
    case 0:
        QCOMPARE(now.fw, b.bw);
        QCOMPARE(now.bw, spaced(b.fw));
        QCOMPARE(now.fa, withHeader(b.fa, frontHeader));
        QCOMPARE(now.ba, withHeader(b.ba, backHeader));
        break;
    case 1:
        QCOMPARE(now.fa, withHeader(b.ba, frontHeader));
        QCOMPARE(now.ba, withHeader(spaced(b.fa), backHeader));
        QCOMPARE(now.fw, b.fw);
        QCOMPARE(now.bw, b.bw);
        break;
    case 2:
        QCOMPARE(now.fa, withHeader(b.ba, frontHeader));
        QCOMPARE(now.bw, b.fw);
        QCOMPARE(now.fw, b.fw);
        QCOMPARE(now.ba, withHeader(b.ba, backHeader));
        break;
    case 3:
        QCOMPARE(now.ba, withHeader(b.fa, backHeader));
        QCOMPARE(now.fw, b.bw);
        QCOMPARE(now.fa, withHeader(b.fa, frontHeader));
        QCOMPARE(now.bw, b.bw);
        break;
    }
    // Modes 0 and 1 keep the current row and tell nobody; modes 2 and 3
    // change the mode, which makes row 1 current.
    if (mode <= 1) {
        compareCurrentRow(p, 5);
        QCOMPARE(t.notifications, 0);
    } else {
        compareCurrentRow(p, 1);
        QVERIFY(t.notifications > 0);
    }

    // Swapping back gives every character back; in modes 0 and 1 the empty
    // cells of both visible columns now hold spaces.
    p->SwapColumns();
    QCOMPARE(p->SchemeType(), typeBefore);
    QCOMPARE(p->GridMode(), mode);
    now = columnsOf(p);
    switch (mode) {
    case 0:
        QCOMPARE(now.fw, spaced(b.fw));
        QCOMPARE(now.bw, spaced(b.bw));
        break;
    case 1:
        QCOMPARE(now.fa, spaced(b.fa));
        QCOMPARE(now.ba, spaced(b.ba));
        break;
    case 2:
        QCOMPARE(now.fw, b.fw);
        QCOMPARE(now.ba, b.ba);
        break;
    case 3:
        QCOMPARE(now.fa, b.fa);
        QCOMPARE(now.bw, b.bw);
        break;
    }
}

void TestRowOps::quickDelete_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("quickDelete");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("current"); // before the click
    QTest::addColumn<bool>("inBack"); // the visible back grid, else the front one
    QTest::addColumn<QPoint>("cell"); // column, row
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<int>("after");
    const QPoint row7(1, 7);
    for (int mode = 0; mode < 4; ++mode) {
        const char* m = ModeNames[mode];
        QTest::addRow("on, 50 rows, %s", m)
            << mode << true << 50 << 1 << false << row7 << Qt::LeftButton << 1
            << QStringLiteral("1-6,8-50") << 7;
        QTest::addRow("on, 50 rows, back grid, %s", m)
            << mode << true << 50 << 1 << true << row7 << Qt::LeftButton << 1
            << QStringLiteral("1-6,8-50") << 7;
        QTest::addRow("on, 300 rows empties, %s", m)
            << mode << true << 300 << 1 << false << row7 << Qt::LeftButton << 1
            << QStringLiteral("1-6,e,8-300") << 7;
        // A click that makes no row current deletes the current one.
        QTest::addRow("on, header, right button, %s", m)
            << mode << true << 50 << 3 << true << QPoint(1, 0) << Qt::RightButton << 1
            << QStringLiteral("1-2,4-50") << 3;
        QTest::addRow("on, number column, %s", m)
            << mode << true << 50 << 3 << false << QPoint(0, 7) << Qt::LeftButton << 1
            << QStringLiteral("1-2,4-50") << 3;
        // The second click on the row that took row 7's place opens its editor;
        // the clicks after it land in the editor and delete all the same.
        QTest::addRow("on, four clicks, 50 rows, %s", m)
            << mode << true << 50 << 1 << false << row7 << Qt::LeftButton << 4
            << QStringLiteral("1-6,11-50") << 7;
        QTest::addRow("on, four clicks, back grid, 300 rows, %s", m)
            << mode << true << 300 << 1 << true << row7 << Qt::LeftButton << 4
            << QStringLiteral("1-6,e,8-300") << 7;
        QTest::addRow("off, %s", m) << mode << false << 50 << 1 << true << row7 << Qt::LeftButton
                                    << 1 << QStringLiteral("1-50") << 7;
    }
}

void TestRowOps::quickDelete()
{
    QFETCH(int, mode);
    QFETCH(bool, quickDelete);
    QFETCH(int, rows);
    QFETCH(int, current);
    QFETCH(bool, inBack);
    QFETCH(QPoint, cell);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, clicks);
    QFETCH(QString, origin);
    QFETCH(int, after);

    Table t(mode, rows, current);
    TGridPanel* p = t.panel;
    p->SetQuickDelete(quickDelete);
    const Columns before = columnsOf(p);
    const QList<int> rowsAfter = parseOrigin(origin);

    TCustomGrid* clicked = inBack ? p->VisibleGrid(2) : p->VisibleGrid(1);
    for (int i = 0; i < clicks; ++i)
        GuiKit::clickCell(clicked, cell.x(), cell.y(), button);
    QCOMPARE(clicked->IsEditingCell(), clicks > 1);
    compareTable(p, before, rowsAfter, rowsAfter.size() < rows);
    compareCurrentRow(p, after);
}

QTEST_MAIN(TestRowOps)
#include "tst_rowops.moc"
