#include "Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

namespace {

TQtDialogs& qtDialogs()
{
    static TQtDialogs dialogs;
    return dialogs;
}

TDialogs*& activeDialogs()
{
    static TDialogs* active = &qtDialogs();
    return active;
}

QString& applicationTitle()
{
    static QString title = QStringLiteral("Telvora");
    return title;
}

QWidget* dialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// The title bar draws the caption between the window's icon and its buttons;
// Qt widens a box for the caption alone, so a box with a short message
// elided it ("Te…ra"). A spacer across the box keeps it wide enough for the
// caption, the icon and the buttons besides.
void fitCaption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    const int width = title.horizontalAdvance(box.windowTitle()) + TQtDialogs::CaptionRoom;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// Messages quote paths and user input, which must never be taken for markup.
void runBox(QMessageBox::Icon icon, const QString& text, const QString& caption)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, dialogParent());
    box.setTextFormat(Qt::PlainText);
    fitCaption(box);
    box.exec();
}

QString bareExt(const QString& ext)
{
    return ext.startsWith(u'.') ? ext.mid(1) : ext;
}

// Qt's file dialog keeps its history, last folder and side bar in Qt's own
// settings (QSettings of "QtProject": ~/.config/QtProject.conf) each time
// one closes. This program keeps no settings: those go where nothing can
// ever be created, below the program's executable, which is a file. (On
// Windows Qt keeps them in the registry, which no path can change.)
void keepNoDialogState()
{
    static const bool redirected = [] {
        const QString nowhere = QCoreApplication::applicationFilePath() + u"/settings";
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
                QSettings::setPath(format, scope, nowhere);
        return true;
    }();
    Q_UNUSED(redirected);
}

void offerPlaces(QFileDialog& dialog, const QStringList& places)
{
    if (places.isEmpty())
        return;
    // The system's own dialogs (Windows', a desktop portal's) show no side
    // bar of the program's: where places are offered, Qt's dialog serves.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QList<QUrl> urls = dialog.sidebarUrls();
    for (const QString& place : places) {
        const QUrl url = QUrl::fromLocalFile(QDir::fromNativeSeparators(place));
        if (QFileInfo(place).isDir() && !urls.contains(url))
            urls << url;
    }
    dialog.setSidebarUrls(urls);
}

bool isPattern(const QString& name)
{
    return name.contains(u'*') || name.contains(u'?');
}

// As in the classic dialogs, a pattern in the name box ("*.dtt") shows the
// files that match it; typed and confirmed, it becomes the filter and the
// dialog stays open.
class TPatternFileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        const auto* nameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = nameBox ? nameBox->text().trimmed() : QString();
        if (isPattern(typed) && !typed.contains(u'/')) {
            setNameFilter(typed);
            return;
        }
        QFileDialog::accept();
    }
};

std::optional<QString> runFileDialog(const TFileDialogSettings& settings,
                                     QFileDialog::AcceptMode mode)
{
    keepNoDialogState();
    TPatternFileDialog dialog(dialogParent());
    dialog.setAcceptMode(mode);
    offerPlaces(dialog, settings.Places);
    // Any name typed comes back, also to Open: a name that does not exist is
    // for the command to judge (Open ignores it, the import reports it).
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = QtNameFilters(settings.Filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    const QString ext = bareExt(settings.DefaultExt);
    if (!ext.isEmpty())
        dialog.setDefaultSuffix(ext);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !settings.OverwritePrompt);

    // The proposed name may bring its own folder, and may be a pattern, which
    // the name box then shows.
    const QString proposed = QDir::fromNativeSeparators(settings.FileName);
    const qsizetype slash = proposed.lastIndexOf(u'/');
    const QString folder =
        slash >= 0 ? proposed.left(slash + 1) : QDir::fromNativeSeparators(settings.InitialDir);
    const QString name = proposed.mid(slash + 1);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (!name.isEmpty())
        dialog.selectFile(name);

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(chosen.first());
}

} // namespace

void TQtDialogs::Message(const QString& text, const QString& caption)
{
    runBox(QMessageBox::NoIcon, text, caption);
}

