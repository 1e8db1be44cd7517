// The text line format: export fields and lines, the line split, the field
// split and what an imported field gives each kind of column.

#include "Code.h"
#include "CodePage.h"
#include "Errors.h"
#include "Global.h"
#include "LineFormat.h"

#include <QTest>

using namespace Qt::StringLiterals;
using B = QByteArray;
using Lines = QList<QByteArray>;

class TestLineFormat : public QObject
{
    Q_OBJECT
private slots:
    void exportLine_data();
    void exportLine();
    void rawLine();
    void splitLines_data();
    void splitLines();
    void splitCsvField_data();
    void splitCsvField();
    void importedCell_data();
    void importedCell();
    void exportThenImportGivesSpaces();
    void utf8ExportField_data();
    void utf8ExportField();
    void decodingMatchesTheConverter_data();
    void decodingMatchesTheConverter();
};

void TestLineFormat::exportLine_data()
{
    // Codes as GetCellCode gives them: byte cells as stored, Unicode cells as
    // the two bytes of their first unit.
    QTest::addColumn<B>("front");
    QTest::addColumn<B>("back");
    QTest::addColumn<B>("line");
    QTest::newRow("empty row") << B() << B() << B(" , \r\n");
    QTest::newRow("blank cells") << B("  ") << B("\x00\x20\x01", 3) << B(" , \r\n");
    QTest::newRow("several characters, spaces cut")
        << B(" \xCE\xD2\xCB\xFB ") << B("abc") << B("\xCE\xD2\xCB\xFB,abc\r\n");
    QTest::newRow("inner space kept") << B("a b") << B("x") << B("a b,x\r\n");
    QTest::newRow("U+4E2D as 4E 2D") << WideCharToCode(u"中") << B("\xB0\xA1")
                                     << B("\x4E\x2D,\xB0\xA1\r\n");
    QTest::newRow("U+4E00 loses its zero byte") << WideCharToCode(u"一") << B("x")
                                                << B("\x4E,x\r\n");
    QTest::newRow("U+0041 loses its leading zero") << WideCharToCode(u"A") << B()
                                                   << B("A, \r\n");
    QTest::newRow("comma in a cell unchanged") << B("a,b") << B(",") << B("a,b,,\r\n");
}

void TestLineFormat::exportLine()
{
    QFETCH(B, front);
    QFETCH(B, back);
    QFETCH(B, line);
    B out("before\r\n");
    AppendExportLine(out, front, back);
    QCOMPARE(out, B("before\r\n") + line);
}

void TestLineFormat::rawLine()
{
    // Extraction lines: nothing trimmed, nothing put in for empty cells.
    B out;
    AppendRawLine(out, B(), B());
    AppendRawLine(out, WideCharToCode(u"A"), B(" b "));
    QCOMPARE(out, B(",\r\n\x00\x41, b \r\n", 11));
}

void TestLineFormat::splitLines_data()
{
    QTest::addColumn<B>("text");
    QTest::addColumn<Lines>("lines");
    QTest::newRow("CR LF") << B("a,b\r\nc,d\r\n") << Lines{"a,b", "c,d"};
    QTest::newRow("CR") << B("a,b\rc,d\r") << Lines{"a,b", "c,d"};
    QTest::newRow("LF") << B("a,b\nc,d\n") << Lines{"a,b", "c,d"};
    QTest::newRow("mixed") << B("1\r\n2\r3\n4") << Lines{"1", "2", "3", "4"};
    QTest::newRow("last line without an end") << B("a\r\nb") << Lines{"a", "b"};
    QTest::newRow("empty lines kept") << B("\r\n\r\nx\n\n") << Lines{"", "", "x", ""};
    QTest::newRow("LF CR is two ends") << B("a\n\rb") << Lines{"a", "", "b"};
    QTest::newRow("a lone end") << B("\n") << Lines{""};
    QTest::newRow("empty text") << B() << Lines{};
    QTest::newRow("CR at the very end") << B("a\r") << Lines{"a"};
    QTest::newRow("zero bytes are data") << B("\0,\0", 3) << Lines{B("\0,\0", 3)};
}

void TestLineFormat::splitLines()
{
    QFETCH(B, text);
    QFETCH(Lines, lines);
    QCOMPARE(SplitLines(text), lines);
}

void TestLineFormat::splitCsvField_data()
{
    QTest::addColumn<B>("line");
    QTest::addColumn<B>("front");
    QTest::addColumn<B>("back");
    QTest::newRow("two fields") << B("\xCE\xD2,\xCB\xFB") << B("\xCE\xD2") << B("\xCB\xFB");
    QTest::newRow("no comma") << B("abc") << B() << B("abc");
    QTest::newRow("empty line") << B() << B() << B();
    QTest::newRow("several commas") << B("a,b,c,") << B("a") << B("b,c,");
    QTest::newRow("comma first") << B(",x") << B() << B("x");
    QTest::newRow("only a comma") << B(",") << B() << B();
    QTest::newRow("spaces kept") << B(" , ") << B(" ") << B(" ");
}

void TestLineFormat::splitCsvField()
{
    QFETCH(B, line);
    QFETCH(B, front);
    QFETCH(B, back);
    QCOMPARE(SplitCsvField(line, 1), front);
    QCOMPARE(SplitCsvField(line, 2), back);
}

