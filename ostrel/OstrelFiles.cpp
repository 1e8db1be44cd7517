// The list of texts to convert, the output choices, and the preview of the
// text chosen in the list.

#include "OstrelWindow.h"

#include "Codes.h"
#include "ConversionTable.h"
#include "Dialogs.h"
#include "Preview.h"
#include "PreviewPanel.h"
#include "TextDetection.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>

int TOstrelWindow::AddFiles(const QStringList& paths)
{
    int added = 0;
    QStringList folders, missing;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const QString native = QDir::toNativeSeparators(QDir::cleanPath(info.absoluteFilePath()));
        if (info.isDir()) {
            folders << native;
            continue;
        }
        if (!info.exists() && !info.isSymLink()) {
            missing << native;
            continue;
        }
        // The same name once; another name of a listed file (a link) is
        // listed, and the run says that it skips it.
        if (FFiles.contains(native))
            continue;
        FFiles.append(native);
        List_Files->addItem(native);
        try {
            FVerdicts.insert(native, DetectFile(native));
        } catch (const std::exception&) {
            // Unreadable now: no verdict, and the run says what is wrong.
            FVerdicts.insert(native, {});
        }
        FLastFolder = info.absolutePath();
        ++added;
    }
    qCInfo(lcOstrelWindow, "files %d", int(FFiles.size()));
    QStringList notes;
    if (!folders.isEmpty())
        notes << QStringLiteral("文件夹要用“添加文件夹…”添加，跳过了 %1 个文件夹")
                     .arg(folders.size());
    if (!missing.isEmpty())
        notes << QStringLiteral("%1 个文件不存在，没有添加：%2")
                     .arg(QString::number(missing.size()), missing.join(QStringLiteral("、")));
    if (!notes.isEmpty())
        Label_Status->setText(notes.join(QStringLiteral("；")) + u'。');
    else if (added > 0)
        Label_Status->setText(QStringLiteral("添加了 %1 个文件。").arg(added));
    markVerdicts();
    // The first text added is what the preview shows, until one is chosen.
    if (added > 0 && List_Files->selectedItems().isEmpty())
        List_Files->item(List_Files->count() - added)->setSelected(true);
    updateCommands();
    return added;
}

int TOstrelWindow::AddFolder(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists()) {
        Label_Status->setText(QStringLiteral("文件夹不存在：") + QDir::toNativeSeparators(folder));
        return 0;
    }
    QStringList names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot);
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(),
              [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    QStringList paths;
    for (const QString& name : names)
        if (!name.endsWith(u".dtt", Qt::CaseInsensitive))
            paths << dir.filePath(name);
    if (paths.isEmpty()) {
        Label_Status->setText(QStringLiteral("文件夹 %1 里没有可以转换的文件。")
                                  .arg(QDir::toNativeSeparators(folder)));
        updateCommands();
        return 0;
    }
    return AddFiles(paths);
}

void TOstrelWindow::Button_AddFilesClick()
{
    TFileDialogSettings settings;
    // The dialog shows each entry's patterns after its description.
    settings.Filter = QStringLiteral("文本文件|*.txt;*.csv;*.htm;*.html;*.xml;*.ini|所有文件|*.*");
    settings.InitialDir = FLastFolder;
    if (const auto chosen = Dialogs().OpenFiles(settings))
        AddFiles(*chosen);
}

void TOstrelWindow::Button_AddFolderClick()
{
    if (const auto chosen =
            Dialogs().ChooseFolder(QStringLiteral("添加文件夹中的文件"), FLastFolder)) {
        FLastFolder = *chosen;
        AddFolder(*chosen);
    }
}

void TOstrelWindow::Button_RemoveFilesClick()
{
    for (QListWidgetItem* item : List_Files->selectedItems()) {
        FFiles.removeAll(item->text());
        delete item;
    }
    updateCommands();
    updatePreview();
}

void TOstrelWindow::Button_ChooseDirClick()
{
    const QString start = Edit_OutputDir->text().isEmpty() ? FLastFolder : Edit_OutputDir->text();
    if (const auto chosen = Dialogs().ChooseFolder(QStringLiteral("选择输出文件夹"), start))
        Edit_OutputDir->setText(*chosen);
}

