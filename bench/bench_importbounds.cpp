// Imports beyond their bounds: how long the refusal takes and how much
// memory it costs, beside what merely reading that much costs. /dev/zero
// (a file and standard input), a sparse CSV of 3 GB and a file of one line
// more than the bound. Each figure is the median of the runs; the peak
// memory is that of one run in a child process of its own, beside a child
// that does nothing.
//
// Usage: bench_importbounds [RUNS]   (default 5)

#include "BenchSupport.h"
#include "Errors.h"
#include "FileRead.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The peak resident size of F run in a child, KB.
long peakKb(const std::function<void()>& f)
{
    const pid_t child = ::fork();
    if (child == 0) {
        f();
        ::_exit(0);
    }
    int status = 0;
    struct rusage usage{};
    ::wait4(child, &status, 0, &usage);
    return usage.ru_maxrss;
}

void refused(const std::function<void()>& import)
{
    try {
        import();
        std::fprintf(stderr, "not refused\n");
    } catch (const InOutError&) {
    }
}

// What reading Bytes of a file costs, into a buffer of a MiB.
void plainRead(const char* path, qint64 bytes)
{
    const int fd = ::open(path, O_RDONLY);
    static char buffer[1 << 20];
    for (qint64 done = 0; done < bytes;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
}

void fromStandardInput(const char* path, const std::function<void()>& f)
{
    const int saved = ::dup(0);
    const int fd = ::open(path, O_RDONLY);
    ::dup2(fd, 0);
    ::close(fd);
    f();
    ::dup2(saved, 0);
    ::close(saved);
}

} // namespace

int main(int argc, char** argv)
{
    bench::Start<QCoreApplication> start(argc, argv, 5);
    const int runs = start.runs();
    QTemporaryDir dir;
    const QString sparse = dir.filePath(QStringLiteral("sparse.csv"));
    {
        QFile f(sparse);
        f.open(QIODevice::WriteOnly);
        f.resize(qint64(3) << 30);
    }
    const QString many = dir.filePath(QStringLiteral("many.csv"));
    {
        QFile f(many);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(MaxImportLines + 1, '\n'));
    }
    const QByteArray sparse8 = QFile::encodeName(sparse), many8 = QFile::encodeName(many);

    struct Case
    {
        const char* name;
        std::function<void()> refusal, baseline;
        const char* baselineName;
    };
    const Case cases[] = {
        {"/dev/zero", [] { refused([] { ReadImportText(QStringLiteral("/dev/zero")); }); },
         [] { plainRead("/dev/zero", MaxImportBytes); }, "read 256 MiB of it"},
        {"/dev/zero on standard input",
         [] {
             fromStandardInput("/dev/zero", [] {
                 refused([] { ReadImportStandardInput(QStringLiteral("标准输入")); });
             });
         },
         [] { plainRead("/dev/zero", MaxImportBytes); }, "read 256 MiB of it"},
        {"sparse CSV of 3 GB", [&] { refused([&] { ReadImportText(sparse); }); },
         [&] { plainRead(sparse8.constData(), MaxImportBytes); }, "read 256 MiB of it"},
        {"1,000,001 empty lines (1 MB)", [&] { refused([&] { ReadImportText(many); }); },
         [&] { plainRead(many8.constData(), MaxImportBytes); }, "read all of it"},
    };

    std::printf("Imports refused for their size, %d runs each (machine load %.2f)\n\n", runs,
                [] {
                    double load[1] = {0};
                    ::getloadavg(load, 1);
                    return load[0];
                }());
    std::printf("%-30s %12s %12s %9s %12s   %s\n", "input", "refused ms", "baseline ms", "ratio",
                "peak MB", "baseline");
    const long idle = peakKb([] {});
    for (const Case& c : cases) {
        const std::vector<bench::Timing> t =
            bench::Alternate(runs, {{{}, c.refusal}, {{}, c.baseline}});
        const long peak = peakKb(c.refusal);
        std::printf("%-30s %12.1f %12.1f %9.2f %12.1f   %s\n", c.name, t[0].Median, t[1].Median,
                    t[0].Median / std::max(t[1].Median, 0.001), double(peak - idle) / 1024,
                    c.baselineName);
    }
    std::printf("\npeak MB: above a child that does nothing (%.1f MB)\n", double(idle) / 1024);
    return 0;
}
