// Character and code search in both columns.

#include "Form1.h"
#include "ui_Form1.h"

#include "Code.h"
#include "CodePage.h"
#include "Dialogs.h"
#include "Global.h"
#include "GridPanel.h"
#include "HexEdit.h"
#include "TableScans.h"

void TForm1::ConnectSearch()
{
    ConnectCommand(ui->Button_SearchStr, &TForm1::Button_SearchStrClick);
    ConnectCommand(ui->Button_SearchHex, &TForm1::Button_SearchStrClick);
}

void TForm1::Button_SearchStrClick(QObject* Sender)
{
    QByteArray s1, s2;
    if (TagOf(Sender) == 1) {
        // A double-byte cell holds the character in the system's code page, a
        // Unicode cell its UTF-16 unit.
        const QString character = ui->TntEdit_Search->text().left(1);
        if (character.isEmpty()) {
            ShowMessage(QStringLiteral("未输入搜索字符."));
            return;
        }
        s1 = CodePage::fromUnicode(CodePage::systemAnsiCodePage(), character);
        s2 = WideCharToCode(character);
    } else {
        s1 = SearchHexEdit->text().toLatin1();
        if (!HexTextToCode(s1, &s2)) {
            ShowMessage(QStringLiteral("格式错误"));
            return;
        }
    }

    const int row = FindCode(*GridPanel, TSearchCodes{s1, s2});
    if (row == 0) {
        ShowMessage(QStringLiteral("找不到指定字符。"));
        return;
    }
    GridPanel->SelectRow(row);
}
