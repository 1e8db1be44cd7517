// How long the row editing of a full mapping table takes, side by side with
// the same move of the cell data in plain arrays, in one run. Every operation
// that ends on a new current row pauses on purpose on each row change (the
// select-cell handling sleeps). Two figures leave the pause out: the wall
// time less the pauses (counted through the change notification, one pause
// measured on its own), and the CPU time of the thread, which a sleep does
// not use. Prints its figures; asserts nothing.

#include "BenchSupport.h"
#include "GridPanel.h"
#include "TelvoraEvent.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <time.h>
#include <vector>

namespace {

using namespace bench;

constexpr int FullRows = 22001;
int Runs = 9; // from the command line

// The four data columns, header first, as the grids hold them.
struct Columns
{
    QList<QByteArray> fa, ba;
    QList<QString> fw, bw;
};

Columns makeColumns(int rows, bool halfBlank)
{
    QRandomGenerator rng(11);
    Columns c;
    c.fa = c.ba = QList<QByteArray>(rows + 1);
    c.fw = c.bw = QList<QString>(rows + 1);
    const auto ansi = [&] {
        QByteArray code;
        code.append(char(0xB0 + rng.bounded(0x40))).append(char(0xA1 + rng.bounded(0x5E)));
        return code;
    };
    const auto wide = [&] { return QString(QChar(char16_t(0x4E00 + rng.bounded(0x5000)))); };
    for (int r = 1; r <= rows; ++r) {
        c.fa[r] = ansi();
        c.ba[r] = ansi();
        c.fw[r] = wide();
        c.bw[r] = wide();
        // Every other row blank in the visible columns of every mode, or
        // now and then an empty cell, as an edited table has.
        if (halfBlank && r % 2 == 0) {
            c.fa[r].clear();
            c.ba[r] = QByteArrayLiteral(" ");
            c.fw[r].clear();
            c.bw[r] = QStringLiteral(" ");
        } else if (r % 97 == 0) {
            c.ba[r].clear();
            c.fw[r].clear();
        }
    }
    return c;
}

// The plain-array copy of the same table.
struct Plain
{
    std::vector<QByteArray> fa, ba;
    std::vector<QString> fw, bw;

    explicit Plain(const Columns& c)
        : fa(c.fa.begin(), c.fa.end()), ba(c.ba.begin(), c.ba.end()), fw(c.fw.begin(), c.fw.end()),
          bw(c.bw.begin(), c.bw.end())
    {
    }
};

template <typename T> void fillBlanks(std::vector<T>& v, const T& space)
{
    for (size_t r = 1; r < v.size(); ++r)
        if (v[r].isEmpty())
            v[r] = space;
}

const QByteArray AnsiSpace = QByteArrayLiteral(" ");
const QString WideSpace = QStringLiteral(" ");

void fillAll(Plain& p)
{
    fillBlanks(p.fa, AnsiSpace);
    fillBlanks(p.ba, AnsiSpace);
    fillBlanks(p.fw, WideSpace);
    fillBlanks(p.bw, WideSpace);
}

template <typename T> void insertAt(std::vector<T>& v, size_t row, const T& space)
{
    v.insert(v.begin() + std::ptrdiff_t(row), space);
}

template <typename T> void compact(std::vector<T>& v, const std::vector<char>& blank)
{
    size_t to = 1;
    for (size_t from = 1; from < v.size(); ++from)
        if (!blank[from])
            v[to++] = std::move(v[from]);
    v.resize(std::max<size_t>(to, 2));
}

bool blankBytes(const QByteArray& code)
{
    return std::all_of(code.begin(), code.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) <= 0x20; });
}

struct Figures
{
    const char* name;
    double op = 0;       // the operation, median wall ms
    double opCpu = 0;    // CPU ms of the thread in the operation
    double paintCpu = 0; // and in the repaint that follows
    int pauses = 0;      // row changes with their pause, per run
    double plain = 0;    // the plain arrays, median CPU ms
};

