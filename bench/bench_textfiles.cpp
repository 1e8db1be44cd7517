// How long data import, data export and extraction take on a full table of
// 22001 rows, run through the main window's own menu items and buttons, side
// by side with the plain path that does the same work on the same data, the
// two run in turn (alternating) in the same run: reading and splitting the
// file into plain arrays, and writing it from them (synced and put in place,
// as export writes; extraction files are not synced, nor is their plain
// side). Prints medians with the fastest and slowest run, and the ratios;
// asserts nothing.

#include "BenchDialogs.h"
#include "BenchSupport.h"
#include "CodePage.h"
#include "Form1.h"
#include "Global.h"
#include "GridPanel.h"
#include "RecordingShell.h"
#include "TableText.h"
#include "TelvoraEvent.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace bench;

constexpr int Rows = 22001;
int Runs = 21; // or the first argument

// 22001 lines of two double-byte GBK characters, the fronts all distinct.
QByteArray schemeText()
{
    QByteArray text;
    int n = 0;
    for (int lead = 0x81; lead <= 0xFE && n < Rows; ++lead)
        for (int trail = 0x40; trail <= 0xFE && n < Rows; ++trail) {
            if (trail == 0x7F)
                continue;
            const char front[] = {char(lead), char(trail)};
            const char back[] = {char(0x81 + 0xFE - lead), char(trail)};
            text.append(front, 2).append(',').append(back, 2).append("\r\n");
            ++n;
        }
    return text;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// The plain path: the file read and split into two arrays of byte strings.
struct PlainTable
{
    std::vector<std::string> front, back;
};

PlainTable readPlain(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        std::exit(1);
    const QByteArray all = f.readAll();
    PlainTable t;
    t.front.reserve(Rows);
    t.back.reserve(Rows);
    const char* p = all.constData();
    const char* const end = p + all.size();
    while (p < end) {
        const char* q = p;
        while (q < end && *q != '\r' && *q != '\n')
            ++q;
        const char* comma = p;
        while (comma < q && *comma != ',')
            ++comma;
        t.front.emplace_back(p, comma < q ? comma : p);
        t.back.emplace_back(comma < q ? comma + 1 : p, q);
        p = q < end && *q == '\r' && q + 1 < end && q[1] == '\n' ? q + 2 : q + 1;
    }
    return t;
}

// Synced: export writes atomically (synced, then put in place), and so does
// this, with QSaveFile. Extraction files are written plainly, as here unsynced.
void writePlain(const QString& path, const PlainTable& t, const std::vector<int>* rows = nullptr,
                bool synced = false)
{
    std::string out;
    out.reserve(t.front.size() * 8);
    const auto line = [&](size_t i) {
        out += t.front[i];
        out += ',';
        out += t.back[i];
        out += "\r\n";
    };
    if (rows)
        for (int r : *rows)
            line(size_t(r - 1));
    else
        for (size_t i = 0; i < t.front.size(); ++i)
            line(i);
    if (synced) {
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(out.data(), qint64(out.size())) != qint64(out.size()) || !f.commit())
            std::exit(1);
        return;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(out.data(), qint64(out.size())) != qint64(out.size()))
        std::exit(1);
}

void trigger(TForm1& form, const char* name)
{
    if (auto* action = form.findChild<QAction*>(QString::fromLatin1(name)))
        action->trigger();
    else
        form.findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
}

