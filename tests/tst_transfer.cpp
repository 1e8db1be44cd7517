#include "Codes.h"
#include "Errors.h"
#include "GridPanel.h"
#include "TelvoraEvent.h"

#include <QTest>

#include <memory>

using B = QByteArray;

Q_DECLARE_METATYPE(TCodePair)

namespace {

std::unique_ptr<TGridPanel> newTable(int rows)
{
    auto p = std::make_unique<TGridPanel>();
    p->SetRowHeight(20);
    p->SetGridMode(1);
    p->SetColumnEncoding(1, 0);
    p->SetColumnEncoding(2, 0);
    p->SetRowCount(rows);
    p->SelectRow(1);
    p->ClearCells();
    return p;
}

} // namespace

class TestTransfer : public QObject
{
    Q_OBJECT
private slots:
    void byteStringRoundTrip_data();
    void byteStringRoundTrip();
    void unicodeRoundTrip_data();
    void unicodeRoundTrip();
    void hiddenGridsHoldTheOtherReading();
    void modeAndEncodingsFromSchemeType_data();
    void modeAndEncodingsFromSchemeType();
    void invalidSchemeTypeKeepsMode_data();
    void invalidSchemeTypeKeepsMode();
    void fromGridPanelReadsVisibleGridsOnly_data();
    void fromGridPanelReadsVisibleGridsOnly();
    void emptyTableGivesCountOfRows();
    void refusedCounts_data();
    void refusedCounts();
    void tooManyRowsForRecord();

private:
    GridChangeEventScope notification;
};

void TestTransfer::byteStringRoundTrip_data()
{
    QTest::addColumn<B>("cell");
    QTest::addColumn<quint16>("word");
    QTest::addColumn<B>("back");
    QTest::newRow("A") << B("A") << quint16(0x2041) << B("A");
    QTest::newRow("啊") << B("\xB0\xA1") << quint16(0xB0A1) << B("\xB0\xA1");
    QTest::newRow("empty") << B() << quint16(0x2020) << B();
    QTest::newRow("AB") << B("AB") << quint16(0x4142) << B("AB");
    QTest::newRow("ABC keeps AB") << B("ABC") << quint16(0x4142) << B("AB");
    QTest::newRow("space A") << B(" A") << quint16(0x2041) << B("A");
    QTest::newRow("A space") << B("A ") << quint16(0x4120) << B("A");
    QTest::newRow("single space") << B(" ") << quint16(0x2020) << B();
}

void TestTransfer::byteStringRoundTrip()
{
    QFETCH(B, cell);
    QFETCH(quint16, word);
    QFETCH(B, back);
    auto p = newTable(3);
    p->SetCellCode(1, 2, cell);
    p->SetCellCode(2, 3, cell);
    auto c = std::make_unique<TCodes>();
    c->FromGridPanel(*p);
    QCOMPARE(c->Count, 3);
    QCOMPARE(c->SchemeType, 11);
    QCOMPARE(c->Entries[1].Front, word);
    QCOMPARE(c->Entries[2].Back, word);
    QCOMPARE(c->Entries[0], (TCodePair{0x2020, 0x2020}));
    c->ToGridPanel(*p);
    QCOMPARE(p->GetCellCode(1, 2), back);
    QCOMPARE(p->GetCellCode(2, 3), back);
}

void TestTransfer::unicodeRoundTrip_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<quint16>("word");
    QTest::addColumn<QString>("back");
    QTest::newRow("A") << QStringLiteral("A") << quint16(0x0041) << QStringLiteral("A");
    QTest::newRow("一") << QStringLiteral("一") << quint16(0x4E00) << QStringLiteral("一");
    QTest::newRow("space comes back empty") << QStringLiteral(" ") << quint16(0x0020) << QString();
    QTest::newRow("first of several")
        << QStringLiteral("我们") << quint16(0x6211) << QStringLiteral("我");
    // An empty Unicode cell is stored like any empty cell and reads back as
    // the dagger, which trimming keeps.
    QTest::newRow("empty becomes dagger") << QString() << quint16(0x2020) << QStringLiteral("†");
}