class Bench
{
public:
    Bench(QApplication& app) : m_app(app)
    {
        m_panel.resize(600, 500);
        m_panel.SetRowHeight(20);
        m_panel.SetColumnEncoding(1, 0);
        m_panel.SetColumnEncoding(2, 1);
        m_panel.SetGridMode(1);
        m_panel.show();
        m_app.processEvents();
        GridChangeEvent->SetHandler([this](QObject*) { ++m_notified; });
    }

    // Loads Columns into the table with Mode and Current, untimed.
    void load(const Columns& c, int mode, int current)
    {
        m_panel.SetGridMode(mode);
        m_panel.SetRowCount(int(c.fa.size()) - 1);
        QList<QByteArray> fa = c.fa, ba = c.ba;
        QList<QString> fw = c.fw, bw = c.bw;
        // The header cells stay the grids' own.
        fa[0] = m_panel.FrontAnsiGrid->Cells(1, 0);
        ba[0] = m_panel.BackAnsiGrid->Cells(1, 0);
        fw[0] = m_panel.FrontWideGrid->Cells(1, 0);
        bw[0] = m_panel.BackWideGrid->Cells(1, 0);
        m_panel.FrontAnsiGrid->SetCols(1, std::move(fa));
        m_panel.BackAnsiGrid->SetCols(1, std::move(ba));
        m_panel.FrontWideGrid->SetCols(1, std::move(fw));
        m_panel.BackWideGrid->SetCols(1, std::move(bw));
        m_panel.SelectRow(current);
        m_app.processEvents();
    }

    // Median time of Op on a freshly loaded table, with the repaint that it
    // causes; and how many paused row changes one run makes.
    void time(Figures& f, const Columns& c, int mode, int current,
              const std::function<void(TGridPanel&)>& op)
    {
        std::vector<double> ms, cpu, paint;
        for (int i = 0; i < Runs; ++i) {
            load(c, mode, current);
            m_notified = 0;
            QElapsedTimer t;
            t.start();
            const double cpu0 = threadCpuMs();
            op(m_panel);
            const double cpu1 = threadCpuMs();
            m_app.processEvents();
            cpu.push_back(cpu1 - cpu0);
            paint.push_back(threadCpuMs() - cpu1);
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            f.pauses = m_notified;
        }
        f.op = median(ms);
        f.opCpu = median(cpu);
        f.paintCpu = median(paint);
    }

    static void timePlain(Figures& f, const Columns& c, const std::function<void(Plain&)>& op)
    {
        std::vector<double> ms;
        for (int i = 0; i < Runs; ++i) {
            Plain p(c);
            const double cpu0 = threadCpuMs();
            op(p);
            ms.push_back(threadCpuMs() - cpu0);
        }
        f.plain = median(ms);
    }

private:
    QApplication& m_app;
    TGridPanel m_panel;
    int m_notified = 0;
};

double measuredPauseMs()
{
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        QThread::msleep(TGridPanel::SelectPauseMs);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

} // namespace

