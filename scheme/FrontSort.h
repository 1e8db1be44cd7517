#pragma once

#include "Codes.h"

// Sorts entries[0] to entries[count - 1] ascending by Front, giving entries
// with equal fronts exactly the order that the classic exchange sort gives
// them (for each i, for each j > i, exchange i and j when Front[j] <
// Front[i]); stored scheme files and the converter rely on that order. Runs
// in O(count log count) for any count >= 0 (it is not limited to a scheme's
// capacity); a count of 0 or below does nothing.
void SortPairsByFront(TCodePair* entries, int count);