void TestTransfer::unicodeRoundTrip()
{
    QFETCH(QString, cell);
    QFETCH(quint16, word);
    QFETCH(QString, back);
    auto p = newTable(2);
    p->SetGridMode(0);
    p->FrontWideGrid->SetCells(1, 1, cell);
    p->BackWideGrid->SetCells(1, 2, cell);
    auto c = std::make_unique<TCodes>();
    c->FromGridPanel(*p);
    QCOMPARE(c->SchemeType, 55);
    QCOMPARE(c->Entries[0].Front, word);
    QCOMPARE(c->Entries[1].Back, word);
    c->ToGridPanel(*p);
    QCOMPARE(p->GridMode(), 0);
    QCOMPARE(p->FrontWideGrid->Cells(1, 1), back);
    QCOMPARE(p->BackWideGrid->Cells(1, 2), back);
    // The rows both empty show the dagger in both cells.
    QCOMPARE(p->BackWideGrid->Cells(1, 1), QStringLiteral("†"));
}

void TestTransfer::hiddenGridsHoldTheOtherReading()
{
    auto p = newTable(1);
    auto c = std::make_unique<TCodes>();
    c->SchemeType = 55;
    c->Count = 3;
    c->Entries[0] = {0x554A, 0x0041}; // 啊, A
    c->Entries[1] = {0xB0A1, 0x2041}; // the GBK bytes of 啊, then " A"
    c->Entries[2] = {0x0000, 0x2020};
    c->ToGridPanel(*p);
    QCOMPARE(p->RowCount(), 3);
    QCOMPARE(p->FrontWideGrid->Cells(1, 1), QStringLiteral("啊"));
    QCOMPARE(p->FrontAnsiGrid->Cells(1, 1), B("\x55\x4A"));
    QCOMPARE(p->BackAnsiGrid->Cells(1, 1), B("A"));
    QCOMPARE(p->BackWideGrid->Cells(1, 1), QStringLiteral("A"));
    QCOMPARE(p->FrontWideGrid->Cells(1, 2), QString(QChar(0xB0A1)));
    QCOMPARE(p->FrontAnsiGrid->Cells(1, 2), B("\xB0\xA1"));
    QCOMPARE(p->BackAnsiGrid->Cells(1, 2), B("A"));
    QCOMPARE(p->BackWideGrid->Cells(1, 2), QString(QChar(0x2041)));
    QVERIFY(p->FrontWideGrid->Cells(1, 3).isEmpty());
    QVERIFY(p->FrontAnsiGrid->Cells(1, 3).isEmpty());
    QVERIFY(p->BackAnsiGrid->Cells(1, 3).isEmpty());
    QCOMPARE(p->BackWideGrid->Cells(1, 3), QStringLiteral("†"));
}

void TestTransfer::modeAndEncodingsFromSchemeType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mode");
    QTest::addColumn<B>("frontHeader");
    QTest::addColumn<B>("backHeader");
    const char* headers[] = {"ASCII-GBK", "ASCII-Big5", "ASCII-Korean", "ASCII-JP"};
    for (int f = 1; f <= 5; ++f) {
        for (int b = 1; b <= 5; ++b) {
            const int mode = f == 5 ? (b == 5 ? 0 : 2) : (b == 5 ? 3 : 1);
            // A column that becomes Unicode keeps the header it had; the
            // table starts from Korean/Japanese to show that.
            const B front = f == 5 ? B("ASCII-Korean") : B(headers[f - 1]);
            const B back = b == 5 ? B("ASCII-JP") : B(headers[b - 1]);
            QTest::addRow("%d", 10 * f + b) << 10 * f + b << mode << front << back;
        }
    }
}

void TestTransfer::modeAndEncodingsFromSchemeType()
{
    QFETCH(int, type);
    QFETCH(int, mode);
    QFETCH(B, frontHeader);
    QFETCH(B, backHeader);
    auto p = newTable(2);
    p->SetColumnEncoding(1, 2);
    p->SetColumnEncoding(2, 3);
    auto c = std::make_unique<TCodes>();
    c->SchemeType = type;
    c->Count = 2;
    c->ToGridPanel(*p);
    QCOMPARE(p->GridMode(), mode);
    QCOMPARE(p->SchemeType(), type);
    QCOMPARE(p->FrontAnsiGrid->Cells(1, 0), frontHeader);
    QCOMPARE(p->BackAnsiGrid->Cells(1, 0), backHeader);
}

void TestTransfer::invalidSchemeTypeKeepsMode_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("0") << 0;
    QTest::newRow("16") << 16;
    QTest::newRow("56") << 56;
    QTest::newRow("-11") << -11;
    QTest::newRow("105") << 105;
}

