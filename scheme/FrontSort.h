#pragma once

#include "Codes.h"

// The order of the classic exchange sort by front code (for each i, for each
// j > i, exchange i and j when Front[j] < Front[i]), computed without doing
// its exchanges one by one. Stored scheme files and the converter rely on the
// order that it gives to equal fronts, so every kernel gives exactly that.

// How the passes are run: plain C++ everywhere, or with the vector units of
// x86-64 processors that have them (Avx512 needs AVX-512 F, BW and VBMI2, as
// in Ice Lake and Zen 4 and later).
enum class FrontSortKernel { Portable, Avx2, Avx512 };

bool FrontSortKernelAvailable(FrontSortKernel kernel);

// The fastest kernel that this processor runs.
FrontSortKernel BestFrontSortKernel();

// Sorts entries[0] to entries[count - 1] by Front in the exchange sort's
// order. count is at most TCodes::Capacity; an unavailable kernel falls back
// to the portable one.
void SortPairsByFront(TCodePair* entries, int count,
                      FrontSortKernel kernel = BestFrontSortKernel());
