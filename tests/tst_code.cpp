#include "Code.h"
#include "Encoding.h"
#include "Errors.h"
#include "Global.h"
#include "GridMode.h"
#include "SchemeType.h"

#include <QTest>

using B = QByteArray;

class TestCode : public QObject
{
    Q_OBJECT
private slots:
    void wideCharToCode_data();
    void wideCharToCode();
    void codeToWideChar_data();
    void codeToWideChar();
    void padCode_data();
    void padCode();
    void trimCode_data();
    void trimCode();
    void trimWide_data();
    void trimWide();
    void codeWord();
    void hexDisplay_data();
    void hexDisplay();
    void hexTextToCode_data();
    void hexTextToCode();
    void encodingOfName_data();
    void encodingOfName();
    void encodingsTable();
    void schemeTypeForGridMode_data();
    void schemeTypeForGridMode();
    void schemeTypeDigits();
    void schemeTypeValid();
    void gridModeOfEverySchemeType();
};

void TestCode::wideCharToCode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<B>("code");
    QTest::newRow("A") << QStringLiteral("A") << B("\x00\x41", 2);
    QTest::newRow("啊") << QStringLiteral("啊") << B("\x55\x4A");
    QTest::newRow("empty") << QString() << B();
    QTest::newRow("first of two") << QStringLiteral("一二") << B("\x4E\x00", 2);
    QTest::newRow("outside BMP: high surrogate") << QStringLiteral("😀") << B("\xD8\x3D");
    QTest::newRow("U+0000") << QString(QChar(0)) << B("\x00\x00", 2);
}

void TestCode::wideCharToCode()
{
    QFETCH(QString, text);
    QFETCH(B, code);
    QCOMPARE(WideCharToCode(text), code);
}

void TestCode::codeToWideChar_data()
{
    QTest::addColumn<B>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("one byte") << B("A") << QString();
    QTest::newRow("empty") << B() << QString();
    QTest::newRow("20 20 dagger") << B("  ") << QString(QChar(0x2020));
    QTest::newRow("00 00") << B("\0\0", 2) << QString(QChar(0));
    QTest::newRow("55 4A") << B("\x55\x4A") << QStringLiteral("啊");
    QTest::newRow("extra bytes ignored") << B("\x4E\x00Z", 3) << QStringLiteral("一");
}

void TestCode::codeToWideChar()
{
    QFETCH(B, code);
    QFETCH(QString, text);
    QCOMPARE(CodeToWideChar(code), text);
}

void TestCode::padCode_data()
{
    QTest::addColumn<B>("code");
    QTest::addColumn<B>("padded");
    QTest::newRow("empty") << B() << B("  ");
    QTest::newRow("A") << B("A") << B(" A");
    QTest::newRow("two bytes") << B("\xB0\xA1") << B("\xB0\xA1");
    QTest::newRow("three bytes") << B("ABC") << B("ABC");
    QTest::newRow("zero byte") << B("\0", 1) << B(" \0", 2);
}

void TestCode::padCode()
{
    QFETCH(B, code);
    QFETCH(B, padded);
    QCOMPARE(PadCode(code), padded);
}

void TestCode::trimCode_data()
{
    QTest::addColumn<B>("code");
    QTest::addColumn<B>("trimmed");
    QTest::newRow("41 00") << B("A\0", 2) << B("A");
    QTest::newRow("00 41") << B("\0A", 2) << B("A");
    QTest::newRow("20 41") << B(" A") << B("A");
    QTest::newRow("20 20") << B("  ") << B();
    QTest::newRow("B0 A1 kept") << B("\xB0\xA1") << B("\xB0\xA1");
    QTest::newRow("inner space kept") << B("\tA B\x1F") << B("A B");
    QTest::newRow("only controls") << B("\x01\x02\x20", 3) << B();
}

void TestCode::trimCode()
{
    QFETCH(B, code);
    QFETCH(B, trimmed);
    QCOMPARE(TrimCode(code), trimmed);
}

void TestCode::trimWide_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("U+0000 removed") << QString(QChar(0)) << QString();
    QTest::newRow("dagger kept") << QString(QChar(0x2020)) << QString(QChar(0x2020));
    QTest::newRow("ideographic space kept") << QString(QChar(0x3000)) << QString(QChar(0x3000));
    QTest::newRow("spaces around") << QStringLiteral(" \t啊 b\n") << QStringLiteral("啊 b");
}

void TestCode::trimWide()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(TrimWide(text), trimmed);
}

