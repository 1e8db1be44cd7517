// The transfer of a whole scheme between the record and the mapping table.
// Built with the table, so that the record and its file (scheme/) stay usable
// without widgets.

#include "Codes.h"

#include "Code.h"
#include "Errors.h"
#include "GridPanel.h"
#include "Global.h"

namespace {

struct ModeAndEncodings {
    int mode;
    int front; // SetColumnEncoding argument, -1 for no call
    int back;
};

// The display mode and the two encodings that a scheme type stands for;
// mode -1 for a type that is not one of the 25.
ModeAndEncodings forSchemeType(int type)
{
    const int f = type / 10, b = type % 10;
    if (type < 11 || type > 55 || f < 1 || f > 5 || b < 1 || b > 5)
        return {-1, -1, -1};
    if (f == 5 && b == 5)
        return {0, -1, -1};
    if (f == 5)
        return {2, -1, b - 1};
    if (b == 5)
        return {3, f - 1, -1};
    return {1, f - 1, b - 1};
}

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
        throw RangeError(QStringLiteral("The scheme has %1 entries; a scheme file holds at most "
                                        "%2.")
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

    const ModeAndEncodings m = forSchemeType(SchemeType);
    if (m.mode < 0)
        return;
    panel.SetGridMode(m.mode);
    if (m.front >= 0)
        panel.SetColumnEncoding(1, m.front);
    if (m.back >= 0)
        panel.SetColumnEncoding(2, m.back);
}

void TCodes::FromGridPanel(const TGridPanel& panel)
{
    const int rows = panel.RowCount();
    if (rows > Capacity)
        throw RangeError(QStringLiteral("The scheme has %1 rows; a scheme file holds at most %2.")
                             .arg(rows)
                             .arg(Capacity));
    Clear();
    const int mode = panel.GridMode();
    const bool frontWide = mode == 0 || mode == 2;
    const bool backWide = mode == 0 || mode == 3;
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
