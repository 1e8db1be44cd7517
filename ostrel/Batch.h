#pragma once

// One conversion of many texts with one scheme: where each output goes, the
// run itself (off the GUI thread), and what it comes to. No widgets.

#include "FileIdentity.h"
#include "TextConverter.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

// Where the output of Input goes: Folder (or, when Folder is empty, the
// input's own folder) and "<name>.<scheme name>.<ext>". A name without an
// extension (or only a leading dot) gets ".<scheme name>" at its end.
QString OutputPathFor(const QString& input, const QString& schemeName, const QString& folder);

struct TBatchFile
{
    QString Input;
    QString Output;
    // Set when this file is not converted at all: its output would be written
    // over one of the inputs or over another file's output.
    QString Refusal;
};

// The outputs of Inputs, each checked against every input and every earlier
// output: no input is ever written over.
std::vector<TBatchFile> PlanBatch(const QStringList& inputs, const QString& schemeName,
                                  const QString& folder);

struct TFileOutcome
{
    enum class TState { NotStarted, Converted, Failed, Cancelled };
    QString Input;
    QString Output;
    TState State = TState::NotStarted;
    qint64 Replaced = 0;
    QString Error;
};

struct TBatchSummary
{
    int Converted = 0;
    qint64 Replaced = 0;
    int Failed = 0;
    int NotDone = 0; // cancelled or never started
    bool Cancelled = false;
};

TBatchSummary Summarise(const std::vector<TFileOutcome>& outcomes, bool cancelled);
// The summary as the window shows it, failed files with their reasons.
QString SummaryText(const std::vector<TFileOutcome>& outcomes, bool cancelled);

// One run. Built on the GUI thread, Run on a worker; the counters are for
// the GUI thread to read while it runs, Outcomes once Run has returned.
class TBatchRun
{
public:
    TBatchRun(QString schemePath, std::vector<TBatchFile> files, bool transcode,
              TConvertOptions options = {});

    // Reads the scheme afresh, builds its table and converts every file in
    // turn; one that fails does not stop the others. Each output is written
    // atomically: it appears whole or not at all, also when cancelled.
    void Run();
    void Cancel() { m_cancel.store(true); }

    // Bytes of all inputs, known once the run has started (0 before).
    qint64 TotalBytes() const { return m_total.load(); }
    qint64 DoneBytes() const { return m_done.load(); }
    // The file being converted, 0-based; -1 before the first.
    int CurrentFile() const { return m_current.load(); }
    const std::vector<TBatchFile>& Files() const { return m_files; }

    const std::vector<TFileOutcome>& Outcomes() const { return m_outcomes; }
    bool WasCancelled() const { return m_cancel.load(); }

private:
    void convertOne(const TConversionTable& table, const TBatchFile& file, qint64 base,
                    TFileOutcome& outcome);

    QString m_schemePath;
    std::vector<TBatchFile> m_files;
    bool m_transcode;
    TConvertOptions m_options;
    std::vector<TFileOutcome> m_outcomes;
    std::atomic<bool> m_cancel{false};
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_done{0};
    std::atomic<int> m_current{-1};
};
