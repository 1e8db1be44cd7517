// The hex boxes: the current row's codes shown and applied in hexadecimal.

#include "Form1.h"
#include "ui_Form1.h"

#include "Code.h"
#include "Dialogs.h"
#include "GridMode.h"
#include "GridPanel.h"
#include "HexEdit.h"
#include "TelvoraEvent.h"

namespace {

THexEdit* CreateHexEdit(QFrame* panel, const QString& text)
{
    auto* box = new THexEdit(panel);
    box->setGeometry(panel->rect());
    box->setText(text);
    return box;
}

// What a box holds, as bytes for HexTextToCode. Anything that is not Latin-1
// becomes '?', which is no hex digit, so pasted text of other scripts fails
// there like any malformed text; the length in characters is kept.
QByteArray HexTextOf(const THexEdit* box)
{
    return box->text().toLatin1();
}

} // namespace

void TForm1::ConnectHexEditing()
{
    ConnectCommand(ui->Button_HexDo, &TForm1::Button_HexDoClick);
}

void TForm1::ListenToGridChanges()
{
    if (!GridChangeEvent)
        return;
    FListeningToGrid = std::make_shared<bool>(true);
    // A weak reference, so that a notification that comes after the window
    // closed or went (the holder lives on) finds nobody to call.
    GridChangeEvent->SetHandler([this, alive = std::weak_ptr<bool>(FListeningToGrid)](QObject*) {
        if (!alive.expired())
            ShowCurrentCodes();
    });
}

void TForm1::CreateHexEdits()
{
    FrontHexEdit = CreateHexEdit(ui->Panel_1, QStringLiteral("00 00"));
    BackHexEdit = CreateHexEdit(ui->Panel_2, QStringLiteral("00 00"));
    SearchHexEdit = CreateHexEdit(ui->Panel_SearchHex, QString());
    for (THexEdit* box : {FrontHexEdit, BackHexEdit, SearchHexEdit})
        connect(box, &QLineEdit::textChanged, this,
                [this, box] { RunCommand([&] { HexEditChange(box); }); });
}

void TForm1::FreeHexEdits()
{
    // First, so that no notification reaches the boxes while they go.
    FListeningToGrid.reset();
    for (THexEdit** box : {&FrontHexEdit, &BackHexEdit, &SearchHexEdit}) {
        delete *box;
        *box = nullptr;
    }
}

void TForm1::HexEditChange(QObject* Sender)
{
    if (auto* box = qobject_cast<QLineEdit*>(Sender))
        FormatHexText(box);
}

void TForm1::ShowCurrentCodes()
{
    const int row = GridPanel->CurrentRow();
    ui->Panel_index->setText(QString::number(row));
    FrontHexEdit->setText(CodeToHexDisplay(GridPanel->GetCellCode(1, row)));
    BackHexEdit->setText(CodeToHexDisplay(GridPanel->GetCellCode(2, row)));
}

void TForm1::Button_HexDoClick(QObject*)
{
    const int row = GridPanel->CurrentRow();
    // A double-byte cell takes the trimmed bytes; a Unicode cell the
    // character of the full value, or nothing for a blank or control value,
    // as when a scheme record fills the table.
    const auto apply = [&](int column, const QByteArray& trimmed, const QByteArray& full) {
        if (!GridModes::ColumnIsWide(column, GridPanel->GridMode()))
            GridPanel->SetCellCode(column, row, trimmed);
        else if (CodeWordOf(full) <= 0x20)
            GridPanel->SetCellCode(column, row, {});
        else
            GridPanel->SetCellCode(column, row, full);
    };

    QByteArray front = HexTextOf(FrontHexEdit);
    QByteArray frontFull;
    if (!HexTextToCode(front, &frontFull)) {
        ShowMessage(QStringLiteral("1格式错误"));
        return;
    }
    apply(1, front, frontFull);

    // The front cell keeps its new code when the back box is malformed.
    QByteArray back = HexTextOf(BackHexEdit);
    QByteArray backFull;
    if (!HexTextToCode(back, &backFull)) {
        ShowMessage(QStringLiteral("2格式错误"));
        return;
    }
    apply(2, back, backFull);
}
