#pragma once

class QWidget;

// How a control sits in a TPanel, as in a classic form designer: the panel
// places its visible children by this, top and bottom first, then left and
// right, and the client child takes what is left.
enum class TAlign { None, Top, Bottom, Left, Right, Client };

void SetAlign(QWidget* control, TAlign align);
TAlign AlignOf(const QWidget* control);

// The name of the dynamic property that holds the alignment, so a panel can
// tell an alignment change from other property changes of its children.
const char* AlignPropertyName();
