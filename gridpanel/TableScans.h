#pragma once

#include "TableScan.h"

#include <QList>

class TGridPanel;

// The table scans applied to the mapping table's visible columns, each read
// once. Rows are data row numbers; 0 means none found.

// The upper row of the first pair of neighbouring rows from Start on with
// equal front codes.
int FindEqualNeighbours(const TGridPanel& table, int start);
// The first row from Start on whose front code equals its back code.
int FindEqualFrontBack(const TGridPanel& table, int start);
// The first row after the current one, wrapping round to it, in which either
// column holds one of Codes.
int FindCode(const TGridPanel& table, const TSearchCodes& codes);

// The extraction lists: every row of every run of neighbouring equal fronts,
// and every row whose front equals its back, ascending.
QList<int> ListEqualNeighbours(const TGridPanel& table);
QList<int> ListEqualFrontBack(const TGridPanel& table);
