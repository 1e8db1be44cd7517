// Ostrel's main window: its components, menus and their wiring, what other
// programs send it, help and about. The scheme list is OstrelSchemes.cpp,
// the text list and preview OstrelFiles.cpp, a run OstrelRun.cpp.

#include "OstrelWindow.h"
#include "ui_OstrelWindow.h"

#include "AtomicFile.h"
#include "ConversionTable.h"
#include "Dialogs.h"
#include "Global.h"
#include "PreviewPanel.h"
#include "UiFont.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <atomic>
#include <memory>

Q_LOGGING_CATEGORY(lcOstrelWindow, "telvora.ostrel.window", QtWarningMsg)

namespace {

void fillFormChoice(QComboBox* combo, const QString& automatic)
{
    combo->addItem(automatic, int(TUnicodeForm::Auto));
    combo->addItem(QStringLiteral("UTF-8"), int(TUnicodeForm::Utf8));
    combo->addItem(QStringLiteral("UTF-16LE"), int(TUnicodeForm::Utf16LE));
    combo->addItem(QStringLiteral("UTF-16BE"), int(TUnicodeForm::Utf16BE));
}

} // namespace

TOstrelWindow::TOstrelWindow(TSchemeSources sources, QWidget* parent)
    : QMainWindow(parent), FSources(std::move(sources)), FWindowLink(WindowClass, WindowCaption),
      ui(std::make_unique<Ui::TOstrelWindow>())
{
    Q_INIT_RESOURCE(ostrelicon);
    ui->setupUi(this);
    // The launcher's drawing, for the title bar and the task switcher.
    setWindowIcon(QIcon(QStringLiteral(":/ostrel.svg")));
    setWindowTitle(QString::fromLatin1(WindowCaption));
    setFont(WindowFont());
    takeComponents();
    finishComponents();
    connectHandlers();

    // The notices that come while a reading is due are that one reading: a
    // flood of them (editors closing, or someone sending them on purpose)
    // costs one reading of the folder per interval, not one per notice.
    // The messages come on the window link's own thread.
    auto due = std::make_shared<std::atomic<bool>>(false);
    auto* reread = new QTimer(this);
    reread->setSingleShot(true);
    reread->setInterval(50);
    connect(reread, &QTimer::timeout, this, [this, due] {
        due->store(false); // a notice from now on may see a newer folder
        ReloadSchemes();
    });
    FWindowLink.OnMessage = [this, due, reread](const WindowServices::TMessage& m) -> std::intptr_t {
        qCInfo(lcOstrelWindow, "message %u %llu %lld", unsigned(m.Msg),
               static_cast<unsigned long long>(m.WParam), static_cast<long long>(m.LParam));
        // Answered at once; the schemes are read once the sender has its answer.
        if (m.Msg == EditorClosed && m.WParam == 0 && m.LParam == 0 && !due->exchange(true))
            QMetaObject::invokeMethod(reread, qOverload<>(&QTimer::start), Qt::QueuedConnection);
        return 0;
    };
    FWindowLink.OnRestore = [this] { restoreFromOtherProgram(); };
    FWindowLink.OnData = [this](std::uint32_t kind, const std::string& data) {
        return takeOpenRequest(kind, data);
    };

    // A missing about box costs the About command only; it says why then.
    if (FAboutBox.Load(AppDir())) {
        FAboutBox.InitAboutForm(this, QStringLiteral("Ostrel"), MakerWebPage());
        FAboutBox.SetAboutDetails(VersionDetails());
    }

    FProgressTimer.setInterval(ProgressIntervalMs);
    connect(&FProgressTimer, &QTimer::timeout, this, &TOstrelWindow::updateProgress);

    FSchemeSettle.setSingleShot(true);
    FSchemeSettle.setInterval(SchemeSettleMs);
    connect(&FSchemeSettle, &QTimer::timeout, this, &TOstrelWindow::schemeSourcesChanged);
    for (auto changed : {&QFileSystemWatcher::directoryChanged, &QFileSystemWatcher::fileChanged})
        connect(&FSchemeWatcher, changed, &FSchemeSettle, qOverload<>(&QTimer::start));

    ReloadSchemes();
    // What an interrupted save left in the scheme folder: only the user
    // may decide about it.
    Memo_Summary->setPlainText(LeftBackupsNotice({FSources.UserFolder}));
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

void TOstrelWindow::takeComponents()
{
    mn_File = ui->mn_File;
    mn_AddFiles = ui->mn_AddFiles;
    mn_AddFolder = ui->mn_AddFolder;
    mn_AddScheme = ui->mn_AddScheme;
    mn_Exit = ui->mn_Exit;
    mn_Convert = ui->mn_Convert;
    mn_HelpMenu = ui->mn_HelpMenu;
    mn_Help = ui->mn_Help;
    mn_About = ui->mn_About;
    List_Schemes = ui->List_Schemes;
    Button_AddScheme = ui->Button_AddScheme;
    Button_Rescan = ui->Button_Rescan;
    Label_SchemeFolder = ui->Label_SchemeFolder;
    List_Files = ui->List_Files;
    Button_AddFiles = ui->Button_AddFiles;
    Button_AddFolder = ui->Button_AddFolder;
    Button_RemoveFiles = ui->Button_RemoveFiles;
    Button_ClearFiles = ui->Button_ClearFiles;
    Radio_Beside = ui->Radio_Beside;
    Radio_Folder = ui->Radio_Folder;
    Edit_OutputDir = ui->Edit_OutputDir;
    Button_ChooseDir = ui->Button_ChooseDir;
    Check_Transcode = ui->Check_Transcode;
    Combo_InputForm = ui->Combo_InputForm;
    Combo_OutputForm = ui->Combo_OutputForm;
    PreviewPanel = ui->PreviewPanel;
    Button_Convert = ui->Button_Convert;
    Button_Cancel = ui->Button_Cancel;
    Label_ConvertHint = ui->Label_ConvertHint;
    ProgressBar_Convert = ui->ProgressBar_Convert;
    Label_Status = ui->Label_Status;
    Memo_Summary = ui->Memo_Summary;
}

void TOstrelWindow::finishComponents()
{
    // The system's own keys, which a form cannot name.
    mn_AddFiles->setShortcut(QKeySequence::Open);
    mn_Exit->setShortcut(QKeySequence::Quit);
    mn_Help->setShortcut(QKeySequence::HelpContents);
    FConvertItems = new QActionGroup(this);
    FConvertItems->setExclusive(true);

    List_Schemes->setHeaderLabels({QStringLiteral("方案文件"), QStringLiteral("前列编码"),
                                   QStringLiteral("后列编码"), QStringLiteral("行数"),
                                   QStringLiteral("来源"), QStringLiteral("说明")});
    // Room for a handful of schemes before the list scrolls.
    List_Schemes->setMinimumHeight(List_Schemes->fontMetrics().height() * 9);
    Label_SchemeFolder->setText(QStringLiteral("用户方案文件夹：") +
                                QDir::toNativeSeparators(FSources.UserFolder));
    fillFormChoice(Combo_InputForm, QStringLiteral("自动"));
    fillFormChoice(Combo_OutputForm, QStringLiteral("自动（同输入）"));
    ui->Splitter_Right->setStretchFactor(0, 3);
    ui->Splitter_Right->setStretchFactor(1, 2);
    ui->Splitter_Columns->setStretchFactor(0, 1);
    ui->Splitter_Columns->setStretchFactor(1, 1);
}

void TOstrelWindow::connectHandlers()
{
    connect(mn_AddFiles, &QAction::triggered, this, &TOstrelWindow::Button_AddFilesClick);
    connect(mn_AddFolder, &QAction::triggered, this, &TOstrelWindow::Button_AddFolderClick);
    connect(mn_AddScheme, &QAction::triggered, this, &TOstrelWindow::Button_AddSchemeClick);
    connect(mn_Exit, &QAction::triggered, this, &TOstrelWindow::close);
    connect(FConvertItems, &QActionGroup::triggered, this,
            [this](QAction* item) { convertWithScheme(item->data().toString()); });
    connect(mn_Help, &QAction::triggered, this, &TOstrelWindow::mn_HelpClick);
    connect(mn_About, &QAction::triggered, this, &TOstrelWindow::mn_AboutClick);

    connect(Button_AddScheme, &QPushButton::clicked, this, &TOstrelWindow::Button_AddSchemeClick);
    connect(Button_Rescan, &QPushButton::clicked, this, &TOstrelWindow::ReloadSchemes);
    connect(List_Schemes, &QTreeWidget::itemSelectionChanged, this, &TOstrelWindow::schemeChosen);
    connect(Button_AddFiles, &QPushButton::clicked, this, &TOstrelWindow::Button_AddFilesClick);
    connect(Button_AddFolder, &QPushButton::clicked, this, &TOstrelWindow::Button_AddFolderClick);
    connect(Button_RemoveFiles, &QPushButton::clicked, this,
            &TOstrelWindow::Button_RemoveFilesClick);
    connect(Button_ClearFiles, &QPushButton::clicked, this, [this] {
        FFiles.clear();
        List_Files->clear();
        // The summary spoke of those files.
        Memo_Summary->clear();
        updateCommands();
        updatePreview();
    });
    connect(List_Files, &QListWidget::itemSelectionChanged, this, [this] {
        updateCommands();
        updatePreview();
    });
    connect(Radio_Folder, &QRadioButton::toggled, this, &TOstrelWindow::updateCommands);
    connect(Button_ChooseDir, &QPushButton::clicked, this, &TOstrelWindow::Button_ChooseDirClick);
    for (QComboBox* combo : {Combo_InputForm, Combo_OutputForm})
        connect(combo, &QComboBox::currentIndexChanged, this, &TOstrelWindow::updatePreview);
    connect(Check_Transcode, &QCheckBox::toggled, this, &TOstrelWindow::updatePreview);
    connect(Button_Convert, &QPushButton::clicked, this, &TOstrelWindow::StartConversion);
    connect(Button_Cancel, &QPushButton::clicked, this, &TOstrelWindow::CancelConversion);
}

std::intptr_t TOstrelWindow::takeOpenRequest(std::uint32_t kind, const std::string& data)
{
    const std::optional<TOpenRequest> request =
        kind == OpenRequestKind ? DecodeOpenRequest(data) : std::nullopt;
    if (!request) {
        qCInfo(lcOstrelWindow, "refused data %u of %zu bytes", unsigned(kind), data.size());
        return 0;
    }
    qCInfo(lcOstrelWindow, "handed %d %d", int(request->Schemes.size()),
           int(request->Files.size()));
    // Answered at once; the files are taken once the sender has its answer.
    // The sender brings the window up as any second start does.
    QMetaObject::invokeMethod(this, [this, r = *request] { Open(r); }, Qt::QueuedConnection);
    return OpenRequestTaken;
}

void TOstrelWindow::Open(const TOpenRequest& request, const QString& refused)
{
    openAll(request.Schemes, request.Files, {}, refused);
}

void TOstrelWindow::openAll(const QStringList& schemes, const QStringList& files,
                            const QStringList& folders, const QString& refused)
{
    // A scheme that cannot be added is said also when texts follow, whose
    // note would replace it: a mistyped --scheme or a broken scheme dropped
    // with texts must not leave the user converting with another scheme
    // unawares.
    QStringList notes;
    if (!refused.isEmpty())
        notes << refused;
    for (const QString& scheme : schemes)
        if (const QString reason = AddScheme(scheme); !reason.isEmpty())
            notes << reason;
    // Texts that are all listed already say nothing of their own: what the
    // status held before is not taken for their note.
    const auto noted = [&](const auto& add) {
        if (!notes.isEmpty())
            Label_Status->clear();
        add();
        if (!notes.isEmpty() && !Label_Status->text().isEmpty())
            notes << Label_Status->text();
    };
    if (!files.isEmpty())
        noted([&] { AddFiles(files); });
    for (const QString& folder : folders)
        noted([&] { AddFolder(folder); });
    if (!notes.isEmpty())
        Label_Status->setText(notes.join(QStringLiteral("；")));
}

void TOstrelWindow::restoreFromOtherProgram()
{
    qCInfo(lcOstrelWindow, "restore");
    showNormal();
    raise();
    activateWindow();
}

void TOstrelWindow::mn_HelpClick()
{
    // The page of the help that is Ostrel's, as plain HTML on every system.
    const QString page = AppDir() + u"help" + PathDelim + u"converter.html";
    if (!QFileInfo(page).isFile()) {
        ShowMessage(QStringLiteral("找不到帮助页面 %1。").arg(page));
        return;
    }
    OpenDocument(page, [](const QString& shown) {
        ShowMessage(QStringLiteral("没有程序能打开帮助页面 %1。").arg(shown));
    });
}

void TOstrelWindow::mn_AboutClick()
{
    if (!FAboutBox.ShowAboutForm())
        ShowMessage(FAboutBox.Status());
}

void TOstrelWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!IsConverting() && data->hasUrls()) {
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
    QStringList schemes, files;
    QStringList folders;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isDir())
            folders << path;
        else if (path.endsWith(u".dtt", Qt::CaseInsensitive))
            schemes << path;
        else
            files << path;
    }
    if (IsConverting() || (schemes.isEmpty() && files.isEmpty() && folders.isEmpty()))
        return;
    openAll(schemes, files, folders, {});
    event->acceptProposedAction();
}

void TOstrelWindow::closeEvent(QCloseEvent* event)
{
    if (IsConverting()) {
        // What is finished stays; what is being written is dropped, so
        // nothing half-written stays behind. A run that ends meanwhile takes
        // the question away (finishConversion), and the window stays with
        // its summary.
        FAskingToClose = true;
        const TAnswer answer =
            AskYesNo(QStringLiteral("正在转换。关闭窗口会取消转换：已经转换完的文件保留，"
                                    "正在转换的文件不留下输出。\n要关闭吗？"));
        FAskingToClose = false;
        if (answer != TAnswer::Yes) {
            event->ignore();
            return;
        }
        if (IsConverting()) {
            CancelConversion();
            FThread->wait();
        }
    }
    FWindowLink.Close();
    event->accept();
}
