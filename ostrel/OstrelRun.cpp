// One run of the window: what is needed first, the question before replacing
// outputs, the run beside the window, its progress and its summary.

#include "OstrelWindow.h"

#include "Dialogs.h"
#include "TextDetection.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTreeWidget>

namespace {

// A question names at most this many files; the rest are counted.
constexpr int NamesInQuestion = 10;

} // namespace

void TOstrelWindow::updateCommands()
{
    const bool idle = !IsConverting();
    const TSchemeEntry* scheme = ChosenScheme();
    const bool anyLoadable =
        std::any_of(FSchemes.cbegin(), FSchemes.cend(), [](const TSchemeEntry& s) { return s.Ok; });
    // The convert button is greyed only with the reason beside it.
    QString hint;
    if (!idle)
        hint = QStringLiteral("正在转换……");
    else if (!anyLoadable)
        hint = QStringLiteral("没有可用的方案：请用“添加方案…”添加一个");
    else if (!scheme)
        hint = QStringLiteral("请在方案列表中选中一个方案");
    else if (FFiles.isEmpty())
        hint = QStringLiteral("请添加要转换的文本文件");
    else
        hint = QStringLiteral("用“%1”转换 %2 个文件")
                   .arg(scheme->Name, QString::number(FFiles.size()));
    Label_ConvertHint->setText(hint);
    Button_Convert->setEnabled(idle && scheme && !FFiles.isEmpty());
    Button_Convert->setToolTip(Button_Convert->isEnabled() ? QString() : hint);
    Button_Cancel->setEnabled(!idle);
    for (QWidget* w :
         std::initializer_list<QWidget*>{Button_AddFiles, Button_AddFolder, Button_AddScheme,
                                         Button_Rescan, List_Schemes, Radio_Beside, Radio_Folder})
        w->setEnabled(idle);
    for (QAction* a : {mn_AddFiles, mn_AddFolder, mn_AddScheme})
        a->setEnabled(idle);
    mn_Convert->setEnabled(idle);
    Button_RemoveFiles->setEnabled(idle && !List_Files->selectedItems().isEmpty());
    Button_ClearFiles->setEnabled(idle && !FFiles.isEmpty());
    Edit_OutputDir->setEnabled(idle && Radio_Folder->isChecked());
    Button_ChooseDir->setEnabled(idle && Radio_Folder->isChecked());
    for (QWidget* w :
         std::initializer_list<QWidget*>{Check_Transcode, Combo_InputForm, Combo_OutputForm})
        w->setEnabled(idle && w->property("meaningful").toBool());
}

