#include "Batch.h"

#include "AtomicFile.h"
#include "Codes.h"
#include "Errors.h"
#include "Global.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>


QString OutputPathFor(const QString& input, const QString& schemeName, const QString& folder)
{
    const QFileInfo info(input);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString out = dot > 0 ? QString(name.left(dot) + u'.' + schemeName + name.mid(dot))
                                : QString(name + u'.' + schemeName);
    const QString dir = folder.isEmpty() ? info.absolutePath() : folder;
    return QDir::toNativeSeparators(QDir(dir).absoluteFilePath(out));
}

bool IsSamePath(const QString& a, const QString& b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
               QDir::cleanPath(QFileInfo(b).absoluteFilePath()) ||
           IsSameFile(a, b);
}

std::vector<TBatchFile> PlanBatch(const QStringList& inputs, const QString& schemeName,
                                  const QString& folder)
{
    std::vector<TBatchFile> plan;
    for (const QString& input : inputs) {
        TBatchFile file{input, OutputPathFor(input, schemeName, folder), {}};
        for (const QString& other : inputs) {
            if (IsSamePath(file.Output, other)) {
                file.Refusal = QStringLiteral("输出文件 %1 就是输入文件，不能覆盖输入")
                                   .arg(QDir::toNativeSeparators(other));
                break;
            }
        }
        if (file.Refusal.isEmpty()) {
            for (const TBatchFile& earlier : plan) {
                if (earlier.Refusal.isEmpty() && IsSamePath(file.Output, earlier.Output)) {
                    file.Refusal = QStringLiteral("输出文件 %1 与 %2 的输出同名，不能覆盖")
                                       .arg(file.Output, QDir::toNativeSeparators(earlier.Input));
                    break;
                }
            }
        }
        plan.push_back(file);
    }
    return plan;
}

TBatchSummary Summarise(const std::vector<TFileOutcome>& outcomes, bool cancelled)
{
    TBatchSummary s;
    s.Cancelled = cancelled;
    for (const TFileOutcome& o : outcomes) {
        switch (o.State) {
        case TFileOutcome::TState::Converted:
            ++s.Converted;
            s.Replaced += o.Replaced;
            break;
        case TFileOutcome::TState::Failed:
            ++s.Failed;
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
    QString text = s.Cancelled ? QStringLiteral("转换已取消。\n") : QStringLiteral("转换完成。\n");
    text += QStringLiteral("已转换 %1 个文件，共替换 %2 个字符。\n")
                .arg(QString::number(s.Converted), QString::number(s.Replaced));
    if (s.Failed > 0) {
        text += QStringLiteral("失败 %1 个文件：\n").arg(s.Failed);
        for (const TFileOutcome& o : outcomes)
            if (o.State == TFileOutcome::TState::Failed) {
                // Most reasons name the file already; the others get its name.
                const QString input = QDir::toNativeSeparators(o.Input);
                text += u"  " + (o.Error.startsWith(input) ? o.Error : input + u"：" + o.Error) + u'\n';
            }
    }
    if (s.NotDone > 0)
        text += QStringLiteral("未转换 %1 个文件（已取消，没有留下不完整的输出）。\n").arg(s.NotDone);
    return text;
}

TBatchRun::TBatchRun(QString schemePath, std::vector<TBatchFile> files, bool transcode,
                     TConvertOptions options)
    : m_schemePath(std::move(schemePath)), m_files(std::move(files)), m_transcode(transcode),
      m_options(options)
{
    for (const TBatchFile& f : m_files)
        m_outcomes.push_back({f.Input, f.Output, TFileOutcome::TState::NotStarted, 0, {}});
}

void TBatchRun::Run()
{
    qint64 total = 0;
    std::vector<qint64> sizes;
    for (const TBatchFile& f : m_files) {
        const QFileInfo info(f.Input);
        sizes.push_back(info.isFile() ? info.size() : 0);
        total += sizes.back();
    }
    m_total.store(total);

    // What an interrupted earlier run (or any save of ours) left in the
    // folders this one writes goes first.
    QStringList folders;
    for (const TBatchFile& f : m_files) {
        const QString folder = QFileInfo(f.Output).absolutePath();
        if (f.Refusal.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    for (const QString& folder : folders)
        RemoveStaleTemporaries(folder);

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
        schemeError = errorMessage(e);
    }

    qint64 base = 0;
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (m_cancel.load())
            break;
        m_current.store(int(i));
        TFileOutcome& outcome = m_outcomes[i];
        if (!m_files[i].Refusal.isEmpty()) {
            outcome.State = TFileOutcome::TState::Failed;
            outcome.Error = m_files[i].Refusal;
        } else if (!table) {
            outcome.State = TFileOutcome::TState::Failed;
            outcome.Error = schemeError;
        } else {
            convertOne(*table, m_files[i], base, outcome);
        }
        base += sizes[i];
        m_done.store(base);
    }
}

void TBatchRun::convertOne(const TConversionTable& table, const TBatchFile& file, qint64 base,
                           TFileOutcome& outcome)
{
    try {
        // Opening a FIFO with no writer would wait for ever; a file chosen in
        // the window is meant to be a plain file.
        RequireFile(file.Input, {.Special = QStringLiteral("不是普通文件，不能转换")});
        RefuseOverScheme(m_schemePath, file.Output);
        // "<name>.<scheme>.<ext>" is our making: a link planted under it is
        // never followed, and a free name stays ours until the file is whole.
        const TConvertResult result = ConvertFile(
            table, file.Input, file.Output, m_options,
            [&](qint64 done) { m_done.store(base + done); }, &m_cancel, TAtomicFile::TNaming::MadeUp);
        if (result.Cancelled) {
            outcome.State = TFileOutcome::TState::Cancelled;
            return;
        }
        outcome.State = TFileOutcome::TState::Converted;
        outcome.Replaced = result.Counts.Replaced.Count;
    } catch (const std::exception& e) {
        outcome.State = TFileOutcome::TState::Failed;
        outcome.Error = errorMessage(e);
    }
}
