#pragma once

#include "GridPanel.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The table as text lines and back (the line format of LineFormat.h), over
// the visible grids, whose cells are the codes GetCellCode reads.

// Every row, 1 to RowCount, as an export line.
QByteArray ExportText(const TGridPanel& table);

// The listed rows, in the list's order, as extraction lines (the codes byte
// for byte).
QByteArray ExtractionText(const TGridPanel& table, const QList<int>& rows);

// One row per line of Text, both grids of each column filled: the byte-string
// grids with the fields' bytes, the Unicode grids with them decoded with
// AnsiCodePage. For TGridPanel::AppendRows.
TGridPanel::TRowsText ImportRows(QByteArrayView text, int ansiCodePage);
