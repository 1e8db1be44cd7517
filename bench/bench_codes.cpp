// How long sorting a scheme record by front code takes, against the plain
// exchange sort whose order it keeps and against std::stable_sort, on every
// kind of input at 100, 1000 and 22001 entries (and against std::stable_sort
// alone at 1,000,000, to show the growth); then what writing and reading back
// a full scheme's file takes, and a Save's sort beside it. Prints median
// figures and their ratios; asserts nothing. Usage: bench_codes [runs]

#include "BenchSupport.h"
#include "Codes.h"
#include "FrontSort.h"
#include "ReferenceSort.h"
#include "SortRecords.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bench;
using testkit::Record;
using testkit::Shape;

struct Input
{
    Shape shape;
    int values; // how many front values the fronts are drawn from
    std::string name;
};

// Fronts from `values` consecutive codes straddling 0x8000, so that half of
// them have the high bit set.
Record makeRecord(const Input& in, int n, QRandomGenerator& rng)
{
    return testkit::MakeRecord(in.shape, {in.values, 0x8000}, n, rng);
}

std::vector<Input> inputs()
{
    const struct
    {
        Shape shape;
        const char* name;
    } shapes[] = {
        {Shape::Random, "random"},
        {Shape::Sorted, "sorted"},
        {Shape::Reversed, "reversed"},
        {Shape::ReversedWithRepeats, "reversed, repeats"},
        {Shape::SortedThenAppended, "sorted + 1-5 rows"},
    };
    std::vector<Input> list;
    for (const auto& s : shapes)
        for (const int values : {2, 3, 10, 300, 65536})
            list.push_back(
                {s.shape, values, std::string(s.name) + ", " + std::to_string(values) + " fronts"});
    list.push_back({Shape::AllEqual, 1, "all equal"});
    return list;
}

bool byFront(const TCodePair& a, const TCodePair& b)
{
    return a.Front < b.Front;
}

struct Worst
{
    double ratio = 0;
    std::string input;

    void take(double r, const std::string& name)
    {
        if (r > ratio) {
            ratio = r;
            input = name;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    Start<QCoreApplication> start(argc, argv, 7);
    const int runs = start.runs();
    QRandomGenerator rng(4711);
    const std::vector<Input> list = inputs();

    std::printf("Sorting by front: SortPairsByFront (fast) against the plain exchange sort "
                "(exchange)\nand std::stable_sort (stable) on the same record; median ms of %d "
                "runs (3 for the\nexchange sort at 22001). Mismatches: entries where fast and "
                "exchange differ.\n\n",
                runs);
    std::printf("  %-32s %7s %9s %10s %9s %10s %11s %5s\n", "input", "entries", "fast", "exchange",
                "stable", "exch/fast", "fast/stable", "diff");
    Worst worstFull, worstMillion;
    long mismatches = 0;
    Record work;
    for (const int n : {100, 1000, TCodes::Capacity}) {
        for (const Input& in : list) {
            const Record record = makeRecord(in, n, rng);
            auto reset = [&] { work = record; };
            const double fast =
                medianMs(runs, reset, [&] { SortPairsByFront(work.data(), int(work.size())); });
            const Record sorted = work;
            const int exchangeRuns = n == TCodes::Capacity ? std::min(runs, 3) : runs;
            const double exchange = medianMs(exchangeRuns, reset, [&] {
                testkit::ReferenceSortByFront(work.data(), work.size());
            });
            int differ = 0;
            for (int k = 0; k < n; ++k)
                differ += !(work[k] == sorted[k]);
            mismatches += differ;
            const double stable =
                medianMs(runs, reset, [&] { std::stable_sort(work.begin(), work.end(), byFront); });
            std::printf("  %-32s %7d %9.4f %10.4f %9.4f %9.1fx %10.2fx %5d\n", in.name.c_str(), n,
                        fast, exchange, stable, exchange / fast, fast / stable, differ);
            if (n == TCodes::Capacity)
                worstFull.take(fast / stable, in.name);
            std::fflush(stdout);
        }
        std::printf("\n");
    }

    const int million = 1000000;
    const int millionRuns = std::min(runs, 5);
    std::printf("  %-32s %7s %9s %10s %9s %10s %11s\n", "input", "entries", "fast", "", "stable",
                "", "fast/stable");
    for (const Input& in : list) {
        const Record record = makeRecord(in, million, rng);
        auto reset = [&] { work = record; };
        const double fast =
            medianMs(millionRuns, reset, [&] { SortPairsByFront(work.data(), int(work.size())); });
        const double stable = medianMs(
            millionRuns, reset, [&] { std::stable_sort(work.begin(), work.end(), byFront); });
        std::printf("  %-32s %7d %9.3f %10s %9.3f %10s %10.2fx\n", in.name.c_str(), million, fast,
                    "", stable, "", fast / stable);
        worstMillion.take(fast / stable, in.name);
        std::fflush(stdout);
    }

    std::printf("\nWorst fast/stable at %d entries: %.2fx (%s); goal 3x\n", TCodes::Capacity,
                worstFull.ratio, worstFull.input.c_str());
    std::printf("Worst fast/stable at %d entries: %.2fx (%s); goal 5x\n", million,
                worstMillion.ratio, worstMillion.input.c_str());
    std::printf("Mismatches between fast and exchange: %ld\n", mismatches);

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder for the file round trip\n");
        return 1;
    }
    const QString path = dir.filePath(QStringLiteral("bench.dtt"));
    auto codes = std::make_unique<TCodes>();
    auto loaded = std::make_unique<TCodes>();
    const Record full = makeRecord({Shape::Random, 65536, ""}, TCodes::Capacity, rng);
    auto unsorted = [&] {
        codes->Count = TCodes::Capacity;
        std::copy(full.begin(), full.end(), codes->Entries.begin());
    };
    unsorted();
    const double save = medianMs(runs, [&] { codes->SaveToFile(path); });
    const double load = medianMs(runs, [&] { loaded->LoadFromFile(path); });
    const double sort = medianMs(runs, unsorted, [&] { codes->SortByFront(); });
    const double sortAndSave = medianMs(runs, unsorted, [&] {
        codes->SortByFront();
        codes->SaveToFile(path);
    });
    std::printf("\nFull scheme file (%d entries, random fronts), median ms of %d runs\n",
                TCodes::Capacity, runs);
    std::printf("  %-34s %9.3f\n", "SaveToFile", save);
    std::printf("  %-34s %9.3f\n", "LoadFromFile", load);
    std::printf("  %-34s %9.3f  (%.2fx SaveToFile)\n", "SortByFront", sort, sort / save);
    std::printf("  %-34s %9.3f  (%.2fx SaveToFile)\n", "SortByFront + SaveToFile (a Save)",
                sortAndSave, sortAndSave / save);
    return 0;
}
