// Every command of the main window on a full table (22001 rows, what a scheme
// file holds) and on a larger one (30000 rows, which only an import makes):
// how long each takes, and what it ends with (its result, or the clear
// refusal of a table the scheme file cannot hold). Commands run as the menu
// and the buttons run them, with dialogs answered by a script and a shell that
// opens nothing. The baseline is the least any command over the whole table
// costs: reading every row's two codes once into plain arrays.
//
// Usage: bench_largetables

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
#include <QTemporaryDir>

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

    // Runs the command once and prints its time and what it said.
    void run(const char* what, const QString& name, const std::function<void()>& before = {})
    {
        if (before)
            before();
        const qsizetype shown = dialogs.Shown.size();
        const int rowsBefore = form.GridPanel->RowCount();
        QElapsedTimer t;
        t.start();
        trigger(name);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        QString said;
        for (qsizetype k = shown; k < dialogs.Shown.size(); ++k) {
            const auto& s = dialogs.Shown[k];
            if (s.Kind == TScriptedDialogs::TKind::Open || s.Kind == TScriptedDialogs::TKind::Save)
                continue;
            said += (said.isEmpty() ? QString() : QStringLiteral(" | ")) +
                    (s.Kind == TScriptedDialogs::TKind::Error ? QStringLiteral("ERROR ") : QString()) +
                    s.Text.left(70);
        }
        drain();
        std::printf("  %-34s %9.1f ms  rows %6d -> %6d  %s\n", what, ms, rowsBefore,
                    form.GridPanel->RowCount(), qPrintable(said));
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Each command runs once: it changes the table the next one works on.
    bench::Start<QApplication> start(argc, argv, 1);
    // The program's folders beside it, as a build lays them out in bin/.
    for (const char* sub : {"user", "custom", "temp"})
        QDir().mkpath(QCoreApplication::applicationDirPath() + u'/' + QLatin1StringView(sub));
    TScriptedDialogs dialogs;
    TRecordingShell shell;
    SetShell(&shell);
    dialogs.Answer(TAnswer::No); // start the converter? No
    TForm1 form;
    Bench b{form, dialogs};
    b.drain();
    dialogs.Shown.clear();
    QTemporaryDir dir;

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
        std::printf("\nA table of %d rows (100 of New and %d imported):\n", rows, rows - 100);

        b.run("New", QStringLiteral("mn_NewDxt"), [&] { dialogs.Answer(TAnswer::Yes); });
        b.run("Import text", QStringLiteral("mn_OpenTxt"), [&] { dialogs.ChoosePath(textPath); });

        // Baseline: every row's two codes read once into plain arrays.
        std::vector<QByteArray> fronts, backs;
        const double baseline = bench::medianMs(3, [&] {
            fronts.clear();
            backs.clear();
            fronts.reserve(size_t(table.RowCount()));
            backs.reserve(size_t(table.RowCount()));
            for (int r = 1; r <= table.RowCount(); ++r) {
                fronts.push_back(table.GetCellCode(1, r));
                backs.push_back(table.GetCellCode(2, r));
            }
        });
        std::printf("  %-34s %9.1f ms  (baseline: every row's codes read once)\n",
                    "baseline", baseline);

        b.run("Check same fronts", QStringLiteral("SB_FindSame"));
        b.run("Check front = back", QStringLiteral("SB_FindUseless"));
        b.run("Encoding Big5 (both)", QStringLiteral("mn_List1B5"));
        b.run("Encoding Unicode (both)", QStringLiteral("mn_List1Un"));
        b.run("Encoding GBK (both)", QStringLiteral("mn_List1GB"));
        b.run("Back column Big5", QStringLiteral("mn_List2B5"), [&] { dialogs.Answer(TAnswer::Yes); });
        b.run("Back column GBK", QStringLiteral("mn_List2GB"), [&] { dialogs.Answer(TAnswer::Yes); });
        b.run("Swap columns", QStringLiteral("SB_ChangeFB"));
        b.run("Swap columns back", QStringLiteral("SB_ChangeFB"));
        b.run("Search a character not there", QStringLiteral("Button_SearchStr"), [&] {
            form.findChild<QLineEdit*>(QStringLiteral("TntEdit_Search"))->setText(QStringLiteral("龘"));
        });
        b.run("Search a code not there", QStringLiteral("Button_SearchHex"),
              [&] { form.SearchHexEdit->setText(QStringLiteral("FE FE")); });
        b.run("Insert a row at the top", QStringLiteral("mn_GridInsert"), [&] { table.SelectRow(1); });
        b.run("Append a row", QStringLiteral("mn_GridNew"));
        b.run("Move the top row down", QStringLiteral("mn_GridMoveDown"), [&] { table.SelectRow(1); });
        b.run("Move it up again", QStringLiteral("mn_GridMoveUp"), [&] { table.SelectRow(2); });
        b.run("Delete the top row", QStringLiteral("mn_GridDelete"), [&] {
            table.SelectRow(1);
            dialogs.Answer(TAnswer::Yes);
        });
        b.run("Apply hex codes", QStringLiteral("Button_HexDo"), [&] {
            table.SelectRow(table.RowCount() / 2);
            form.FrontHexEdit->setText(QStringLiteral("B0 A1"));
            form.BackHexEdit->setText(QStringLiteral("B0 A2"));
        });
        b.run("Remove blank rows", QStringLiteral("SB_DelEmptyRow"));
        b.run("Sort", QStringLiteral("SB_Sort"));
        b.run("Export text", QStringLiteral("mn_SaveTxt"), [&] { dialogs.ChoosePath(exported); });
        b.run("Save scheme", QStringLiteral("mn_SaveDxt"), [&] { dialogs.ChoosePath(scheme); });
        if (QFile::exists(scheme))
            b.run("Open the saved scheme", QStringLiteral("mn_OpenDxt"),
                  [&] { dialogs.ChoosePath(scheme); });
        // Last: extraction moves the rows it finds out of the table.
        b.run("Extract same fronts to CSV", QStringLiteral("SB_FindSameToFile"));
        b.run("Extract front = back to CSV", QStringLiteral("SB_FindUselessToFile"));
        b.run("Delete temporary files", QStringLiteral("mn_DeleteTempFile"));
        b.run("Quick delete on", QStringLiteral("mn_GridDeleteFast"),
              [&] { dialogs.Answer(TAnswer::Yes); });
        b.run("Quick delete off", QStringLiteral("mn_GridDeleteFast"),
              [&] { dialogs.Answer(TAnswer::Yes); });
    }
    SetShell(nullptr);
    return 0;
}
