#include "Align.h"

#include <QVariant>
#include <QWidget>

namespace {
// A dynamic property, so any widget can be aligned and the panel hears of a
// change through QEvent::DynamicPropertyChange on the child.
constexpr char alignProperty[] = "telvoraAlign";
} // namespace

void SetAlign(QWidget* control, TAlign align)
{
    if (AlignOf(control) == align)
        return;
    control->setProperty(alignProperty, static_cast<int>(align));
}

TAlign AlignOf(const QWidget* control)
{
    const QVariant v = control->property(alignProperty);
    return v.isValid() ? static_cast<TAlign>(v.toInt()) : TAlign::None;
}

const char* AlignPropertyName()
{
    return alignProperty;
}
