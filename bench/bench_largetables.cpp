// Every command of the main window on a full table (22001 rows, what a scheme
// file holds) and on a larger one (30000 rows, which only an import makes):
// how long each takes, and what it ends with (its result, or the clear
// refusal of a table the scheme file cannot hold). Commands run as the menu
// and the buttons run them, with dialogs answered by a script and a shell that
// opens nothing. Each runs RUNS times, every time on the table as it was
// after the import (put back untimed before each run), in turn with the
// plain work that does the same on arrays of the rows' codes where there is
// one (the checks, search, sort, removing blank rows, inserting, deleting
// and swapping, the export and the save written and synced): medians, with
// the fastest and slowest run, and the ratio.
//
// Usage: bench_largetables [RUNS]   (default 5)

#include "BenchSupport.h"
#include "Codes.h"
#include "Form1.h"
#include "GridPanel.h"
#include "HexEdit.h"
#include "RecordingShell.h"
#include "ScriptedDialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// N lines of GBK characters: fronts with neighbours alike now and then and
// some rows whose front is their back, so that the checks find something.
QByteArray importText(int lines)
{
    QByteArray text;
    text.reserve(lines * 7);
    for (int k = 0; k < lines; ++k) {
        const int f = 0xB0A1 + (k / 3) % 0x3000;
        const char front[2] = {char(0xB0 + (f >> 8 & 0x3F) % 0x47), char(0xA1 + (f & 0xFF) % 0x5E)};
        const char back[2] = {char(0xB0 + k % 0x47), char(0xA1 + (k / 7) % 0x5E)};
        text.append(front, 2).append(',');
        text.append(k % 11 == 0 ? QByteArray(front, 2) : QByteArray(back, 2)).append("\r\n");
    }
    return text;
}

struct Bench {
    TForm1& form;
    TScriptedDialogs& dialogs;

    void trigger(const QString& name)
    {
        if (auto* action = form.findChild<QAction*>(name))
            action->trigger();
        else if (auto* button = form.findChild<QAbstractButton*>(name))
            button->click();
        else
            std::fprintf(stderr, "no component %s\n", qPrintable(name));
    }

    // Drops answers queued for a question or a dialog that did not come.
    void drain()
    {
        while (dialogs.Pending() > 0) {
            try {
                dialogs.Question(QString(), QString());
            } catch (const std::exception&) {
                dialogs.Open(TFileDialogSettings{});
            }
        }
    }

    int runs = 5;
    // The table as the import left it, put back before every run.
    struct Snapshot
    {
        int Rows = 0;
        QList<QByteArray> FrontAnsi, BackAnsi;
        QList<QString> FrontWide, BackWide;
    } snapshot;

    void take()
    {
        TGridPanel& t = *form.GridPanel;
        snapshot = {t.RowCount(), t.FrontAnsiGrid->Cols(1), t.BackAnsiGrid->Cols(1),
                    t.FrontWideGrid->Cols(1), t.BackWideGrid->Cols(1)};
    }

    void restore()
    {
        TGridPanel& t = *form.GridPanel;
        t.SetGridMode(1);
        t.SetColumnEncoding(1, 0);
        t.SetColumnEncoding(2, 0);
        t.SetQuickDelete(false);
        t.SetRowCount(snapshot.Rows);
        t.FrontAnsiGrid->SetCols(1, snapshot.FrontAnsi);
        t.BackAnsiGrid->SetCols(1, snapshot.BackAnsi);
        t.FrontWideGrid->SetCols(1, snapshot.FrontWide);
        t.BackWideGrid->SetCols(1, snapshot.BackWide);
        t.SelectRow(1);
    }

    // Runs the command Runs times on the restored table, in turn with Plain
    // when given (Plain's own Before, untimed, first), and prints the
    // medians, what the command ended with and what it said the last time.
    void run(const char* what, const QString& name, const std::function<void()>& before = {},
             const bench::Side& plain = {}, bool fromSnapshot = true)
    {
        QString said;
        int rowsBefore = 0, rowsAfter = 0;
        std::vector<bench::Side> sides{{[&] {
                                            if (fromSnapshot)
                                                restore();
                                            if (before)
                                                before();
                                            rowsBefore = form.GridPanel->RowCount();
                                        },
                                        [&] {
                                            const qsizetype shown = dialogs.Shown.size();
                                            trigger(name);
                                            said.clear();
                                            for (qsizetype k = shown; k < dialogs.Shown.size(); ++k) {
                                                const auto& s = dialogs.Shown[k];
                                                if (s.Kind == TScriptedDialogs::TKind::Open ||
                                                    s.Kind == TScriptedDialogs::TKind::Save)
                                                    continue;
                                                said += (said.isEmpty() ? QString() : QStringLiteral(" | ")) +
                                                        (s.Kind == TScriptedDialogs::TKind::Error
                                                             ? QStringLiteral("ERROR ")
                                                             : QString()) +
                                                        s.Text.left(70);
                                            }
                                            drain();
                                            rowsAfter = form.GridPanel->RowCount();
                                        }}};
        if (plain.Run)
            sides.push_back(plain);
        const std::vector<bench::Timing> t = bench::Alternate(runs, sides);
        std::printf("  %-30s %9.1f ms (%.1f-%.1f)", what, t[0].Median, t[0].Fastest, t[0].Slowest);
        if (plain.Run)
            std::printf("  plain %7.2f ms  %6.1fx", t[1].Median, t[0].Median / t[1].Median);
        std::printf("  rows %6d -> %6d  %s\n", rowsBefore, rowsAfter, qPrintable(said));
    }
};

