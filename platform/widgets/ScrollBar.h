#pragma once

#include <QScrollBar>

#include <functional>

// A scroll bar with a classic interface: Min, Max and Position, a hint shown
// as a tool tip, and a change event that fires only when the position really
// changes, whether the user or the program moved it. One click on an arrow or
// in the track moves one step.
class TScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit TScrollBar(Qt::Orientation kind = Qt::Vertical, QWidget* parent = nullptr);

    int Min() const;
    int Max() const;
    int Position() const;
    void SetMin(int value);
    // A position beyond the new maximum is moved to it (and the change event fires).
    void SetMax(int value);
    // Clamped to Min..Max.
    void SetPosition(int value);

    QString Hint() const;
    void SetHint(const QString& hint);
    void SetShowHint(bool show);

    std::function<void(TScrollBar* sender)> OnChange;

private:
    QString m_hint;
    bool m_showHint = false;
};
