#include "TableText.h"

#include "Errors.h"
#include "LineFormat.h"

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

TGridPanel::TRowsText ImportRows(QByteArrayView text, int ansiCodePage)
{
    TGridPanel::TRowsText rows;
    qsizetype lines = 0;
    ForEachLine(text, [&](QByteArrayView) { ++lines; });
    rows.FrontAnsi.reserve(lines);
    rows.FrontWide.reserve(lines);
    rows.BackAnsi.reserve(lines);
    rows.BackWide.reserve(lines);
    ForEachLine(text, [&](QByteArrayView line) {
        const TImportedCell front = ImportField(SplitCsvField(line, 1), ansiCodePage);
        const TImportedCell back = ImportField(SplitCsvField(line, 2), ansiCodePage);
        rows.FrontAnsi.append(front.Bytes);
        rows.FrontWide.append(front.Wide);
        rows.BackAnsi.append(back.Bytes);
        rows.BackWide.append(back.Wide);
    });
    return rows;
}
