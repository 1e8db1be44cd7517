#include "TableText.h"

#include "Encoding.h"
#include "Errors.h"
#include "LineFormat.h"

#include <tuple>

namespace {

// A cell's code as GetCellCode reads it, without building a string: a
// byte-string cell is its bytes, a Unicode cell the two bytes of its first
// unit, high byte first (none for an empty cell).
class CodeOf
{
public:
    explicit CodeOf(const QByteArray& cell) : FView(cell) {}
    explicit CodeOf(const QString& cell)
    {
        if (cell.isEmpty())
            return;
        const char16_t unit = cell.front().unicode();
        FBytes[0] = char(unit >> 8);
        FBytes[1] = char(unit & 0xFF);
        FView = QByteArrayView(FBytes, 2);
    }
    CodeOf(const CodeOf&) = delete;
    CodeOf& operator=(const CodeOf&) = delete;
    operator QByteArrayView() const { return FView; }

private:
    char FBytes[2] = {};
    QByteArrayView FView;
};

} // namespace

QByteArray ExportText(const TGridPanel& table)
{
    return table.WithVisibleColumns([&](const auto& front, const auto& back) {
        const int rows = table.RowCount();
        QByteArray out;
        // Most cells are one character of two bytes.
        out.reserve(qsizetype(rows) * 8);
        for (int r = 1; r <= rows; ++r)
            AppendExportLine(out, CodeOf(front[r]), CodeOf(back[r]));
        return out;
    });
}

QByteArray ExtractionText(const TGridPanel& table, const QList<int>& rows)
{
    return table.WithVisibleColumns([&](const auto& front, const auto& back) {
        QByteArray out;
        out.reserve(rows.size() * 8);
        for (int r : rows) {
            if (r < 1 || r > table.RowCount())
                throw RangeError(QStringLiteral("第 %1 行不在表格中（表格共 %2 行）")
                                     .arg(r)
                                     .arg(table.RowCount()));
            AppendRawLine(out, CodeOf(front[r]), CodeOf(back[r]));
        }
        return out;
    });
}

TGridPanel::TRowsText ImportRows(const TGridPanel& table, QByteArrayView text, int ansiCodePage,
                                 const QString& name)
{
    const bool utf8 = StartsWithUtf8Mark(text);
    if (utf8)
        text = text.sliced(Utf8Mark.size());
    // A UTF-8 field goes into each byte-string grid in that grid's code page.
    const auto codePageOf = [](const TStringGrid* grid) {
        return Encoding(TGridPanel::EncodingOfName(grid->Cells(1, 0))).codePage;
    };
    const int frontPage = codePageOf(table.FrontAnsiGrid), backPage = codePageOf(table.BackAnsiGrid);

    TGridPanel::TRowsText rows;
    qsizetype lines = 0;
    ForEachLine(text, [&](QByteArrayView) { ++lines; });
    rows.FrontAnsi.reserve(lines);
    rows.FrontWide.reserve(lines);
    rows.BackAnsi.reserve(lines);
    rows.BackWide.reserve(lines);
    qsizetype line = 0;
    ForEachLine(text, [&](QByteArrayView bytes) {
        ++line;
        TImportedCell front, back;
        if (utf8) {
            if (!bytes.isValidUtf8())
                throw TableTextError(name, line, QStringLiteral("不是有效的 UTF-8"));
            front = ImportUtf8Field(SplitCsvField(bytes, 1), frontPage);
            back = ImportUtf8Field(SplitCsvField(bytes, 2), backPage);
            // What a shown byte-string grid cannot hold would be lost.
            for (const auto& [cell, shownWide, page] :
                 {std::tuple{&front, table.FrontIsWide(), frontPage},
                  std::tuple{&back, table.BackIsWide(), backPage}})
                if (!shownWide && !cell->Lacking.isEmpty())
                    throw TableTextError(name, line, LackingCharacter(cell->Lacking, page));
        } else {
            front = ImportField(SplitCsvField(bytes, 1), ansiCodePage);
            back = ImportField(SplitCsvField(bytes, 2), ansiCodePage);
        }
        rows.FrontAnsi.append(front.Bytes);
        rows.FrontWide.append(front.Wide);
        rows.BackAnsi.append(back.Bytes);
        rows.BackWide.append(back.Wide);
    });
    return rows;
}
