#include "GuiKit.h"

#include "Grid.h"
#include "ScrollBar.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <stdexcept>

namespace GuiKit {

void ensureOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}

namespace {

// Before main(), so a plain QTEST_MAIN gets the offscreen platform too.
const bool offscreenChosen = (ensureOffscreen(), true);

[[noreturn]] void fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

QWidget* keyTarget(TCustomGrid* grid)
{
    if (QWidget* editor = grid->Editor())
        return editor;
    QWidget* focus = QApplication::focusWidget();
    if (focus && grid->isAncestorOf(focus))
        return focus;
    return grid->InputWidget();
}

Qt::Key keyOf(QChar c)
{
    const char16_t u = c.toUpper().unicode();
    if ((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u' ')
        return Qt::Key(u);
    return Qt::Key_unknown;
}

} // namespace

Host::Host(QSize size) : m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    resize(size);
}

void Host::add(QWidget* control)
{
    m_layout->addWidget(control);
}

void Host::showAndWait()
{
    show();
    if (!QTest::qWaitForWindowExposed(this))
        fail(QStringLiteral("the test window was never exposed"));
    activateWindow();
    if (!QTest::qWaitForWindowActive(this))
        fail(QStringLiteral("the test window never became active"));
}

void clickCell(TCustomGrid* grid, int col, int row, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers)
{
    const QRect cell = grid->CellRect(col, row);
    if (cell.isEmpty())
        fail(QStringLiteral("cell (%1, %2) is not in view").arg(col).arg(row));
    const QPoint inGrid = grid->InputWidget()->mapTo(grid, cell.center());
    QWidget* target = grid->childAt(inGrid);
    if (!target)
        fail(QStringLiteral("nothing is drawn at cell (%1, %2)").arg(col).arg(row));
    QTest::mouseClick(target, button, modifiers, target->mapFrom(grid, inGrid));
}

void pressAndReleaseKey(QWidget* widget, Qt::Key key, const QString& text,
                        Qt::KeyboardModifiers modifiers)
{
    QTest::sendKeyEvent(QTest::Press, widget, key, text, modifiers);
    QTest::sendKeyEvent(QTest::Release, widget, key, text, modifiers);
}

void pressAndReleaseKey(TCustomGrid* grid, Qt::Key key, const QString& text,
                        Qt::KeyboardModifiers modifiers)
{
    // The press may open or close the editor; the release follows the focus.
    QTest::sendKeyEvent(QTest::Press, keyTarget(grid), key, text, modifiers);
    QTest::sendKeyEvent(QTest::Release, keyTarget(grid), key, text, modifiers);
}

void typeText(QWidget* widget, const QString& text)
{
    for (QChar c : text)
        pressAndReleaseKey(widget, keyOf(c), QString(c));
}

void typeText(TCustomGrid* grid, const QString& text)
{
    for (QChar c : text)
        pressAndReleaseKey(grid, keyOf(c), QString(c));
}

void wheel(TCustomGrid* grid, int notches)
{
    QWidget* area = grid->InputWidget();
    const QPointF at = QRectF(area->rect()).center();
    const QPointF global = area->mapToGlobal(at);
    const int step = notches > 0 ? -120 : 120;
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent event(at, global, QPoint(), QPoint(0, step), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(area, &event);
    }
}

void dragScrollBar(TScrollBar* bar, int position)
{
    bar->setSliderDown(true);
    bar->setSliderPosition(position);
    bar->setSliderDown(false);
}

void stepScrollBar(TScrollBar* bar, int steps)
{
    const auto action =
        steps > 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub;
    for (int i = 0; i < std::abs(steps); ++i)
        bar->triggerAction(action);
}

} // namespace GuiKit
