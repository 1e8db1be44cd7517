#pragma once

// The records that the sort by front is tried on, in the suites and in the
// benchmark alike: fronts laid out in every way a scheme holds them or that
// leads the fast sort down another path.

#include "Codes.h"

#include <QRandomGenerator>

#include <algorithm>
#include <functional>
#include <vector>

namespace testkit {

using Record = std::vector<TCodePair>;

// The ways a record's fronts are laid out.
enum class Shape {
    Random,
    Sorted,
    Reversed,            // descending, each front once where the values allow
    ReversedWithRepeats, // random fronts in descending order
    DescendingPasses,    // two to four descending passes, one after another
    SortedThenAppended,  // ascending, then one to five random rows (a Save after edits)
    AllEqual,
    Sawtooth,      // short rising and falling runs
    Plateaus,      // runs of one front, of random length
    LongRotations, // the top front, each time followed by up to as many smaller ones
};

// The fronts that a record draws from: `values` consecutive fronts placed at
// `anchor`: starting there at 0x0000, ending there at 0xFFFF, and straddling
// it at 0x7FFF and 0x8000, where a signed compare would go wrong.
struct Alphabet
{
    int values;
    int anchor;

    int first() const
    {
        int start = anchor - values / 2;
        if (anchor == 0x0000)
            start = 0;
        if (anchor == 0xFFFF)
            start = 0x10000 - values;
        return std::clamp(start, 0, 0x10000 - values);
    }
    std::uint16_t at(int k) const { return std::uint16_t(first() + k); }
};

// A record of n entries; each back is its original index, so that every
// entry can be told apart from the others with the same front.
inline Record MakeRecord(Shape shape, Alphabet a, int n, QRandomGenerator& rng)
{
    std::vector<std::uint16_t> f(n);
    auto draw = [&] { return a.at(int(rng.bounded(quint32(a.values)))); };
    switch (shape) {
    case Shape::Random:
        std::generate(f.begin(), f.end(), draw);
        break;
    case Shape::Sorted:
        std::generate(f.begin(), f.end(), draw);
        std::sort(f.begin(), f.end());
        break;
    case Shape::Reversed:
        for (int k = 0; k < n; ++k)
            f[k] = a.at(int((qint64(n - 1 - k) * a.values) / std::max(n, 1)));
        break;
    case Shape::ReversedWithRepeats:
        std::generate(f.begin(), f.end(), draw);
        std::sort(f.begin(), f.end(), std::greater<>());
        break;
    case Shape::DescendingPasses: {
        const int passes = 2 + int(rng.bounded(3u));
        for (int k = 0; k < n; ++k) {
            const int length = std::max(1, n / passes);
            const int inPass = k % length;
            f[k] = a.at(int((qint64(length - 1 - inPass) * a.values) / length));
        }
        break;
    }
    case Shape::SortedThenAppended: {
        std::generate(f.begin(), f.end(), draw);
        const int appended = std::min(n, 1 + int(rng.bounded(5u)));
        std::sort(f.begin(), f.end() - appended);
        break;
    }
    case Shape::AllEqual:
        std::fill(f.begin(), f.end(), a.at(int(rng.bounded(quint32(a.values)))));
        break;
    case Shape::Sawtooth:
        for (int k = 0; k < n;) {
            const int length = 1 + int(rng.bounded(12u));
            const bool up = rng.bounded(2u) != 0;
            const int start = int(rng.bounded(quint32(a.values)));
            for (int i = 0; i < length && k < n; ++i, ++k)
                f[k] = a.at(((up ? start + i : start - i) % a.values + a.values) % a.values);
        }
        break;
    case Shape::LongRotations:
        // The k-th entry of the top front is followed by fewer than k smaller
        // entries, so its queue turns by a random part of its length each
        // time: the most work per entry that the queue can be made to do.
        for (int k = 0, i = 0; i < n; ++k) {
            f[i++] = a.at(a.values - 1);
            const int smaller = a.values > 1 ? int(rng.bounded(quint32(k + 1))) : 0;
            for (int j = 0; j < smaller && i < n; ++j)
                f[i++] = a.at(int(rng.bounded(quint32(a.values - 1))));
        }
        break;
    case Shape::Plateaus:
        for (int k = 0; k < n;) {
            const int length = 1 + int(rng.bounded(40u));
            const std::uint16_t v = draw();
            for (int i = 0; i < length && k < n; ++i, ++k)
                f[k] = v;
        }
        break;
    }
    Record r(n);
    for (int k = 0; k < n; ++k)
        r[k] = {f[k], std::uint16_t(k)};
    return r;
}

} // namespace testkit
