#include "Panel.h"

#include <QChildEvent>
#include <QDynamicPropertyChangeEvent>
#include <QResizeEvent>
#include <QScopedValueRollback>

TPanel::TPanel(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

TPanel::TBorderStyle TPanel::BorderStyle() const
{
    return m_borderStyle;
}

void TPanel::SetBorderStyle(TBorderStyle style)
{
    m_borderStyle = style;
    if (style == TBorderStyle::Single) {
        setFrameShape(QFrame::Box);
        setFrameShadow(QFrame::Plain);
        setLineWidth(1);
    } else {
        setFrameShape(QFrame::NoFrame);
    }
    // The frame takes room from the children.
    Realign();
}

void TPanel::Resize() {}

void TPanel::Realign()
{
    if (m_aligning)
        return;
    const QScopedValueRollback busy(m_aligning, true);

    QList<QWidget*> controls;
    for (QObject* child : children()) {
        QWidget* w = qobject_cast<QWidget*>(child);
        // isHidden() is true only for a child hidden on purpose (or not yet
        // shown in a shown panel), which is what takes no room.
        if (w && !w->isWindow() && !w->isHidden() && AlignOf(w) != TAlign::None)
            controls.append(w);
    }

    QRect room = contentsRect();
    const auto place = [&](TAlign align) {
        for (QWidget* w : std::as_const(controls)) {
            if (AlignOf(w) != align)
                continue;
            switch (align) {
            case TAlign::Top:
                w->setGeometry(room.left(), room.top(), room.width(), w->height());
                room.setTop(room.top() + w->height());
                break;
            case TAlign::Bottom:
                w->setGeometry(room.left(), room.bottom() + 1 - w->height(), room.width(),
                               w->height());
                room.setBottom(room.bottom() - w->height());
                break;
            case TAlign::Left:
                w->setGeometry(room.left(), room.top(), w->width(), room.height());
                room.setLeft(room.left() + w->width());
                break;
            case TAlign::Right:
                w->setGeometry(room.right() + 1 - w->width(), room.top(), w->width(),
                               room.height());
                room.setRight(room.right() - w->width());
                break;
            case TAlign::Client:
                w->setGeometry(room.left(), room.top(), std::max(0, room.width()),
                               std::max(0, room.height()));
                break;
            case TAlign::None:
                break;
            }
        }
    };
    place(TAlign::Top);
    place(TAlign::Bottom);
    place(TAlign::Left);
    place(TAlign::Right);
    place(TAlign::Client);
}

void TPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    {
        // The widths Resize() gives the children are placed once, afterwards.
        const QScopedValueRollback busy(m_aligning, true);
        Resize();
    }
    Realign();
}

bool TPanel::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
            w->installEventFilter(this);
            Realign();
        }
        break;
    case QEvent::ChildRemoved:
        // A child being deleted no longer tells that it was a widget; placing
        // the rest again is cheap either way.
        static_cast<QChildEvent*>(event)->child()->removeEventFilter(this);
        Realign();
        break;
    default:
        break;
    }
    return QFrame::event(event);
}

bool TPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->parent() == this) {
        switch (event->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            Realign();
            break;
        case QEvent::Resize:
            // The sizes the panel gives its children come back here; only a
            // size the child took by itself calls for placing again.
            if (!m_aligning)
                Realign();
            break;
        case QEvent::DynamicPropertyChange:
            if (static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() ==
                AlignPropertyName())
                Realign();
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}
