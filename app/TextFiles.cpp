// Data export and import of the File menu: the table as text lines.

#include "Form1.h"
#include "ui_Form1.h"

#include "AtomicFile.h"
#include "CodePage.h"
#include "Errors.h"
#include "FileRead.h"
#include "Global.h"
#include "GridPanel.h"
#include "TableText.h"

using namespace Qt::StringLiterals;

namespace {

// Text files (tag 1) or CSV files (any other tag): the dialog's filter,
// default extension and preset name in the current scheme's folder.
void SetTextFileDialog(TFileDialog& dialog, int tag, const QString& folder)
{
    const bool text = tag == 1;
    dialog.Settings.Filter = text ? QStringLiteral("文本文件|*.txt") : QStringLiteral("CSV文件|*.csv");
    dialog.Settings.DefaultExt = text ? QStringLiteral("txt") : QStringLiteral("csv");
    dialog.Settings.FileName = folder + (text ? u"*.txt" : u"*.csv");
}

} // namespace

void TForm1::ConnectTextFiles()
{
    ConnectCommand(ui->mn_SaveTxt, &TForm1::mn_SaveTxtClick);
    ConnectCommand(ui->mn_SaveCsv, &TForm1::mn_SaveTxtClick);
    ConnectCommand(ui->mn_OpenTxt, &TForm1::mn_OpenTxtClick);
    ConnectCommand(ui->mn_OpenCsv, &TForm1::mn_OpenTxtClick);
}

void TForm1::mn_SaveTxtClick(QObject* Sender)
{
    SetTextFileDialog(SaveDialog, TagOf(Sender), SaveFolder());
    const std::optional<QString> path = SaveDialog.Execute();
    if (!path)
        return;

    // Written like a scheme: a failed export leaves the old file whole.
    TAtomicFile::writeWhole(*path, ExportText(*GridPanel));
    ShowDocument(*path, u"数据已导出到 "_s + *path + u"，但没有程序能打开它。"_s);
}

void TForm1::mn_OpenTxtClick(QObject* Sender)
{
    SetTextFileDialog(OpenDialog, TagOf(Sender), FileDir);
    const std::optional<QString> path = OpenDialog.Execute();
    if (!path)
        return;

    // All of the file is read and split before the table changes; a FIFO
    // would keep the open waiting, and a file beyond the import's bounds is
    // refused before anything is read into the table.
    RequireFile(*path, {.Special = QStringLiteral("不是普通文件（设备、管道或套接字），不能读取")});
    const TGridPanel::TRowsText rows =
        ImportRows(*GridPanel, ReadImportText(*path), CodePage::systemAnsiCodePage(), *path);
    GridPanel->AppendRows(rows);
    // The last row became current while still empty and was filled after:
    // the boxes show what it holds now, or 确认修改 would empty it.
    ShowCurrentCodes();
}
