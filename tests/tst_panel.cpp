// The panel that places its children by their alignment, as the classic
// forms do, with Resize() running before the placing.

#include "GuiKit.h"
#include "Panel.h"

#include <QTest>

class TestPanel : public QObject
{
    Q_OBJECT
private slots:
    void placesChildrenByAlign();
    void hiddenChildrenTakeNoRoom();
    void resizeRunsBeforePlacing();
};

namespace {

QWidget* child(QWidget* parent, TAlign align, QSize size)
{
    auto* w = new QWidget(parent);
    w->resize(size);
    SetAlign(w, align);
    return w;
}

} // namespace

void TestPanel::placesChildrenByAlign()
{
    GuiKit::Host host(QSize(400, 300));
    TPanel* panel = host.put(new TPanel);
    QWidget* top = child(panel, TAlign::Top, {10, 30});
    QWidget* left = child(panel, TAlign::Left, {50, 10});
    QWidget* right = child(panel, TAlign::Right, {16, 10});
    QWidget* client = child(panel, TAlign::Client, {10, 10});
    QWidget* left2 = child(panel, TAlign::Left, {20, 10});
    QWidget* bottom = child(panel, TAlign::Bottom, {10, 40});
    QWidget* free = child(panel, TAlign::None, {33, 33});
    free->move(5, 5);
    host.showAndWait();

    QCOMPARE(top->geometry(), QRect(0, 0, 400, 30));
    QCOMPARE(bottom->geometry(), QRect(0, 260, 400, 40));
    QCOMPARE(left->geometry(), QRect(0, 30, 50, 230));
    QCOMPARE(left2->geometry(), QRect(50, 30, 20, 230));
    QCOMPARE(right->geometry(), QRect(384, 30, 16, 230));
    QCOMPARE(client->geometry(), QRect(70, 30, 314, 230));
    QCOMPARE(free->geometry(), QRect(5, 5, 33, 33));

    // A child that takes another width or another alignment is placed again.
    left->resize(80, left->height());
    QCOMPARE(client->geometry(), QRect(100, 30, 284, 230));
    SetAlign(left2, TAlign::Right);
    QCOMPARE(left2->geometry(), QRect(364, 30, 20, 230));
    QCOMPARE(client->geometry(), QRect(80, 30, 284, 230));
    host.resize(500, 300);
    QTRY_COMPARE(client->geometry(), QRect(80, 30, 384, 230));

    // The border takes its line from the room.
    panel->SetBorderStyle(TPanel::TBorderStyle::Single);
    QCOMPARE(top->geometry(), QRect(1, 1, 498, 30));
}

void TestPanel::hiddenChildrenTakeNoRoom()
{
    GuiKit::Host host(QSize(400, 300));
    TPanel* panel = host.put(new TPanel);
    QWidget* hiddenLeft = child(panel, TAlign::Left, {50, 10});
    hiddenLeft->hide();
    QWidget* left = child(panel, TAlign::Left, {60, 10});
    QWidget* client = child(panel, TAlign::Client, {10, 10});
    host.showAndWait();
    QCOMPARE(left->geometry(), QRect(0, 0, 60, 300));
    QCOMPARE(client->geometry(), QRect(60, 0, 340, 300));

    hiddenLeft->show();
    QCOMPARE(hiddenLeft->geometry(), QRect(0, 0, 50, 300));
    QCOMPARE(left->geometry(), QRect(50, 0, 60, 300));
    QCOMPARE(client->geometry(), QRect(110, 0, 290, 300));
    left->hide();
    QCOMPARE(client->geometry(), QRect(50, 0, 350, 300));
    delete hiddenLeft;
    QCOMPARE(client->geometry(), QRect(0, 0, 400, 300));
    // Added to a shown panel, a child takes room once it is shown.
    QWidget* late = child(panel, TAlign::Left, {30, 10});
    QCOMPARE(client->geometry(), QRect(0, 0, 400, 300));
    late->show();
    QCOMPARE(client->geometry(), QRect(30, 0, 370, 300));
}

namespace {

// Gives its left child a quarter of its width, as a subclass may in Resize().
class QuarterPanel : public TPanel
{
public:
    QWidget* left = child(this, TAlign::Left, {10, 10});
    QWidget* client = child(this, TAlign::Client, {10, 10});
    QList<int> clientLeftInResize;

protected:
    void Resize() override
    {
        clientLeftInResize << client->x();
        left->resize(width() / 4, left->height());
    }
};

} // namespace

void TestPanel::resizeRunsBeforePlacing()
{
    GuiKit::Host host(QSize(400, 300));
    auto* panel = host.put(new QuarterPanel);
    host.showAndWait();
    QCOMPARE(panel->left->width(), 100);
    QCOMPARE(panel->client->geometry(), QRect(100, 0, 300, 300));

    host.resize(800, 300);
    QTRY_COMPARE(panel->client->geometry(), QRect(200, 0, 600, 300));
    // Each Resize() saw the placing of the size before.
    QCOMPARE(panel->clientLeftInResize.last(), 100);
}

QTEST_MAIN(TestPanel)
#include "tst_panel.moc"
