// The scroll bar: a clamped position, a change event only on a real change
// (the user's drags and clicks included), and the hint as its tool tip.

#include "Errors.h"
#include "GuiKit.h"
#include "ScrollBar.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestScrollBar : public QObject
{
    Q_OBJECT
private slots:
    void clamps_data();
    void clamps();
    void changeOnlyOnRealChange();
    void userMovesRaiseChange();
    void hintAsToolTip();
    void refusesInvertedRange();
};

void TestScrollBar::clamps_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected"); // range 1 to 100
    QTest::newRow("inside") << 40 << 40;
    QTest::newRow("below") << 0 << 1;
    QTest::newRow("above") << 101 << 100;
    QTest::newRow("far below") << -5000 << 1;
}

void TestScrollBar::clamps()
{
    QFETCH(int, position);
    QFETCH(int, expected);
    TScrollBar bar;
    bar.SetMin(1);
    bar.SetMax(100);
    bar.SetPosition(position);
    QCOMPARE(bar.Position(), expected);
}

void TestScrollBar::changeOnlyOnRealChange()
{
    TScrollBar bar;
    bar.SetMin(1);
    bar.SetMax(100);
    bar.SetPosition(50);
    QList<int> changes;
    bar.OnChange = [&](TScrollBar* sender) { changes << sender->Position(); };

    bar.SetPosition(50);
    bar.SetMax(80);
    QCOMPARE(changes, QList<int>{});
    bar.SetPosition(60);
    QCOMPARE(changes, QList<int>{60});
    bar.SetPosition(500); // clamped to 80
    bar.SetPosition(80);
    QCOMPARE(changes, (QList<int>{60, 80}));
    bar.SetMax(30); // the position follows the maximum, once
    QCOMPARE(bar.Position(), 30);
    QCOMPARE(changes, (QList<int>{60, 80, 30}));
}

void TestScrollBar::userMovesRaiseChange()
{
    GuiKit::Host host(QSize(20, 300));
    TScrollBar* bar = host.put(new TScrollBar(Qt::Vertical));
    bar->SetMin(1);
    bar->SetMax(100);
    host.showAndWait();
    GuiKit::Counter changes;
    bar->OnChange = changes.handler();

    GuiKit::dragScrollBar(bar, 40);
    QCOMPARE(bar->Position(), 40);
    QCOMPARE(changes.count, 1);
    GuiKit::stepScrollBar(bar, 2); // one step per click
    QCOMPARE(bar->Position(), 42);
    QCOMPARE(changes.count, 3);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(10, 290)); // in the track
    QCOMPARE(bar->Position(), 43);
    GuiKit::dragScrollBar(bar, 43);
    QCOMPARE(changes.count, 4);
}

void TestScrollBar::hintAsToolTip()
{
    TScrollBar bar;
    bar.SetHint(u"5:100"_s);
    QCOMPARE(bar.toolTip(), QString());
    bar.SetShowHint(true);
    QCOMPARE(bar.toolTip(), u"5:100"_s);
    bar.SetHint(u"6:100"_s);
    QCOMPARE(bar.Hint(), u"6:100"_s);
    QCOMPARE(bar.toolTip(), u"6:100"_s);
    bar.SetShowHint(false);
    QCOMPARE(bar.toolTip(), QString());
}

void TestScrollBar::refusesInvertedRange()
{
    TScrollBar bar;
    bar.SetMin(1);
    bar.SetMax(100);
    QVERIFY_THROWS_EXCEPTION(RangeError, bar.SetMax(0));
    QVERIFY_THROWS_EXCEPTION(RangeError, bar.SetMin(101));
    QCOMPARE(bar.Min(), 1);
    QCOMPARE(bar.Max(), 100);
}

QTEST_MAIN(TestScrollBar)
#include "tst_scrollbar.moc"
