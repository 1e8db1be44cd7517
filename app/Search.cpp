// Character and code search in both columns.

#include "Form1.h"

#include "CellCode.h"
#include "Code.h"
#include "CodePage.h"
#include "Dialogs.h"
#include "Global.h"
#include "GridPanel.h"
#include "HexEdit.h"

#include <algorithm>
#include <utility>

namespace {

// The two codes a search looks for; a cell matches when its code, as
// GetCellCode reads it, is either of them.
struct TSearchCodes
{
    QByteArray S1, S2;
    template <typename Cell> bool Matches(const Cell& cell) const
    {
        return SameCode(cell, S1) || SameCode(cell, S2);
    }
};

// The first row after Current, wrapping to row 1 and ending with Current
// itself, in which either column matches; 0 when none does. Front and Back
// are the visible grids' whole data columns, row 0 the header.
template <typename FrontColumn, typename BackColumn>
int FindRow(const FrontColumn& front, const BackColumn& back, const TSearchCodes& codes,
            int current, int rowCount)
{
    const int last = std::min({rowCount, int(front.size()) - 1, int(back.size()) - 1});
    const auto matches = [&](int r) { return codes.Matches(front[r]) || codes.Matches(back[r]); };
    for (int r = current + 1; r <= last; ++r)
        if (matches(r))
            return r;
    for (int r = 1; r <= std::min(current, last); ++r)
        if (matches(r))
            return r;
    return 0;
}

int FindRow(const TGridPanel& table, const TSearchCodes& codes)
{
    return table.WithVisibleColumns([&](const auto& front, const auto& back) {
        return FindRow(front, back, codes, table.CurrentRow(), table.RowCount());
    });
}

} // namespace

void TForm1::ConnectSearch()
{
    ConnectCommand(ui->Button_SearchStr, &TForm1::Button_SearchStrClick);
    ConnectCommand(ui->Button_SearchHex, &TForm1::Button_SearchStrClick);
}

void TForm1::Button_SearchStrClick(QObject* Sender)
{
    QByteArray s1, s2;
    if (Sender->property("tag").toInt() == 1) {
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

    const int row = FindRow(*GridPanel, TSearchCodes{s1, s2});
    if (row == 0) {
        ShowMessage(QStringLiteral("找不到指定字符。"));
        return;
    }
    GridPanel->SelectRow(row);
}
