// How long the mapping table takes to fill from a full scheme record and to
// give it back, how long a row change takes, and what a full table costs in
// memory. Prints its figures; asserts nothing.

#include "BenchSupport.h"
#include "Code.h"
#include "Codes.h"
#include "GridPanel.h"
#include "TelvoraEvent.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace bench;

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    Start<QApplication> start(argc, argv, 9);
    QApplication& app = start.app();
    const int runs = start.runs();
    CreateGridChangeEvent();

    auto codes = std::make_unique<TCodes>();
    codes->SchemeType = 12;
    codes->Count = TCodes::Capacity;
    QRandomGenerator rng(7);
    for (auto& e : codes->Entries)
        e = {std::uint16_t(0x8140 + rng.bounded(0x7000)),
             std::uint16_t(0x8140 + rng.bounded(0x7000))};

    TGridPanel panel;
    panel.resize(600, 500);
    panel.SetRowHeight(20);
    panel.SetGridMode(1);
    panel.SetRowCount(100);
    panel.show();
    app.processEvents();

    const long before = residentKiB();
    codes->ToGridPanel(panel);
    app.processEvents();
    const long after = residentKiB();

    // The same 88004 cells built into plain arrays: the floor for the fill.
    const double plainFill = medianMs(runs, [&] {
        std::vector<QByteArray> fa(TCodes::Capacity), ba(TCodes::Capacity);
        std::vector<QString> fw(TCodes::Capacity), bw(TCodes::Capacity);
        for (int k = 0; k < TCodes::Capacity; ++k) {
            const TCodePair& e = codes->Entries[size_t(k)];
            fa[size_t(k)] = TrimCode(CodeOfWord(e.Front));
            ba[size_t(k)] = TrimCode(CodeOfWord(e.Back));
            fw[size_t(k)] = QString(QChar(char16_t(e.Front)));
            bw[size_t(k)] = QString(QChar(char16_t(e.Back)));
        }
    });
    const double toGrid = medianMs(runs, [&] {
        panel.SetRowCount(100); // a different count each run, like opening a file
        codes->ToGridPanel(panel);
    });
    auto back = std::make_unique<TCodes>();
    const double fromGrid = medianMs(runs, [&] { back->FromGridPanel(panel); });
    const double paint = medianMs(runs, [&] {
        panel.update();
        panel.repaint();
    });

    // Row changes: each one pauses SelectPauseMs by design (twice through
    // SelectRow, once for each front grid), so the work is shown without it.
    const int steps = 200;
    QElapsedTimer t;
    t.start();
    for (int r = 1; r <= steps; ++r)
        panel.SelectRow(r * 100);
    const double selectTotal = double(t.nsecsElapsed()) / 1e6 / steps;
    const double selectWork = selectTotal - 2 * TGridPanel::SelectPauseMs;

    std::printf("Mapping table, full scheme of %d rows\n", TCodes::Capacity);
    std::printf("  %-44s %10.2f ms\n", "ToGridPanel (fill the table)", toGrid);
    std::printf("  %-44s %10.2f ms\n", "the same cells into plain arrays", plainFill);
    std::printf("  %-44s %10.2f x\n", "ratio", toGrid / plainFill);
    std::printf("  %-44s %10.2f ms\n", "FromGridPanel (read the table back)", fromGrid);
    std::printf("  %-44s %10.2f ms\n", "repaint of the visible rows", paint);
    std::printf("  %-44s %10.2f ms\n", "SelectRow across the table, per call", selectTotal);
    std::printf("  %-44s %10.2f ms\n", "  of which work (pauses taken out)", selectWork);
    std::printf("  %-44s %10ld KiB\n", "memory: 100 rows -> full (resident growth)",
                after - before);
    FreeGridChangeEvent();
    return 0;
}