void TestLineFormat::importedCell_data()
{
    QTest::addColumn<B>("field");
    QTest::addColumn<int>("acp");
    QTest::addColumn<QString>("wide");
    QTest::addColumn<B>("unicodeCode");
    QTest::newRow("GBK 我 under 936") << B("\xCE\xD2") << CodePage::GBK << QStringLiteral("我")
                                     << B("\x62\x11");
    QTest::newRow("same bytes under 950") << B("\xA7\xDA") << CodePage::Big5
                                          << QStringLiteral("我") << B("\x62\x11");
    QTest::newRow("one space") << B(" ") << CodePage::GBK << QStringLiteral(" ") << B("\x00\x20", 2);
    QTest::newRow("empty") << B() << CodePage::GBK << QString() << B();
    QTest::newRow("two characters: first unit") << B("ab") << CodePage::GBK << QStringLiteral("ab")
                                                << B("\x00\x61", 2);
}

void TestLineFormat::importedCell()
{
    QFETCH(B, field);
    QFETCH(int, acp);
    QFETCH(QString, wide);
    QFETCH(B, unicodeCode);
    const TImportedCell cell = ImportField(field, acp);
    QCOMPARE(cell.Bytes, field);
    QCOMPARE(cell.Wide, wide);
    // Whatever the double-byte encoding, the bytes stay as they are; the
    // decoding uses the system's code page, never the column's encoding.
    for (int encoding = 1; encoding <= 4; ++encoding)
        QCOMPARE(ImportedCode(field, encoding, acp), field);
    QCOMPARE(ImportedCode(field, 5, acp), unicodeCode);
    QVERIFY_THROWS_EXCEPTION(RangeError, ImportedCode(field, 6, acp));
}

void TestLineFormat::utf8ExportField_data()
{
    // Codes as GetCellCode gives them; an empty field: no UTF-8 text reads
    // back as that code.
    QTest::addColumn<B>("code");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<B>("field");
    QTest::newRow("GBK pair") << B("\xB0\xA1") << 1 << B("啊");
    QTest::newRow("one byte, spaces cut") << B(" A ") << 2 << B("A");
    QTest::newRow("empty cell") << B() << 3 << B(" ");
    QTest::newRow("Korean pair") << B("\xC7\xD1") << 3 << B("한");
    QTest::newRow("lone GBK lead byte") << B("\xB0") << 1 << B();
    QTest::newRow("Big5 pair read as the same character as another") << B("\xA2\xA4") << 2 << B();
    QTest::newRow("Japanese NEC duplicate") << B("\x87\x90") << 4 << B();
    QTest::newRow("Unicode character") << WideCharToCode(u"中") << 5 << B("中");
    QTest::newRow("Unicode U+4E00 keeps its zero byte") << WideCharToCode(u"一") << 5 << B("一");
    QTest::newRow("Unicode tab is blank") << B("\x00\x09", 2) << 5 << B(" ");
    QTest::newRow("Unicode dagger") << B("\x20\x20") << 5 << B("†");
    QTest::newRow("Unicode lone surrogate") << B("\xDC\x00", 2) << 5 << B();
}

void TestLineFormat::utf8ExportField()
{
    QFETCH(B, code);
    QFETCH(int, encoding);
    QFETCH(B, field);
    QCOMPARE(Utf8FieldForExport(code, encoding), field);
    if (field.isEmpty() || encoding == 5 || field == " ")
        return;
    // And back: the field in the column's code page is the export field.
    const int page = encoding == 1 ? 936 : encoding == 2 ? 950 : encoding == 3 ? 949 : 932;
    const TImportedCell cell = ImportUtf8Field(field, page);
    QCOMPARE(cell.Bytes, CellForExport(code).toByteArray());
    QVERIFY(cell.Lacking.isEmpty());
}

void TestLineFormat::exportThenImportGivesSpaces()
{
    const QList<B> front{B(), B("\xCE\xD2"), B("  ")};
    const QList<B> back{B("x"), B(), B()};
    B text;
    for (int i = 0; i < front.size(); ++i)
        AppendExportLine(text, front[i], back[i]);
    const Lines lines = SplitLines(text);
    QCOMPARE(lines.size(), front.size());
    const QList<B> expectFront{B(" "), B("\xCE\xD2"), B(" ")};
    const QList<B> expectBack{B("x"), B(" "), B(" ")};
    for (int i = 0; i < lines.size(); ++i) {
        QCOMPARE(SplitCsvField(lines[i], 1), expectFront[i]);
        QCOMPARE(SplitCsvField(lines[i], 2), expectBack[i]);
    }
}

void TestLineFormat::decodingMatchesTheConverter_data()
{
    QTest::addColumn<int>("codePage");
    for (int cp : {CodePage::GBK, CodePage::Big5, CodePage::Korean, CodePage::Japanese})
        QTest::addRow("%d", cp) << cp;
}

void TestLineFormat::decodingMatchesTheConverter()
{
    // Imported fields are decoded as the converter decodes them on their
    // own: every single byte, every pair of bytes, and a few longer fields.
    QFETCH(int, codePage);
    QList<B> fields;
    for (int b = 0; b < 256; ++b)
        fields << B(1, char(b));
    for (int w = 0; w < 65536; ++w)
        fields << B(1, char(w >> 8)) + char(w & 0xFF);
    fields << B("abc") << B("\x81") << B("a\x81") << B("\xB0\xA1\xB0") << B("\xB0\xA1 z");
    for (const B& field : fields) {
        const QString expected = CodePage::toUnicode(codePage, field);
        if (ImportField(field, codePage).Wide != expected)
            QFAIL(qPrintable(u"field "_s + QString::fromLatin1(field.toHex()) + u" decodes to "_s +
                             ImportField(field, codePage).Wide + u", not "_s + expected));
        QCOMPARE(ImportedCode(field, 5, codePage), WideCharToCode(expected));
    }
}

QTEST_GUILESS_MAIN(TestLineFormat)
#include "tst_lineformat.moc"
