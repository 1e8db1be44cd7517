#pragma once

#include "Align.h"

#include <QFrame>

// A panel that places its children by their TAlign (Align.h): children
// aligned Top, Bottom, Left and Right keep their height or width and take
// their edge in creation order; the Client child fills the rest. Hidden
// children take no room. After every change of its own size the panel first
// calls Resize() and then places its children, so a subclass may set the
// widths of its children in Resize().
class TPanel : public QFrame
{
    Q_OBJECT
public:
    enum class TBorderStyle { None, Single };

    explicit TPanel(QWidget* parent = nullptr);

    TBorderStyle BorderStyle() const;
    void SetBorderStyle(TBorderStyle style);

    // Places the children again; called by itself on size changes and when a
    // child is shown, hidden, added, removed or resized.
    void Realign();

protected:
    // Called whenever the panel's size has changed, before its children are
    // placed. Does nothing here.
    virtual void Resize();

    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TBorderStyle m_borderStyle = TBorderStyle::None;
    bool m_aligning = false;
};
