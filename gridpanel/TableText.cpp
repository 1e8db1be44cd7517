#include "TableText.h"

#include "Errors.h"
#include "Global.h"
#include "LineFormat.h"

namespace {

// A cell's code as GetCellCode reads it.
const QByteArray& codeOf(const QByteArray& cell)
{
    return cell;
}

QByteArray codeOf(const QString& cell)
{
    return WideCharToCode(cell);
}

} // namespace

QByteArray ExportText(const TGridPanel& table)
{
    return table.WithVisibleColumns([&](const auto& front, const auto& back) {
        const int rows = table.RowCount();
        QByteArray out;
        // Most cells are one character of two bytes.
        out.reserve(qsizetype(rows) * 8);
        for (int r = 1; r <= rows; ++r)
            AppendExportLine(out, codeOf(front[r]), codeOf(back[r]));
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
                throw RangeError(QStringLiteral("Row %1 is not in the table of %2 rows.")
                                     .arg(r)
                                     .arg(table.RowCount()));
            AppendRawLine(out, codeOf(front[r]), codeOf(back[r]));
        }
        return out;
    });
}

TGridPanel::TRowsText ImportRows(QByteArrayView text, int ansiCodePage)
{
    TGridPanel::TRowsText rows;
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
