#include "ScrollBar.h"

#include "Errors.h"

TScrollBar::TScrollBar(Qt::Orientation kind, QWidget* parent) : QScrollBar(kind, parent)
{
    // The classic control's range and steps: 0 to 100, one unit per arrow or
    // track click.
    setRange(0, 100);
    setSingleStep(1);
    setPageStep(1);
    // The thickness is the platform's own; the length is up to the parent
    // (a panel stretches an aligned bar along its edge).
    resize(sizeHint());
    // valueChanged fires only on a real change, for the user and the program alike.
    connect(this, &QAbstractSlider::valueChanged, this, [this] {
        if (OnChange)
            OnChange(this);
    });
}

int TScrollBar::Min() const
{
    return minimum();
}

int TScrollBar::Max() const
{
    return maximum();
}

int TScrollBar::Position() const
{
    return value();
}

void TScrollBar::SetMin(int value)
{
    if (value > maximum())
        throw RangeError(
            QStringLiteral("滚动条最小值 %1 大于最大值 %2").arg(value).arg(maximum()));
    setMinimum(value);
}

void TScrollBar::SetMax(int value)
{
    if (value < minimum())
        throw RangeError(
            QStringLiteral("滚动条最大值 %1 小于最小值 %2").arg(value).arg(minimum()));
    setMaximum(value);
}

void TScrollBar::SetPosition(int value)
{
    setValue(value); // QAbstractSlider clamps to the range
}

QString TScrollBar::Hint() const
{
    return m_hint;
}

void TScrollBar::SetHint(const QString& hint)
{
    m_hint = hint;
    if (m_showHint)
        setToolTip(hint);
}

void TScrollBar::SetShowHint(bool show)
{
    m_showHint = show;
    setToolTip(show ? m_hint : QString());
}
