// Ostrel's window converting ten texts of 20 MB each (GBK to Big5, a full
// scheme) beside `telvora-cli convert` of the same files into another
// folder, measured side by side in this run; and how often the progress bar
// moved. Then the batch itself with one worker against one per core, and
// the preview of a text (its first 64 KiB a byte at a time through the core)
// against converting the same bytes in one piece.
//
//   bench_ostrel [RUNS] [MB]      (default 3 runs, 20 MB a file)

#include "BenchSchemes.h"
#include "BenchSupport.h"
#include "Codes.h"
#include "OstrelWindow.h"
#include "Preview.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <memory>
#include <thread>

namespace {

constexpr int FileCount = 10;

// Mostly double-byte characters, some ASCII, a line end every 45 characters or so.
void writeText(const QString& path, qint64 bytes, quint32 seed)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QRandomGenerator rng(seed);
    QByteArray block;
    for (qint64 done = 0; done < bytes; done += block.size()) {
        block.clear();
        while (block.size() < (1 << 20) - 4) {
            const quint32 r = rng.bounded(100u);
            if (r < 8)
                block.append(char('a' + rng.bounded(26u)));
            else if (r < 10)
                block.append("\r\n");
            else
                block.append(char(0xB0 + rng.bounded(0x48u))).append(char(0xA1 + rng.bounded(0x5Eu)));
        }
        f.write(block);
    }
}

void emptyFolder(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

} // namespace

