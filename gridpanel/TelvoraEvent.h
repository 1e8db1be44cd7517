#pragma once

#include <functional>

class QObject;

// Holds the one handler that hears about changes of the mapping table: the
// table fires it without knowing who listens.
class TTelvoraEvent
{
public:
    using Handler = std::function<void(QObject* sender)>;

    // Replaces any earlier handler.
    void SetHandler(Handler handler);
    // Calls the handler with Sender, if there is one.
    void Fire(QObject* sender) const;

private:
    Handler OnChange;
};

// The program's single change notification: created by the main block before
// the main window and freed after the message loop has ended.
extern TTelvoraEvent* GridChangeEvent;

void CreateGridChangeEvent();
void FreeGridChangeEvent();

// Creates the change notification for as long as it lives; the main block
// holds one around the main window, and so do the suites that drive it.
class GridChangeEventScope
{
public:
    GridChangeEventScope() { CreateGridChangeEvent(); }
    ~GridChangeEventScope() { FreeGridChangeEvent(); }
    GridChangeEventScope(const GridChangeEventScope&) = delete;
    GridChangeEventScope& operator=(const GridChangeEventScope&) = delete;
};
