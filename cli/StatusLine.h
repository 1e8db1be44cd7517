#pragma once

// The one status line that a long run of convert keeps on standard error:
// files done of all, bytes, rate and the time left, redrawn at most ten
// times a second and erased when the run ends. Other messages go through
// Say, which takes the line out of their way.

#include <QString>

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Cli {

class TStatusLine
{
public:
    // Shown: whether the line is drawn at all (messages pass through Say
    // either way). Files and Bytes: what the run has to do.
    TStatusLine(bool shown, qsizetype files, qint64 bytes);
    ~TStatusLine(); // stops drawing and erases the line
    TStatusLine(const TStatusLine&) = delete;
    TStatusLine& operator=(const TStatusLine&) = delete;

    void addBytes(qint64 bytes) { m_bytes.fetch_add(bytes, std::memory_order_relaxed); }
    void fileDone() { m_files.fetch_add(1, std::memory_order_relaxed); }
    // Writes Text on standard error, the status line erased first and drawn
    // again at its next update. Thread-safe.
    void say(const QString& text);

private:
    void loop();
    QString text(double seconds) const;
    void draw(const QString& line);
    void erase();

    const bool m_shown;
    const qsizetype m_totalFiles;
    const qint64 m_totalBytes;
    std::atomic<qsizetype> m_files{0};
    std::atomic<qint64> m_bytes{0};
    std::mutex m_mutex; // standard error and what is on the line
    std::condition_variable m_wake;
    bool m_stop = false;
    int m_drawn = 0; // columns of the line on the terminal, 0 when none
    std::thread m_thread;
};

} // namespace Cli