TConvertOptions TOstrelWindow::chosenOptions() const
{
    TConvertOptions options;
    if (Combo_InputForm->property("meaningful").toBool())
        options.Input = TUnicodeForm(Combo_InputForm->currentData().toInt());
    if (Combo_OutputForm->property("meaningful").toBool())
        options.Output = TUnicodeForm(Combo_OutputForm->currentData().toInt());
    return options;
}

bool TOstrelWindow::chosenTranscode() const
{
    return Check_Transcode->property("meaningful").toBool() && Check_Transcode->isChecked();
}

QString TOstrelWindow::mismatchOf(const QString& path) const
{
    const TSchemeEntry* scheme = ChosenScheme();
    const TTextVerdict verdict = FVerdicts.value(path);
    const TUnicodeForm input = chosenOptions().Input;
    if (!scheme || VerdictFits(verdict, scheme->FrontId, input))
        return {};
    return MismatchReason(verdict, scheme->FrontId, input, scheme->Name);
}

void TOstrelWindow::markVerdicts()
{
    const TSchemeEntry* scheme = ChosenScheme();
    // At the size of the list's text, not of a message box.
    const int size = List_Files->fontMetrics().height();
    const QIcon warning(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
    for (int i = 0; i < List_Files->count(); ++i) {
        QListWidgetItem* item = List_Files->item(i);
        const QString path = item->text();
        const TTextVerdict verdict = FVerdicts.value(path);
        const QString mismatch = mismatchOf(path);
        QString tip = path + u'\n' + verdict.Text();
        if (!mismatch.isEmpty())
            tip = path + u'\n' + mismatch + QStringLiteral("\n转换时跳过（会先问一次）。");
        else if (!verdict.Known())
            tip += QStringLiteral("，照常转换");
        else if (scheme)
            tip += QStringLiteral("，可以用“%1”转换").arg(scheme->Name);
        item->setIcon(mismatch.isEmpty() ? QIcon() : warning);
        item->setToolTip(tip);
    }
}

void TOstrelWindow::updatePreview()
{
    markVerdicts();
    const TSchemeEntry* scheme = ChosenScheme();
    const QList<QListWidgetItem*> chosen = List_Files->selectedItems();
    if (chosen.size() != 1) {
        PreviewPanel->ShowNotice(
            FFiles.isEmpty() || chosen.isEmpty()
                ? QStringLiteral("在文件列表中选中一个文件，这里显示它转换前后的开头部分。")
                : QStringLiteral("选中了几个文件：预览只显示一个文件。"));
        return;
    }
    if (!scheme) {
        PreviewPanel->ShowNotice(QStringLiteral("选中一个方案后，这里显示转换前后的样子。"));
        return;
    }
    const QString path = chosen.first()->text();
    try {
        // The table is built again only when the scheme file or the choice
        // of transcoding changed (the editor may have saved it meanwhile).
        const QFileInfo info(scheme->Path);
        const QString key =
            scheme->Path + u'|' + QString::number(info.lastModified().toMSecsSinceEpoch()) + u'|' +
            QString::number(info.size()) + u'|' + QString::number(chosenTranscode());
        if (!FPreviewTable || key != FPreviewTableKey) {
            FPreviewTable.reset();
            auto codes = std::make_unique<TCodes>();
            codes->LoadFromFile(scheme->Path);
            FPreviewTable =
                std::make_unique<TConversionTable>(*codes, scheme->Path, chosenTranscode());
            FPreviewTableKey = key;
        }
        // A text of another encoding shows as garbage: the words first.
        QString warning;
        if (const TTextVerdict verdict = FVerdicts.value(path);
            !VerdictFits(verdict, scheme->FrontId, chosenOptions().Input)) {
            warning = QStringLiteral("这个文本%1：转换出来会是乱码，转换时跳过。")
                          .arg(MismatchText(verdict, scheme->FrontId, chosenOptions().Input));
            QStringList fitting = FittingStarters(verdict, scheme->Name);
            for (QString& f : fitting)
                f.chop(4);
            if (!fitting.isEmpty())
                warning += QStringLiteral("适合它的内置方案：%1。").arg(fitting.join(u'、'));
        }
        PreviewPanel->ShowPreview(QFileInfo(path).fileName(), scheme->Name,
                                  PreviewFile(*FPreviewTable, chosenOptions(), path), warning);
    } catch (const std::exception& e) {
        PreviewPanel->ShowNotice(QStringLiteral("无法预览：") + errorMessage(e));
    }
}
