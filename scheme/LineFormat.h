#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// The text line format of the table: one line per row, the front field, a
// comma and the back field, CR LF after every line. No header, no quoting, no
// escaping, no byte-order mark; the bytes are the cells' codes as they are.
// Export, import and the extraction files all use it, in the editor and on the
// command line alike; everything here works on code strings, never on grids.

inline constexpr QByteArrayView LineEnd = "\r\n";

// The field text of a cell's code string on export: every leading and trailing
// byte of value 0x00 to 0x20 removed, and a single space when nothing is left.
QByteArray CellForExport(const QByteArray& code);

// One export line, its CR LF included, appended to Out.
void AppendExportLine(QByteArray& out, QByteArrayView frontCode, QByteArrayView backCode);

// One extraction line, its CR LF included, appended to Out: the code strings
// byte for byte, nothing trimmed, nothing put in for an empty cell.
void AppendRawLine(QByteArray& out, QByteArrayView frontCode, QByteArrayView backCode);

// Field 1 (before the first comma; empty when there is none) or field 2
// (after the first comma, further commas included; the whole line when there
// is none) of a line. Nothing is trimmed.
QByteArray SplitCsvField(QByteArrayView line, int field);

// The lines of a text: each ends at CR LF, CR or LF; a last line without a
// line end counts, and a line end at the very end starts no further line, so
// an empty text has no lines and "\n" has one empty line.
QList<QByteArray> SplitLines(QByteArrayView text);

// The same split without copying: Use(QByteArrayView line) for each line, in
// order.
template <typename Use> void ForEachLine(QByteArrayView text, Use&& use)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        const char* q = p;
        while (q != end && *q != '\r' && *q != '\n')
            ++q;
        use(QByteArrayView(p, q - p));
        if (q == end)
            break;
        if (*q == '\r' && q + 1 != end && q[1] == '\n')
            ++q;
        p = q + 1;
    }
}

// What one imported field puts into a column. The byte-string grid gets the
// bytes as they are; the Unicode grid gets them decoded with the system's
// ANSI code page (AnsiCodePage), whatever the column's encoding, so the text is
// there whichever grid the column shows.
struct TImportedCell
{
    QByteArray Bytes;
    QString Wide;
};
TImportedCell ImportField(const QByteArray& field, int ansiCodePage);

// The code string that a column of encoding Encoding (EncodingId 1 to 5) reads
// from an imported field, as the table's GetCellCode would after the import:
// the bytes as they are for the double-byte encodings, the first UTF-16 unit of
// the decoded text as two bytes for Unicode (empty for an empty field). An
// encoding outside 1 to 5 throws RangeError.
QByteArray ImportedCode(const QByteArray& field, int encoding, int ansiCodePage);
