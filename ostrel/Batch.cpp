#include "Batch.h"

#include "AtomicFile.h"
#include "CommitGroup.h"
#include "Codes.h"
#include "Errors.h"
#include "Global.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <memory>
#include <thread>

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Why a file failed, without its own name, which its line starts with.
QString reasonFor(const std::exception& e, const TBatchFile& file)
{
    if (const auto* io = dynamic_cast<const InOutError*>(&e)) {
        if (SamePath(io->path(), file.Input))
            return io->reason();
        if (SamePath(io->path(), file.Output))
            return QStringLiteral("输出文件 %1：%2").arg(native(file.Output), io->reason());
    }
    QString message = errorMessage(e);
    for (const QString& name : {file.Input, native(file.Input)})
        if (message.startsWith(name)) {
            message.remove(0, name.size());
            while (message.startsWith(u':') || message.startsWith(u'：') ||
                   message.startsWith(u' '))
                message.remove(0, 1);
            break;
        }
    return message;
}

QString line(const TFileOutcome& o, const QString& reason)
{
    return u"  " + native(o.Input) + u"：" + reason + u'\n';
}

} // namespace

QString OutputPathFor(const QString& input, const QString& schemeName, const QString& folder)
{
    const QFileInfo info(input);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString out = dot > 0 ? QString(name.left(dot) + u'.' + schemeName + name.mid(dot))
                                : QString(name + u'.' + schemeName);
    const QString dir = folder.isEmpty() ? info.absolutePath() : folder;
    return native(QDir(dir).absoluteFilePath(out));
}

std::vector<TBatchFile> PlanBatch(const QStringList& inputs, const QString& schemeName,
                                  const QString& folder)
{
    // Tables of the inputs' files and the outputs so far, so that a list of
    // thousands costs about as much per file as a list of two.
    const TInputIndex inputIndex(inputs);
    QHash<QByteArray, qsizetype> firstOfFile;
    TInputIndex outputs({});
    std::vector<qsizetype> outputOf; // the plan's index of each output in `outputs`
    std::vector<TBatchFile> plan;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QString& input = inputs[i];
        TBatchFile file;
        file.Input = input;
        file.Output = OutputPathFor(input, schemeName, folder);
        if (const QByteArray key = FileKey(input); !key.isEmpty()) {
            if (const qsizetype k = firstOfFile.value(key, -1); k >= 0) {
                file.Plan = TBatchFile::TPlan::Duplicate;
                file.Reason =
                    QStringLiteral("与 %1 是同一个文件（另一个名字），跳过").arg(native(inputs[k]));
            } else {
                firstOfFile.insert(key, i);
            }
        }
        if (file.Plan == TBatchFile::TPlan::Convert) {
            if (const qsizetype k = inputIndex.find(file.Output); k >= 0) {
                file.Plan = TBatchFile::TPlan::Refused;
                file.Reason =
                    QStringLiteral("输出文件 %1 就是输入文件，不能覆盖输入").arg(native(inputs[k]));
            }
        }
        if (file.Plan == TBatchFile::TPlan::Convert) {
            if (const qsizetype k = outputs.find(file.Output); k >= 0) {
                file.Plan = TBatchFile::TPlan::Refused;
                file.Reason = QStringLiteral("输出文件 %1 与 %2 的输出同名，不能覆盖")
                                  .arg(file.Output, native(plan[size_t(outputOf[size_t(k)])].Input));
            }
        }
        if (file.Plan == TBatchFile::TPlan::Convert) {
            outputs.add(file.Output);
            outputOf.push_back(qsizetype(plan.size()));
            const QFileInfo out(file.Output);
            file.OutputExists = out.exists() || out.isSymLink();
        }
        plan.push_back(file);
    }
    return plan;
}

QStringList ExistingOutputs(const std::vector<TBatchFile>& plan)
{
    QStringList existing;
    for (const TBatchFile& f : plan)
        if (f.Plan == TBatchFile::TPlan::Convert && f.OutputExists)
            existing << f.Output;
    return existing;
}

