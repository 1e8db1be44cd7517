// What the grids cost at the size of a full scheme (22001 data rows): the
// row count, whole-column assignment, cell access, row moves and a repaint
// of a shown grid. Prints its figures; asserts nothing.

#include "BenchSupport.h"
#include "Grid.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace bench;

constexpr int dataRows = 22001;

template <typename G, typename T> void measure(const char* title, const std::function<T(int)>& cell)
{
    G grid;
    grid.resize(300, 500);
    grid.SetColCount(2);
    grid.SetDefaultRowHeight(20);
    grid.show();
    QApplication::processEvents();

    QList<T> column(dataRows + 1);
    for (int r = 0; r <= dataRows; ++r)
        column[r] = cell(r);

    const double grow = medianMs(9, [&] {
        grid.SetRowCount(3);
        grid.SetRowCount(dataRows + 1);
    });
    const double setCols = medianMs(9, [&] { grid.SetCols(1, column); });
    std::size_t total = 0;
    const double read = medianMs(9, [&] {
        for (int r = 0; r <= dataRows; ++r)
            total += std::size_t(grid.Cells(1, r).size());
    });
    const double readCols = medianMs(9, [&] { total += std::size_t(grid.Cols(1).size()); });
    const double write = medianMs(9, [&] {
        for (int r = 1; r <= dataRows; ++r)
            grid.SetCells(1, r, cell(dataRows - r));
    });
    const int moves = 1000;
    const double move = medianMs(5, [&] {
        for (int i = 1; i <= moves; ++i)
            grid.SetRow(1 + (i * 7919) % dataRows);
    });
    // The rows in view are drawn (the cells decoded); the rest costs nothing.
    const double paint = medianMs(9, [&] { grid.InputWidget()->repaint(); });

    std::printf("%s, %d data rows\n", title, dataRows);
    std::printf("  %-40s %10.2f ms\n", "SetRowCount 3 -> 22002", grow);
    std::printf("  %-40s %10.2f ms\n", "SetCols of the whole column", setCols);
    std::printf("  %-40s %10.2f ms\n", "Cells() of every row", read);
    std::printf("  %-40s %10.4f ms\n", "Cols() of the column", readCols);
    std::printf("  %-40s %10.2f ms\n", "SetCells on every data row", write);
    std::printf("  %-40s %10.4f ms\n", "SetRow across the table, per call", move / moves);
    std::printf("  %-40s %10.2f ms\n", "repaint of the shown grid", paint);
    if (total == 0)
        std::printf("(nothing read)\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    measure<TStringGrid, QByteArray>("Byte-string grid (GBK)", [](int r) {
        const char code[] = {char(0xB0 + r % 0x40), char(0xA1 + r % 0x5E), 0};
        return QByteArray(code);
    });
    measure<TTntStringGrid, QString>(
        "Unicode grid", [](int r) { return QString(QChar(char16_t(0x4E00 + r % 0x5000))); });
    return 0;
}
