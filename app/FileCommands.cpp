// The scheme file commands of the File menu: New, Open, Save.

#include "Form1.h"
#include "ui_Form1.h"

#include "Errors.h"
#include "FileIdentity.h"
#include "Global.h"
#include "GridPanel.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

// Whether a save can create its file in Folder, tried as a save does, with a
// temporary file of ours that goes at once: a folder's mode says too little
// (a read-only medium, an immutable folder, Windows' access lists).
bool takesNewFiles(const QString& folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".tvrXXXXXXXX.tmp")));
    return probe.open();
}

} // namespace

void TForm1::ConnectFileCommands()
{
    ConnectCommand(ui->mn_NewDxt, &TForm1::mn_NewDxtClick);
    ConnectCommand(ui->mn_OpenDxt, &TForm1::mn_OpenDxtClick);
    ConnectCommand(ui->mn_SaveDxt, &TForm1::mn_SaveDxtClick);
}

void TForm1::mn_NewDxtClick(QObject*)
{
    if (AskYesNo(QStringLiteral("将清空当前内容，是否继续?")) != TAnswer::Yes)
        return;
    NewFile();
    SetQuickDeleteMode(false);
    // Row 1 may have been current already; the boxes show what it holds now.
    ShowCurrentCodes();
}

void TForm1::mn_OpenDxtClick(QObject*)
{
    // The dialog is shared with the text import, whose default extension
    // stays: Open sets none of its own.
    OpenDialog.Settings.Filter = QStringLiteral("Dtt|*.dtt");
    OpenDialog.Settings.FileName = FileDir + u"*.dtt";
    // The user's schemes and the program's own (the starter schemes, in a
    // folder of the program's that an installed copy's users never visit).
    OpenDialog.Settings.Places = {UserDir(), StarterDir()};
    if (!SamePath(CustomDir(), StarterDir()))
        OpenDialog.Settings.Places << CustomDir();
    const std::optional<QString> path = OpenDialog.Execute();
    // A name that is not there, or a folder, opens nothing and says nothing;
    // a device, a FIFO or a socket is there but no scheme file, and the load
    // says so (without opening it: a FIFO with no writer would never answer).
    if (!path)
        return;
    if (const TPathKind kind = PathKindOf(*path); kind == TPathKind::Missing || kind == TPathKind::Folder)
        return;
    OpenSchemeFile(*path);
}

void TForm1::OpenSchemeFile(const QString& Path)
{
    Codes->LoadFromFile(Path);
    // The table must not be touched by a record it cannot show: a count
    // outside what the editor writes would leave it half rebuilt.
    Codes->RequireValidCount(Path);
    Codes->ToGridPanel(*GridPanel);

    SetQuickDeleteMode(false);
    SetCurrentFile(Path);
    // A scheme type that is none of the 25 leaves the table's encodings as
    // they were, so the marks follow the table, not the file.
    Update_mn_List1(GridPanel->SchemeType());
    Update_mn_List2(GridPanel->SchemeType());
    ShowCurrentCodes();
}

QString TForm1::SaveFolder() const
{
    if (SamePath(FileDir, UserDir()) || takesNewFiles(FileDir))
        return FileDir;
    ShowMessage(QStringLiteral("文件夹 %1 %2，不能在那里保存。请保存到用户方案文件夹 %3。")
                    .arg(FileDir,
                         QFileInfo(FileDir).isDir() ? QStringLiteral("不能写入")
                                                    : QStringLiteral("不存在"),
                         UserDir()));
    return UserDir();
}

void TForm1::mn_SaveDxtClick(QObject*)
{
    SaveDialog.Settings.Filter = QStringLiteral("Dxt文件|*.dtt");
    SaveDialog.Settings.DefaultExt = QStringLiteral("dtt");
    SaveDialog.Settings.FileName = SaveFolder() + FileName;
    const std::optional<QString> path = SaveDialog.Execute();
    if (!path)
        return;

    GridPanel->DeleteEmptyRows();
    // The converter expects the rows sorted by front code; the table shows
    // what is written.
    Codes->FromGridPanel(*GridPanel);
    Codes->SortByFront();
    Codes->ToGridPanel(*GridPanel);
    // Removing blank rows and sorting rewrote the rows under the current one,
    // also when the write below fails.
    ShowCurrentCodes();
    Codes->SaveToFile(*path);

    SetCurrentFile(*path);
    SetQuickDeleteMode(false);
}
