// The text line format: any bytes as an imported text. The line split loses
// nothing but the line ends, and both ways of splitting agree; each line's
// two fields put back together are the line; every field gives each
// encoding's code; exported cells and lines are what the format says.
#include "FuzzCheck.h"
#include "LineFormat.h"

#include <QByteArray>

namespace {

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> lines = SplitLines(text);

    QList<QByteArray> viewed;
    ForEachLine(text, [&](QByteArrayView line) { viewed.append(line.toByteArray()); });
    FUZZ_CHECK(viewed == lines);

    // Lines hold no line end, and together they are the text without them.
    QByteArray joined, stripped;
    for (const QByteArray& line : lines) {
        FUZZ_CHECK(!line.contains('\r') && !line.contains('\n'));
        joined += line;
    }
    for (char c : text)
        if (!isLineEnd(c))
            stripped += c;
    FUZZ_CHECK(joined == stripped);
    // One line per line end (CR LF being one), and one for a last line
    // without an end.
    qsizetype ends = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text[k] == '\n' || (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n')))
            ++ends;
    }
    const bool openLast = !text.isEmpty() && !isLineEnd(text.back());
    FUZZ_CHECK(lines.size() == ends + (openLast ? 1 : 0));

    for (const QByteArray& line : lines.mid(0, 64)) {
        const QByteArray front = SplitCsvField(line, 1), back = SplitCsvField(line, 2);
        if (line.contains(','))
            FUZZ_CHECK(front + ',' + back == line);
        else
            FUZZ_CHECK(front.isEmpty() && back == line);
        for (int page : {936, 950, 949, 932}) {
            const TImportedCell cell = ImportField(front, page);
            FUZZ_CHECK(cell.Bytes == front);
            for (int encoding = 1; encoding <= 4; ++encoding)
                FUZZ_CHECK(ImportedCode(front, encoding, page) == front);
            const QByteArray unicode = ImportedCode(back, 5, page);
            FUZZ_CHECK(unicode.size() == (back.isEmpty() ? 0 : 2));
        }
        const QByteArray cell = CellForExport(front).toByteArray();
        FUZZ_CHECK(!cell.isEmpty());
        FUZZ_CHECK(cell == " " || (quint8(cell.front()) > 0x20 && quint8(cell.back()) > 0x20));
        QByteArray out;
        AppendExportLine(out, front, back);
        FUZZ_CHECK(out == cell + ',' + CellForExport(back).toByteArray() + "\r\n");
        QByteArray raw;
        AppendRawLine(raw, front, back);
        FUZZ_CHECK(raw == front + ',' + back + "\r\n");
    }
    return 0;
}