bool TOstrelWindow::StartConversion()
{
    const TSchemeEntry* chosen = ChosenScheme();
    if (IsConverting() || !chosen || FFiles.isEmpty())
        return false;
    // The question below runs an event loop of its own, in which the list
    // may be read again (a second start handing over a scheme, the editor's
    // notice, a scheme saved): nothing here points into it.
    const QString schemePath = chosen->Path;
    const QString schemeName = chosen->Name;
    QString folder;
    if (Radio_Folder->isChecked()) {
        folder = Edit_OutputDir->text().trimmed();
        // Each refusal says what is wrong with the box's text.
        const QFileInfo info(folder);
        if (folder.isEmpty()) {
            ShowMessage(QStringLiteral("请先选择输出文件夹。"));
            return false;
        }
        if (!info.isDir()) {
            ShowMessage((info.exists() ? QStringLiteral("不是文件夹：")
                                       : QStringLiteral("输出文件夹不存在：")) +
                        folder);
            return false;
        }
    }
    std::vector<TBatchFile> plan = PlanBatch(FFiles, schemeName, folder);
    // A text of another encoding than the scheme reads comes out as
    // garbage: skipped unless the user says otherwise. Judged again now,
    // the file may have changed since it was listed.
    std::vector<size_t> mismatched;
    for (size_t i = 0; i < plan.size(); ++i) {
        if (plan[i].Plan != TBatchFile::TPlan::Convert)
            continue;
        try {
            FVerdicts.insert(plan[i].Input, DetectFile(plan[i].Input));
        } catch (const std::exception&) {
            FVerdicts.insert(plan[i].Input, {}); // the run says what is wrong with it
        }
        if (const QString why = mismatchOf(plan[i].Input); !why.isEmpty()) {
            plan[i].Reason = why + QStringLiteral("，跳过");
            mismatched.push_back(i);
        }
    }
    markVerdicts();
    if (!mismatched.empty()) {
        QString names;
        for (size_t k = 0; k < mismatched.size() && k < size_t(NamesInQuestion); ++k)
            names += u"  " + plan[mismatched[k]].Input + u"：" + mismatchOf(plan[mismatched[k]].Input) + u'\n';
        if (mismatched.size() > size_t(NamesInQuestion))
            names += QStringLiteral("  ……还有 %1 个\n").arg(mismatched.size() - NamesInQuestion);
        const TAnswer answer = AskYesNo(
            QStringLiteral("有 %1 个文本的编码不是方案“%2”读的编码，转换出来会是乱码：\n%3"
                           "要跳过这些文本吗？选“否”照样转换它们。")
                .arg(QString::number(mismatched.size()), schemeName, names));
        // Something else may have started meanwhile; one run at a time.
        if (answer == TAnswer::Closed || IsConverting())
            return false;
        for (const size_t i : mismatched) {
            if (answer == TAnswer::Yes)
                plan[i].Plan = TBatchFile::TPlan::WrongEncoding;
            else
                plan[i].Reason.clear();
        }
    }
    if (const QStringList existing = ExistingOutputs(plan); !existing.isEmpty()) {
        QString names;
        for (qsizetype i = 0; i < existing.size() && i < NamesInQuestion; ++i)
            names += u"  " + existing[i] + u'\n';
        if (existing.size() > NamesInQuestion)
            names += QStringLiteral("  ……还有 %1 个\n").arg(existing.size() - NamesInQuestion);
        const TAnswer answer =
            AskYesNo(QStringLiteral("有 %1 个输出文件已经存在：\n%2要替换它们吗？\n"
                                    "选“否”保留这些文件，只转换其余的文件。")
                         .arg(QString::number(existing.size()), names));
        // Something else may have started meanwhile; one run at a time.
        if (answer == TAnswer::Closed || IsConverting())
            return false;
        if (answer == TAnswer::No)
            KeepExistingOutputs(plan);
    }
    FRun = std::make_unique<TBatchRun>(schemePath, std::move(plan), chosenTranscode(),
                                       chosenOptions());
    Memo_Summary->clear();
    ProgressBar_Convert->setValue(0);
    Label_Status->setText(QStringLiteral("正在转换……"));
    TBatchRun* run = FRun.get();
    FThread = QThread::create([run] { run->Run(); });
    connect(FThread, &QThread::finished, this, &TOstrelWindow::finishConversion);
    FThread->start();
    FProgressTimer.start();
    updateCommands();
    return true;
}

void TOstrelWindow::CancelConversion()
{
    if (FRun && FThread) {
        FRun->Cancel();
        Label_Status->setText(QStringLiteral("正在取消……"));
    }
}

void TOstrelWindow::updateProgress()
{
    if (!FRun)
        return;
    const qint64 total = FRun->TotalBytes();
    const int value =
        total > 0 ? int(std::min<qint64>(FRun->DoneBytes(), total) * 1000 / total) : 0;
    if (value != ProgressBar_Convert->value())
        ProgressBar_Convert->setValue(value);
    if (!FRun->WasCancelled())
        Label_Status->setText(
            QStringLiteral("正在转换：已完成 %1/%2 个文件，%3 个正在转换（同时最多 %4 个）")
                .arg(QString::number(FRun->FinishedFiles()), QString::number(FRun->Files().size()),
                     QString::number(FRun->RunningFiles()), QString::number(FRun->Workers())));
}

void TOstrelWindow::finishConversion()
{
    FProgressTimer.stop();
    FThread->wait();
    FThread->deleteLater();
    FThread = nullptr;
    const std::unique_ptr<TBatchRun> run = std::move(FRun);
    const bool cancelled = run->WasCancelled();
    const TBatchSummary s = Summarise(run->Outcomes(), cancelled);
    // A run cancelled half-way leaves no bar that looks like one still going.
    if (!cancelled || s.NotDone == 0)
        ProgressBar_Convert->setValue(ProgressBar_Convert->maximum());
    else
        ProgressBar_Convert->setValue(0);
    QString status;
    if (cancelled && s.NotDone > 0)
        status = QStringLiteral("已取消：转换了 %1 个文件。").arg(s.Converted);
    else
        status = QStringLiteral("完成：转换了 %1 个文件，失败 %2 个，跳过 %3 个。")
                     .arg(QString::number(s.Converted), QString::number(s.Failed),
                          QString::number(s.Skipped));
    if (cancelled && s.NotDone == 0)
        status += QStringLiteral("取消来得太晚，文件都已转换完毕。");
    Label_Status->setText(status);
    Memo_Summary->setPlainText(SummaryText(run->Outcomes(), cancelled) +
                               (run->LeftBackups().isEmpty() ? QString() : u'\n' + run->LeftBackups()));
    updateCommands();
    // The close question asked about this run, which is over.
    if (FAskingToClose)
        Dialogs().WithdrawQuestion();
    emit conversionFinished();
}
