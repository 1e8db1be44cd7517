// How long the table commands of the main window take on a full table of
// 22001 rows: the Sort button (table to record, sort, record to table) on
// distinct and on repeated fronts in several orders, beside the same round
// trip with std::stable_sort in place of the sort, and the two checks when
// nothing matches, so that they walk the whole table. Run in the main window
// itself, as the user meets them. Prints its figures; asserts nothing.
// Usage: bench_commands [runs]

#include "BenchDialogs.h"
#include "BenchSupport.h"
#include "Form1.h"
#include "GridPanel.h"
#include "TelvoraEvent.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <time.h>
#include <vector>

namespace {

using namespace bench;

int Runs = 9; // from the command line

// 22001 distinct double-byte code words (lead 0x81 to 0xFE, trail 0x40 to
// 0xFE without 0x7F), in random order.
std::vector<std::uint16_t> distinctCodes(QRandomGenerator& rng)
{
    std::vector<std::uint16_t> codes;
    for (int lead = 0x81; lead <= 0xFE && int(codes.size()) < TCodes::Capacity; ++lead)
        for (int trail = 0x40; trail <= 0xFE && int(codes.size()) < TCodes::Capacity; ++trail)
            if (trail != 0x7F)
                codes.push_back(std::uint16_t(lead * 256 + trail));
    std::shuffle(codes.begin(), codes.end(), rng);
    return codes;
}

// A full scheme of the given type: each front distinct, each back the next
// row's front, so no two neighbours and no front and back are equal.
void fillScheme(TCodes& codes, int schemeType, const std::vector<std::uint16_t>& fronts)
{
    codes.Clear();
    codes.SchemeType = schemeType;
    codes.Count = TCodes::Capacity;
    for (int i = 0; i < TCodes::Capacity; ++i)
        codes.Entries[size_t(i)] = {fronts[size_t(i)], fronts[size_t((i + 1) % TCodes::Capacity)]};
}

struct Figures
{
    std::vector<double> wall, cpu;
};

// Times Command Runs times; Prepare runs untimed before each.
Figures timeIt(const std::function<void()>& prepare, const std::function<void()>& command)
{
    Figures f;
    for (int run = 0; run < Runs; ++run) {
        prepare();
        QElapsedTimer timer;
        const double cpu0 = threadCpuMs();
        timer.start();
        command();
        f.wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        f.cpu.push_back(threadCpuMs() - cpu0);
    }
    return f;
}

void print(const char* what, const Figures& f)
{
    std::printf("%-46s median %8.2f ms wall, %8.2f ms CPU (min %.2f ms wall)\n", what,
                median(f.wall), median(f.cpu), *std::min_element(f.wall.begin(), f.wall.end()));
}

} // namespace

int main(int argc, char** argv)
{
    Start<QApplication> start(argc, argv, 9);
    Runs = start.runs();
    CreateGridChangeEvent();
    bench::Dialogs dialogs;
    SetDialogs(&dialogs);
    {
        TForm1 form;
        TGridPanel* panel = form.GridPanel;
        QRandomGenerator rng(7);
        std::vector<std::uint16_t> fronts = distinctCodes(rng);

        // The last sort's record, and the table's first row from it.
        const auto sortedLast = [&] {
            const auto& e = form.Codes->Entries;
            const bool sorted = std::is_sorted(
                e.begin(), e.begin() + TCodes::Capacity,
                [](const TCodePair& a, const TCodePair& b) { return a.Front < b.Front; });
            const QByteArray first =
                QByteArray().append(char(e[0].Front >> 8)).append(char(e[0].Front & 0xFF));
            if (!sorted || panel->GetCellCode(1, 1) != first) {
                std::fprintf(stderr, "the table was not sorted\n");
                return false;
            }
            return true;
        };

        std::printf("Table commands on %d rows, %d runs each\n", TCodes::Capacity, Runs);
        for (const int schemeType : {11, 55}) {
            std::printf("scheme type %d (grid mode %d)\n", schemeType, schemeType == 55 ? 0 : 1);

            // Each run starts from a freshly drawn table. Repeated fronts
            // come from the first codes of the shuffled pool, as a scheme
            // with many entries for the same character has them.
            std::vector<std::uint16_t> drawn(fronts.size());
            auto repeats = [&](quint32 codes) {
                for (auto& code : drawn)
                    code = fronts[rng.bounded(codes)];
            };
            const struct
            {
                const char* name;
                std::function<void()> draw;
            } inputs[] = {
                {"distinct fronts, random order",
                 [&] {
                     std::shuffle(fronts.begin(), fronts.end(), rng);
                     drawn = fronts;
                 }},
                {"3000 fronts with repeats", [&] { repeats(3000); }},
                {"10 fronts with repeats", [&] { repeats(10); }},
                {"2 fronts", [&] { repeats(2); }},
                {"3000 fronts, descending",
                 [&] {
                     repeats(3000);
                     std::sort(drawn.begin(), drawn.end(), std::greater<>());
                 }},
                {"3000 fronts, sorted + 5 rows",
                 [&] {
                     repeats(3000);
                     std::sort(drawn.begin(), drawn.end() - 5);
                 }},
            };
            for (const auto& in : inputs) {
                const auto prepare = [&] {
                    in.draw();
                    fillScheme(*form.Codes, schemeType, drawn);
                    form.Codes->ToGridPanel(*panel);
                    panel->SelectRow(1);
                };
                const Figures sort = timeIt(prepare, [&] { form.SB_SortClick(nullptr); });
                if (!sortedLast())
                    return 1;
                // The baseline: the same round trip, with std::stable_sort.
                const Figures baseline = timeIt(prepare, [&] {
                    TCodes& codes = *form.Codes;
                    codes.FromGridPanel(*panel);
                    std::stable_sort(
                        codes.Entries.begin(), codes.Entries.begin() + codes.Count,
                        [](const TCodePair& a, const TCodePair& b) { return a.Front < b.Front; });
                    codes.ToGridPanel(*panel);
                });
                if (!sortedLast())
                    return 1;
                std::printf("  Sort button, %s\n", in.name);
                print("    the Sort button", sort);
                print("    round trip with std::stable_sort", baseline);
                std::printf("    %-42s %8.2fx wall, %5.2fx CPU\n", "ratio",
                            median(sort.wall) / median(baseline.wall),
                            median(sort.cpu) / median(baseline.cpu));
                std::fflush(stdout);
            }

            // Unsorted again, so that no neighbours are equal by chance of
            // the sort; row 1 current, so each check walks every row.
            fillScheme(*form.Codes, schemeType, fronts);
            form.Codes->ToGridPanel(*panel);
            panel->SelectRow(1);
            const int before = dialogs.Messages;
            print("  adjacent rows with the same front, none",
                  timeIt([] {}, [&] { form.SB_FindSameClick(nullptr); }));
            print("  front equal to back, none",
                  timeIt([] {}, [&] { form.SB_FindUselessClick(nullptr); }));
            if (dialogs.Messages - before != 2 * Runs || panel->CurrentRow() != 1) {
                std::fprintf(stderr, "a check found a row where none was\n");
                return 1;
            }
        }
        form.close();
    }
    SetDialogs(nullptr);
    FreeGridChangeEvent();
    return 0;
}
