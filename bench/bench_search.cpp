// How long the character and code search of the main window take on a full
// table of 22001 rows, starting at row 1: a hit in the last row (every row
// read, then the row change with its fixed pauses) and no hit at all (every
// row read once, over the wrap, then the message). The row change alone is
// shown beside them, and the baseline: a plain scan of both columns' lists
// for the searched cell, and the no-hit search against it. Prints its
// figures; asserts nothing. Usage: bench_search [runs]

#include "BenchDialogs.h"
#include "BenchSupport.h"
#include "CodePage.h"
#include "Dialogs.h"
#include "Form1.h"
#include "GridPanel.h"
#include "HexEdit.h"
#include "TelvoraEvent.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

using namespace bench;

constexpr int Rows = 22001;

// Every visible cell holds a different character that is never searched for;
// the last row holds 中 in front and the code 4E 00 at the back.
void fill(TGridPanel& table)
{
    const auto character = [](int r) { return QString(QChar(char16_t(0x5000 + r % 0x3000))); };
    for (const bool front : {true, false}) {
        const bool wide = front ? table.FrontIsWide() : table.BackIsWide();
        const QString last = front ? QStringLiteral("中") : QStringLiteral("一");
        if (wide) {
            TTntStringGrid* grid = front ? table.FrontWideGrid : table.BackWideGrid;
            QList<QString> cells = grid->Cols(1);
            for (int r = 1; r < Rows; ++r)
                cells[r] = character(r);
            cells[Rows] = last;
            grid->SetCols(1, std::move(cells));
        } else {
            TStringGrid* grid = front ? table.FrontAnsiGrid : table.BackAnsiGrid;
            QList<QByteArray> cells = grid->Cols(1);
            for (int r = 1; r < Rows; ++r)
                cells[r] = CodePage::fromUnicode(CodePage::GBK, character(r));
            cells[Rows] = front ? CodePage::fromUnicode(CodePage::GBK, last) : QByteArray("N");
            grid->SetCols(1, std::move(cells));
        }
    }
}

// The baseline: every cell of both columns compared with the cell that the
// search looks for, straight over the grids' lists. Returns the matches.
int plainScan(TGridPanel& table, const QString& text, const QByteArray& bytes)
{
    int matches = 0;
    for (TTntStringGrid* grid : {table.FrontWideGrid, table.BackWideGrid})
        if (grid->isVisibleTo(&table))
            matches += int(std::count(grid->Cols(1).begin() + 1, grid->Cols(1).end(), text));
    for (TStringGrid* grid : {table.FrontAnsiGrid, table.BackAnsiGrid})
        if (grid->isVisibleTo(&table))
            matches += int(std::count(grid->Cols(1).begin() + 1, grid->Cols(1).end(), bytes));
    return matches;
}

} // namespace

int main(int argc, char** argv)
{
    Start<QApplication> start(argc, argv, 9);
    QApplication& app = start.app();
    const int runs = start.runs();
    CreateGridChangeEvent();
    {
        bench::Dialogs dialogs;
        TDialogs* const previous = SetDialogs(&dialogs);
        TForm1 form;
        form.show();
        app.processEvents();
        TGridPanel& table = *form.GridPanel;
        QPushButton* charButton = form.findChild<QPushButton*>(QStringLiteral("Button_SearchStr"));
        QPushButton* codeButton = form.findChild<QPushButton*>(QStringLiteral("Button_SearchHex"));
        QLineEdit* searchBox = form.findChild<QLineEdit*>(QStringLiteral("TntEdit_Search"));
        const auto fromRow1 = [&] { table.SelectRow(1); };

        std::printf("search over %d rows (median of %d runs, ms)\n", Rows, runs);
        std::printf("%-26s %12s %12s %12s %12s %9s\n", "grid mode", "hit last", "no hit",
                    "row change", "plain scan", "no hit/");
        for (const int mode : {1, 0, 2}) {
            table.SetGridMode(mode);
            table.SetRowCount(Rows);
            fill(table);
            for (const int tag : {1, 2}) {
                QPushButton* button = tag == 1 ? charButton : codeButton;
                const auto search = [&] { form.Button_SearchStrClick(button); };
                const auto input = [&](const QString& text) {
                    if (tag == 1)
                        searchBox->setText(text);
                    else
                        form.SearchHexEdit->setText(text);
                };
                input(tag == 1 ? QStringLiteral("中") : QStringLiteral("4E 00"));
                const double hit = medianMs(runs, fromRow1, search);
                if (table.CurrentRow() != Rows)
                    std::printf("  (the hit was not found in the last row)\n");
                input(tag == 1 ? QStringLiteral("A") : QStringLiteral("12 34"));
                const double miss = medianMs(runs, fromRow1, search);
                // What the hit costs beyond reading the table: the move to
                // the row itself, pauses included.
                const double move = medianMs(runs, fromRow1, [&] { table.SelectRow(Rows); });
                int matches = 0;
                const QString never = QStringLiteral("A");
                const double plain = medianMs(runs, [&] {
                    matches += plainScan(table, never, CodePage::fromUnicode(CodePage::GBK, never));
                });
                if (matches != 0)
                    std::printf("  (the plain scan found a cell that is not there)\n");
                std::printf(
                    "%-26s %12.2f %12.2f %12.2f %12.3f %8.1fx\n",
                    (QStringLiteral("%1, %2 search")
                         .arg(mode)
                         .arg(tag == 1 ? QStringLiteral("character") : QStringLiteral("code")))
                        .toUtf8()
                        .constData(),
                    hit, miss, move, plain, miss / plain);
            }
        }
        SetDialogs(previous);
    }
    FreeGridChangeEvent();
    return 0;
}