void printPair(const char* what, const Timing& ours, const char* plainWhat, const Timing& plain)
{
    std::printf("%-44s median %8.2f ms (%.2f-%.2f)\n", what, ours.Median, ours.Fastest, ours.Slowest);
    std::printf("%-44s median %8.2f ms (%.2f-%.2f)   ratio %.2fx\n", plainWhat, plain.Median,
                plain.Fastest, plain.Slowest, ours.Median / plain.Median);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("TELVORA_ACP", "936");
    bench::Start<QApplication> start(argc, argv, Runs);
    Runs = start.runs();
    CreateGridChangeEvent();
    bench::Dialogs dialogs;
    dialogs.Answer = TAnswer::Yes;
    SetDialogs(&dialogs);
    TRecordingShell shell;
    SetShell(&shell);
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.csv"));
    const QString output = dir.filePath(QStringLiteral("out.csv"));
    writeFile(input, schemeText());
    {
        TForm1 form;
        TGridPanel& table = *form.GridPanel;
        std::printf("Text files and extraction on %d rows, %d runs each, grid mode 1\n", Rows, Runs);
        std::fflush(stdout);

        // Import into an empty one-row table, so the table ends with 22002.
        dialogs.Path = input;
        const auto emptyTable = [&] {
            table.SetRowCount(1);
            table.ClearCells();
            table.SelectRow(1);
        };
        PlainTable plain;
        // Also the same file split into arrays of the grids' own cell types,
        // one heap string a cell, the Unicode ones decoded a line at a time.
        QList<QByteArray> qFront, qBack;
        QList<QString> qFrontWide, qBackWide;
        const auto readSplitQt = [&] {
            QFile f(input);
            f.open(QIODevice::ReadOnly);
            const QByteArray all = f.readAll();
            qFront.clear(), qBack.clear(), qFrontWide.clear(), qBackWide.clear();
            for (const QByteArray& line : all.split('\n')) {
                if (line.isEmpty())
                    continue;
                const qsizetype comma = line.indexOf(',');
                qFront.append(line.left(comma));
                qBack.append(line.mid(comma + 1, line.size() - comma - 2));
                const QString wide = CodePage::toUnicode(CodePage::GBK, line);
                const qsizetype wideComma = wide.indexOf(u',');
                qFrontWide.append(wide.left(wideComma));
                qBackWide.append(wide.mid(wideComma + 1, wide.size() - wideComma - 2));
            }
        };
        const std::vector<Timing> imported =
            Alternate(Runs, {{emptyTable, [&] { trigger(form, "mn_OpenCsv"); }},
                             {{}, [&] { plain = readPlain(input); }},
                             {{}, readSplitQt}});
        if (table.RowCount() != Rows + 1) {
            std::fprintf(stderr, "import gave %d rows\n", table.RowCount());
            return 1;
        }
        const double import = imported[0].Median;
        printPair("import (menu item, bulk append)", imported[0],
                  "  plain: read and split into arrays", imported[1]);
        std::printf("%-44s median %8.2f ms (%.2f-%.2f)   ratio %.2fx\n",
                    "  plain: the same into QByteArray/QString", imported[2].Median,
                    imported[2].Fastest, imported[2].Slowest, import / imported[2].Median);
        // Where the time goes: the file to the four grids' texts, and the
        // table growing by 22001 rows (what opening a full scheme costs too).
        TGridPanel::TRowsText text;
        const double toText = medianMs(Runs, [&] {
            text = ImportRows(table, ReadWholeFile(input), CodePage::systemAnsiCodePage(), input);
        });
        const double grow = medianMs(Runs, emptyTable, [&] { table.SetRowCount(Rows + 1); });
        const double append = medianMs(Runs, emptyTable, [&] { table.AppendRows(text); });
        std::printf("%-44s median %8.2f ms\n", "  of which: file to the grids' texts", toText);
        std::printf("%-44s median %8.2f ms\n", "  of which: the rows appended and filled", append);
        std::printf("%-44s median %8.2f ms\n", "    (the table grown by the rows alone)", grow);

        // The row-by-row way, pause included, on a few hundred lines.
        {
            const int few = 200;
            QByteArray lines = schemeText().left(few * 7);
            writeFile(dir.filePath(QStringLiteral("few.csv")), lines);
            emptyTable();
            const double perRow = medianMs(std::min(Runs, 5), [&] {
                for (int i = 0; i < few; ++i) {
                    table.AppendRow();
                    table.FrontAnsiGrid->SetCells(1, table.RowCount(), lines.mid(i * 7, 2));
                    table.BackAnsiGrid->SetCells(1, table.RowCount(), lines.mid(i * 7 + 3, 2));
                }
            });
            std::printf("%-44s %8.2f ms a row, %.0f s for %d rows\n",
                        "  (row by row with the select pause)", perRow / few,
                        perRow / few * Rows / 1000, Rows);
        }

        // Export of the imported table.
        emptyTable();
        dialogs.Path = input;
        trigger(form, "mn_OpenCsv");
        dialogs.Path = output;
        const std::vector<Timing> exported =
            Alternate(Runs, {{{}, [&] { trigger(form, "mn_SaveCsv"); }},
                             {{}, [&] { writePlain(output, plain, nullptr, true); }}});
        printPair("export (menu item)", exported[0], "  plain: write from arrays, synced",
                  exported[1]);

        // Extraction: Listed rows with front equal to back, spread evenly
        // over a 22001-row table (so each is blanked in place).
        const QString temp = TempDir();
        QDir().mkpath(temp);
        for (const int listed : {1000, 2500, 5000}) {
            std::vector<int> rows;
            const auto prepare = [&] {
                QDir(temp).removeRecursively();
                QDir().mkpath(temp);
                emptyTable();
                table.SetRowCount(Rows);
                rows.clear();
                QList<QByteArray> fa(Rows + 1), ba(Rows + 1);
                for (int r = 1; r <= Rows; ++r) {
                    fa[r] = plain.front[size_t(r - 1)].c_str();
                    ba[r] = plain.back[size_t(r - 1)].c_str();
                }
                for (int k = 0; k < listed; ++k) {
                    const int r = 1 + int(qint64(k) * Rows / listed);
                    ba[r] = fa[r];
                    rows.push_back(r);
                }
                fa[0] = table.FrontAnsiGrid->Cells(1, 0);
                ba[0] = table.BackAnsiGrid->Cells(1, 0);
                table.FrontAnsiGrid->SetCols(1, fa);
                table.BackAnsiGrid->SetCols(1, ba);
            };
            PlainTable copy;
            bool ran = true;
            const std::vector<Timing> extracted = Alternate(
                Runs, {{prepare,
                        [&] {
                            trigger(form, "SB_FindUselessToFile");
                            ran = ran && QFile::exists(temp + QStringLiteral("tmp_1.csv")) &&
                                  table.GetCellCode(1, rows.front()) == QByteArray();
                        }},
                       {[&] { copy = plain; },
                        [&] {
                            writePlain(output, copy, &rows);
                            for (auto r = rows.rbegin(); r != rows.rend(); ++r)
                                copy.front[size_t(*r - 1)].clear(), copy.back[size_t(*r - 1)].clear();
                        }}});
            if (!ran) {
                std::fprintf(stderr, "extraction did not run\n");
                return 1;
            }
            const double extract = extracted[0].Median;
            char what[64], plainWhat[64];
            std::snprintf(what, sizeof what, "extraction of %d rows (button)", listed);
            std::snprintf(plainWhat, sizeof plainWhat, "  plain: write the lines, blank the rows");
            printPair(what, extracted[0], plainWhat, extracted[1]);
            std::printf("%-44s %8.4f ms a listed row\n", "", extract / listed);
        }
        QDir(temp).removeRecursively();
        form.close();
    }
    SetShell(nullptr);
    SetDialogs(nullptr);
    FreeGridChangeEvent();
    return 0;
}