TAnswer TQtDialogs::Question(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Yes | QMessageBox::No,
                    dialogParent());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    fitCaption(box);
    FAsking.prepend(&box);
    box.exec();
    FAsking.removeOne(&box);
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == box.button(QMessageBox::Yes))
        return TAnswer::Yes;
    if (clicked == box.button(QMessageBox::No))
        return TAnswer::No;
    return TAnswer::Closed;
}

void TQtDialogs::WithdrawQuestion()
{
    // No button is clicked: the box answers Closed.
    if (!FAsking.isEmpty())
        FAsking.first()->done(QDialog::Rejected);
}

void TQtDialogs::Error(const QString& text, const QString& caption)
{
    runBox(QMessageBox::Critical, text, caption);
}

std::optional<QString> TQtDialogs::Open(const TFileDialogSettings& settings)
{
    return runFileDialog(settings, QFileDialog::AcceptOpen);
}

std::optional<QString> TQtDialogs::Save(const TFileDialogSettings& settings)
{
    return runFileDialog(settings, QFileDialog::AcceptSave);
}

std::optional<QStringList> TDialogs::OpenFiles(const TFileDialogSettings&)
{
    return std::nullopt;
}

std::optional<QString> TDialogs::ChooseFolder(const QString&, const QString&)
{
    return std::nullopt;
}

std::optional<QStringList> TQtDialogs::OpenFiles(const TFileDialogSettings& settings)
{
    keepNoDialogState();
    QFileDialog dialog(dialogParent());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    offerPlaces(dialog, settings.Places);
    const QStringList filters = QtNameFilters(settings.Filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!settings.InitialDir.isEmpty())
        dialog.setDirectory(QDir::fromNativeSeparators(settings.InitialDir));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    QStringList chosen;
    for (const QString& f : dialog.selectedFiles())
        chosen << QDir::toNativeSeparators(f);
    return chosen;
}

std::optional<QString> TQtDialogs::ChooseFolder(const QString& caption, const QString& initialDir)
{
    keepNoDialogState();
    const QString chosen = QFileDialog::getExistingDirectory(
        dialogParent(), caption, QDir::fromNativeSeparators(initialDir));
    if (chosen.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(chosen);
}

TDialogs& Dialogs()
{
    return *activeDialogs();
}

TDialogs* SetDialogs(TDialogs* dialogs)
{
    TDialogs* previous = activeDialogs();
    activeDialogs() = dialogs ? dialogs : &qtDialogs();
    return previous;
}

QString ApplicationTitle()
{
    return applicationTitle();
}

void SetApplicationTitle(const QString& title)
{
    applicationTitle() = title;
}

void ShowMessage(const QString& text)
{
    Dialogs().Message(text, ApplicationTitle());
}

TAnswer AskYesNo(const QString& text)
{
    return Dialogs().Question(text, ApplicationTitle());
}

void ShowErrorBox(const QString& text)
{
    Dialogs().Error(text, ApplicationTitle());
}

std::optional<QString> TFileDialog::Execute()
{
    std::optional<QString> chosen =
        Kind == TKind::Open ? Dialogs().Open(Settings) : Dialogs().Save(Settings);
    if (!chosen)
        return std::nullopt;
    Settings.FileName = WithDefaultExt(*chosen, Settings.DefaultExt);
    return Settings.FileName;
}

QString WithDefaultExt(const QString& path, const QString& ext)
{
    const QString bare = bareExt(ext);
    if (bare.isEmpty())
        return path;
    const qsizetype nameStart = QDir::fromNativeSeparators(path).lastIndexOf(u'/') + 1;
    if (path.indexOf(u'.', nameStart) >= 0)
        return path;
    return path + u'.' + bare;
}

QStringList QtNameFilters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            if (p == u"*.*")
                p = QStringLiteral("*");
        }
        patterns.removeAll(QString());
        if (patterns.isEmpty())
            continue;
        result << parts[i].trimmed() + u" (" + patterns.join(u' ') + u')';
    }
    return result;
}
