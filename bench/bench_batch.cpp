// Many texts in one run beside copying them: telvora-cli convert --out-dir of
// small texts against `cp` of the same files and one `sync -f` (the same
// bytes on the disk, synced once), in one folder and in trees of 100 to
// 10,000 texts; Ostrel's batch of the same texts; the peak memory of the
// largest run; and big texts with and without places to cut, 10 MB up,
// against `cp` and `sync -d`. Every side is a process of its own (Ostrel's
// batch runs here), all sides in turn, the median of the runs printed with
// the ratio to the baseline.
//
//   bench_batch [RUNS] [BIG MB...]    (default 5 runs; 10, 100 and 1000 MB)
//
// Run it in a folder on the file system to measure (a journaled ext4 loop
// mount, say): its outputs go there. BENCH_CORES=0-3 runs every process side
// under taskset; BENCH_ONLY=small|tree|ostrel|big runs those rows alone.

#include "BenchSchemes.h"
#include "BenchSupport.h"
#include "Batch.h"
#include "Codes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Size bytes of GBK: double-byte characters with a space or a line end now
// and then (Cuts), or Chinese characters alone, without a byte after which
// the text may be cut (each may be a lead byte).
QByteArray gbkText(qint64 size, bool cuts, quint32 seed)
{
    QByteArray text;
    text.reserve(size + 4);
    quint32 x = seed * 2654435761u + 1;
    while (text.size() < size) {
        x = x * 1103515245u + 12345u;
        const int k = int(x >> 16) % 50;
        if (k < 45 || !cuts) {
            text.append(char(0xB0 + (x >> 8) % 40)).append(char(0xA1 + (x >> 3) % 90));
        } else {
            text.append(k == 49 ? '\n' : ' ');
        }
    }
    text.resize(size);
    return text;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

struct Side
{
    Side(QString name, std::function<void()> run) : Name(std::move(name)), Run(std::move(run)) {}
    QString Name;
    std::function<void()> Run;
    std::vector<double> Ms;
};

double timed(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

int process(const QString& program, QStringList args)
{
    QString p = program;
    bench::OnBenchCores(p, args);
    QProcess run;
    run.setStandardOutputFile(QProcess::nullDevice());
    run.setStandardErrorFile(QProcess::nullDevice());
    run.start(p, args);
    run.waitForFinished(-1);
    if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        std::fprintf(stderr, "  (%s exited %d)\n", qPrintable(program), run.exitCode());
    return run.exitCode();
}

// All sides in turn, Runs times (once untimed first); Between after each.
void alternate(std::vector<Side>& sides, int runs, const std::function<void()>& between)
{
    for (Side& s : sides)
        s.Run(), between();
    for (int r = 0; r < runs; ++r)
        for (Side& s : sides) {
            s.Ms.push_back(timed(s.Run));
            between();
        }
}

void report(const std::vector<Side>& sides, qint64 files, qint64 bytes)
{
    const double base = bench::median(sides[0].Ms);
    for (const Side& s : sides) {
        const double ms = bench::median(s.Ms);
        const auto [lo, hi] = std::minmax_element(s.Ms.begin(), s.Ms.end());
        std::printf("  %-52s %9.1f ms (%.1f-%.1f)", qPrintable(s.Name), ms, *lo, *hi);
        if (files > 1)
            std::printf("  %6.3f ms a file", ms / double(files));
        else
            std::printf("  %6.0f MB/s  %5.2f ns a byte", double(bytes) / 1e3 / ms, ms * 1e6 / double(bytes));
        if (&s != &sides[0])
            std::printf("  %5.2fx the time of the first", ms / base);
        std::printf("\n");
    }
}

void emptied(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    process(QStringLiteral("sync"), {QStringLiteral("-f"), QDir(folder).absolutePath() + QStringLiteral("/..")});
}

QStringList smallTree(const QString& root, int files, int folders, const QByteArray& text)
{
    QStringList made;
    for (int i = 0; i < files; ++i) {
        const QString folder = QStringLiteral("%1/%2").arg(root).arg(i % folders, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        const QString path = QStringLiteral("%1/%2.txt").arg(folder).arg(i, 5, 10, QLatin1Char('0'));
        writeFile(path, text);
        made << path;
    }
    return made;
}

} // namespace

int main(int argc, char** argv)
{
    bench::Start<QCoreApplication> start(argc, argv, 5);
    std::vector<qint64> big;
    for (int i = 2; i < argc; ++i)
        big.push_back(QByteArray(argv[i]).toLongLong());
    if (big.empty())
        big = {10, 100, 1000};
    const int runs = start.runs();
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_batch_XXXXXX"));
    const QString d = dir.path();
    const auto at = [&](const char* name) -> QString { return d + QStringLiteral("/") + QString::fromLatin1(name); };
    bench::WriteGbkToBig5Scheme(at("s.dtt"), 8000);
    QProcess info;
    info.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                      QStringLiteral("df -T \"$0\" | tail -1; uptime; nproc"), d});
    info.waitForFinished();
    std::printf("Folder %s; file system, load and cores:\n%s", qPrintable(d),
                info.readAllStandardOutput().constData());
    const QByteArray only = qgetenv("BENCH_ONLY");
    const auto wanted = [&](const char* rows) { return only.isEmpty() || only == rows; };
    const QByteArray small = gbkText(4096, true, 7);
    const QString scheme = at("s.dtt"), out = at("out");

    if (wanted("small")) {
        const QStringList inputs = smallTree(at("small"), 1000, 1, small);
        std::printf("\n1,000 texts of 4 KB in one folder, one run, %d runs:\n", runs);
        std::vector<Side> sides;
        sides.push_back({QStringLiteral("cp of the files, then sync -f"), [&] {
                             process(QStringLiteral("sh"),
                                     {QStringLiteral("-c"),
                                      QStringLiteral("cp \"$0\"/000/* \"$1\" && sync -f \"$1\""),
                                      at("small"), out});
                         }});
        sides.push_back({QStringLiteral("telvora-cli convert --out-dir"), [&] {
                             process(bench::TelvoraCli(), QStringList{QStringLiteral("convert"), scheme} + inputs +
                                                QStringList{QStringLiteral("--out-dir"), out});
                         }});
        alternate(sides, runs, [&] { emptied(out); });
        report(sides, 1000, 0);
    }

    if (wanted("tree")) {
        std::printf("\nTrees of texts of 4 KB in 100 folders (fewer for fewer texts), -r, %d runs:\n", runs);
        for (const int n : {100, 1000, 10000}) {
            const QString src = at("tree") + QString::number(n);
            smallTree(src, n, std::min(n, 100), small);
            std::printf(" %d texts:\n", n);
            std::vector<Side> sides;
            sides.push_back({QStringLiteral("cp -r of the tree, then sync -f"), [&] {
                                 process(QStringLiteral("sh"),
                                         {QStringLiteral("-c"),
                                          QStringLiteral("cp -r \"$0\"/. \"$1\" && sync -f \"$1\""), src, out});
                             }});
            sides.push_back({QStringLiteral("telvora-cli convert -r --out-dir"), [&] {
                                 process(bench::TelvoraCli(), {QStringLiteral("convert"), scheme, QStringLiteral("-r"), src,
                                                 QStringLiteral("--out-dir"), out});
                             }});
            alternate(sides, n >= 10000 ? std::max(1, runs / 2) : runs, [&] { emptied(out); });
            report(sides, n, 0);
            if (n == 10000) {
                const long kb = bench::CliPeakKb({QStringLiteral("convert"), scheme, QStringLiteral("-r"), src,
                                        QStringLiteral("--out-dir"), out});
                std::printf("  peak memory of the 10,000-text run: %ld KB (%.1f MB)\n", kb, double(kb) / 1024);
                emptied(out);
            }
            QDir(src).removeRecursively();
        }
    }

    if (wanted("ostrel")) {
        const QStringList inputs = smallTree(at("ostrel"), 1000, 1, small);
        std::printf("\nOstrel's batch of 1,000 texts of 4 KB (TBatchRun, in this process), %d runs:\n", runs);
        std::vector<Side> sides;
        sides.push_back({QStringLiteral("cp of the files, then sync -f"), [&] {
                             process(QStringLiteral("sh"),
                                     {QStringLiteral("-c"),
                                      QStringLiteral("cp \"$0\"/000/* \"$1\" && sync -f \"$1\""),
                                      at("ostrel"), out});
                         }});
        sides.push_back({QStringLiteral("Ostrel's batch (a file a core)"), [&] {
                             TBatchRun batch(scheme, PlanBatch(inputs, QStringLiteral("s"), out), true);
                             batch.Run();
                         }});
        alternate(sides, runs, [&] { emptied(out); });
        report(sides, 1000, 0);
        QDir(at("ostrel")).removeRecursively();
    }

    if (wanted("big")) {
        for (const bool cuts : {true, false}) {
            std::printf("\nOne GBK text %s, -o OUT, %d runs:\n",
                        cuts ? "with places to cut (spaces, line ends)" : "without a place to cut "
                                                                          "(Chinese characters alone)",
                        runs);
            for (const qint64 mb : big) {
                const QString in = at("big.txt"), o = at("big.out");
                writeFile(in, gbkText(mb * 1000 * 1000, cuts, 3));
                std::printf(" %lld MB:\n", static_cast<long long>(mb));
                std::vector<Side> sides;
                sides.push_back({QStringLiteral("cp, then sync -d of the copy"), [&] {
                                     process(QStringLiteral("sh"),
                                             {QStringLiteral("-c"),
                                              QStringLiteral("cp \"$0\" \"$1\" && sync -d \"$1\""), in, o});
                                 }});
                sides.push_back({QStringLiteral("telvora-cli convert -o"), [&] {
                                     process(bench::TelvoraCli(), {QStringLiteral("convert"), scheme, in,
                                                     QStringLiteral("-o"), o, QStringLiteral("--no-transcode")});
                                 }});
                alternate(sides, mb >= 1000 ? std::max(1, runs / 2) : runs, [&] { QFile::remove(o); });
                report(sides, 1, mb * 1000 * 1000);
                QFile::remove(in);
            }
        }
    }
    info.start(QStringLiteral("uptime"), {});
    info.waitForFinished();
    std::printf("\nLoad at the end: %s", info.readAllStandardOutput().constData());
    return 0;
}
