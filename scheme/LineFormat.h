#pragma once

#include "Errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

// The text line format of the table: one line per row, the front field, a
// comma and the back field, CR LF after every line. No header, no quoting, no
// escaping, no byte-order mark; the bytes are the cells' codes as they are.
// Export, import and the extraction files all use it, in the editor and on the
// command line alike; everything here works on code strings, never on grids.

inline constexpr QByteArrayView LineEnd = "\r\n";

// The field text of a cell's code string on export: every leading and trailing
// byte of value 0x00 to 0x20 removed, and a single space when nothing is left.
// A view of Code, or of a static space.
QByteArrayView CellForExport(QByteArrayView code);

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

// A table text may also be UTF-8: each field the characters of its cell, a
// double-byte cell read through its code page, a Unicode cell as its
// character. A text that begins with the UTF-8 byte-order mark is one (the
// mark belongs to no line); UTF-8 export writes the mark, so that the editor's
// import, and spreadsheets, read the file as UTF-8.
inline constexpr QByteArrayView Utf8Mark = "\xEF\xBB\xBF";
bool StartsWithUtf8Mark(QByteArrayView text);

// The field text of a cell in a UTF-8 text. Code is the cell's code string as
// GetCellCode reads it, Encoding the column's EncodingId: a double-byte cell's
// export field (CellForExport) decoded with its code page; a Unicode cell's
// character, a single space for no character or U+0020 or less. Empty when
// the text would not read back as the same code: bytes that are no character
// of the code page (or one it maps from several codes), a lone surrogate.
QByteArray Utf8FieldForExport(QByteArrayView code, int encoding);

// A table text that is not what it says: invalid UTF-8, a character that the
// column's code page lacks. Names the text and the line: "<name>: 第 N 行：
// <reason>" (on a console the subject <name>).
class TableTextError : public TelvoraError
{
public:
    TableTextError(const QString& name, qsizetype line, const QString& reason);
};

// What one imported field puts into a column. The byte-string grid gets the
// bytes as they are; the Unicode grid gets them decoded with the system's
// ANSI code page (AnsiCodePage), whatever the column's encoding, so the text is
// there whichever grid the column shows.
struct TImportedCell
{
    QByteArray Bytes;
    QString Wide;
    // A field of a UTF-8 text only: the first character that the byte-string
    // grid's code page lacks (Bytes hold "?" for it), or nothing.
    QString Lacking;
};
TImportedCell ImportField(const QByteArray& field, int ansiCodePage);
// The same for a field of a UTF-8 text (valid UTF-8, its mark taken off):
// the Unicode grid gets the characters, the byte-string grid the characters
// in that grid's code page, ByteCodePage.
TImportedCell ImportUtf8Field(QByteArrayView field, int byteCodePage);
// The reason for a TableTextError about Lacking: "“X”（U+XXXX）不是 GBK 中的字符".
QString LackingCharacter(const QString& lacking, int codePage);

// The code string that a column of encoding Encoding (EncodingId 1 to 5) reads
// from an imported field, as the table's GetCellCode would after the import:
// the bytes as they are for the double-byte encodings, the first UTF-16 unit of
// the decoded text as two bytes for Unicode (empty for an empty field). An
// encoding outside 1 to 5 throws RangeError.
QByteArray ImportedCode(const QByteArray& field, int encoding, int ansiCodePage);
