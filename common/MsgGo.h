#pragma once

// Window messages between this program and the converter: finding a
// top-level window, sending it a message with a text, bringing it up. On top
// of the window services (platform/WindowServices.h), which the converter
// uses for its side.

#include "WindowServices.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

using TWindowHandle = WindowServices::THandle;

// The top-level window whose class and caption are both exactly these, or 0.
TWindowHandle FindTopLevelWindow(const QString& className, const QString& caption);

// The converter's main window (ConverterWindow.h), or 0: how the editor and a
// second start of the converter both find it.
TWindowHandle FindConverterWindow();

// Sends Msg with WParam to Window and waits until the receiver has handled it.
// An empty Text goes as lParam 0; any other (at most 254 bytes) goes as a
// global atom that the receiver reads back, the atom widened with zero bits.
// The atom is not deleted afterwards: the receiver may read it later. The
// receiver's answer; nothing when the window is gone, the text could not
// become an atom, or no answer came within Bound.
std::optional<std::intptr_t> SendAtomMessage(TWindowHandle Window, std::uint16_t Msg,
                                             std::uint16_t WParam, const QByteArray& Text,
                                             WindowServices::TBound Bound = WindowServices::Forever);

// Shows Window normally and activates it; nothing for 0.
void RestoreWindow(TWindowHandle Window);
