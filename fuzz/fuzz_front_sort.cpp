// The front sort against the exchange sort that defines its order: any
// fronts (few distinct values, so that equal fronts are common) in every
// kernel this processor runs.
#include "Codes.h"
#include "FrontSort.h"
#include "FuzzCheck.h"

#include <vector>

namespace {

// The exchange sort as it is defined: for each i, for each j > i, exchange i
// and j when Front[j] < Front[i].
void exchangeSort(std::vector<TCodePair>& e)
{
    for (std::size_t i = 0; i < e.size(); ++i)
        for (std::size_t j = i + 1; j < e.size(); ++j)
            if (e[j].Front < e[i].Front)
                std::swap(e[i], e[j]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte says how the fronts are read: from two bytes each (the
    // full range) or from one, narrowed to a few values.
    const bool wide = data[0] & 1;
    const int narrow = 1 + (data[0] >> 1);
    ++data;
    --size;
    std::vector<TCodePair> rows;
    const std::size_t step = wide ? 2 : 1;
    for (std::size_t k = 0; k + step <= size && rows.size() < 3000; k += step) {
        const std::uint16_t front = wide ? std::uint16_t(data[k] << 8 | data[k + 1])
                                         : std::uint16_t(0x2000 + data[k] % narrow);
        rows.push_back({front, std::uint16_t(rows.size())});
    }
    std::vector<TCodePair> expected = rows;
    exchangeSort(expected);
    for (FrontSortKernel kernel :
         {FrontSortKernel::Portable, FrontSortKernel::Avx2, FrontSortKernel::Avx512}) {
        if (!FrontSortKernelAvailable(kernel))
            continue;
        std::vector<TCodePair> sorted = rows;
        sorted.push_back({0xBEEF, 0xBEEF}); // beyond the count: must stay
        SortPairsByFront(sorted.data(), int(rows.size()), kernel);
        FUZZ_CHECK((sorted.back() == TCodePair{0xBEEF, 0xBEEF}));
        sorted.pop_back();
        FUZZ_CHECK(sorted == expected);
    }
    return 0;
}
