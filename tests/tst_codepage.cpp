#include "CodePage.h"
#include "Errors.h"
#include "Files.h"

#include <QTest>

class TestCodePage : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void unrepresentableBecomesQuestionMark();
    void undecodableBytesBecomeQuestionMark();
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
    // A lead byte followed by a byte that cannot trail it; a lead byte at the
    // very end has no trail at all. (0xFF itself is a character of Windows'
    // GBK table, U+F8F5.)
    if (testkit::UnderWine())
        QEXPECT_FAIL("", "wine's table of code page 936 lacks Windows' 0xFF -> U+F8F5", Continue);
    QCOMPARE(CodePage::toUnicode(936, QByteArray("\xFF")), QString(QChar(0xF8F5)));
    QCOMPARE(CodePage::toUnicode(936, QByteArray("\x81 A")), QStringLiteral("? A"));
    QVERIFY(CodePage::toUnicode(936, QByteArray("A\xB0")).startsWith(u'A'));
    QVERIFY(!CodePage::toUnicode(936, QByteArray("A\xB0")).contains(QChar(0xFFFD)));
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
