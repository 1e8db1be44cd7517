// The scheme list, the 字码转换 menu made from it, and the choice of scheme.

#include "OstrelWindow.h"

#include "Dialogs.h"
#include "Encoding.h"
#include "Global.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

namespace {

enum SchemeColumn { ColFile, ColFront, ColBack, ColRows, ColOrigin, ColNote, ColumnCount };

// What the 字码转换 menu calls Scheme: its name, as the editor's description
// has it; a name that two listed schemes share (a copy saved in user/ of a
// built-in one, one name added from two folders) says where each comes from,
// and within one origin its folder, so that no two items read alike.
QString menuText(const TSchemeEntry& scheme, const std::vector<TSchemeEntry>& all)
{
    bool shared = false, sharedInOrigin = false;
    for (const TSchemeEntry& other : all) {
        if (&other == &scheme || other.Name != scheme.Name)
            continue;
        shared = true;
        sharedInOrigin = sharedInOrigin || other.Origin == scheme.Origin;
    }
    QString text = scheme.Name;
    if (shared)
        text += u'（' + (sharedInOrigin ? scheme.Folder : scheme.OriginName()) + u'）';
    // An ampersand in a file name is a letter, not a shortcut mark.
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

void TOstrelWindow::ReloadSchemes()
{
    // Read before the files, so that a change while they are read is seen
    // again and not lost.
    FSchemeState = schemeSourcesState();
    FSchemes = ReadSchemes(FSources);
    qCInfo(lcOstrelWindow, "schemes %d", int(FSchemes.size()));
    fillSchemeList();
    fillConvertMenu();
    if (!ChosenScheme())
        chooseFirstLoadable();
    else
        schemeChosen();
    watchSchemeSources();
    emit schemesRead();
}

void TOstrelWindow::watchSchemeSources()
{
    // The folders for schemes that appear, go or are renamed (a save's
    // rename too); each listed file for one written in place (a file with
    // several links keeps its name and inode).
    QStringList wanted;
    for (const QString& folder :
         {FSources.UserFolder, FSources.ProgramCustomFolder, FSources.CustomFolder})
        if (!folder.isEmpty())
            wanted << QDir::cleanPath(folder);
    for (const QString& added : FSources.Added)
        wanted << QFileInfo(added).absolutePath();
    for (const TSchemeEntry& s : FSchemes)
        if (!s.Path.isEmpty())
            wanted << QDir::cleanPath(s.Path);
    wanted.removeDuplicates();
    wanted.removeIf([](const QString& p) { return !QFileInfo::exists(p); });
    QStringList watched = FSchemeWatcher.files() + FSchemeWatcher.directories();
    QStringList gone;
    for (const QString& p : watched)
        if (!wanted.contains(p))
            gone << p;
    if (!gone.isEmpty())
        FSchemeWatcher.removePaths(gone);
    QStringList fresh;
    for (const QString& p : wanted)
        if (!watched.contains(p))
            fresh << p;
    if (!fresh.isEmpty())
        FSchemeWatcher.addPaths(fresh);
}

QString TOstrelWindow::schemeSourcesState() const
{
    // Every scheme file the list would read, with its size and time: our
    // own temporaries (.tvr….tmp) and other files of the folders are no
    // change of the list.
    QStringList paths;
    for (const QString& folder :
         {FSources.UserFolder, FSources.ProgramCustomFolder, FSources.CustomFolder})
        if (!folder.isEmpty())
            paths << ListFiles(folder, QStringLiteral("*.dtt"));
    paths << FSources.Added;
    paths.sort();
    QString state;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        state += path + u'|' + QString::number(info.size()) + u'|' +
                 QString::number(info.lastModified().toMSecsSinceEpoch()) + u'|' +
                 QString::number(info.exists()) + u'\n';
    }
    return state;
}

void TOstrelWindow::schemeSourcesChanged()
{
    watchSchemeSources();
    if (schemeSourcesState() != FSchemeState)
        ReloadSchemes();
}

void TOstrelWindow::fillSchemeList()
{
    const QSignalBlocker quiet(List_Schemes);
    List_Schemes->clear();
    for (size_t i = 0; i < FSchemes.size(); ++i) {
        const TSchemeEntry& s = FSchemes[i];
        auto* item = new QTreeWidgetItem(List_Schemes);
        item->setText(ColFile, s.FileName);
        item->setData(ColFile, Qt::UserRole, s.Path);
        item->setText(ColOrigin, s.OriginName());
        for (int c = 0; c < ColumnCount; ++c)
            item->setToolTip(c, s.Folder);
        if (s.Ok) {
            item->setText(ColFront, s.FrontName());
            item->setText(ColBack, s.BackName());
            item->setText(ColRows, QString::number(s.Rows));
            item->setTextAlignment(ColRows, Qt::AlignRight | Qt::AlignVCenter);
            if (!FChosenPath.isEmpty() && s.Path == FChosenPath)
                item->setSelected(true);
        } else {
            // Listed so that the user sees why it cannot be chosen.
            item->setText(ColNote, s.Error);
            item->setToolTip(ColNote, s.Folder + u'\n' + s.Error);
            item->setFlags(Qt::ItemIsEnabled);
            item->setForeground(ColNote, palette().brush(QPalette::Disabled, QPalette::Text));
        }
    }
    for (int c = 0; c < ColNote; ++c)
        List_Schemes->resizeColumnToContents(c);
}

void TOstrelWindow::fillConvertMenu()
{
    mn_Convert->clear();
    for (QAction* item : FConvertItems->actions())
        delete item;
    // One group of items per origin, in the list's order.
    for (size_t i = 0; i < FSchemes.size(); ++i) {
        const TSchemeEntry& s = FSchemes[i];
        if (i > 0 && FSchemes[i - 1].Origin != s.Origin)
            mn_Convert->addSeparator();
        QAction* item = FConvertItems->addAction(menuText(s, FSchemes));
        item->setData(s.Path);
        item->setCheckable(true);
        item->setEnabled(s.Ok);
        item->setToolTip(s.Ok ? s.Path : s.Path + u'\n' + s.Error);
        mn_Convert->addAction(item);
    }
    if (FSchemes.empty()) {
        QAction* none =
            mn_Convert->addAction(QStringLiteral("（没有方案：用“文件 → 添加方案…”添加）"));
        none->setEnabled(false);
    }
}

const TSchemeEntry* TOstrelWindow::ChosenScheme() const
{
    for (const TSchemeEntry& s : FSchemes)
        if (s.Ok && !FChosenPath.isEmpty() && s.Path == FChosenPath)
            return &s;
    return nullptr;
}

void TOstrelWindow::chooseScheme(const QString& path)
{
    for (int i = 0; i < List_Schemes->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = List_Schemes->topLevelItem(i);
        if (item->data(ColFile, Qt::UserRole).toString() == path &&
            (item->flags() & Qt::ItemIsSelectable)) {
            List_Schemes->setCurrentItem(item);
            item->setSelected(true);
            List_Schemes->scrollToItem(item);
            return;
        }
    }
}

void TOstrelWindow::chooseFirstLoadable()
{
    FChosenPath.clear();
    for (const TSchemeEntry& s : FSchemes)
        if (s.Ok) {
            chooseScheme(s.Path);
            break;
        }
    schemeChosen();
}

void TOstrelWindow::schemeChosen()
{
    const QList<QTreeWidgetItem*> chosen = List_Schemes->selectedItems();
    const QString before = FChosenPath;
    FChosenPath =
        chosen.isEmpty() ? QString() : chosen.first()->data(ColFile, Qt::UserRole).toString();
    const TSchemeEntry* scheme = ChosenScheme();
    if (FChosenPath != before)
        qCInfo(lcOstrelWindow, "chosen %s", qUtf8Printable(scheme ? scheme->FileName : QString()));
    for (QAction* item : FConvertItems->actions())
        item->setChecked(scheme && item->data().toString() == scheme->Path);

    // What the choices mean depends on the scheme's columns.
    const bool doubleByte =
        scheme && IsDoubleByteEncoding(scheme->FrontId) && IsDoubleByteEncoding(scheme->BackId);
    const bool twoCodePages = doubleByte && scheme->FrontId != scheme->BackId;
    if (FChosenPath != before) {
        // Two code pages: a text is in one encoding only when what no row
        // replaces is converted too, which is what the user most likely wants.
        const QSignalBlocker quiet(Check_Transcode);
        Check_Transcode->setChecked(twoCodePages);
    }
    Check_Transcode->setProperty("meaningful", twoCodePages);
    Check_Transcode->setToolTip(
        twoCodePages ? QString() : QStringLiteral("只用于前后列是两种不同双字节编码的方案"));
    Combo_InputForm->setProperty("meaningful", scheme && scheme->FrontId == EncodingUnicode);
    Combo_InputForm->setToolTip(QStringLiteral("只用于前列是 Unicode 的方案：文本按这种形式读入；"
                                               "“自动”按字节顺序标记，没有标记时按 UTF-8"));
    Combo_OutputForm->setProperty("meaningful", scheme && scheme->BackId == EncodingUnicode);
    Combo_OutputForm->setToolTip(QStringLiteral("只用于后列是 Unicode 的方案：输出按这种形式写出；"
                                                "“自动”与输入相同，输入是双字节编码时为 UTF-8"));
    updateCommands();
    updatePreview();
}

QString TOstrelWindow::AddScheme(const QString& path)
{
    const auto refused = [this](const QString& reason) {
        Label_Status->setText(reason);
        return reason;
    };
    const QString full = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo::exists(full))
        return refused(QStringLiteral("方案文件不存在：") + full);
    const bool listed = std::any_of(FSchemes.cbegin(), FSchemes.cend(), [&](const TSchemeEntry& s) {
        return !s.Path.isEmpty() && SamePath(s.Path, full);
    });
    if (!listed)
        FSources.Added << full;
    ReloadSchemes();
    // The entry of that file, wherever it is listed.
    for (const TSchemeEntry& s : FSchemes) {
        if (s.Path.isEmpty() || !SamePath(s.Path, full))
            continue;
        if (!s.Ok)
            return refused(QStringLiteral("方案 %1 不能用：%2").arg(s.FileName, s.Error));
        chooseScheme(s.Path);
        Label_Status->setText(QStringLiteral("已选中方案：") + s.FileName);
        return {};
    }
    // Only a file that is gone between the check above and the reading.
    return refused(QStringLiteral("方案文件不存在：") + full);
}

void TOstrelWindow::Button_AddSchemeClick()
{
    TFileDialogSettings settings;
    settings.Filter = QStringLiteral("方案文件|*.dtt|所有文件|*.*");
    settings.InitialDir = FSources.UserFolder;
    if (const auto chosen = Dialogs().Open(settings))
        AddScheme(*chosen);
}

void TOstrelWindow::convertWithScheme(const QString& path)
{
    if (IsConverting())
        return;
    chooseScheme(path);
    // Never another scheme than the item's.
    if (!ChosenScheme() || ChosenScheme()->Path != path)
        return;
    if (FFiles.isEmpty()) {
        Button_AddFilesClick();
        // The file dialog ran an event loop of its own, in which a second
        // start may have chosen another scheme: the item's comes back.
        chooseScheme(path);
    }
    if (!FFiles.isEmpty() && ChosenScheme() && ChosenScheme()->Path == path)
        StartConversion();
}
