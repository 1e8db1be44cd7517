#pragma once

// What the portable senders and windows of one process share: the handles
// given out, and the windows this process has open, which its own sends
// reach directly (waiting on a socket that only this thread serves would
// never end).

#include "PortableWire.h"
#include "WindowServices.h"

#include <QString>

#include <optional>
#include <string>

namespace WindowServices::Local {

// The handle of an endpoint path: the same path always gives the same one.
THandle HandleFor(const QString& endpointPath);
std::optional<QString> PathOf(THandle window);

void SetLastError(const std::string& reason);
void SetLastError(const QString& reason);

// Open windows of this process by endpoint path.
void AddWindow(const QString& endpointPath, TWindow::TImpl* window);
void RemoveWindow(const QString& endpointPath);
TWindow::TImpl* WindowAt(const QString& endpointPath);

// Handles a request as the window would for a connection; the answer's result.
std::intptr_t Serve(TWindow::TImpl& window, const Wire::TRequest& request);

} // namespace WindowServices::Local
