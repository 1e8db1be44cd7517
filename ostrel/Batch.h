#pragma once

// One conversion of many texts with one scheme: where each output goes, the
// run itself (off the GUI thread, several texts at once), and what it comes
// to. No widgets.

#include "FileIdentity.h"
#include "TextConverter.h"

#include <QString>

class TCommitGroup;
#include <QStringList>

#include <atomic>
#include <vector>

// Where the output of Input goes: Folder (or, when Folder is empty, the
// input's own folder) and "<name>.<scheme name>.<ext>". A name without an
// extension (or only a leading dot) gets ".<scheme name>" at its end.
QString OutputPathFor(const QString& input, const QString& schemeName, const QString& folder);

struct TBatchFile
{
    enum class TPlan {
        Convert,
        Refused,      // its output would be written over an input or another file's output
        Duplicate,    // another name of an earlier input (a hard or symbolic link)
        KeepExisting, // its output exists, and the user chose to keep it
        WrongEncoding, // the scheme reads another encoding, and the user chose to skip it
    };
    QString Input;
    QString Output;
    TPlan Plan = TPlan::Convert;
    // Why it is not converted, when it is not: the summary line's reason.
    QString Reason;
    // The output was there already when the batch was planned.
    bool OutputExists = false;
};

// The outputs of Inputs, each checked against every input and every earlier
// output: no input is ever written over, and one file listed under two names
// is converted once.
std::vector<TBatchFile> PlanBatch(const QStringList& inputs, const QString& schemeName,
                                  const QString& folder);
// The outputs that a run of Plan would replace, in its order.
QStringList ExistingOutputs(const std::vector<TBatchFile>& plan);
// The files whose outputs exist are left out, their outputs kept.
void KeepExistingOutputs(std::vector<TBatchFile>& plan);

struct TFileOutcome
{
    enum class TState { NotStarted, Converted, Failed, Cancelled, Skipped };
    QString Input;
    QString Output;
    TState State = TState::NotStarted;
    TConvertCounts Counts;
    // Converted although the run was cancelled meanwhile: the cancel came as
    // its last piece was written, and its output was kept.
    bool FinishedAfterCancel = false;
    // Failed or Skipped: why, without the file's own name.
    QString Reason;
};

struct TBatchSummary
{
    int Converted = 0;
    qint64 Replaced = 0;
    int Lossy = 0; // converted with characters unmapped or undecodable
    int Failed = 0;
    int Skipped = 0;
    int NotDone = 0; // cancelled or never started
    int FinishedAfterCancel = 0;
    bool Cancelled = false;
};

TBatchSummary Summarise(const std::vector<TFileOutcome>& outcomes, bool cancelled);
// The summary as the window shows it: the counts, then one line per file
// that needs a word, "FILE：reason", in the list's order.
QString SummaryText(const std::vector<TFileOutcome>& outcomes, bool cancelled);

// One run. Built on the GUI thread; Run on one worker thread, which converts
// the files on as many threads as Workers says (one per core by default),
// each file through the conversion core with the one table of the scheme.
// While it runs, the GUI thread may read the counters and call Cancel; once
// Run has returned, Outcomes (in the order of Files) is final.
class TBatchRun
{
public:
    TBatchRun(QString schemePath, std::vector<TBatchFile> files, bool transcode,
              TConvertOptions options = {}, unsigned workers = 0);

    // Reads the scheme afresh, builds its table and converts every file;
    // one that fails does not stop the others. Each output is written
    // atomically: it appears whole or not at all, also when cancelled.
    void Run();
    // The files not yet finished stop at their next piece; those not
    // started are not started.
    void Cancel() { m_cancel.store(true); }

    // How many threads convert at once.
    unsigned Workers() const { return m_workers; }
    // Bytes of all inputs, known once the run has started (0 before).
    qint64 TotalBytes() const { return m_total.load(); }
    qint64 DoneBytes() const { return m_done.load(); }
    // Files finished (whatever the outcome) and being converted right now.
    int FinishedFiles() const { return m_finished.load(); }
    int RunningFiles() const { return m_running.load(); }
    const std::vector<TBatchFile>& Files() const { return m_files; }

    const std::vector<TFileOutcome>& Outcomes() const { return m_outcomes; }
    bool WasCancelled() const { return m_cancel.load(); }
    // What earlier interrupted saves left in the output folders that only
    // the user may remove (LeftBackupsNotice); empty when nothing. Final
    // once Run has returned.
    const QString& LeftBackups() const { return m_leftBackups; }

private:
    void convertOne(const TConversionTable& table, const TBatchFile& file, qint64 size,
                    TFileOutcome& outcome, TCommitGroup& group);

    QString m_schemePath;
    QString m_leftBackups;
    std::vector<TBatchFile> m_files;
    bool m_transcode;
    TConvertOptions m_options;
    unsigned m_workers;
    std::vector<TFileOutcome> m_outcomes;
    std::atomic<bool> m_cancel{false};
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_done{0};
    std::atomic<int> m_finished{0};
    std::atomic<int> m_running{0};
};