int main(int argc, char** argv)
{
    bench::Start<QApplication> start(argc, argv, 3);
    const qint64 mb = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("user"));
    const QString cliOut = dir.filePath(QStringLiteral("cli-out"));
    const QString guiOut = dir.filePath(QStringLiteral("window-out"));
    QDir().mkpath(user);
    bench::WriteGbkToBig5Scheme(user + QStringLiteral("/gbk-big5.dtt"));
    QStringList inputs;
    for (int i = 0; i < FileCount; ++i) {
        inputs << dir.filePath(QStringLiteral("text%1.txt").arg(i));
        writeText(inputs.last(), mb << 20, quint32(i + 1));
    }

    TOstrelWindow window(TSchemeSources{user, {}, {}, {}});
    window.show();
    window.AddFiles(inputs);
    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("List_Schemes"));
    list->topLevelItem(0)->setSelected(true);
    window.findChild<QRadioButton*>(QStringLiteral("Radio_Folder"))->setChecked(true);
    window.findChild<QLineEdit*>(QStringLiteral("Edit_OutputDir"))->setText(guiOut);
    auto* convert = window.findChild<QPushButton*>(QStringLiteral("Button_Convert"));
    auto* bar = window.findChild<QProgressBar*>(QStringLiteral("ProgressBar_Convert"));

    std::vector<double> cliMs, guiMs;
    qsizetype moves = 0;
    double lastGuiMs = 0;
    for (int run = 0; run < start.runs(); ++run) {
        emptyFolder(cliOut);
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(bench::TelvoraCli(), QStringList{QStringLiteral("convert"), user + QStringLiteral("/gbk-big5.dtt")}
                           << inputs << QStringLiteral("--out-dir") << cliOut);
        p.waitForFinished(-1);
        cliMs.push_back(double(t.nsecsElapsed()) / 1e6);
        if (p.exitCode() != 0)
            std::fprintf(stderr, "telvora-cli: %s\n", p.readAllStandardError().constData());

        emptyFolder(guiOut);
        QSignalSpy done(&window, &TOstrelWindow::conversionFinished);
        QSignalSpy progress(bar, &QProgressBar::valueChanged);
        t.restart();
        convert->click();
        done.wait(600000);
        lastGuiMs = double(t.nsecsElapsed()) / 1e6;
        guiMs.push_back(lastGuiMs);
        moves = progress.size();
    }
    const bool same = [&] {
        for (const QString& in : inputs) {
            const QString name = QFileInfo(in).completeBaseName();
            QFile a(cliOut + u'/' + QFileInfo(in).fileName());
            QFile b(guiOut + u'/' + name + QStringLiteral(".gbk-big5.txt"));
            if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
                return false;
        }
        return true;
    }();

    const double c = bench::median(cliMs), g = bench::median(guiMs);
    const double total = double(FileCount * mb);
    std::printf("%d files of %lld MB, GBK to Big5 (22001 rows), median of %d runs\n", FileCount,
                static_cast<long long>(mb), start.runs());
    std::printf("  telvora-cli convert --out-dir : %8.1f ms  (%6.0f MB/s)\n", c, total * 1000 / c);
    std::printf("  Ostrel window                 : %8.1f ms  (%6.0f MB/s)  ratio %.2f (target <= 1.30)\n",
                g, total * 1000 / g, g / c);
    std::printf("  outputs byte for byte alike   : %s\n", same ? "yes" : "NO");
    // The timer's moves, the reset at the start and the full bar at the end.
    std::printf("  progress bar moves, last run  : %lld in %.0f ms (timer every %d ms: at most 30 in any second)\n",
                static_cast<long long>(moves), lastGuiMs, TOstrelWindow::ProgressIntervalMs);

    // The batch on its own: one worker, then one per core.
    std::vector<double> oneMs, allMs;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (int run = 0; run < start.runs(); ++run) {
        for (const unsigned workers : {1u, cores}) {
            emptyFolder(guiOut);
            TConvertOptions options;
            options.Threads = 1; // the files at once, not the parts of one
            TBatchRun batch(user + QStringLiteral("/gbk-big5.dtt"),
                            PlanBatch(inputs, QStringLiteral("gbk-big5"), guiOut), true, options,
                            workers);
            QElapsedTimer t;
            t.start();
            batch.Run();
            (workers == 1 ? oneMs : allMs).push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    const double one = bench::median(oneMs), all = bench::median(allMs);
    std::printf("  batch, 1 worker               : %8.1f ms  (%6.0f MB/s)\n", one, total * 1000 / one);
    std::printf("  batch, %2u workers (one a core): %8.1f ms  (%6.0f MB/s)  speed-up %.2f\n",
                cores, all, total * 1000 / all, one / all);

    // The preview: the first 64 KiB of a text, a byte at a time, against the
    // same bytes converted in one piece; and building the scheme's table.
    auto codes = std::make_unique<TCodes>();
    codes->LoadFromFile(user + QStringLiteral("/gbk-big5.dtt"));
    std::vector<double> tableMs, previewMs, pieceMs;
    QFile first(inputs.first());
    first.open(QIODevice::ReadOnly);
    QByteArray head = first.read(PreviewBytes);
    for (int run = 0; run < start.runs(); ++run) {
        QElapsedTimer t;
        t.start();
        const TConversionTable table(*codes, QStringLiteral("gbk-big5"), true);
        tableMs.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        const TPreview preview = MakePreview(table, {}, head, false, 1 << 30);
        previewMs.push_back(double(t.nsecsElapsed()) / 1e6);
        QBuffer in(&head);
        in.open(QIODevice::ReadOnly);
        qint64 written = 0;
        t.restart();
        ConvertStream(table, in, QStringLiteral("head"),
                      [&](const char*, qsizetype n) { written += n; });
        pieceMs.push_back(double(t.nsecsElapsed()) / 1e6);
        if (preview.Pieces.isEmpty() || written == 0)
            return 1;
    }
    const double p = bench::median(previewMs), q = bench::median(pieceMs);
    std::printf("  scheme's table built          : %8.2f ms\n", bench::median(tableMs));
    std::printf("  preview of 64 KiB, by byte    : %8.2f ms, in one piece %.2f ms  ratio %.1f\n", p,
                q, p / q);
    return same ? 0 : 1;
}