void KeepExistingOutputs(std::vector<TBatchFile>& plan)
{
    for (TBatchFile& f : plan) {
        if (f.Plan == TBatchFile::TPlan::Convert && f.OutputExists) {
            f.Plan = TBatchFile::TPlan::KeepExisting;
            f.Reason = QStringLiteral("输出文件 %1 已经存在，按选择保留，没有转换").arg(f.Output);
        }
    }
}

TBatchSummary Summarise(const std::vector<TFileOutcome>& outcomes, bool cancelled)
{
    TBatchSummary s;
    s.Cancelled = cancelled;
    for (const TFileOutcome& o : outcomes) {
        switch (o.State) {
        case TFileOutcome::TState::Converted:
            ++s.Converted;
            s.Replaced += o.Counts.Replaced.Count;
            s.Lossy += !o.Counts.Lossless();
            s.FinishedAfterCancel += o.FinishedAfterCancel;
            break;
        case TFileOutcome::TState::Failed:
            ++s.Failed;
            break;
        case TFileOutcome::TState::Skipped:
            ++s.Skipped;
            break;
        default:
            ++s.NotDone;
        }
    }
    return s;
}

QString SummaryText(const std::vector<TFileOutcome>& outcomes, bool cancelled)
{
    const TBatchSummary s = Summarise(outcomes, cancelled);
    QString text = !s.Cancelled ? QStringLiteral("转换完成。\n")
                   : s.NotDone == 0 ? QStringLiteral("转换完成：按下取消时，文件都已转换完毕。\n")
                                    : QStringLiteral("转换已取消。\n");
    text += QStringLiteral("已转换 %1 个文件，共替换 %2 个字符。\n")
                .arg(QString::number(s.Converted), QString::number(s.Replaced));
    const auto section = [&](int count, const QString& heading, auto take) {
        if (count == 0)
            return;
        text += heading.arg(count);
        for (const TFileOutcome& o : outcomes)
            if (const QString reason = take(o); !reason.isEmpty())
                text += line(o, reason);
    };
    using TState = TFileOutcome::TState;
    section(s.FinishedAfterCancel, QStringLiteral("取消来得太晚的 %1 个文件：\n"),
            [](const TFileOutcome& o) {
                return o.FinishedAfterCancel ? QStringLiteral("取消时已经转换完毕，输出已保留")
                                             : QString();
            });
    section(s.Lossy, QStringLiteral("有字符没能照原样转换的 %1 个文件（输出已写出）：\n"),
            [](const TFileOutcome& o) {
                return o.State == TState::Converted ? LossText(o.Counts) : QString();
            });
    section(s.Failed, QStringLiteral("失败 %1 个文件：\n"),
            [](const TFileOutcome& o) { return o.State == TState::Failed ? o.Reason : QString(); });
    section(s.Skipped, QStringLiteral("跳过 %1 个文件：\n"), [](const TFileOutcome& o) {
        return o.State == TState::Skipped ? o.Reason : QString();
    });
    if (s.NotDone > 0)
        text +=
            QStringLiteral("未转换 %1 个文件（已取消，没有留下不完整的输出）。\n").arg(s.NotDone);
    return text;
}

TBatchRun::TBatchRun(QString schemePath, std::vector<TBatchFile> files, bool transcode,
                     TConvertOptions options, unsigned workers)
    : m_schemePath(std::move(schemePath)), m_files(std::move(files)), m_transcode(transcode),
      m_options(options),
      m_workers(workers > 0 ? workers : unsigned(ConvertCores()))
{
    for (const TBatchFile& f : m_files)
        m_outcomes.push_back({f.Input, f.Output, TFileOutcome::TState::NotStarted, {}, false, {}});
}

