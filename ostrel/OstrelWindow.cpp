#include "OstrelWindow.h"

#include "Dialogs.h"
#include "Encoding.h"
#include "UiFont.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcOstrelWindow, "telvora.ostrel.window", QtWarningMsg)

namespace {

enum SchemeColumn { ColFile, ColFront, ColBack, ColRows, ColNote, ColumnCount };

QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

TOstrelWindow::TOstrelWindow(QString schemeFolder, QWidget* parent)
    : QMainWindow(parent), FSchemeFolder(std::move(schemeFolder)),
      FWindowLink(WindowClass, WindowCaption)
{
    Q_INIT_RESOURCE(ostrelicon);
    setObjectName(QStringLiteral("TForm1"));
    // The launcher's drawing, for the title bar and the task switcher.
    setWindowIcon(QIcon(QStringLiteral(":/ostrel.svg")));
    setWindowTitle(QString::fromLatin1(WindowCaption));
    setFont(WindowFont());
    setAcceptDrops(true);
    buildComponents();
    connectHandlers();

    FWindowLink.OnMessage = [this](const WindowServices::TMessage& m) -> std::intptr_t {
        qCInfo(lcOstrelWindow, "message %u %llu %lld", unsigned(m.Msg),
               static_cast<unsigned long long>(m.WParam), static_cast<long long>(m.LParam));
        // Answered at once; the folder is read once the sender has its answer.
        if (m.Msg == EditorClosed && m.WParam == 0 && m.LParam == 0)
            QMetaObject::invokeMethod(this, &TOstrelWindow::ReloadSchemes, Qt::QueuedConnection);
        return 0;
    };
    FWindowLink.OnRestore = [this] { restoreFromOtherProgram(); };

    FProgressTimer.setInterval(ProgressIntervalMs);
    connect(&FProgressTimer, &QTimer::timeout, this, &TOstrelWindow::updateProgress);

    ReloadSchemes();
    resize(720, 700);
}

TOstrelWindow::~TOstrelWindow()
{
    CancelConversion();
    if (FThread) {
        FThread->wait();
        delete FThread;
    }
}

bool TOstrelWindow::OpenWindowLink(std::string* error)
{
    if (!FWindowLink.Open(error))
        return false;
    qCInfo(lcOstrelWindow, "open %lld", static_cast<long long>(QCoreApplication::applicationPid()));
    return true;
}

void TOstrelWindow::buildComponents()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    auto* schemeBox = new QGroupBox(QStringLiteral("方案"), central);
    schemeBox->setObjectName(QStringLiteral("GroupBox_Scheme"));
    auto* schemeLayout = new QVBoxLayout(schemeBox);
    List_Schemes = new QTreeWidget(schemeBox);
    List_Schemes->setObjectName(QStringLiteral("List_Schemes"));
    List_Schemes->setColumnCount(ColumnCount);
    List_Schemes->setHeaderLabels({QStringLiteral("方案文件"), QStringLiteral("前列编码"),
                                   QStringLiteral("后列编码"), QStringLiteral("行数"),
                                   QStringLiteral("说明")});
    List_Schemes->setRootIsDecorated(false);
    List_Schemes->setUniformRowHeights(true);
    List_Schemes->setSelectionMode(QAbstractItemView::SingleSelection);
    List_Schemes->header()->setStretchLastSection(true);
    // Room for a handful of schemes before the list scrolls.
    List_Schemes->setMinimumHeight(List_Schemes->fontMetrics().height() * 9);
    schemeLayout->addWidget(List_Schemes);
    auto* schemeRow = new QHBoxLayout;
    Label_SchemeFolder = new QLabel(schemeBox);
    Label_SchemeFolder->setObjectName(QStringLiteral("Label_SchemeFolder"));
    Label_SchemeFolder->setText(QStringLiteral("方案文件夹：") +
                                QDir::toNativeSeparators(FSchemeFolder));
    Label_SchemeFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    schemeRow->addWidget(Label_SchemeFolder, 1);
    Button_Rescan = button(QStringLiteral("Button_Rescan"), QStringLiteral("重新读取"), schemeBox);
    schemeRow->addWidget(Button_Rescan);
    schemeLayout->addLayout(schemeRow);
    layout->addWidget(schemeBox, 4);

