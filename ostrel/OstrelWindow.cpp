// Ostrel's main window: its components, menus and their wiring, what other
// programs send it, help and about. The scheme list is OstrelSchemes.cpp,
// the text list and preview OstrelFiles.cpp, a run OstrelRun.cpp.

#include "OstrelWindow.h"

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
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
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
#include <QVBoxLayout>

#include <atomic>
#include <memory>

Q_LOGGING_CATEGORY(lcOstrelWindow, "telvora.ostrel.window", QtWarningMsg)

namespace {

QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QAction* action(const QString& name, const QString& text, QObject* parent)
{
    auto* a = new QAction(text, parent);
    a->setObjectName(name);
    return a;
}

QComboBox* formChoice(const QString& name, const QString& automatic, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItem(automatic, int(TUnicodeForm::Auto));
    combo->addItem(QStringLiteral("UTF-8"), int(TUnicodeForm::Utf8));
    combo->addItem(QStringLiteral("UTF-16LE"), int(TUnicodeForm::Utf16LE));
    combo->addItem(QStringLiteral("UTF-16BE"), int(TUnicodeForm::Utf16BE));
    return combo;
}

} // namespace

TOstrelWindow::TOstrelWindow(TSchemeSources sources, QWidget* parent)
    : QMainWindow(parent), FSources(std::move(sources)), FWindowLink(WindowClass, WindowCaption)
{
    Q_INIT_RESOURCE(ostrelicon);
    setObjectName(QStringLiteral("TForm1"));
    // The launcher's drawing, for the title bar and the task switcher.
    setWindowIcon(QIcon(QStringLiteral(":/ostrel.svg")));
    setWindowTitle(QString::fromLatin1(WindowCaption));
    setFont(WindowFont());
    setAcceptDrops(true);
    buildMenus();
    buildComponents();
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

    ReloadSchemes();
    // What an interrupted save left in the scheme folder: only the user
    // may decide about it.
    Memo_Summary->setPlainText(LeftBackupsNotice({FSources.UserFolder}));
    resize(980, 720);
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

void TOstrelWindow::buildMenus()
{
    mn_File = menuBar()->addMenu(QStringLiteral("文件"));
    mn_File->setObjectName(QStringLiteral("mn_File"));
    mn_AddFiles = action(QStringLiteral("mn_AddFiles"), QStringLiteral("添加文件…"), this);
    mn_AddFiles->setShortcut(QKeySequence::Open);
    mn_AddFolder = action(QStringLiteral("mn_AddFolder"), QStringLiteral("添加文件夹…"), this);
    mn_AddScheme = action(QStringLiteral("mn_AddScheme"), QStringLiteral("添加方案…"), this);
    mn_Exit = action(QStringLiteral("mn_Exit"), QStringLiteral("退出"), this);
    mn_Exit->setShortcut(QKeySequence::Quit);
    mn_File->addActions({mn_AddFiles, mn_AddFolder, mn_AddScheme});
    mn_File->addSeparator();
    mn_File->addAction(mn_Exit);

    mn_Convert = menuBar()->addMenu(QStringLiteral("字码转换"));
    mn_Convert->setObjectName(QStringLiteral("mn_Convert"));
    mn_Convert->setToolTipsVisible(true);
    FConvertItems = new QActionGroup(this);
    FConvertItems->setExclusive(true);

    mn_HelpMenu = menuBar()->addMenu(QStringLiteral("帮助"));
    mn_HelpMenu->setObjectName(QStringLiteral("mn_HelpMenu"));
    mn_Help = action(QStringLiteral("mn_Help"), QStringLiteral("帮助"), this);
    mn_Help->setShortcut(QKeySequence::HelpContents);
    mn_About = action(QStringLiteral("mn_About"), QStringLiteral("关于"), this);
    mn_HelpMenu->addActions({mn_Help, mn_About});
}

void TOstrelWindow::buildComponents()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* columns = new QSplitter(Qt::Horizontal, central);
    columns->setObjectName(QStringLiteral("Splitter_Columns"));
    columns->setChildrenCollapsible(false);
    layout->addWidget(columns, 1);

    auto* left = new QWidget(columns);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);

    auto* schemeBox = new QGroupBox(QStringLiteral("方案"), left);
    schemeBox->setObjectName(QStringLiteral("GroupBox_Scheme"));
    auto* schemeLayout = new QVBoxLayout(schemeBox);
    List_Schemes = new QTreeWidget(schemeBox);
    List_Schemes->setObjectName(QStringLiteral("List_Schemes"));
    List_Schemes->setHeaderLabels({QStringLiteral("方案文件"), QStringLiteral("前列编码"),
                                   QStringLiteral("后列编码"), QStringLiteral("行数"),
                                   QStringLiteral("来源"), QStringLiteral("说明")});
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
    Label_SchemeFolder->setText(QStringLiteral("用户方案文件夹：") +
                                QDir::toNativeSeparators(FSources.UserFolder));
    Label_SchemeFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    schemeRow->addWidget(Label_SchemeFolder, 1);
    Button_AddScheme =
        button(QStringLiteral("Button_AddScheme"), QStringLiteral("添加方案…"), schemeBox);
    Button_Rescan = button(QStringLiteral("Button_Rescan"), QStringLiteral("重新读取"), schemeBox);
    schemeRow->addWidget(Button_AddScheme);
    schemeRow->addWidget(Button_Rescan);
    schemeLayout->addLayout(schemeRow);
    leftLayout->addWidget(schemeBox, 4);

    auto* filesBox = new QGroupBox(QStringLiteral("要转换的文本文件（也可以拖放到窗口中）"), left);
    filesBox->setObjectName(QStringLiteral("GroupBox_Files"));
    auto* filesLayout = new QHBoxLayout(filesBox);
    List_Files = new QListWidget(filesBox);
    List_Files->setObjectName(QStringLiteral("List_Files"));
    List_Files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    filesLayout->addWidget(List_Files, 1);
    auto* filesButtons = new QVBoxLayout;
    Button_AddFiles =
        button(QStringLiteral("Button_AddFiles"), QStringLiteral("添加文件…"), filesBox);
    Button_AddFolder =
        button(QStringLiteral("Button_AddFolder"), QStringLiteral("添加文件夹…"), filesBox);
    Button_RemoveFiles =
        button(QStringLiteral("Button_RemoveFiles"), QStringLiteral("移除"), filesBox);
    Button_ClearFiles =
        button(QStringLiteral("Button_ClearFiles"), QStringLiteral("清空"), filesBox);
    for (QPushButton* b :
         {Button_AddFiles, Button_AddFolder, Button_RemoveFiles, Button_ClearFiles})
        filesButtons->addWidget(b);
    filesButtons->addStretch();
    filesLayout->addLayout(filesButtons);
    leftLayout->addWidget(filesBox, 3);

    auto* outputBox = new QGroupBox(QStringLiteral("输出"), left);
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
    Button_ChooseDir =
        button(QStringLiteral("Button_ChooseDir"), QStringLiteral("浏览…"), outputBox);
    folderRow->addWidget(Button_ChooseDir);
    outputLayout->addLayout(folderRow);
    auto* pattern = new QLabel(
        QStringLiteral("输出文件名：<名称>.<方案名>.<扩展名>；输入文件不会被覆盖"), outputBox);
    pattern->setObjectName(QStringLiteral("Label_NamePattern"));
    pattern->setTextFormat(Qt::PlainText);
    outputLayout->addWidget(pattern);
    Check_Transcode = new QCheckBox(
        QStringLiteral("前后列是两种双字节编码时，没有替换的字符也转成后列的编码"), outputBox);
    Check_Transcode->setObjectName(QStringLiteral("Check_Transcode"));
    outputLayout->addWidget(Check_Transcode);
    auto* formRow = new QHBoxLayout;
    Combo_InputForm =
        formChoice(QStringLiteral("Combo_InputForm"), QStringLiteral("自动"), outputBox);
    Combo_OutputForm =
        formChoice(QStringLiteral("Combo_OutputForm"), QStringLiteral("自动（同输入）"), outputBox);
    formRow->addWidget(new QLabel(QStringLiteral("Unicode 输入形式："), outputBox));
    formRow->addWidget(Combo_InputForm);
    formRow->addSpacing(12);
    formRow->addWidget(new QLabel(QStringLiteral("输出形式："), outputBox));
    formRow->addWidget(Combo_OutputForm);
    formRow->addStretch();
    outputLayout->addLayout(formRow);
    leftLayout->addWidget(outputBox);

    auto* right = new QSplitter(Qt::Vertical, columns);
    right->setObjectName(QStringLiteral("Splitter_Right"));
    right->setChildrenCollapsible(false);
    auto* previewBox = new QGroupBox(QStringLiteral("预览"), right);
    previewBox->setObjectName(QStringLiteral("GroupBox_Preview"));
    auto* previewLayout = new QVBoxLayout(previewBox);
    PreviewPanel = new TPreviewPanel(previewBox);
    previewLayout->addWidget(PreviewPanel);
    Memo_Summary = new QPlainTextEdit(right);
    Memo_Summary->setObjectName(QStringLiteral("Memo_Summary"));
    Memo_Summary->setReadOnly(true);
    Memo_Summary->setPlaceholderText(QStringLiteral("转换结束后，这里列出结果。"));
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 2);
    columns->setStretchFactor(0, 1);
    columns->setStretchFactor(1, 1);

    auto* runRow = new QHBoxLayout;
    ProgressBar_Convert = new QProgressBar(central);
    ProgressBar_Convert->setObjectName(QStringLiteral("ProgressBar_Convert"));
    ProgressBar_Convert->setRange(0, 1000);
    ProgressBar_Convert->setValue(0);
    ProgressBar_Convert->setFormat(QStringLiteral("%p%"));
    runRow->addWidget(ProgressBar_Convert, 1);
    Label_ConvertHint = new QLabel(central);
    Label_ConvertHint->setObjectName(QStringLiteral("Label_ConvertHint"));
    Label_ConvertHint->setTextFormat(Qt::PlainText);
    runRow->addWidget(Label_ConvertHint);
    Button_Convert = button(QStringLiteral("Button_Convert"), QStringLiteral("转换"), central);
    Button_Cancel = button(QStringLiteral("Button_Cancel"), QStringLiteral("取消"), central);
    runRow->addWidget(Button_Convert);
    runRow->addWidget(Button_Cancel);
    layout->addLayout(runRow);

    Label_Status = new QLabel(central);
    Label_Status->setObjectName(QStringLiteral("Label_Status"));
    Label_Status->setTextFormat(Qt::PlainText);
    layout->addWidget(Label_Status);

    setCentralWidget(central);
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
        if (!AddScheme(scheme))
            notes << Label_Status->text();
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
        // nothing half-written stays behind.
        if (AskYesNo(QStringLiteral("正在转换。关闭窗口会取消转换：已经转换完的文件保留，"
                                    "正在转换的文件不留下输出。\n要关闭吗？")) != TAnswer::Yes) {
            event->ignore();
            return;
        }
        CancelConversion();
        FThread->wait();
    }
    FWindowLink.Close();
    event->accept();
}
