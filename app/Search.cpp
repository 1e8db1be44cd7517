// Character and code search in both columns.

#include "Form1.h"

#include "Code.h"
#include "CodePage.h"
#include "Dialogs.h"
#include "Global.h"
#include "GridPanel.h"
#include "HexEdit.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The two codes a search looks for, each compared with the code of a cell as
// GetCellCode reads it: a byte-string cell is its whole text; a Unicode cell
// is the two bytes of its first unit, or nothing when it is empty. A table of
// 22001 rows is searched without building any cell's code.
class TSearchCodes
{
public:
    TSearchCodes(QByteArray s1, QByteArray s2)
        : FS1(std::move(s1)), FS2(std::move(s2)), FWideUnit1(UnitOf(FS1)), FWideUnit2(UnitOf(FS2)),
          FWideEmpty(FS1.isEmpty() || FS2.isEmpty())
    {
    }

    bool Matches(const QByteArray& cell) const { return cell == FS1 || cell == FS2; }
    bool Matches(const QString& cell) const
    {
        if (cell.isEmpty())
            return FWideEmpty;
        const char16_t unit = cell.front().unicode();
        return unit == FWideUnit1 || unit == FWideUnit2;
    }

private:
    // The unit whose code is Code; none when no unit has a code of that length.
    static std::optional<char16_t> UnitOf(const QByteArray& code)
    {
        if (code.size() != 2)
            return std::nullopt;
        return char16_t(static_cast<unsigned char>(code[0]) << 8 |
                        static_cast<unsigned char>(code[1]));
    }

    QByteArray FS1, FS2;
    std::optional<char16_t> FWideUnit1, FWideUnit2;
    bool FWideEmpty;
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
    const int mode = table.GridMode();
    const bool frontWide = mode == 0 || mode == 2;
    const bool backWide = mode == 0 || mode == 3;
    const auto find = [&](const auto& front, const auto& back) {
        return FindRow(front, back, codes, table.CurrentRow(), table.RowCount());
    };
    if (frontWide) {
        const auto& front = table.FrontWideGrid->Cols(1);
        return backWide ? find(front, table.BackWideGrid->Cols(1))
                        : find(front, table.BackAnsiGrid->Cols(1));
    }
    const auto& front = table.FrontAnsiGrid->Cols(1);
    return backWide ? find(front, table.BackWideGrid->Cols(1))
                    : find(front, table.BackAnsiGrid->Cols(1));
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

    const int row = FindRow(*GridPanel, TSearchCodes(s1, s2));
    if (row == 0) {
        ShowMessage(QStringLiteral("找不到指定字符。"));
        return;
    }
    GridPanel->SelectRow(row);
}
