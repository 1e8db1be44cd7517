// Halving with the classic rounding, which both column layouts share.

#include "Rounding.h"

#include <QTest>

class TestRounding : public QObject
{
    Q_OBJECT
private slots:
    void halfRoundedToEven_data();
    void halfRoundedToEven();
};

void TestRounding::halfRoundedToEven_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("half");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("even 314") << 314 << 157;
    QTest::newRow("0.5 down to 0") << 1 << 0;
    QTest::newRow("1.5 up to 2") << 3 << 2;
    QTest::newRow("2.5 down to 2") << 5 << 2;
    QTest::newRow("290.5 down to 290") << 581 << 290;
    QTest::newRow("291.5 up to 292") << 583 << 292;
    QTest::newRow("-0.5 up to 0") << -1 << 0;
    QTest::newRow("-1.5 down to -2") << -3 << -2;
    QTest::newRow("-2.5 up to -2") << -5 << -2;
    QTest::newRow("-4") << -8 << -4;
}

void TestRounding::halfRoundedToEven()
{
    QFETCH(int, n);
    QFETCH(int, half);
    QCOMPARE(HalfRoundedToEven(n), half);
}

QTEST_GUILESS_MAIN(TestRounding)
#include "tst_rounding.moc"