void TestTransfer::invalidSchemeTypeKeepsMode()
{
    QFETCH(int, type);
    auto p = newTable(2);
    p->SetColumnEncoding(2, 1);
    p->SetGridMode(3); // 15
    auto c = std::make_unique<TCodes>();
    c->SchemeType = type;
    c->Count = 4;
    c->Entries[3] = {0x2041, 0x0042};
    c->ToGridPanel(*p);
    QCOMPARE(p->RowCount(), 4);
    QCOMPARE(p->FrontAnsiGrid->Cells(1, 4), B("A"));
    QCOMPARE(p->GridMode(), 3);
    QCOMPARE(p->SchemeType(), 15);
    QCOMPARE(p->BackAnsiGrid->Cells(1, 0), B("ASCII-Big5"));
}

void TestTransfer::fromGridPanelReadsVisibleGridsOnly_data()
{
    // Each grid holds a different code, so reading a hidden grid shows.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("type");
    QTest::addColumn<TCodePair>("entry");
    QTest::newRow("0: both Unicode") << 0 << 55 << TCodePair{0x6211, 0x0079};
    QTest::newRow("1: both byte strings") << 1 << 11 << TCodePair{0x7A7A, 0xCBFB};
    QTest::newRow("2: front Unicode") << 2 << 51 << TCodePair{0x6211, 0xCBFB};
    QTest::newRow("3: back Unicode") << 3 << 15 << TCodePair{0x7A7A, 0x0079};
}

void TestTransfer::fromGridPanelReadsVisibleGridsOnly()
{
    QFETCH(int, mode);
    QFETCH(int, type);
    QFETCH(TCodePair, entry);
    auto p = newTable(1);
    p->SetGridMode(mode);
    p->FrontWideGrid->SetCells(1, 1, QStringLiteral("我"));
    p->FrontAnsiGrid->SetCells(1, 1, "zz");
    p->BackAnsiGrid->SetCells(1, 1, "\xCB\xFB");
    p->BackWideGrid->SetCells(1, 1, QStringLiteral("y"));
    auto c = std::make_unique<TCodes>();
    c->FromGridPanel(*p);
    QCOMPARE(c->SchemeType, type);
    QCOMPARE(c->Entries[0], entry);
}

void TestTransfer::emptyTableGivesCountOfRows()
{
    auto p = newTable(100);
    auto c = std::make_unique<TCodes>();
    c->Entries[200] = {1, 1};
    c->FromGridPanel(*p);
    QCOMPARE(c->Count, 100);
    for (int k = 0; k < 100; ++k)
        QCOMPARE(c->Entries[k], (TCodePair{0x2020, 0x2020}));
    QCOMPARE(c->Entries[100], TCodePair{});
    QCOMPARE(c->Entries[200], TCodePair{}); // Clear came first
}

void TestTransfer::refusedCounts_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("0") << 0;
    QTest::newRow("-5") << -5;
    QTest::newRow("22002") << 22002;
    QTest::newRow("huge") << 2000000000;
}

void TestTransfer::refusedCounts()
{
    QFETCH(int, count);
    auto p = newTable(7);
    p->SetColumnEncoding(1, 1); // 21
    p->SetCellCode(1, 2, "x");
    auto c = std::make_unique<TCodes>();
    c->SchemeType = 55;
    c->Count = count;
    QVERIFY_THROWS_EXCEPTION(RangeError, c->ToGridPanel(*p));
    QCOMPARE(p->RowCount(), 7);
    QCOMPARE(p->GridMode(), 1);
    QCOMPARE(p->SchemeType(), 21);
    QCOMPARE(p->GetCellCode(1, 2), B("x"));
}

void TestTransfer::tooManyRowsForRecord()
{
    auto p = newTable(TCodes::Capacity + 1);
    auto c = std::make_unique<TCodes>();
    c->SchemeType = 33;
    c->Count = 5;
    c->Entries[0] = {9, 9};
    try {
        c->FromGridPanel(*p);
        QFAIL("a table larger than the record was taken");
    } catch (const RangeError& e) {
        QCOMPARE(e.message(), QStringLiteral("方案有 22002 行，方案文件最多只能容纳 22001 行"));
    }
    QCOMPARE(c->SchemeType, 33);
    QCOMPARE(c->Count, 5);
    QCOMPARE(c->Entries[0], (TCodePair{9, 9}));
    // The largest table that fits goes through.
    p->SetRowCount(TCodes::Capacity);
    c->FromGridPanel(*p);
    QCOMPARE(c->Count, TCodes::Capacity);
}

QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