int main(int argc, char** argv)
{
    Start<QApplication> start(argc, argv, 9);
    QApplication& app = start.app();
    Runs = start.runs();
    CreateGridChangeEvent();

    const Columns full = makeColumns(FullRows, false);
    const Columns halfBlank = makeColumns(FullRows, true);
    const Columns small = makeColumns(200, false);

    std::vector<Figures> rows;
    {
        Bench bench(app);

        Figures insert{"InsertRow(1), 22001 rows"};
        bench.time(insert, full, 1, 100, [](TGridPanel& p) { p.InsertRow(1); });
        Bench::timePlain(insert, full, [](Plain& p) {
            insertAt(p.fa, 1, AnsiSpace);
            insertAt(p.ba, 1, AnsiSpace);
            insertAt(p.fw, 1, WideSpace);
            insertAt(p.bw, 1, WideSpace);
            fillAll(p);
        });
        rows.push_back(insert);

        Figures del{"DeleteRow(1), 200 rows"};
        bench.time(del, small, 1, 100, [](TGridPanel& p) { p.DeleteRow(1); });
        Bench::timePlain(del, small, [](Plain& p) {
            p.fa.erase(p.fa.begin() + 1);
            p.ba.erase(p.ba.begin() + 1);
            p.fw.erase(p.fw.begin() + 1);
            p.bw.erase(p.bw.begin() + 1);
            fillAll(p);
        });
        rows.push_back(del);

        Figures move{"MoveRow(down, 11000), 22001"};
        bench.time(move, full, 1, 11000, [](TGridPanel& p) { p.MoveRow(false, 0); });
        Bench::timePlain(move, full, [](Plain& p) {
            std::swap(p.fa[11000], p.fa[11001]);
            std::swap(p.ba[11000], p.ba[11001]);
            std::swap(p.fw[11000], p.fw[11001]);
            std::swap(p.bw[11000], p.bw[11001]);
            fillAll(p);
        });
        rows.push_back(move);

        Figures empty{"DeleteEmptyRows, half blank"};
        bench.time(empty, halfBlank, 1, 100, [](TGridPanel& p) { p.DeleteEmptyRows(); });
        Bench::timePlain(empty, halfBlank, [](Plain& p) {
            std::vector<char> blank(p.fa.size(), 0);
            for (size_t r = 1; r < p.fa.size(); ++r)
                blank[r] = blankBytes(p.fa[r]) && blankBytes(p.ba[r]);
            compact(p.fa, blank);
            compact(p.ba, blank);
            compact(p.fw, blank);
            compact(p.bw, blank);
            fillAll(p);
        });
        rows.push_back(empty);

        Figures swap1{"SwapColumns, mode 1"};
        bench.time(swap1, full, 1, 100, [](TGridPanel& p) { p.SwapColumns(); });
        Bench::timePlain(swap1, full, [](Plain& p) {
            std::vector<QByteArray> front = p.fa;
            p.fa = p.ba;
            fillBlanks(front, AnsiSpace);
            p.ba = std::move(front);
        });
        rows.push_back(swap1);

        Figures swap3{"SwapColumns, mode 3"};
        bench.time(swap3, full, 3, 100, [](TGridPanel& p) { p.SwapColumns(); });
        Bench::timePlain(swap3, full, [](Plain& p) {
            p.ba = p.fa;
            p.fw = p.bw;
        });
        rows.push_back(swap3);
    }

    const double pause = measuredPauseMs();
    std::printf("Row editing of the mapping table, median of %d runs, ms\n", Runs);
    std::printf("(each row change pauses %d ms on purpose; one pause measured: %.2f ms)\n\n",
                TGridPanel::SelectPauseMs, pause);
    std::printf("%-29s %8s %6s %10s %8s %8s %8s %7s\n", "operation", "wall", "pauses", "wall-pause",
                "op cpu", "paint", "plain", "ratio");
    for (const Figures& f : rows) {
        const double work = std::max(0.0, f.op - f.pauses * pause);
        std::printf("%-29s %8.2f %6d %10.2f %8.3f %8.3f %8.3f %7.1f\n", f.name, f.op, f.pauses,
                    work, f.opCpu, f.paintCpu, f.plain, f.plain > 0 ? f.opCpu / f.plain : 0.0);
    }
    std::printf("\nwall: the operation and the repaint it causes, wall-pause: less the\n"
                "pauses; op cpu and paint: CPU time of the thread (a pause uses none) in\n"
                "the operation and in the repaint after it; plain: CPU time of the same\n"
                "move of the cell data in std::vector columns, blank cells turned into\n"
                "spaces where the operation does that; ratio: op cpu / plain.\n");

    FreeGridChangeEvent();
    return 0;
}
