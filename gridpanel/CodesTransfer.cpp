// The transfer of a whole scheme between the record and the mapping table.
// Built with the table, so that the record and its file (scheme/) stay usable
// without widgets.

#include "Codes.h"

#include "Code.h"
#include "Errors.h"
#include "Global.h"
#include "GridMode.h"
#include "GridPanel.h"

namespace {

std::uint16_t wordOfAnsi(const QByteArray& cell)
{
    return CodeWordOf(cell);
}

std::uint16_t wordOfWide(const QString& cell)
{
    return CodeWordOf(WideCharToCode(cell));
}

} // namespace

void TCodes::ToGridPanel(TGridPanel& panel) const
{
    if (Count > Capacity)
        throw RangeError(QStringLiteral("方案有 %1 个条目，方案文件最多只能容纳 %2 个")
                             .arg(Count)
                             .arg(Capacity));
    panel.SetRowCount(Count); // refuses a count below 1 before anything changes

    QList<QByteArray> frontAnsi(Count + 1), backAnsi(Count + 1);
    QList<QString> frontWide(Count + 1), backWide(Count + 1);
    frontAnsi[0] = panel.FrontAnsiGrid->Cells(1, 0);
    backAnsi[0] = panel.BackAnsiGrid->Cells(1, 0);
    frontWide[0] = panel.FrontWideGrid->Cells(1, 0);
    backWide[0] = panel.BackWideGrid->Cells(1, 0);
    for (int r = 1; r <= Count; ++r) {
        const TCodePair& e = Entries[size_t(r - 1)];
        frontAnsi[r] = AnsiCellOfWord(e.Front);
        frontWide[r] = WideCellOfWord(e.Front);
        backAnsi[r] = AnsiCellOfWord(e.Back);
        backWide[r] = WideCellOfWord(e.Back);
    }
    panel.FrontAnsiGrid->SetCols(1, std::move(frontAnsi));
    panel.FrontWideGrid->SetCols(1, std::move(frontWide));
    panel.BackAnsiGrid->SetCols(1, std::move(backAnsi));
    panel.BackWideGrid->SetCols(1, std::move(backWide));

    const GridModes::ForType shown = GridModes::ForSchemeType(SchemeType);
    if (shown.mode < 0)
        return;
    panel.SetGridMode(shown.mode);
    if (shown.frontEncoding >= 0)
        panel.SetColumnEncoding(1, shown.frontEncoding);
    if (shown.backEncoding >= 0)
        panel.SetColumnEncoding(2, shown.backEncoding);
}

void TCodes::FromGridPanel(const TGridPanel& panel)
{
    const int rows = panel.RowCount();
    if (rows > Capacity)
        throw RangeError(
            QStringLiteral("方案有 %1 行，方案文件最多只能容纳 %2 行").arg(rows).arg(Capacity));
    Clear();
    const bool frontWide = panel.FrontIsWide();
    const bool backWide = panel.BackIsWide();
    const auto& fa = panel.FrontAnsiGrid->Cols(1);
    const auto& fw = panel.FrontWideGrid->Cols(1);
    const auto& ba = panel.BackAnsiGrid->Cols(1);
    const auto& bw = panel.BackWideGrid->Cols(1);
    for (int r = 1; r <= rows; ++r) {
        TCodePair& e = Entries[size_t(r - 1)];
        e.Front = frontWide ? wordOfWide(fw[r]) : wordOfAnsi(fa[r]);
        e.Back = backWide ? wordOfWide(bw[r]) : wordOfAnsi(ba[r]);
    }
    Count = rows;
    SchemeType = panel.SchemeType();
}