void TBatchRun::Run()
{
    qint64 total = 0;
    std::vector<qint64> sizes;
    std::vector<size_t> todo;
    for (size_t i = 0; i < m_files.size(); ++i) {
        const TBatchFile& f = m_files[i];
        const QFileInfo info(f.Input);
        sizes.push_back(info.isFile() ? info.size() : 0);
        total += sizes.back();
        if (f.Plan == TBatchFile::TPlan::Convert) {
            todo.push_back(i);
        } else {
            m_outcomes[i].State = f.Plan == TBatchFile::TPlan::Refused
                                      ? TFileOutcome::TState::Failed
                                      : TFileOutcome::TState::Skipped;
            m_outcomes[i].Reason = f.Reason;
            m_done.fetch_add(sizes.back());
            m_finished.fetch_add(1);
        }
    }
    m_total.store(total);

    // What an interrupted earlier run (or any save of ours) left in the
    // folders this one writes goes first.
    QStringList folders;
    for (size_t i : todo) {
        const QString folder = QFileInfo(m_files[i].Output).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    // The outputs are committed together: synced at once, each folder once.
    TCommitGroup group;
    for (const QString& folder : folders)
        group.CleanFolder(folder);
    m_leftBackups = LeftBackupsNotice(folders);

    // The scheme is read now, not when it was listed: the editor may have
    // saved it since.
    std::unique_ptr<TConversionTable> table;
    QString schemeError;
    try {
        auto codes = std::make_unique<TCodes>();
        codes->LoadFromFile(m_schemePath);
        // The table refuses a Count outside what a scheme holds.
        table = std::make_unique<TConversionTable>(*codes, m_schemePath, m_transcode);
    } catch (const std::exception& e) {
        schemeError =
            QStringLiteral("方案 %1 读不出：%2").arg(native(m_schemePath), errorMessage(e));
    }

    // Each thread takes the next file of the list until none is left; the
    // outcomes stay in the list's order whatever finishes first.
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (;;) {
            const size_t k = next.fetch_add(1);
            if (k >= todo.size() || m_cancel.load())
                return;
            const size_t i = todo[k];
            TFileOutcome& outcome = m_outcomes[i];
            if (!table) {
                outcome.State = TFileOutcome::TState::Failed;
                outcome.Reason = schemeError;
                m_done.fetch_add(sizes[i]);
            } else {
                m_running.fetch_add(1);
                convertOne(*table, m_files[i], sizes[i], outcome, group);
                m_running.fetch_sub(1);
            }
            m_finished.fetch_add(1);
        }
    };
    const unsigned threads =
        unsigned(std::min<size_t>(m_workers, std::max<size_t>(todo.size(), 1)));
    // The core splits a large text across threads of its own: the cores
    // left over by the files converted at once go to each of them.
    if (m_options.Threads == 0)
        m_options.Threads =
            int(std::clamp(m_workers / threads, 1u, unsigned(DefaultConvertThreads())));
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers)
        t.join();
    // Only now is each output said converted: it is on the disk.
    group.Finish();
}

void TBatchRun::convertOne(const TConversionTable& table, const TBatchFile& file, qint64 size,
                           TFileOutcome& outcome, TCommitGroup& group)
{
    qint64 counted = 0;
    const auto progress = [&](qint64 done) {
        m_done.fetch_add(done - counted);
        counted = done;
    };
    try {
        // Opening a FIFO with no writer would wait for ever; a file chosen in
        // the window is meant to be a plain file.
        RequireFile(file.Input, {.Special = QStringLiteral("不是普通文件，不能转换")});
        RefuseOverScheme(m_schemePath, file.Output);
        // "<name>.<scheme>.<ext>" is our making: a link planted under it is
        // never followed, and a free name stays ours until the file is whole.
        // Its outcome is known once the group has committed it.
        outcome.State = TFileOutcome::TState::Failed;
        const auto committed = [this, &outcome, file](std::exception_ptr error) {
            if (!error) {
                outcome.State = TFileOutcome::TState::Converted;
                return;
            }
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                outcome.Reason = reasonFor(e, file);
            }
        };
        const TConvertResult result =
            ConvertFileInto(group, committed, table, file.Input, file.Output, m_options, progress,
                            &m_cancel, TAtomicFile::TNaming::MadeUp);
        if (result.Cancelled) {
            outcome.State = TFileOutcome::TState::Cancelled;
        } else {
            outcome.Counts = result.Counts;
            outcome.FinishedAfterCancel = m_cancel.load();
        }
    } catch (const std::exception& e) {
        outcome.State = TFileOutcome::TState::Failed;
        outcome.Reason = reasonFor(e, file);
    }
    // The bar reaches its end whatever the file's size turned out to be.
    m_done.fetch_add(size - counted);
}
