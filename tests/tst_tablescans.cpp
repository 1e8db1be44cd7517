// The table scans: the rules on plain columns, and the same rules applied to
// the mapping table's visible grids in every grid mode.

#include "Code.h"
#include "GridPanel.h"
#include "TableScan.h"
#include "TableScans.h"

#include <QTest>

using B = QByteArray;
using Rows = QList<int>;

namespace {

// A letter stands for a two-byte code, '.' for an empty cell.
B codeOf(char c)
{
    return c == '.' ? B() : B("\x4E") + c;
}

// Row 0 is the header, never read.
QList<B> columnOf(const char* letters)
{
    QList<B> column{B("header")};
    for (const char* p = letters; *p; ++p)
        column.append(codeOf(*p));
    return column;
}

// A record's entries seen as a column of code words.
struct WordColumn
{
    const QList<CodeWord>& words;
    CodeWord operator[](int row) const { return words[row - 1]; }
};

} // namespace

class TestTableScans : public QObject
{
    Q_OBJECT
private slots:
    void scans_data();
    void scans();
    void recordView();
    void search_data();
    void search();
};

void TestTableScans::scans_data()
{
    QTest::addColumn<QByteArray>("fronts");
    QTest::addColumn<QByteArray>("backs");
    QTest::addColumn<Rows>("neighbours");
    QTest::addColumn<Rows>("frontBack");
    QTest::newRow("runs of two and three") << B("AABCCCD") << B("xxxxxxx") << Rows{1, 2, 4, 5, 6}
                                           << Rows{};
    QTest::newRow("equal but not neighbours") << B("ABA") << B("xyz") << Rows{} << Rows{};
    QTest::newRow("all five equal") << B("AAAAA") << B("AxAxA") << Rows{1, 2, 3, 4, 5}
                                    << Rows{1, 3, 5};
    QTest::newRow("runs meet at the end") << B("ABBCC") << B("xBxxC") << Rows{2, 3, 4, 5}
                                          << Rows{2, 5};
    QTest::newRow("empty cells are equal") << B("..A.") << B(".xA.") << Rows{1, 2}
                                           << Rows{1, 3, 4};
    QTest::newRow("one row") << B("A") << B("A") << Rows{} << Rows{1};
}

void TestTableScans::scans()
{
    QFETCH(QByteArray, fronts);
    QFETCH(QByteArray, backs);
    QFETCH(Rows, neighbours);
    QFETCH(Rows, frontBack);
    const int n = int(fronts.size());

    const QList<B> front = columnOf(fronts.constData());
    const QList<B> back = columnOf(backs.constData());
    QCOMPARE(EqualNeighbourRows(front, n), neighbours);
    QCOMPARE(EqualFrontBackRows(front, back, n), frontBack);

    // The table, whichever grids show its columns, gives the same lists, and
    // the step-wise finds walk the same rows.
    for (int mode = 0; mode <= 3; ++mode) {
        TGridPanel table;
        table.SetGridMode(mode);
        table.SetRowCount(n);
        for (int r = 1; r <= n; ++r) {
            table.SetCellCode(1, r, front[r]);
            table.SetCellCode(2, r, back[r]);
        }
        const QByteArray where = "mode " + QByteArray::number(mode);
        QVERIFY2(ListEqualNeighbours(table) == neighbours, where.constData());
        QVERIFY2(ListEqualFrontBack(table) == frontBack, where.constData());

        Rows upper;
        for (int r = FindEqualNeighbours(table, 1); r != 0; r = FindEqualNeighbours(table, r + 1))
            upper.append(r);
        Rows pairs;
        for (int r : upper)
            pairs << r << r + 1;
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        QVERIFY2(pairs == neighbours, where.constData());

        Rows found;
        for (int r = FindEqualFrontBack(table, 1); r != 0; r = FindEqualFrontBack(table, r + 1))
            found.append(r);
        QVERIFY2(found == frontBack, where.constData());
    }
}

void TestTableScans::recordView()
{
    // The record's code words: an empty cell is stored as two spaces, so it
    // equals a cell of two spaces there.
    const QList<CodeWord> fronts{CodeWordOf(B()), CodeWordOf(B("  ")), 0x4E41, 0x4E41, 0x4E42};
    const QList<CodeWord> backs{0x2020, 0x4E42, 0x4E41, 0, 0};
    const WordColumn front{fronts}, back{backs};
    QCOMPARE(EqualNeighbourRows(front, 5), (Rows{1, 2, 3, 4}));
    QCOMPARE(EqualFrontBackRows(front, back, 5), (Rows{1, 3}));
    QCOMPARE(FirstEqualNeighbours(front, 2, 5), 3);
    QCOMPARE(FirstEqualFrontBack(front, back, 2, 5), 3);
}

void TestTableScans::search_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("current");
    QTest::addColumn<B>("s1");
    QTest::addColumn<B>("s2");
    QTest::addColumn<int>("row");
    // Fronts ABCA, backs xyBz.
    for (int mode = 0; mode <= 3; ++mode) {
        const auto row = [mode](const char* what) -> QTestData& {
            return QTest::newRow(qPrintable(QStringLiteral("mode %1: %2").arg(mode).arg(
                QLatin1StringView(what))))
                   << mode;
        };
        row("next after the current row") << 1 << codeOf('A') << B() << 4;
        row("wraps to the top") << 4 << codeOf('A') << B() << 1;
        row("the back column too") << 1 << B("none") << codeOf('B') << 2;
        row("the current row last") << 3 << codeOf('C') << B() << 3;
        row("not found") << 2 << codeOf('Q') << B("\x4E") << 0;
    }
}

void TestTableScans::search()
{
    QFETCH(int, mode);
    QFETCH(int, current);
    QFETCH(B, s1);
    QFETCH(B, s2);
    QFETCH(int, row);
    TGridPanel table;
    table.SetGridMode(mode);
    table.SetRowCount(4);
    const QList<B> front = columnOf("ABCA"), back = columnOf("xyBz");
    for (int r = 1; r <= 4; ++r) {
        table.SetCellCode(1, r, front[r]);
        table.SetCellCode(2, r, back[r]);
    }
    table.SelectRow(current);
    QCOMPARE(FindCode(table, TSearchCodes{s1, s2}), row);
}

QTEST_MAIN(TestTableScans)
#include "tst_tablescans.moc"
