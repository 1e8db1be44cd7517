#include "Form1.h"
#include "ui_Form1.h"

#include "AtomicFile.h"
#include "Dialogs.h"
#include "Errors.h"
#include "GridPanel.h"
#include "Global.h"

void TForm1::FormCreate()
{
    // ProgramName and the program's folders are fixed for the life of the process.
    // Open starts where the schemes that come with the program are, also for
    // an installed copy whose own custom/ is the user's.
    OpenDialog.Settings.InitialDir = StarterDir();

    TitlePrefix = QStringLiteral("Telvora:");
    FileName = QStringLiteral("new.dtt");
    FileDir = UserDir();

    // A save killed half-way leaves its temporary file beside the target;
    // ours are recognised by name and removed unless a save still holds
    // them. A file written in place leaves its backup, the only whole copy:
    // that stays, and the user hears where it is.
    const QStringList folders = {UserDir(), CustomDir(), TempDir()};
    for (const QString& folder : folders)
        RemoveStaleTemporaries(folder);
    if (const QString notice = LeftBackupsNotice(folders); !notice.isEmpty())
        ShowMessage(notice);

    InitAboutBox();

    CreateGridPanel();
    ListenToGridChanges();
    CreateHexEdits();

    Codes = std::make_unique<TCodes>();

    CallEditWindow(false);
}

void TForm1::InitAboutBox()
{
    // A missing about box costs the About command only; it says why then.
    if (!AboutBox.Load(AppDir()))
        return;
    AboutBox.InitAboutForm(this, ProgramName, MakerWebPage());
    AboutBox.SetAboutDetails(VersionDetails());
}

void TForm1::FormClose()
{
    Codes.reset();
    FreeHexEdits();
    WakeEditWindow();
}

void TForm1::CreateGridPanel()
{
    // What a grid's own event handling throws (a row operation started by a
    // click) ends up in the error box like any failed command.
    TCustomGrid::OnInputError = [](TCustomGrid*, const std::exception& error) {
        RunCommand([&] { ShowErrorBox(errorMessage(error)); });
    };
    GridPanel = new TGridPanel;
    ui->GridAreaLayout->addWidget(GridPanel);
    GridPanel->setVisible(true);
    GridPanel->setEnabled(true);
    GridPanel->SetRowHeight(20);
    NewFile();
}

void TForm1::NewFile()
{
    GridPanel->SetGridMode(1);
    GridPanel->SetColumnEncoding(1, 0);
    GridPanel->SetColumnEncoding(2, 0);
    GridPanel->SetRowCount(100);
    GridPanel->SelectRow(1);
    GridPanel->ClearCells();
    SetCurrentFile(FileDir + u"new.dtt");
    Update_mn_List1(11);
    Update_mn_List2(11);
}

void TForm1::SetQuickDeleteMode(bool On)
{
    ui->mn_GridDeleteFast->setChecked(On);
    GridPanel->SetQuickDelete(On);
}
