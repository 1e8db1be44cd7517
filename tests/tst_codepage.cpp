#include "CodePage.h"
#include "Errors.h"
#include "Files.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCodePage : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void unrepresentableBecomesQuestionMark();
    void undecodableBytesBecomeQuestionMark();
    void invalidSequences_data();
    void invalidSequences();
    void charsets();
    void ansiCodePageSetting_data();
    void ansiCodePageSetting();
};

void TestCodePage::roundTrip_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("GBK 啊") << 936 << QByteArray("\xB0\xA1") << QStringLiteral("啊");
    QTest::newRow("GBK 一") << 936 << QByteArray("\xD2\xBB") << QStringLiteral("一");
    QTest::newRow("GBK ASCII mix") << 936 << QByteArray("a\xD6\xD0z") << QStringLiteral("a中z");
    QTest::newRow("GBK euro 0x80") << 936 << QByteArray("\x80") << QStringLiteral("€");
    QTest::newRow("Big5 啊") << 950 << QByteArray("\xB0\xDA") << QStringLiteral("啊");
    QTest::newRow("Big5 中") << 950 << QByteArray("\xA4\xA4") << QStringLiteral("中");
    QTest::newRow("Korean 가") << 949 << QByteArray("\xB0\xA1") << QStringLiteral("가");
    QTest::newRow("Korean extended 갂") << 949 << QByteArray("\x81\x41") << QStringLiteral("갂");
    QTest::newRow("Japanese あ") << 932 << QByteArray("\x82\xA0") << QStringLiteral("あ");
    QTest::newRow("Japanese half-width ｱ") << 932 << QByteArray("\xB1") << QStringLiteral("ｱ");
    QTest::newRow("Japanese NEC row 13 ①") << 932 << QByteArray("\x87\x40") << QStringLiteral("①");
    QTest::newRow("Japanese backslash stays ASCII") << 932 << QByteArray("\\") << QStringLiteral("\\");
}