    auto* filesBox =
        new QGroupBox(QStringLiteral("要转换的文本文件（也可以拖放到窗口中）"), central);
    filesBox->setObjectName(QStringLiteral("GroupBox_Files"));
    auto* filesLayout = new QHBoxLayout(filesBox);
    List_Files = new QListWidget(filesBox);
    List_Files->setObjectName(QStringLiteral("List_Files"));
    List_Files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    filesLayout->addWidget(List_Files, 1);
    auto* filesButtons = new QVBoxLayout;
    Button_AddFiles = button(QStringLiteral("Button_AddFiles"), QStringLiteral("添加文件…"), filesBox);
    Button_RemoveFiles = button(QStringLiteral("Button_RemoveFiles"), QStringLiteral("移除"), filesBox);
    Button_ClearFiles = button(QStringLiteral("Button_ClearFiles"), QStringLiteral("清空"), filesBox);
    filesButtons->addWidget(Button_AddFiles);
    filesButtons->addWidget(Button_RemoveFiles);
    filesButtons->addWidget(Button_ClearFiles);
    filesButtons->addStretch();
    filesLayout->addLayout(filesButtons);
    layout->addWidget(filesBox, 2);

    auto* outputBox = new QGroupBox(QStringLiteral("输出"), central);
    outputBox->setObjectName(QStringLiteral("GroupBox_Output"));
    auto* outputLayout = new QVBoxLayout(outputBox);
    Radio_Beside = new QRadioButton(QStringLiteral("放在每个输入文件旁边"), outputBox);
    Radio_Beside->setObjectName(QStringLiteral("Radio_Beside"));
    Radio_Beside->setChecked(true);
    outputLayout->addWidget(Radio_Beside);
    auto* folderRow = new QHBoxLayout;
    Radio_Folder = new QRadioButton(QStringLiteral("放到文件夹："), outputBox);
    Radio_Folder->setObjectName(QStringLiteral("Radio_Folder"));
    folderRow->addWidget(Radio_Folder);
    Edit_OutputDir = new QLineEdit(outputBox);
    Edit_OutputDir->setObjectName(QStringLiteral("Edit_OutputDir"));
    folderRow->addWidget(Edit_OutputDir, 1);
    Button_ChooseDir = button(QStringLiteral("Button_ChooseDir"), QStringLiteral("浏览…"), outputBox);
    folderRow->addWidget(Button_ChooseDir);
    outputLayout->addLayout(folderRow);
    auto* pattern = new QLabel(
        QStringLiteral("输出文件名：<名称>.<方案名>.<扩展名>；输入文件不会被覆盖"), outputBox);
    pattern->setObjectName(QStringLiteral("Label_NamePattern"));
    pattern->setTextFormat(Qt::PlainText);
    outputLayout->addWidget(pattern);
    Check_Transcode = new QCheckBox(
        QStringLiteral("两列都是双字节编码时，没有替换的字符也从前列的编码转成后列的编码"), outputBox);
    Check_Transcode->setObjectName(QStringLiteral("Check_Transcode"));
    outputLayout->addWidget(Check_Transcode);
    layout->addWidget(outputBox);

    auto* runRow = new QHBoxLayout;
    ProgressBar_Convert = new QProgressBar(central);
    ProgressBar_Convert->setObjectName(QStringLiteral("ProgressBar_Convert"));
    ProgressBar_Convert->setRange(0, 1000);
    ProgressBar_Convert->setValue(0);
    ProgressBar_Convert->setFormat(QStringLiteral("%p%"));
    runRow->addWidget(ProgressBar_Convert, 1);
    Button_Convert = button(QStringLiteral("Button_Convert"), QStringLiteral("转换"), central);
    Button_Cancel = button(QStringLiteral("Button_Cancel"), QStringLiteral("取消"), central);
    runRow->addWidget(Button_Convert);
    runRow->addWidget(Button_Cancel);
    layout->addLayout(runRow);

    Label_Status = new QLabel(central);
    Label_Status->setObjectName(QStringLiteral("Label_Status"));
    Label_Status->setTextFormat(Qt::PlainText);
    layout->addWidget(Label_Status);

    Memo_Summary = new QPlainTextEdit(central);
    Memo_Summary->setObjectName(QStringLiteral("Memo_Summary"));
    Memo_Summary->setReadOnly(true);
    Memo_Summary->setPlaceholderText(QStringLiteral("转换结束后，这里列出结果。"));
    Memo_Summary->setMinimumHeight(Memo_Summary->fontMetrics().height() * 7);
    layout->addWidget(Memo_Summary, 2);

    setCentralWidget(central);
}

