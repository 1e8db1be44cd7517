// The front sort against the exchange sort that defines its order: any
// fronts, often narrowed to a few distinct values so that equal fronts are
// common.
#include "Codes.h"
#include "FrontSort.h"
#include "FuzzCheck.h"
#include "kit/ReferenceSort.h"

#include <vector>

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
    testkit::ReferenceSortByFront(expected.data(), expected.size());
    std::vector<TCodePair> sorted = rows;
    sorted.push_back({0xBEEF, 0xBEEF}); // beyond the count: must stay
    SortPairsByFront(sorted.data(), int(rows.size()));
    FUZZ_CHECK((sorted.back() == TCodePair{0xBEEF, 0xBEEF}));
    sorted.pop_back();
    FUZZ_CHECK(sorted == expected);
    return 0;
}