void TestCodePage::roundTrip()
{
    QFETCH(int, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(CodePage::toUnicode(codePage, bytes), text);
    QCOMPARE(CodePage::fromUnicode(codePage, text), bytes);
}

void TestCodePage::unrepresentableBecomesQuestionMark()
{
    // Hangul has no GBK code; a Big5 table has no simplified 们.
    QCOMPARE(CodePage::fromUnicode(936, u"가"), QByteArray("?"));
    QCOMPARE(CodePage::fromUnicode(950, u"a们b"), QByteArray("a?b"));
    QCOMPARE(CodePage::fromUnicode(932, u"😀"), QByteArray("?"));
}

void TestCodePage::undecodableBytesBecomeQuestionMark()
{
    // 0xFF itself is a character of Windows' GBK table, U+F8F5.
    if (testkit::UnderWine())
        QEXPECT_FAIL("", "wine's table of code page 936 lacks Windows' 0xFF -> U+F8F5", Continue);
    QCOMPARE(CodePage::toUnicode(936, QByteArray("\xFF")), QString(QChar(0xF8F5)));
    QVERIFY(!CodePage::toUnicode(936, QByteArray("A\xB0")).contains(QChar(0xFFFD)));
}

void TestCodePage::invalidSequences_data()
{
    // A lead byte followed by a byte that cannot trail it is a "?" of its own
    // and the byte is a character again, on Windows as with ICU's tables:
    // a transcoded text, a Unicode output and check's findings are then the
    // same on both systems. What a lone byte decodes to (0x7F in Shift-JIS,
    // 0xFF everywhere) differs between the tables; the rows take it from the
    // code page itself.
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const auto alone = [](int cp, const char* byte) {
        return CodePage::toUnicode(cp, QByteArray(byte));
    };
    QTest::newRow("GBK lead, 7F") << 936 << QByteArray("a\xB0\x7F\xB0\xA1") << u"a?\x7F啊"_s;
    QTest::newRow("GBK lead, FF") << 936 << QByteArray("\x81\xFF") << u'?' + alone(936, "\xFF");
    QTest::newRow("GBK lead, digit") << 936 << QByteArray("\x81\x30" "A") << u"?0A"_s;
    QTest::newRow("GBK lead, space") << 936 << QByteArray("\x81 A") << u"? A"_s;
    QTest::newRow("GBK lead at the end") << 936 << QByteArray("A\xB0") << u"A?"_s;
    QTest::newRow("Big5 lead, 7F") << 950 << QByteArray("\xA4\x7F\xA4\xA4") << u"?\x7F中"_s;
    QTest::newRow("Big5 lead, FF") << 950 << QByteArray("\xA4\xFF") << u'?' + alone(950, "\xFF");
    QTest::newRow("Korean lead, 7F") << 949 << QByteArray("\xB0\x7F\xB0\xA1") << u"?\x7F가"_s;
    QTest::newRow("Korean lead, FF") << 949 << QByteArray("\xB0\xFFz") << u'?' + alone(949, "\xFF") + u'z';
    QTest::newRow("Japanese lead, 7F")
        << 932 << QByteArray("\x82\x7F\x82\xA0") << u'?' + alone(932, "\x7F") + u"あ"_s;
    QTest::newRow("Japanese lead, FD") << 932 << QByteArray("\x82\xFD") << u'?' + alone(932, "\xFD");
    QTest::newRow("Japanese lead, FE") << 932 << QByteArray("\x82\xFE") << u'?' + alone(932, "\xFE");
    QTest::newRow("Japanese lead, FF") << 932 << QByteArray("\x82\xFF") << u'?' + alone(932, "\xFF");
    // A lead byte and a trail byte with no character are one "?" for both.
    QTest::newRow("Japanese pair with no character") << 932 << QByteArray("\x85\x40" "a") << u"?a"_s;
}

void TestCodePage::invalidSequences()
{
    QFETCH(int, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(CodePage::toUnicode(codePage, bytes), text);
    // The same after a long text, which the system converts in pieces.
    const QByteArray before(5000, 'x');
    QCOMPARE(CodePage::toUnicode(codePage, before + bytes), QString::fromLatin1(before) + text);
}

void TestCodePage::charsets()
{
    QCOMPARE(CodePage::forCharset(134), 936);
    QCOMPARE(CodePage::forCharset(136), 950);
    QCOMPARE(CodePage::forCharset(129), 949);
    QCOMPARE(CodePage::forCharset(128), 932);
    QCOMPARE(CodePage::forCharset(0), 0);
    QVERIFY_THROWS_EXCEPTION(RangeError, CodePage::toUnicode(1252, "a"));
}

void TestCodePage::ansiCodePageSetting_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected"); // 0: refused
    QTest::newRow("unset") << QByteArray() << 936;
    QTest::newRow("Big5") << QByteArray("950") << 950;
    QTest::newRow("Japanese") << QByteArray(" 932 ") << 932;
    QTest::newRow("unsupported page") << QByteArray("1252") << 0;
    QTest::newRow("not a number") << QByteArray("gbk") << 0;
}

void TestCodePage::ansiCodePageSetting()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    if (value.isNull())
        qunsetenv("TELVORA_ACP");
    else
        qputenv("TELVORA_ACP", value);
    if (expected) {
        QCOMPARE(CodePage::systemAnsiCodePage(), expected);
    } else {
        try {
            CodePage::systemAnsiCodePage();
            QFAIL("a bad setting was accepted");
        } catch (const TelvoraError& e) {
            QVERIFY2(QByteArray(e.what()).contains("TELVORA_ACP"), e.what());
            QVERIFY2(QByteArray(e.what()).contains(value.trimmed()), e.what());
        }
    }
    qunsetenv("TELVORA_ACP");
}

QTEST_APPLESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
