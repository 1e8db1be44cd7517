#include "StatusLine.h"

#include "CliSupport.h"
#include "OptionParser.h"

#include <chrono>
#include <cmath>

namespace Cli {

namespace {

// Ten updates a second at most: more only flickers and costs the run.
constexpr auto Period = std::chrono::milliseconds(100);

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1e6, 'f', 1);
}

} // namespace

TStatusLine::TStatusLine(bool shown, qsizetype files, qint64 bytes)
    : m_shown(shown), m_totalFiles(files), m_totalBytes(bytes)
{
    if (!m_shown)
        return;
    // Drawn at once, so that a run of any length shows where it starts.
    draw(text(0));
    m_thread = std::thread([this] { loop(); });
}

TStatusLine::~TStatusLine()
{
    if (!m_shown)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    const std::lock_guard lock(m_mutex);
    erase();
}

void TStatusLine::say(const QString& text)
{
    const std::lock_guard lock(m_mutex);
    erase();
    printErr(text);
}

QString TStatusLine::text(double seconds) const
{
    const qint64 bytes = std::min(m_bytes.load(), m_totalBytes);
    QString line = QStringLiteral("已完成 %1/%2 个文件，%3/%4 MB")
                       .arg(QString::number(m_files.load()), QString::number(m_totalFiles),
                            megabytes(bytes), megabytes(m_totalBytes));
    if (seconds >= 0.5 && bytes > 0) {
        const double rate = double(bytes) / seconds;
        line += QStringLiteral("，%1 MB/s").arg(QString::number(rate / 1e6, 'f', 1));
        if (bytes < m_totalBytes)
            line += QStringLiteral("，还需约 %1 秒")
                        .arg(QString::number(std::ceil(double(m_totalBytes - bytes) / rate)));
    }
    return line;
}

void TStatusLine::loop()
{
    const auto start = std::chrono::steady_clock::now();
    QString shown = text(0);
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, Period, [this] { return m_stop; });
    while (!m_stop) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const QString line = text(seconds);
        if (line != shown || m_drawn == 0) {
            draw(line);
            shown = line;
        }
        m_wake.wait_for(lock, Period, [this] { return m_stop; });
    }
}

void TStatusLine::draw(const QString& line)
{
    const int columns = TerminalColumns(line);
    // Over what was there, the rest of a longer line blanked.
    printErr(u'\r' + line + QString(std::max(0, m_drawn - columns), u' '));
    m_drawn = columns;
}

void TStatusLine::erase()
{
    if (m_drawn == 0)
        return;
    printErr(u'\r' + QString(m_drawn, u' ') + u'\r');
    m_drawn = 0;
}

} // namespace Cli
