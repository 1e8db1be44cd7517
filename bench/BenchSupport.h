#pragma once

// Timing helpers shared by the benchmarks.

#include <QElapsedTimer>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

namespace bench {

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

} // namespace bench
