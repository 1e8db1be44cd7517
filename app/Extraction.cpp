// The two extraction buttons (suspect rows moved out into a numbered CSV file
// in temp/) and the clearing of the temporary files.

#include "Form1.h"
#include "ui_Form1.h"

#include "Codes.h"
#include "Global.h"
#include "GridPanel.h"
#include "TableScans.h"
#include "TableText.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Row numbers are 16 bits; the row list holds as many rows as a scheme record.
constexpr int MaxListedRows = TCodes::Capacity;
constexpr int MaxTableRows = 65535;

// The refusals come before anything is written or deleted.
bool TableTooLarge(const TGridPanel& table)
{
    if (table.RowCount() <= MaxTableRows)
        return false;
    ShowMessage(u"表格有" + QString::number(table.RowCount()) + u"行，超过" +
                QString::number(MaxTableRows) + u"行，无法提取到临时文件.");
    return true;
}

bool ListTooLong(const QList<int>& rows)
{
    if (rows.size() <= MaxListedRows)
        return false;
    ShowMessage(u"找到" + QString::number(rows.size()) + u"行，超过" +
                QString::number(MaxListedRows) + u"行，无法提取到临时文件.");
    return true;
}

// What both extraction buttons do with the rows that ListRows finds: the
// refusals, the file in temp/, and then the rows deleted.
void MoveRowsToTempFile(TForm1& form, QList<int> (*listRows)(const TGridPanel&),
                        const QString& noneFound)
{
    const TGridPanel& table = *form.GridPanel;
    if (table.RowCount() == 1 || TableTooLarge(table))
        return;
    const QList<int> rows = listRows(table);
    if (rows.isEmpty()) {
        ShowMessage(noneFound);
        return;
    }
    if (ListTooLong(rows))
        return;
    form.SavetoTempFile(QStringLiteral("csv"), rows);
    form.GP_RowDelete(rows);
}

} // namespace

void TForm1::ConnectExtraction()
{
    ConnectCommand(ui->SB_FindSameToFile, &TForm1::SB_FindSameToFileClick);
    ConnectCommand(ui->SB_FindUselessToFile, &TForm1::SB_FindUselessToFileClick);
    ConnectCommand(ui->mn_DeleteTempFile, &TForm1::mn_DeleteTempFileClick);
}

void TForm1::SB_FindSameToFileClick(QObject*)
{
    MoveRowsToTempFile(*this, ListEqualNeighbours, QStringLiteral("找不到前列相同的相邻行."));
}

void TForm1::SB_FindUselessToFileClick(QObject*)
{
    MoveRowsToTempFile(*this, ListEqualFrontBack, QStringLiteral("找不到前后列相同的行."));
}

QString TForm1::SavetoTempFile(const QString& Ext, const QList<int>& Rows)
{
    const QByteArray text = ExtractionText(*GridPanel, Rows);
    QFile file;
    const QString path = CreateUniqueFile(TempDir() + u"tmp", Ext, file);
    WriteAndClose(file, text);
    // The rows leave the table next: the user must hear where they went.
    ShowDocument(path, u"抽出的行已存入 "_s + path + u"，但没有程序能打开它。"_s);
    return path;
}

void TForm1::GP_RowDelete(const QList<int>& Rows)
{
    // The program deletes these rows, not the user: no pause on each move.
    TGridPanel::TSelectPauseOff bulk(*GridPanel);
    for (auto r = Rows.crbegin(); r != Rows.crend(); ++r) {
        GridPanel->DeleteRow(*r);
        if (GridPanel->RowCount() < 2)
            break;
    }
    // A row emptied in place (above 200 rows), or the one that took the
    // current row's place, changes under the current row without a row
    // change: the boxes show what it holds now.
    ShowCurrentCodes();
}

void TForm1::mn_DeleteTempFileClick(QObject*)
{
    int deleted = 0;
    int failed = 0;
    const QString folder = TempDir();
    for (const QString& mask : {QStringLiteral("*.txt"), QStringLiteral("*.csv")}) {
        for (const QString& path : ListFiles(folder, mask)) {
            QFile file(path);
            if (!file.exists())
                continue;
            if (file.remove())
                ++deleted;
            else
                ++failed;
        }
    }
    if (deleted + failed == 0)
        ShowMessage(QStringLiteral("没有发现临时文件"));
    else if (failed == 0)
        ShowMessage(u"已删除临时文件" + QString::number(deleted) + u"个");
    else
        ShowMessage(u"已删除临时文件" + QString::number(deleted) + u"个," +
                    QString::number(failed) + u"个文件未能删除.");
}
