// What the grids cost at the size of a full scheme (22001 data rows), each
// figure beside its baseline measured in the same run: the row count, cell
// reads and writes, whole-column writes and edits against the same work on
// plain QLists, and row moves and a repaint of a shown grid against Qt's own
// QTableView over a QStandardItemModel holding the same texts. Prints its
// figures and the ratios; asserts nothing. Usage: bench_grid [runs]

#include "BenchSupport.h"
#include "Grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <cstdio>
#include <functional>

namespace {

using namespace bench;

constexpr int dataRows = 22001;
constexpr int rows = dataRows + 1; // with the header row

void printRow(const char* what, double ms, double baselineMs, const char* baseline)
{
    std::printf("  %-44s %9.4f ms   %-36s %9.4f ms %7.2fx\n", what, ms, baseline, baselineMs,
                ms / baselineMs);
}

QString textOf(const QByteArray& cell)
{
    return QString::fromLatin1(cell);
}

QString textOf(const QString& cell)
{
    return cell;
}

template <typename G, typename T>
void measure(const char* title, int runs, const std::function<T(int)>& cell)
{
    G grid;
    grid.resize(300, 500);
    grid.SetColCount(2);
    grid.SetDefaultRowHeight(20);
    grid.show();
    QApplication::processEvents();

    QList<T> column(rows);
    for (int r = 0; r < rows; ++r)
        column[r] = cell(r);
    QList<T> plain[2]; // the baseline: the grid's two columns as plain lists

    std::printf("%s, %d data rows, median of %d runs\n", title, dataRows, runs);

    const double grow = medianMs(runs, [&] {
        grid.SetRowCount(3);
        grid.SetRowCount(rows);
    });
    const double growPlain = medianMs(runs, [&] {
        for (auto& c : plain) {
            c.resize(3);
            c.resize(rows);
        }
    });
    printRow("SetRowCount 3 -> 22002", grow, growPlain, "two QLists resized so");

    // Handing the grid a column only shares the list; the copy is made when
    // the grid or the caller first writes to it, so that write is timed with
    // the hand-off.
    const double setCols = medianMs(runs, [&] {
        grid.SetCols(1, column);
        grid.SetCells(1, 1, cell(0));
    });
    const double setColsPlain = medianMs(runs, [&] {
        plain[1] = column;
        plain[1][1] = cell(0);
    });
    printRow("SetCols and the first write after it", setCols, setColsPlain,
             "QList shared, then written");

    std::size_t total = 0;
    const double read = medianMs(runs, [&] {
        for (int r = 0; r < rows; ++r)
            total += std::size_t(grid.Cells(1, r).size());
    });
    const double readPlain = medianMs(runs, [&] {
        for (int r = 0; r < rows; ++r)
            total += std::size_t(plain[1].at(r).size());
    });
    printRow("Cells() of every row", read, readPlain, "QList read by index");

    const double readCols = medianMs(runs, [&] {
        for (const T& c : grid.Cols(1))
            total += std::size_t(c.size());
    });
    printRow("Cols(), every cell read through it", readCols, readPlain, "QList read by index");

    const double write = medianMs(runs, [&] {
        for (int r = 1; r < rows; ++r)
            grid.SetCells(1, r, cell(dataRows - r));
    });
    const double writePlain = medianMs(runs, [&] {
        for (int r = 1; r < rows; ++r)
            plain[1][r] = cell(dataRows - r);
    });
    printRow("SetCells on every data row", write, writePlain, "QList written by index");

    const double edit = medianMs(runs, [&] {
        grid.EditCols(1, [&](QList<T>& cells) {
            for (int r = 1; r < rows; ++r)
                cells[r] = cell(r);
        });
    });
    const double editPlain = medianMs(runs, [&] {
        for (int r = 1; r < rows; ++r)
            plain[1][r] = cell(r);
    });
    printRow("EditCols, every data cell changed", edit, editPlain, "QList written by index");

    // Qt's own table with the same texts, the same size and row height.
    QStandardItemModel model(rows, 2);
    for (int r = 0; r < rows; ++r)
        model.setItem(r, 1, new QStandardItem(textOf(cell(r))));
    QTableView view;
    view.setModel(&model);
    view.resize(300, 500);
    view.verticalHeader()->setDefaultSectionSize(20);
    view.show();
    QApplication::processEvents();

    const int moves = 1000;
    const double move = medianMs(runs, [&] {
        for (int i = 1; i <= moves; ++i)
            grid.SetRow(1 + (i * 7919) % dataRows);
    });
    const double movePlain = medianMs(runs, [&] {
        for (int i = 1; i <= moves; ++i)
            view.setCurrentIndex(model.index(1 + (i * 7919) % dataRows, 1));
    });
    printRow("SetRow across the table, per call", move / moves, movePlain / moves,
             "QTableView::setCurrentIndex");

    // The rows in view are drawn (the cells decoded); the rest costs nothing.
    const double paint = medianMs(runs, [&] { grid.InputWidget()->repaint(); });
    const double paintPlain = medianMs(runs, [&] { view.viewport()->repaint(); });
    printRow("repaint of the shown grid", paint, paintPlain, "QTableView repainted");
    if (total == 0)
        std::printf("(nothing read)\n");
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    Start<QApplication> start(argc, argv, 9);
    measure<TStringGrid, QByteArray>("Byte-string grid (GBK)", start.runs(), [](int r) {
        const char code[] = {char(0xB0 + r % 0x40), char(0xA1 + r % 0x5E), 0};
        return QByteArray(code);
    });
    measure<TTntStringGrid, QString>("Unicode grid", start.runs(), [](int r) {
        return QString(QChar(char16_t(0x4E00 + r % 0x5000)));
    });
    return 0;
}
