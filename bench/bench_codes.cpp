// How long sorting a full scheme record by front code takes for the inputs
// that matter (random, reversed, few distinct fronts, already sorted), and how
// long writing and reading back its file takes. Prints median figures; asserts
// nothing. Usage: bench_codes [runs]

#include "Codes.h"
#include "FrontSort.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Fronts = std::vector<std::uint16_t>;

struct Timing
{
    double median = 0;
    double best = 0;
};

// prepare() runs before every timed call and is not counted, so each run
// sorts the same unsorted record.
Timing timeRuns(int runs, const std::function<void()>& prepare, const std::function<void()>& f)
{
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        f();
        const auto stop = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front()};
}

Fronts randomFronts(QRandomGenerator& rng, quint32 distinct)
{
    Fronts f(TCodes::Capacity);
    for (auto& v : f)
        v = std::uint16_t(rng.bounded(distinct));
    return f;
}

Fronts distinctDescending()
{
    // Spread over the whole range, so the high bit is set for half of them.
    Fronts f(TCodes::Capacity);
    for (int k = 0; k < TCodes::Capacity; ++k)
        f[k] = std::uint16_t(0xFFFF - 2 * k);
    return f;
}

void printRow(const char* name, const Timing& t)
{
    std::printf("  %-34s %12.3f %12.3f\n", name, t.median, t.best);
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QRandomGenerator rng(4711);

    Fronts descendingWithRepeats = randomFronts(rng, 0x10000);
    std::sort(descendingWithRepeats.begin(), descendingWithRepeats.end(), std::greater<>());
    Fronts ascending = randomFronts(rng, 0x10000);
    std::sort(ascending.begin(), ascending.end());

    const struct
    {
        const char* name;
        Fronts fronts;
    } cases[] = {
        {"random fronts", randomFronts(rng, 0x10000)},
        {"reverse order, distinct fronts", distinctDescending()},
        {"reverse order, random fronts", descendingWithRepeats},
        {"few distinct fronts (8)", randomFronts(rng, 8)},
        {"two distinct fronts", randomFronts(rng, 2)},
        {"already sorted", ascending},
    };

    std::printf("TCodes, full record of %d entries, median of %d runs in ms\n", TCodes::Capacity,
                runs);
    std::printf("  %-34s %12s %12s\n", "SortByFront", "median", "best");
    auto codes = std::make_unique<TCodes>();
    for (const auto& c : cases) {
        auto prepare = [&] {
            codes->Count = TCodes::Capacity;
            for (int k = 0; k < TCodes::Capacity; ++k)
                codes->Entries[k] = {c.fronts[k], std::uint16_t(k)};
        };
        printRow(c.name, timeRuns(runs, prepare, [&] { codes->SortByFront(); }));
        std::fflush(stdout);
    }

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder for the file round trip\n");
        return 1;
    }
    const QString path = dir.filePath(QStringLiteral("bench.dtt"));
    auto loaded = std::make_unique<TCodes>();
    std::printf("\n  %-34s %12s %12s\n", "File", "median", "best");
    printRow("SaveToFile", timeRuns(
                               runs, [] {}, [&] { codes->SaveToFile(path); }));
    printRow("LoadFromFile", timeRuns(
                                 runs, [] {}, [&] { loaded->LoadFromFile(path); }));
    printRow("SaveToFile + LoadFromFile", timeRuns(
                                              runs, [] {},
                                              [&] {
                                                  codes->SaveToFile(path);
                                                  loaded->LoadFromFile(path);
                                              }));
    return 0;
}