// The rows' two codes in plain arrays: what the plain sides work on.
struct PlainRows
{
    std::vector<QByteArray> Fronts, Backs;
};

void writeSynced(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.commit();
}

} // namespace

int main(int argc, char** argv)
{
    bench::Start<QApplication> start(argc, argv, 5);
    // The program's folders beside it, as a build lays them out in bin/.
    for (const char* sub : {"user", "custom", "temp"})
        QDir().mkpath(QCoreApplication::applicationDirPath() + u'/' + QLatin1StringView(sub));
    TScriptedDialogs dialogs;
    TRecordingShell shell;
    SetShell(&shell);
    dialogs.Answer(TAnswer::No); // start the converter? No
    TForm1 form;
    Bench b{form, dialogs, 5, {}};
    b.runs = start.runs();
    b.drain();
    dialogs.Shown.clear();
    QTemporaryDir dir;
    std::printf("Every command %d times on the table as the import left it, in turn with its "
                "plain work where there is one; medians (fastest-slowest)\n",
                b.runs);

    for (int rows : {TCodes::Capacity, 30000}) {
        TGridPanel& table = *form.GridPanel;
        const QString textPath = dir.filePath(QStringLiteral("rows%1.txt").arg(rows));
        {
            QFile f(textPath);
            f.open(QIODevice::WriteOnly);
            f.write(importText(rows - 100));
        }
        const QString scheme = dir.filePath(QStringLiteral("big%1.dtt").arg(rows));
        const QString exported = dir.filePath(QStringLiteral("out%1.txt").arg(rows));
        const QString plainOut = dir.filePath(QStringLiteral("plain%1.out").arg(rows));
        std::printf("\nA table of %d rows (100 of New and %d imported):\n", rows, rows - 100);

        const auto renew = [&] {
            dialogs.Answer(TAnswer::Yes);
            b.trigger(QStringLiteral("mn_NewDxt"));
            b.drain();
        };
        b.run("Import text", QStringLiteral("mn_OpenTxt"), [&] {
            renew();
            dialogs.ChoosePath(textPath);
        }, {}, false);
        b.take();

        // The plain sides work on the rows' codes in arrays, a fresh copy each run.
        PlainRows codes, work;
        for (int r = 1; r <= table.RowCount(); ++r) {
            codes.Fronts.push_back(table.GetCellCode(1, r));
            codes.Backs.push_back(table.GetCellCode(2, r));
        }
        const auto fresh = [&] { work = codes; };
        std::vector<int> found;
        // The checks find the next row from the current one, as these do.
        const bench::Side sameFronts{fresh, [&] {
                                         found.clear();
                                         for (size_t i = 1; i < work.Fronts.size() && found.empty(); ++i)
                                             if (!work.Fronts[i].isEmpty() && work.Fronts[i] == work.Fronts[i - 1])
                                                 found.push_back(int(i));
                                     }};
        const bench::Side frontIsBack{fresh, [&] {
                                          found.clear();
                                          for (size_t i = 1; i < work.Fronts.size() && found.empty(); ++i)
                                              if (!work.Fronts[i].isEmpty() && work.Fronts[i] == work.Backs[i])
                                                  found.push_back(int(i));
                                      }};
        const bench::Side scan{fresh, [&] {
                                   const QByteArray wanted("\xFE\xFE");
                                   found.clear();
                                   for (size_t i = 0; i < work.Fronts.size(); ++i)
                                       if (work.Fronts[i] == wanted || work.Backs[i] == wanted)
                                           found.push_back(int(i));
                               }};
        const bench::Side swap{fresh, [&] {
                                   for (size_t i = 0; i < work.Fronts.size(); ++i)
                                       std::swap(work.Fronts[i], work.Backs[i]);
                               }};
        const bench::Side insertTop{fresh, [&] {
                                        work.Fronts.insert(work.Fronts.begin(), QByteArray());
                                        work.Backs.insert(work.Backs.begin(), QByteArray());
                                    }};
        const bench::Side deleteTop{fresh, [&] {
                                        work.Fronts.erase(work.Fronts.begin());
                                        work.Backs.erase(work.Backs.begin());
                                    }};
        const bench::Side removeBlank{fresh, [&] {
                                          size_t k = 0;
                                          for (size_t i = 0; i < work.Fronts.size(); ++i)
                                              if (!work.Fronts[i].isEmpty() || !work.Backs[i].isEmpty()) {
                                                  work.Fronts[k] = work.Fronts[i];
                                                  work.Backs[k++] = work.Backs[i];
                                              }
                                          work.Fronts.resize(k);
                                          work.Backs.resize(k);
                                      }};
        const bench::Side sort{fresh, [&] {
                                   std::vector<std::pair<QByteArray, QByteArray>> pairs;
                                   pairs.reserve(work.Fronts.size());
                                   for (size_t i = 0; i < work.Fronts.size(); ++i)
                                       pairs.emplace_back(work.Fronts[i], work.Backs[i]);
                                   std::stable_sort(pairs.begin(), pairs.end(),
                                                    [](const auto& x, const auto& y) { return x.first < y.first; });
                                   for (size_t i = 0; i < pairs.size(); ++i) {
                                       work.Fronts[i] = pairs[i].first;
                                       work.Backs[i] = pairs[i].second;
                                   }
                               }};
        const bench::Side exportLines{fresh, [&] {
                                          QByteArray text;
                                          for (size_t i = 0; i < work.Fronts.size(); ++i)
                                              text += work.Fronts[i] + ',' + work.Backs[i] + "\r\n";
                                          writeSynced(plainOut, text);
                                      }};
        const bench::Side saveRecord{fresh, [&] {
                                         QByteArray record(TCodes::FileSize, '\0');
                                         for (size_t i = 0; i < work.Fronts.size() && i < size_t(TCodes::Capacity); ++i) {
                                             const auto word = [](const QByteArray& c) {
                                                 const QByteArray p = c.size() >= 2 ? c : QByteArray(2 - c.size(), ' ') + c;
                                                 return std::uint16_t(std::uint8_t(p[0]) << 8 | std::uint8_t(p[1]));
                                             };
                                             const std::uint16_t f = word(work.Fronts[i]), k = word(work.Backs[i]);
                                             char* e = record.data() + 8 + 4 * i;
                                             e[0] = char(f & 0xFF), e[1] = char(f >> 8), e[2] = char(k & 0xFF), e[3] = char(k >> 8);
                                         }
                                         writeSynced(plainOut, record);
                                     }};

        b.run("New", QStringLiteral("mn_NewDxt"), [&] { dialogs.Answer(TAnswer::Yes); });
        b.run("Check same fronts", QStringLiteral("SB_FindSame"), {}, sameFronts);
        b.run("Check front = back", QStringLiteral("SB_FindUseless"), {}, frontIsBack);
        b.run("Encoding Big5 (both)", QStringLiteral("mn_List1B5"));
        b.run("Encoding Unicode (both)", QStringLiteral("mn_List1Un"));
        b.run("Back column Big5", QStringLiteral("mn_List2B5"), [&] { dialogs.Answer(TAnswer::Yes); });
        b.run("Swap columns", QStringLiteral("SB_ChangeFB"), {}, swap);
        b.run("Search a character not there", QStringLiteral("Button_SearchStr"), [&] {
            form.findChild<QLineEdit*>(QStringLiteral("TntEdit_Search"))->setText(QStringLiteral("龘"));
        }, scan);
        b.run("Search a code not there", QStringLiteral("Button_SearchHex"),
              [&] { form.SearchHexEdit->setText(QStringLiteral("FE FE")); }, scan);
        b.run("Insert a row at the top", QStringLiteral("mn_GridInsert"), [&] { table.SelectRow(1); },
              insertTop);
        b.run("Append a row", QStringLiteral("mn_GridNew"));
        b.run("Move the top row down", QStringLiteral("mn_GridMoveDown"), [&] { table.SelectRow(1); });
        b.run("Delete the top row", QStringLiteral("mn_GridDelete"), [&] {
            table.SelectRow(1);
            dialogs.Answer(TAnswer::Yes);
        }, deleteTop);
        b.run("Apply hex codes", QStringLiteral("Button_HexDo"), [&] {
            table.SelectRow(table.RowCount() / 2);
            form.FrontHexEdit->setText(QStringLiteral("B0 A1"));
            form.BackHexEdit->setText(QStringLiteral("B0 A2"));
        });
        b.run("Remove blank rows", QStringLiteral("SB_DelEmptyRow"), {}, removeBlank);
        // Beyond what a scheme holds, sort and save refuse: no plain side then.
        const bool fits = rows <= TCodes::Capacity;
        b.run("Sort", QStringLiteral("SB_Sort"), {}, fits ? sort : bench::Side{});
        b.run("Export text", QStringLiteral("mn_SaveTxt"), [&] { dialogs.ChoosePath(exported); },
              exportLines);
        b.run("Save scheme", QStringLiteral("mn_SaveDxt"), [&] { dialogs.ChoosePath(scheme); },
              fits ? saveRecord : bench::Side{});
        if (QFile::exists(scheme))
            b.run("Open the saved scheme", QStringLiteral("mn_OpenDxt"),
                  [&] { dialogs.ChoosePath(scheme); });
        b.run("Extract same fronts to CSV", QStringLiteral("SB_FindSameToFile"));
        b.run("Extract front = back to CSV", QStringLiteral("SB_FindUselessToFile"));
        b.run("Delete temporary files", QStringLiteral("mn_DeleteTempFile"));
        b.run("Quick delete on", QStringLiteral("mn_GridDeleteFast"), [&] { dialogs.Answer(TAnswer::Yes); });
    }
    SetShell(nullptr);
    return 0;
}
