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
// AnsiCodePage. A text that begins with the UTF-8 byte-order mark is UTF-8:
// the Unicode grids get its characters, each byte-string grid the same in
// its own code page; invalid UTF-8, or a character that a shown byte-string
// grid's code page lacks, is a TableTextError naming Name and the line, before
// anything is appended. For TGridPanel::AppendRows.
TGridPanel::TRowsText ImportRows(const TGridPanel& table, QByteArrayView text, int ansiCodePage,
                                 const QString& name);