void TestCode::codeWord()
{
    QCOMPARE(CodeWordOf(B("\xB0\xA1")), CodeWord(0xB0A1));
    QCOMPARE(CodeWordOf(B("A")), CodeWord(0x2041));
    QCOMPARE(CodeWordOf(B()), CodeWord(0x2020));
    QCOMPARE(CodeWordOf(B("ABC")), CodeWord(0x4142));
    QCOMPARE(CodeOfWord(0x0041), B("\0A", 2));
    // Ordered by code word: first byte, then second byte, both unsigned.
    QVERIFY(CodeWordOf(B("\x81\x40")) > CodeWordOf(B("\x7F\xFF")));
}

void TestCode::hexDisplay_data()
{
    QTest::addColumn<B>("code");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << B() << QStringLiteral("00 00") << QStringLiteral("00 00");
    QTest::newRow("A") << B("A") << QStringLiteral("00 41") << QStringLiteral("00 41");
    QTest::newRow("D6 D0") << B("\xD6\xD0") << QStringLiteral("D6D0") << QStringLiteral("D6 D0");
    QTest::newRow("abc") << B("abc") << QStringLiteral("6162") << QStringLiteral("61 62");
    QTest::newRow("00 20") << B("\0 ", 2) << QStringLiteral("0020") << QStringLiteral("00 20");
}

void TestCode::hexDisplay()
{
    QFETCH(B, code);
    QFETCH(QString, display);
    QFETCH(QString, text);
    QCOMPARE(CodeToHexDisplay(code), display);
    QCOMPARE(CodeToHexText(code), text);
}

void TestCode::hexTextToCode_data()
{
    QTest::addColumn<B>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<B>("trimmed");
    QTest::addColumn<B>("full");
    QTest::newRow("00 00") << B("00 00") << true << B() << B("\0\0", 2);
    QTest::newRow("20 20") << B("20 20") << true << B() << B("  ");
    QTest::newRow("00 41") << B("00 41") << true << B("A") << B("\0A", 2);
    QTest::newRow("41 00") << B("41 00") << true << B("A") << B("A\0", 2);
    QTest::newRow("lower b0 a1") << B("b0 a1") << true << B("\xB0\xA1") << B("\xB0\xA1");
    QTest::newRow("4E 2D") << B("4E 2D") << true << B("N-") << B("N-");
    QTest::newRow("four characters") << B("0041") << false << B() << B();
    QTest::newRow("six characters") << B("00 410") << false << B() << B();
    QTest::newRow("no space third") << B("00-41") << false << B() << B();
    QTest::newRow("space in a pair") << B("0  41") << false << B() << B();
    QTest::newRow("not hex") << B("0G 41") << false << B() << B();
    QTest::newRow("sign") << B("+1 41") << false << B() << B();
    QTest::newRow("empty") << B() << false << B() << B();
    QTest::newRow("10 0 cut") << B("10 0 ") << false << B() << B();
}

void TestCode::hexTextToCode()
{
    QFETCH(B, text);
    QFETCH(bool, ok);
    QFETCH(B, trimmed);
    QFETCH(B, full);
    B inout = text;
    B fullOut("unchanged");
    QCOMPARE(HexTextToCode(inout, &fullOut), ok);
    if (ok) {
        QCOMPARE(inout, trimmed);
        QCOMPARE(fullOut, full);
    } else {
        QCOMPARE(inout, text);
        QCOMPARE(fullOut, B("unchanged"));
    }
}

void TestCode::encodingOfName_data()
{
    QTest::addColumn<B>("header");
    QTest::addColumn<int>("id");
    QTest::newRow("GBK") << B("ASCII-GBK") << 1;
    QTest::newRow("Big5") << B("ASCII-Big5") << 2;
    QTest::newRow("Korean") << B("ASCII-Korean") << 3;
    QTest::newRow("JP") << B("ASCII-JP") << 4;
    QTest::newRow("lower case is not Big5") << B("ascii-big5") << 1;
    QTest::newRow("trailing space") << B("ASCII-JP ") << 1;
    QTest::newRow("Unicode header") << B("Unicode") << 1;
    QTest::newRow("empty") << B() << 1;
}

void TestCode::encodingOfName()
{
    QFETCH(B, header);
    QFETCH(int, id);
    QCOMPARE(EncodingOfName(header), id);
}

