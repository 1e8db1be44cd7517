// telvora-cli convert --out-dir: many texts at once, their outputs committed
// together.

#include "CliSupport.h"
#include "CommitGroup.h"
#include "ConvertRun.h"
#include "FileIdentity.h"
#include "StatusLine.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace Cli {

namespace {

// Messages of a batch in the jobs' order, each as soon as every job before
// it has its own, whatever order they finish in; the worst exit code.
class TReporter
{
public:
    TReporter(size_t jobs, TStatusLine& status) : m_texts(jobs), m_ready(jobs), m_status(status) {}

    void done(size_t job, const QString& text, int code, bool converted)
    {
        const std::lock_guard lock(m_mutex);
        m_texts[job] = text;
        m_ready[job] = true;
        m_worst = std::max(m_worst, code);
        if (converted)
            m_status.fileDone();
        while (m_next < m_ready.size() && m_ready[m_next]) {
            if (!m_texts[m_next].isEmpty())
                m_status.say(m_texts[m_next]);
            m_texts[m_next].clear();
            ++m_next;
        }
    }
    void failed(size_t job, const std::exception& e)
    {
        done(job, u"telvora-cli: " + ConsoleMessage(e) + u'\n', exitCodeOf(e), true);
    }
    int worst() const { return m_worst; }

private:
    std::mutex m_mutex;
    std::vector<QString> m_texts;
    std::vector<bool> m_ready;
    size_t m_next = 0;
    int m_worst = ExitOk;
    TStatusLine& m_status;
};

// cp --update's rule: an output that is there and not older than its input
// is left as it is.
bool upToDate(const QString& in, const QString& out)
{
    const QFileInfo i(in), o(out);
    return o.exists() && o.isFile() && o.lastModified() >= i.lastModified();
}

// Job K into its output, handed to Group once converted: said done when
// it is committed.
void convertInto(const TConversionTable& table, const TConvertOptions& options, const TJob& job,
                 const QByteArray& schemeKey, const QString& detectFor, TCommitGroup& group,
                 TReporter& reporter, TStatusLine& status, size_t k)
{
    // Its input, and every other, was checked when the batch was planned;
    // its folder is there.
    RefuseOverScheme(schemeKey, job.Out);
    auto output = std::make_unique<TAtomicFile>(job.Out, TAtomicFile::TNaming::MadeUp);
    const QString warning =
        convertText(table, options, job.In, *output, false, detectFor, status);
    group.Add(std::move(output), [&reporter, k, warning](std::exception_ptr error) {
        if (!error) {
            reporter.done(k, warning, ExitOk, true);
            return;
        }
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reporter.failed(k, e);
        }
    });
}

} // namespace

int convertBatch(const TConversionTable& table, const TConvertOptions& given,
                 const std::vector<TJob>& jobs, const TBatchSettings& settings,
                 TStatusLine& status)
{
    // A file a core; the cores left over go to splitting each text.
    const unsigned workers =
        unsigned(std::clamp<size_t>(jobs.size(), 1, size_t(ConvertCores())));
    TConvertOptions options = given;
    if (options.Threads == 0)
        options.Threads = std::clamp(ConvertCores() / int(workers), 1, DefaultConvertThreads());

    // The scheme's file, which no output may replace, looked at once.
    const QByteArray schemeKey = isStdStream(settings.Scheme) ? QByteArray() : FileKey(settings.Scheme);
    TReporter reporter(jobs.size(), status);
    TCommitGroup group;
    std::atomic<size_t> next{0};
    const auto work = [&] {
        QString made; // the last folder this thread made sure of
        for (;;) {
            const size_t k = next.fetch_add(1);
            if (k >= jobs.size())
                return;
            const TJob& job = jobs[k];
            try {
                const QString folder = QFileInfo(job.Out).path();
                if (settings.MakeFolders && folder != made) {
                    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
                        throw InOutError(job.Out,
                                         QStringLiteral("不能创建输出文件夹 %1").arg(folder));
                    made = folder;
                }
                // What an interrupted run left here goes, also when nothing
                // is written now.
                group.CleanFolder(folder);
                if (settings.Update && upToDate(job.In, job.Out)) {
                    status.addBytes(QFileInfo(job.In).size());
                    reporter.done(k, {}, ExitOk, true);
                    continue;
                }
                convertInto(table, options, job, schemeKey, settings.DetectFor, group, reporter, status, k);
            } catch (const std::exception& e) {
                reporter.failed(k, e);
            }
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < workers; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers)
        t.join();
    group.Finish();
    return reporter.worst();
}

} // namespace Cli
