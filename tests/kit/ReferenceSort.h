#pragma once

// The exchange sort by front code exactly as it is defined, step by step:
// for each i, for each j > i, exchange entries i and j when Front[j] <
// Front[i]. Quadratic; it is the oracle for the order of equal fronts that
// SortPairsByFront must give, and needs nothing but TCodePair.

#include "Codes.h"

#include <cstddef>
#include <utility>

namespace testkit {

inline void ReferenceSortByFront(TCodePair* entries, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = i + 1; j < count; ++j)
            if (entries[j].Front < entries[i].Front)
                std::swap(entries[i], entries[j]);
}

} // namespace testkit