void TestCode::encodingsTable()
{
    const int codePages[] = {936, 950, 949, 932, 0};
    const int charsets[] = {134, 136, 129, 128, 0};
    const char* headers[] = {"ASCII-GBK", "ASCII-Big5", "ASCII-Korean", "ASCII-JP", "Unicode"};
    const QString faces[] = {QStringLiteral("宋体"), QStringLiteral("MingLiU"),
                             QStringLiteral("GulimChe"), QStringLiteral("MS PMincho"),
                             QStringLiteral("宋体")};
    const QString captions[] = {QStringLiteral("GBK"), QStringLiteral("Big5"),
                                QStringLiteral("韩码"), QStringLiteral("日码"),
                                QStringLiteral("Unicode")};
    for (int id = 1; id <= 5; ++id) {
        const EncodingInfo& e = Encoding(id);
        QCOMPARE(int(e.id), id);
        QCOMPARE(e.codePage, codePages[id - 1]);
        QCOMPARE(e.fontCharset, charsets[id - 1]);
        QCOMPARE(e.columnHeader, B(headers[id - 1]));
        QCOMPARE(e.fontFace, faces[id - 1]);
        QCOMPARE(e.menuCaption, captions[id - 1]);
        if (id < 5)
            QCOMPARE(EncodingOfName(e.columnHeader), id);
    }
    QVERIFY_THROWS_EXCEPTION(RangeError, Encoding(0));
    QVERIFY_THROWS_EXCEPTION(RangeError, Encoding(6));
}

void TestCode::schemeTypeForGridMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("front");
    QTest::addColumn<int>("back");
    QTest::addColumn<int>("type");
    // Front header Big5, back header JP.
    QTest::newRow("mode 1") << 1 << 2 << 4 << 24;
    QTest::newRow("mode 3") << 3 << 2 << 4 << 25;
    QTest::newRow("mode 2") << 2 << 2 << 4 << 54;
    QTest::newRow("mode 0") << 0 << 2 << 4 << 55;
    QTest::newRow("mode 1 GBK") << 1 << 1 << 1 << 11;
}

void TestCode::schemeTypeForGridMode()
{
    QFETCH(int, mode);
    QFETCH(int, front);
    QFETCH(int, back);
    QFETCH(int, type);
    QCOMPARE(SchemeTypes::ForGridMode(mode, front, back), type);
}

void TestCode::schemeTypeDigits()
{
    using namespace SchemeTypes;
    QCOMPARE(WithFront(12, 4), 42);
    QCOMPARE(WithBack(42, 1), 41);
    // Rules 2 and 3 ignore the display mode: Big5 in front of a Unicode scheme.
    QCOMPARE(WithFront(55, 2), 25);
    QCOMPARE(WithBack(0, 3), 3);
    QCOMPARE(FrontId(25), 2);
    QCOMPARE(BackId(25), 5);
}

void TestCode::schemeTypeValid()
{
    int valid = 0;
    for (int t = -1; t <= 100; ++t)
        valid += SchemeTypes::IsValid(t);
    QCOMPARE(valid, 25);
    QVERIFY(SchemeTypes::IsValid(11) && SchemeTypes::IsValid(55) && SchemeTypes::IsValid(35));
    QVERIFY(!SchemeTypes::IsValid(16) && !SchemeTypes::IsValid(56) && !SchemeTypes::IsValid(0) &&
            !SchemeTypes::IsValid(20));
}

void TestCode::gridModeOfEverySchemeType()
{
    // The mode and encodings a type is shown with give the type back, and
    // a column is Unicode exactly where the type's digit is 5. A Unicode
    // column's byte-string header keeps whatever it had, GBK here.
    const auto headerId = [](int encoding) { return encoding < 0 ? 1 : encoding + 1; };
    for (int type = -1; type <= 100; ++type) {
        const GridModes::ForType shown = GridModes::ForSchemeType(type);
        if (!SchemeTypes::IsValid(type)) {
            QCOMPARE(shown.mode, -1);
            continue;
        }
        QVERIFY(GridModes::IsValid(shown.mode));
        QCOMPARE(GridModes::FrontIsWide(shown.mode), type / 10 == 5);
        QCOMPARE(GridModes::BackIsWide(shown.mode), type % 10 == 5);
        QCOMPARE(shown.frontEncoding, type / 10 == 5 ? -1 : type / 10 - 1);
        QCOMPARE(shown.backEncoding, type % 10 == 5 ? -1 : type % 10 - 1);
        QCOMPARE(SchemeTypes::ForGridMode(shown.mode, headerId(shown.frontEncoding),
                                          headerId(shown.backEncoding)),
                 type);
    }
}

QTEST_APPLESS_MAIN(TestCode)
#include "tst_code.moc"
