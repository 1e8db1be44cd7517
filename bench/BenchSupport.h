#pragma once

// Start-up and timing helpers shared by the benchmarks.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace bench {

// The start of every benchmark: App (QCoreApplication, or QApplication for
// those that show widgets) on the offscreen platform unless QT_QPA_PLATFORM
// names another (a real display, to watch), and the number of runs from the
// first argument. The windows a benchmark opens live in a runtime folder of
// its own, so a main window it closes never finds, and never tells, a
// converter that the person running it has open.
template <class App> class Start
{
public:
    Start(int& argc, char** argv, int defaultRuns)
        : m_platform(), m_app(argc, argv), m_runs(runsFrom(argc, argv, defaultRuns))
    {
    }

    App& app() { return m_app; }
    // How many times each figure is measured; its median is printed.
    int runs() const { return m_runs; }

private:
    struct Platform
    {
        Platform()
        {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            if (runtime.isValid()) {
                const QByteArray path = QFile::encodeName(runtime.path());
                ::chmod(path.constData(), 0700);
                qputenv("XDG_RUNTIME_DIR", path);
            }
        }
        QTemporaryDir runtime;
    };

    // After App has taken its own arguments out of argv.
    static int runsFrom(int argc, char** argv, int fallback)
    {
        return argc > 1 ? std::max(1, std::atoi(argv[1])) : fallback;
    }

    Platform m_platform;
    App m_app;
    int m_runs;
};

// The telvora-cli of this build, beside the benchmarks' folder.
inline QString TelvoraCli()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/telvora-cli");
}

// Program and Args as a process side runs them: under taskset when
// BENCH_CORES names the processors to use.
inline void OnBenchCores(QString& program, QStringList& args)
{
    const QByteArray cores = qgetenv("BENCH_CORES");
    if (cores.isEmpty())
        return;
    args = QStringList{QStringLiteral("-c"), QString::fromLatin1(cores), program} + args;
    program = QStringLiteral("taskset");
}

// The peak resident memory of telvora-cli run with Args, KB (GNU time's
// account), or -1.
inline long CliPeakKb(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/time"), QStringList{QStringLiteral("-v"), TelvoraCli()} + args);
    p.waitForFinished(-1);
    for (const QByteArray& line : p.readAllStandardError().split('\n'))
        if (line.contains("Maximum resident set size"))
            return line.mid(line.lastIndexOf(':') + 1).trimmed().toLong();
    return -1;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// CPU time of the calling thread, ms: pauses do not count.
inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The median wall time of F over Runs runs, ms; Before runs untimed ahead of each.
inline double medianMs(int runs, const std::function<void()>& before,
                       const std::function<void()>& f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        before();
        QElapsedTimer t;
        t.start();
        f();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(std::move(times));
}

inline double medianMs(int runs, const std::function<void()>& f)
{
    return medianMs(
        runs, [] {}, f);
}

// A figure of several runs: the median, and the fastest and slowest run.
struct Timing
{
    double Median = 0, Fastest = 0, Slowest = 0;
};

// One side of a comparison: Before runs untimed ahead of each timed Run.
struct Side
{
    std::function<void()> Before;
    std::function<void()> Run;
};

// The sides in turn, Runs times over, so that a change of the machine's load
// falls on every side alike; the timing of each side, ms.
inline std::vector<Timing> Alternate(int runs, const std::vector<Side>& sides)
{
    std::vector<std::vector<double>> times(sides.size());
    for (int i = 0; i < runs; ++i)
        for (size_t k = 0; k < sides.size(); ++k) {
            if (sides[k].Before)
                sides[k].Before();
            QElapsedTimer t;
            t.start();
            sides[k].Run();
            times[k].push_back(double(t.nsecsElapsed()) / 1e6);
        }
    std::vector<Timing> out;
    for (auto& v : times) {
        std::sort(v.begin(), v.end());
        out.push_back({v[v.size() / 2], v.front(), v.back()});
    }
    return out;
}

} // namespace bench