void TOstrelWindow::connectHandlers()
{
    connect(Button_Rescan, &QPushButton::clicked, this, &TOstrelWindow::ReloadSchemes);
    connect(List_Schemes, &QTreeWidget::itemSelectionChanged, this, &TOstrelWindow::updateCommands);
    connect(Button_AddFiles, &QPushButton::clicked, this, &TOstrelWindow::Button_AddFilesClick);
    connect(Button_RemoveFiles, &QPushButton::clicked, this, &TOstrelWindow::Button_RemoveFilesClick);
    connect(Button_ClearFiles, &QPushButton::clicked, this, [this] {
        FFiles.clear();
        List_Files->clear();
        updateCommands();
    });
    connect(List_Files, &QListWidget::itemSelectionChanged, this, &TOstrelWindow::updateCommands);
    connect(Radio_Folder, &QRadioButton::toggled, this, &TOstrelWindow::updateCommands);
    connect(Button_ChooseDir, &QPushButton::clicked, this, &TOstrelWindow::Button_ChooseDirClick);
    connect(Button_Convert, &QPushButton::clicked, this, &TOstrelWindow::StartConversion);
    connect(Button_Cancel, &QPushButton::clicked, this, &TOstrelWindow::CancelConversion);
}

void TOstrelWindow::updateCommands()
{
    const bool idle = !IsConverting();
    const TSchemeEntry* scheme = chosenScheme();
    Button_Convert->setEnabled(idle && scheme && !FFiles.isEmpty());
    Button_Cancel->setEnabled(!idle);
    Button_AddFiles->setEnabled(idle);
    Button_RemoveFiles->setEnabled(idle && !List_Files->selectedItems().isEmpty());
    Button_ClearFiles->setEnabled(idle && !FFiles.isEmpty());
    Radio_Beside->setEnabled(idle);
    Radio_Folder->setEnabled(idle);
    Edit_OutputDir->setEnabled(idle && Radio_Folder->isChecked());
    Button_ChooseDir->setEnabled(idle && Radio_Folder->isChecked());
    Check_Transcode->setEnabled(idle && scheme && scheme->FrontId != EncodingUnicode &&
                                scheme->BackId != EncodingUnicode);
}

const TSchemeEntry* TOstrelWindow::chosenScheme() const
{
    const QList<QTreeWidgetItem*> chosen = List_Schemes->selectedItems();
    if (chosen.isEmpty())
        return nullptr;
    const int index = chosen.first()->data(ColFile, Qt::UserRole).toInt();
    if (index < 0 || index >= int(FSchemes.size()) || !FSchemes[size_t(index)].Ok)
        return nullptr;
    return &FSchemes[size_t(index)];
}

void TOstrelWindow::ReloadSchemes()
{
    const TSchemeEntry* before = chosenScheme();
    const QString keep = before ? before->FileName : QString();
    FSchemes = ReadSchemeFolder(FSchemeFolder);
    qCInfo(lcOstrelWindow, "schemes %d", int(FSchemes.size()));

    const QSignalBlocker quiet(List_Schemes);
    List_Schemes->clear();
    QTreeWidgetItem* reselect = nullptr;
    for (size_t i = 0; i < FSchemes.size(); ++i) {
        const TSchemeEntry& s = FSchemes[i];
        auto* item = new QTreeWidgetItem(List_Schemes);
        item->setText(ColFile, s.FileName);
        item->setData(ColFile, Qt::UserRole, int(i));
        if (s.Ok) {
            item->setText(ColFront, s.FrontName());
            item->setText(ColBack, s.BackName());
            item->setText(ColRows, QString::number(s.Rows));
            item->setTextAlignment(ColRows, Qt::AlignRight | Qt::AlignVCenter);
            if (s.FileName == keep)
                reselect = item;
        } else {
            // Listed so that the user sees why it cannot be chosen.
            item->setText(ColNote, s.Error);
            item->setToolTip(ColNote, s.Error);
            item->setFlags(Qt::ItemIsEnabled);
            item->setForeground(ColNote, palette().brush(QPalette::Disabled, QPalette::Text));
        }
    }
    for (int c = 0; c < ColNote; ++c)
        List_Schemes->resizeColumnToContents(c);
    if (reselect)
        reselect->setSelected(true);
    updateCommands();
    // The notice of an empty folder goes once schemes are there; any other
    // status (the last conversion's) stays.
    const QString none = QStringLiteral("方案文件夹里没有方案文件（*.dtt）。");
    if (FSchemes.empty())
        Label_Status->setText(none);
    else if (Label_Status->text() == none)
        Label_Status->clear();
}

