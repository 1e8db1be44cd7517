#include "TelvoraEvent.h"

#include <utility>

TTelvoraEvent* GridChangeEvent = nullptr;

void TTelvoraEvent::SetHandler(Handler handler)
{
    OnChange = std::move(handler);
}

void TTelvoraEvent::Fire(QObject* sender) const
{
    if (OnChange)
        OnChange(sender);
}

void CreateGridChangeEvent()
{
    if (!GridChangeEvent)
        GridChangeEvent = new TTelvoraEvent;
}

void FreeGridChangeEvent()
{
    delete GridChangeEvent;
    GridChangeEvent = nullptr;
}
