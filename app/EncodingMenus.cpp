// The encoding menus: both columns, or the back column alone.

#include "Form1.h"
#include "ui_Form1.h"

#include "Encoding.h"
#include "GridMode.h"
#include "GridPanel.h"

#include <QAction>

#include <array>

namespace {

// Each mark stands on the item whose tag is the digit, or on none.
void checkOnly(const std::array<QAction*, 5>& items, int digit)
{
    for (QAction* item : items)
        item->setChecked(TForm1::TagOf(item) == digit);
}

} // namespace

// The commands are the ten items below. mn_List1Code (编码) and mn_List2Code
// (特殊) are the menus that hold them and open as menus do, and mn_List2Title
// (修改后列编码为...) is the 特殊 menu's caption, disabled in the form: none
// of the three is a command, so none has a handler.
void TForm1::ConnectEncodingMenus()
{
    for (QAction* item :
         {ui->mn_List1GB, ui->mn_List1B5, ui->mn_List1KR, ui->mn_List1JP, ui->mn_List1Un})
        ConnectCommand(item, &TForm1::mn_List1GBClick);
    for (QAction* item :
         {ui->mn_List2GB, ui->mn_List2B5, ui->mn_List2KR, ui->mn_List2JP, ui->mn_List2UN})
        ConnectCommand(item, &TForm1::mn_List2GBClick);
}

void TForm1::mn_List1GBClick(QObject* Sender)
{
    const auto* item = qobject_cast<const QAction*>(Sender);
    // The marks mirror the scheme type, so a checked item has nothing to do.
    if (!item || item->isChecked())
        return;
    const int tag = TagOf(item);
    if (IsDoubleByteEncoding(tag)) {
        GridPanel->SetGridMode(GridModes::BothDoubleByte);
        GridPanel->SetColumnEncoding(1, tag - 1);
        GridPanel->SetColumnEncoding(2, tag - 1);
    } else if (tag == EncodingUnicode) {
        GridPanel->SetGridMode(GridModes::BothUnicode);
    }
    Update_mn_List1(GridPanel->SchemeType());
    Update_mn_List2(GridPanel->SchemeType());
    // A column that changes between its byte-string and its Unicode grid
    // shows its codes as other values (the one-byte A, 20 41, becomes
    // U+2041): the boxes show them, or 确认修改 would write back the old ones.
    ShowCurrentCodes();
}

void TForm1::mn_List2GBClick(QObject* Sender)
{
    const auto* item = qobject_cast<const QAction*>(Sender);
    if (!item || item->isChecked())
        return;
    // Only an explicit No stops it: a box closed another way goes on.
    if (AskYesNo(QStringLiteral("替换和被替换的字符采用不同的编码有可能导致转换后的文本出现大量乱"
                                "码,确认继续吗?")) == TAnswer::No)
        return;

    const int tag = TagOf(item);
    if (IsDoubleByteEncoding(tag) || tag == EncodingUnicode) {
        // The back column moves to the grid of its new kind; the front one stays.
        const int mode = GridModes::Of(GridPanel->FrontIsWide(), tag == EncodingUnicode);
        if (mode != GridPanel->GridMode())
            GridPanel->SetGridMode(mode);
        if (IsDoubleByteEncoding(tag))
            GridPanel->SetColumnEncoding(2, tag - 1);
    }
    // The front column has not changed, nor has its mark.
    Update_mn_List2(GridPanel->SchemeType());
    ShowCurrentCodes();
}

void TForm1::Update_mn_List1(int SchemeType)
{
    checkOnly({ui->mn_List1GB, ui->mn_List1B5, ui->mn_List1KR, ui->mn_List1JP, ui->mn_List1Un},
              SchemeType / 10);
}

void TForm1::Update_mn_List2(int SchemeType)
{
    checkOnly({ui->mn_List2GB, ui->mn_List2B5, ui->mn_List2KR, ui->mn_List2JP, ui->mn_List2UN},
              SchemeType % 10);
}