int TOstrelWindow::AddFiles(const QStringList& paths)
{
    int added = 0, folders = 0;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            ++folders;
            continue;
        }
        const QString native = QDir::toNativeSeparators(info.absoluteFilePath());
        const bool listed = std::any_of(FFiles.cbegin(), FFiles.cend(),
                                        [&](const QString& f) { return IsSamePath(f, native); });
        if (listed)
            continue;
        FFiles.append(native);
        List_Files->addItem(native);
        FLastFolder = info.absolutePath();
        ++added;
    }
    if (folders > 0)
        Label_Status->setText(QStringLiteral("文件夹不能转换，跳过了 %1 个文件夹。").arg(folders));
    updateCommands();
    return added;
}

void TOstrelWindow::Button_AddFilesClick()
{
    const QStringList chosen = QFileDialog::getOpenFileNames(
        this, QStringLiteral("添加要转换的文本文件"), FLastFolder,
        QStringLiteral("文本文件 (*.txt *.csv *.htm *.html *.xml *.ini);;所有文件 (*)"));
    AddFiles(chosen);
}

void TOstrelWindow::Button_RemoveFilesClick()
{
    for (QListWidgetItem* item : List_Files->selectedItems()) {
        FFiles.removeAll(item->text());
        delete item;
    }
    updateCommands();
}

void TOstrelWindow::Button_ChooseDirClick()
{
    const QString start = Edit_OutputDir->text().isEmpty() ? FLastFolder : Edit_OutputDir->text();
    const QString chosen =
        QFileDialog::getExistingDirectory(this, QStringLiteral("选择输出文件夹"), start);
    if (!chosen.isEmpty())
        Edit_OutputDir->setText(QDir::toNativeSeparators(chosen));
}

bool TOstrelWindow::StartConversion()
{
    const TSchemeEntry* scheme = chosenScheme();
    if (IsConverting() || !scheme || FFiles.isEmpty())
        return false;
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
    FRun = std::make_unique<TBatchRun>(scheme->Path, PlanBatch(FFiles, scheme->Name, folder),
                                       Check_Transcode->isEnabled() && Check_Transcode->isChecked());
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
    const int value = total > 0 ? int(FRun->DoneBytes() * 1000 / total) : 0;
    if (value != ProgressBar_Convert->value())
        ProgressBar_Convert->setValue(value);
    const int current = FRun->CurrentFile();
    const int count = int(FRun->Files().size());
    if (current >= 0 && current < count && !FRun->WasCancelled())
        Label_Status->setText(QStringLiteral("正在转换第 %1/%2 个文件：%3")
                                  .arg(QString::number(current + 1), QString::number(count),
                                       QFileInfo(FRun->Files()[size_t(current)].Input).fileName()));
}

void TOstrelWindow::finishConversion()
{
    FProgressTimer.stop();
    FThread->wait();
    FThread->deleteLater();
    FThread = nullptr;
    const std::unique_ptr<TBatchRun> run = std::move(FRun);
    const bool cancelled = run->WasCancelled();
    if (!cancelled)
        ProgressBar_Convert->setValue(ProgressBar_Convert->maximum());
    const TBatchSummary s = Summarise(run->Outcomes(), cancelled);
    Label_Status->setText(cancelled ? QStringLiteral("已取消：转换了 %1 个文件。").arg(s.Converted)
                                    : QStringLiteral("完成：转换了 %1 个文件，失败 %2 个。")
                                          .arg(QString::number(s.Converted), QString::number(s.Failed)));
    Memo_Summary->setPlainText(SummaryText(run->Outcomes(), cancelled));
    updateCommands();
    emit conversionFinished();
}

void TOstrelWindow::restoreFromOtherProgram()
{
    qCInfo(lcOstrelWindow, "restore");
    showNormal();
    raise();
    activateWindow();
}

void TOstrelWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                event->acceptProposedAction();
                return;
            }
        }
    }
}

void TOstrelWindow::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    if (paths.isEmpty())
        return;
    AddFiles(paths);
    event->acceptProposedAction();
}

void TOstrelWindow::closeEvent(QCloseEvent* event)
{
    // A conversion in progress stops at its next piece; what it was writing
    // is dropped, so nothing half-written stays behind.
    CancelConversion();
    if (FThread)
        FThread->wait();
    FWindowLink.Close();
    event->accept();
}
