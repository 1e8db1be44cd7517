#include "Form1.h"
#include "ui_Form1.h"

#include "Global.h"
#include "Rounding.h"

#include <QCloseEvent>
#include <QFont>
#include <QIcon>

#include <algorithm>

namespace {

// The designer's faces are Windows fonts; where they are missing, a face with
// the Chinese glyphs of the captions takes over rather than a random one.
const QStringList CjkFallbacks = {
    QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
    QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Microsoft YaHei")};

QFont pixelFont(const QStringList& families, int pixelSize)
{
    QFont font;
    font.setFamilies(families + CjkFallbacks);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>())
{
    Q_INIT_RESOURCE(icons);
    Q_INIT_RESOURCE(appicon);
    ui->setupUi(this);
    SetupComponents();
    ConnectHandlers();
    RunCommand([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::SetupComponents()
{
    move(207, 157);
    // The same drawing as the desktop's launcher, so the title bar and the
    // task switcher show what the menu showed.
    setWindowIcon(QIcon(QStringLiteral(":/telvora.svg")));
    setFont(
        pixelFont({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif")}, 11));
    ui->TntEdit_Search->setFont(
        pixelFont({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                   QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC")},
                  16));

    ui->Panel_index->setFont(pixelFont({QStringLiteral("MS Sans Serif")}, 13));
    QPalette palette = ui->Panel_index->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::HighlightedText));
    ui->Panel_index->setPalette(palette);

    // A check mark here means what the program has set, never what a click
    // toggled: the handlers look at the mark as it stood before the click.
    for (QAction* action : findChildren<QAction*>()) {
        if (action->isCheckable())
            connect(action, &QAction::triggered, action,
                    [action](bool checked) { action->setChecked(!checked); });
    }

    SaveDialog.Settings.OverwritePrompt = true;
    ui->Panel_GPHead->installEventFilter(this);
}

void TForm1::ConnectHandlers()
{
    ConnectCommand(ui->N4, &TForm1::N4Click);
    ConnectFileCommands();
    ConnectEncodingMenus();
    ConnectHexEditing();
    ConnectSearch();
    ConnectTableCommands();
    ConnectConverterCommands();
    ConnectTextFiles();
    ConnectExtraction();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->Panel_GPHead && event->type() == QEvent::Resize)
        FormResize();
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::FormResize()
{
    const int width = ui->Panel_GPHead->width();
    const int height = ui->Panel_GPHead->height();
    const int labelWidth = ui->Label5->width();
    const int front = std::max(0, HalfRoundedToEven(width - 92));
    ui->Label5->setGeometry(0, 0, labelWidth, height);
    ui->PanelA->setGeometry(labelWidth, 0, front, height);
    ui->PanelB->setGeometry(labelWidth + front, 0, std::max(0, width - labelWidth - front), height);
}

void TForm1::SetCurrentFile(const QString& Path)
{
    FileName = ExtractNamePart(Path);
    FileDir = ExtractDirPart(Path);
    setWindowTitle(TitlePrefix + u'[' + FileName + u']');
}

void TForm1::N4Click(QObject*)
{
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!FClosed) {
        FClosed = true;
        RunCommand([this] { FormClose(); });
    }
    QMainWindow::closeEvent(event);
}
