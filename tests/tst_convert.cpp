// The conversion core: what a scheme does to a text, read in pieces of every
// size so that characters cut in two by the pieces are joined again.

#include "Codes.h"
#include "Files.h"
#include "TextConverter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

#ifdef Q_OS_LINUX
#include <QRegularExpression>
#endif

using B = QByteArray;
using Rows = QList<TCodePair>;
Q_DECLARE_METATYPE(TUnicodeForm)
Q_DECLARE_METATYPE(QList<QByteArray>)

namespace {

std::unique_ptr<TCodes> scheme(int type, const Rows& rows)
{
    auto c = std::make_unique<TCodes>();
    c->SchemeType = type;
    c->Count = int(rows.size());
    std::copy(rows.begin(), rows.end(), c->Entries.begin());
    return c;
}

// The whole text fed in pieces of Piece bytes (0: in one piece).
B convert(const TConversionTable& table, const B& text, qsizetype piece, const TConvertOptions& o,
          TConvertCounts* counts = nullptr)
{
    TTextConverter c(table, o);
    B out;
    std::vector<char> buf(size_t(TTextConverter::MaxOutput(text.size() + 8)));
    const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(text.size(), 1);
    for (qsizetype at = 0; at < text.size(); at += step) {
        const qsizetype n = std::min(step, text.size() - at);
        out.append(buf.data(), c.Feed(text.constData() + at, n, buf.data()));
    }
    out.append(buf.data(), c.Finish(buf.data()));
    if (counts)
        *counts = c.Counts();
    return out;
}

// The counts as the table of cases writes them: "replaced 2 (1: 41),
// undecodable 1 (3: E4 B8)", kinds that did not come up left out.
QString describe(const TConvertCounts& c)
{
    QStringList parts;
    const auto one = [&](const char* kind, const TCharCount& n) {
        if (n.Count > 0)
            parts << QStringLiteral("%1 %2 (%3: %4)")
                         .arg(QLatin1StringView(kind), QString::number(n.Count),
                              QString::number(n.FirstLine), n.FirstCode.Text());
    };
    one("replaced", c.Replaced);
    one("unmapped", c.Unmapped);
    one("undecodable", c.Undecodable);
    return parts.join(u", ");
}

B utf16le(const QString& s)
{
    return B(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

B utf16be(const QString& s)
{
    B out;
    for (QChar c : s)
        out.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    return out;
}

} // namespace

class TestConvert : public QObject
{
    Q_OBJECT
private slots:
    void text_data();
    void text();
    void refusedSchemes_data();
    void refusedSchemes();
    void roundTripThroughSwappedScheme();
    void threadsGiveTheSameText_data();
    void threadsGiveTheSameText();
    void longTextsAsOneCharacterAtATime_data();
    void longTextsAsOneCharacterAtATime();
    void streamProgressAndCancel_data();
    void streamProgressAndCancel();
    void fileWrittenWholeOrNotAtAll();
    void noPlaceToCutCostsOneReading_data();
    void noPlaceToCutCostsOneReading();
    void fileShorterWhileRead_data();
    void fileShorterWhileRead();
};

void TestConvert::text_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<bool>("transcode");
    QTest::addColumn<TUnicodeForm>("input");
    QTest::addColumn<TUnicodeForm>("output");
    QTest::addColumn<B>("text");
    QTest::addColumn<B>("expected");
    QTest::addColumn<QString>("counts");
    const auto A = TUnicodeForm::Auto;
    const auto LE = TUnicodeForm::Utf16LE;
    const B fffd("\xEF\xBF\xBD");
    const Rows gbkBig5 = {{0xB0A1, 0xA4A4}, {0x2041, 0x2042}, {0x2043, 0xB0A1}};
    const Rows aToB = {{0x2041, 0x2042}};
    const Rows uAToB = {{0x0041, 0x0042}};

    // Both columns double-byte: unmatched characters as they were read.
    QTest::newRow("one-byte and two-byte characters")
        << 12 << gbkBig5 << false << A << A << B("A\xB0\xA1z\xB0\xA1" "C\r\n")
        << B("B\xA4\xA4z\xA4\xA4\xB0\xA1\r\n") << u"replaced 4 (1: 41)"_qs;
    QTest::newRow("unmatched kept byte for byte")
        << 12 << gbkBig5 << false << A << A << B("\xD6\xD0\x80\xFF") << B("\xD6\xD0\x80\xFF")
        << QString();
    QTest::newRow("a byte that Japanese lacks, kept and counted")
        << 44 << aToB << false << A << A << B("a\n\xFD") << B("a\n\xFD") << u"undecodable 1 (2: FD)"_qs;
    QTest::newRow("lead byte at the end is a one-byte character")
        << 12 << Rows{{0x20B0, 0x2058}} << false << A << A << B("\xB0\xA1\xB0") << B("\xB0\xA1X")
        << u"replaced 1 (1: B0)"_qs;
    QTest::newRow("lead byte at the end counts as nothing")
        << 12 << aToB << false << A << A << B("\xB0\xA1\xB0") << B("\xB0\xA1\xB0") << QString();
    QTest::newRow("lead byte takes a trail byte") << 11 << aToB << false << A << A
                                                  << B("\x81" "A" "A") << B("\x81" "AB")
                                                  << u"replaced 1 (1: 41)"_qs;
    // 0x00 to 0x3F are no trail bytes: the lead byte before one is no
    // character, and the byte after it is read on its own (so a line feed
    // always ends a line).
    QTest::newRow("GBK lead byte before a line feed") << 11 << aToB << false << A << A
                                                      << B("x\n\x81\nA") << B("x\n\x81\nB")
                                                      << u"replaced 1 (3: 41), undecodable 1 (2: 81)"_qs;
    QTest::newRow("GBK lead byte alone, matched as a one-byte row")
        << 11 << Rows{{0x2081, 0x2058}} << false << A << A << B("\x81 ") << B("X ")
        << u"replaced 1 (1: 81)"_qs;
    QTest::newRow("GBK to UTF-8: lead byte alone becomes U+FFFD")
        << 15 << Rows{{0x2041, 0x0042}} << false << A << A << B("\xB0\x30" "A")
        << fffd + B("0B") << u"replaced 1 (1: 41), undecodable 1 (1: B0)"_qs;
    QTest::newRow("Big5 to UTF-8: unassigned pair") << 25 << Rows{{0x2041, 0x0042}} << false << A << A
                                                    << B("a\n\xA1\x80") << B("a\n") + fffd
                                                    << u"undecodable 1 (2: A1 80)"_qs;
    QTest::newRow("Korean to UTF-8: unassigned pair and lead byte alone")
        << 35 << Rows{{0x2041, 0x0042}} << false << A << A << B("\xB0\x40\xB0\x21")
        << fffd + fffd + B("!") << u"undecodable 2 (1: B0 40)"_qs;
    QTest::newRow("Japanese kept as read: lead byte alone")
        << 44 << Rows{{0x2041, 0x2042}} << false << A << A << B("\x82\x0D\n") << B("\x82\r\n")
        << u"undecodable 1 (1: 82)"_qs;
    QTest::newRow("empty fronts never match")
        << 11 << Rows{{0x2020, 0x2041}, {0x2009, 0x2041}, {0x0000, 0x2041}} << false << A << A
        << B(" \t\0x", 4) << B(" \t\0x", 4) << QString();
    QTest::newRow("empty back deletes") << 11 << Rows{{0xB0A1, 0x2020}, {0x2041, 0x0000}} << false
                                        << A << A << B("x\xB0\xA1yA") << B("xy")
                                        << u"replaced 2 (1: B0 A1)"_qs;
    QTest::newRow("first of equal fronts wins")
        << 11 << Rows{{0x2041, 0x2042}, {0x2041, 0x2043}} << false << A << A << B("AA") << B("BB")
        << u"replaced 2 (1: 41)"_qs;
    QTest::newRow("back of two single bytes")
        << 11 << Rows{{0x2041, 0x4243}} << false << A << A << B("A") << B("BC")
        << u"replaced 1 (1: 41)"_qs;
    QTest::newRow("transcode unmatched to the back's code page")
        << 12 << gbkBig5 << true << A << A << B("\xD6\xD0" "A\xB0\xA1") << B("\xA4\xA4" "B\xA4\xA4")
        << u"replaced 2 (1: 41)"_qs;
    QTest::newRow("transcode: what Big5 lacks becomes ?, counted")
        << 12 << aToB << true << A << A << B("A\n\xA1\xEB\xA1\xEB") << B("B\n??")
        << u"replaced 1 (1: 41), unmapped 2 (2: A1 EB)"_qs;
    // A code that reads back as another character is a character lost.
    QTest::newRow("transcode: what Big5 writes as a look-alike, counted")
        << 12 << aToB << true << A << A << B("\xA8\xA6" "A") << B("eB")
        << u"replaced 1 (1: 41), unmapped 1 (1: A8 A6)"_qs;
    QTest::newRow("transcode: undecodable becomes ?")
        << 12 << aToB << true << A << A << B("\x81\n") << B("?\n") << u"undecodable 1 (1: 81)"_qs;

    // Double-byte front, Unicode back: unmatched characters decoded.
    QTest::newRow("GBK to UTF-8") << 15 << Rows{{0xB0A1, 0x4E2D}} << false << A << A
                                  << B("\xB0\xA1\xB0\xA1" "a\xD6\xD0")
                                  << QString::fromUtf8("中中a中").toUtf8() << u"replaced 2 (1: B0 A1)"_qs;
    QTest::newRow("GBK to UTF-16LE with its mark")
        << 15 << Rows{{0x2041, 0x0042}} << false << A << LE << B("A\xD6\xD0")
        << B("\xFF\xFE") + utf16le(QStringLiteral("B中")) << u"replaced 1 (1: 41)"_qs;
    QTest::newRow("GBK to Unicode, empty back deletes")
        << 15 << Rows{{0x2041, 0x2020}, {0x2042, 0x0020}} << false << A << A << B("ABC") << B("C")
        << u"replaced 2 (1: 41)"_qs;

    // Unicode front.
    QTest::newRow("UTF-8 to GBK") << 51 << Rows{{0x4E2D, 0xB0A1}} << false << A << A
                                  << QString::fromUtf8("中啊A").toUtf8() << B("\xB0\xA1\xB0\xA1" "A")
                                  << u"replaced 1 (1: U+4E2D)"_qs;
    QTest::newRow("UTF-8 to GBK, what GBK lacks becomes ?, counted")
        << 51 << Rows{} << false << A << A << QString::fromUtf8("a\n\u0E01😀").toUtf8() << B("a\n??")
        << u"unmapped 2 (2: U+0E01)"_qs;
    QTest::newRow("UTF-8 to Big5, a look-alike is counted")
        << 52 << Rows{} << false << A << A << QString::fromUtf8("a\n\u00E9").toUtf8() << B("a\ne")
        << u"unmapped 1 (2: U+00E9)"_qs;
    QTest::newRow("UTF-8 to GBK, invalid byte becomes ?")
        << 51 << Rows{} << false << A << A << B("\xE4\xB8" "a") << B("?a")
        << u"undecodable 1 (1: E4 B8)"_qs;
    QTest::newRow("UTF-8 in and out, mark kept")
        << 55 << Rows{{0x4E2D, 0x570B}, {0x0041, 0x00E9}} << false << A << A
        << B("\xEF\xBB\xBF") + QString::fromUtf8("中A😀ß").toUtf8()
        << B("\xEF\xBB\xBF") + QString::fromUtf8("國é😀ß").toUtf8() << u"replaced 2 (1: U+4E2D)"_qs;
    QTest::newRow("UTF-8 without mark")
        << 55 << uAToB << false << A << A << B("AxA") << B("BxB") << u"replaced 2 (1: U+0041)"_qs;
    // Invalid UTF-8 into UTF-8 stays as it was; each maximal part of a
    // sequence that breaks off counts once.
    QTest::newRow("UTF-8 kept: stray continuation byte")
        << 55 << uAToB << false << A << A << B("ab\ncd\n\x80" "A") << B("ab\ncd\n\x80" "B")
        << u"replaced 1 (3: U+0041), undecodable 1 (3: 80)"_qs;
    QTest::newRow("UTF-8 kept: sequence broken off, and cut at the end")
        << 55 << uAToB << false << A << A << B("\xE4\xB8" "A\n\xF0\x9F\x98") << B("\xE4\xB8" "B\n\xF0\x9F\x98")
        << u"replaced 1 (1: U+0041), undecodable 2 (1: E4 B8)"_qs;
    QTest::newRow("UTF-8 to UTF-16: overlong form, two U+FFFD")
        << 55 << uAToB << false << A << LE << B("\xC0\x80") << utf16le(QStringLiteral("\uFFFD\uFFFD"))
        << u"undecodable 2 (1: C0)"_qs;
    QTest::newRow("UTF-8 to UTF-16: encoded surrogate, three U+FFFD")
        << 55 << uAToB << false << A << LE << B("\xED\xA0\x80")
        << utf16le(QStringLiteral("\uFFFD\uFFFD\uFFFD")) << u"undecodable 3 (1: ED)"_qs;
    QTest::newRow("UTF-8 to UTF-16: beyond U+10FFFF")
        << 55 << uAToB << false << A << LE << B("\xF4\x90\x80\x80")
        << utf16le(QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD")) << u"undecodable 4 (1: F4)"_qs;
    QTest::newRow("UTF-16LE with mark in and out")
        << 55 << Rows{{0x4E2D, 0x570B}} << false << A << A
        << B("\xFF\xFE") + utf16le(QStringLiteral("中😀a"))
        << B("\xFF\xFE") + utf16le(QStringLiteral("國😀a")) << u"replaced 1 (1: U+4E2D)"_qs;
    QTest::newRow("UTF-16BE with mark in and out")
        << 55 << Rows{{0x4E2D, 0x570B}} << false << A << A
        << B("\xFE\xFF") + utf16be(QStringLiteral("中b"))
        << B("\xFE\xFF") + utf16be(QStringLiteral("國b")) << u"replaced 1 (1: U+4E2D)"_qs;
    QTest::newRow("UTF-16LE forced, no mark")
        << 55 << Rows{{0x4E2D, 0x570B}} << false << LE << A << utf16le(QStringLiteral("中"))
        << utf16le(QStringLiteral("國")) << u"replaced 1 (1: U+4E2D)"_qs;
    QTest::newRow("UTF-8 in, UTF-16BE out")
        << 55 << Rows{{0x4E2D, 0x570B}} << false << A << TUnicodeForm::Utf16BE
        << QString::fromUtf8("中x").toUtf8() << utf16be(QStringLiteral("國x")) << u"replaced 1 (1: U+4E2D)"_qs;
    QTest::newRow("UTF-16 kept: odd byte at the end")
        << 55 << uAToB << false << A << A << B("\xFF\xFE" "A\0\n\0b", 7) << B("\xFF\xFE" "B\0\n\0b", 7)
        << u"replaced 1 (1: U+0041), undecodable 1 (2: 62)"_qs;
    QTest::newRow("UTF-16 kept: lone low surrogate")
        << 55 << uAToB << false << A << A << B("\xFF\xFE\x00\xDC" "A\0", 6) << B("\xFF\xFE\x00\xDC" "B\0", 6)
        << u"replaced 1 (1: U+0041), undecodable 1 (1: U+DC00)"_qs;
    QTest::newRow("UTF-16 to UTF-8: high surrogate then a letter")
        << 55 << uAToB << false << LE << TUnicodeForm::Utf8 << B("\x00\xD8\x41\x00", 4) << fffd + B("B")
        << u"replaced 1 (1: U+0041), undecodable 1 (1: U+D800)"_qs;
    QTest::newRow("UTF-16BE to GBK: high surrogate at the end")
        << 51 << Rows{} << false << A << A << B("\xFE\xFF\x00\x0A\xD8\x00", 6) << B("\n?")
        << u"undecodable 1 (2: U+D800)"_qs;
    QTest::newRow("Unicode empty fronts and backs")
        << 55 << Rows{{0x0020, 0x0041}, {0x2020, 0x0041}, {0x0042, 0x2020}, {0x0043, 0x000A}}
        << false << A << A << B(" \xE2\x80\xA0" "BCD") << B(" \xE2\x80\xA0" "D")
        << u"replaced 2 (1: U+0042)"_qs;
    QTest::newRow("surrogate rows never match, lone back becomes U+FFFD")
        << 55 << Rows{{0xD83D, 0x0041}, {0x0042, 0xD800}} << false << A << A
        << QString::fromUtf8("😀B").toUtf8() << QString::fromUtf8("😀\uFFFD").toUtf8()
        << u"replaced 1 (1: U+0042)"_qs;
    QTest::newRow("empty text") << 55 << uAToB << false << A << A << B() << B() << QString();
}

void TestConvert::text()
{
    QFETCH(int, type);
    QFETCH(Rows, rows);
    QFETCH(bool, transcode);
    QFETCH(TUnicodeForm, input);
    QFETCH(TUnicodeForm, output);
    QFETCH(B, text);
    QFETCH(B, expected);
    QFETCH(QString, counts);
    const auto s = scheme(type, rows.isEmpty() ? Rows{{0x2020, 0x2020}} : rows);
    const TConversionTable table(*s, QStringLiteral("s.dtt"), transcode);
    TConvertOptions o;
    o.Input = input;
    o.Output = output;
    // Every piece size from one byte up cuts each character somewhere.
    for (qsizetype piece : {0, 1, 2, 3, 5}) {
        TConvertCounts c;
        QCOMPARE(convert(table, text, piece, o, &c).toHex(' '), expected.toHex(' '));
        if (testkit::UnderWine() && text.contains('\xFF') && type / 10 == 1)
            QEXPECT_FAIL("", "wine's table of code page 936 lacks Windows' 0xFF -> U+F8F5", Abort);
        QCOMPARE(describe(c), counts);
        QCOMPARE(c.Lines, text.count('\n'));
    }
}

void TestConvert::refusedSchemes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    QTest::newRow("count 0") << 12 << 0 << u"s.dtt: 方案的条目数 0 不在 1 到 22001 之间"_qs;
    QTest::newRow("count 22002") << 12 << 22002
                                 << u"s.dtt: 方案的条目数 22002 不在 1 到 22001 之间"_qs;
    QTest::newRow("type 16") << 16 << 1 << u"s.dtt: 方案类型 16 无效"_qs;
    QTest::newRow("type 0") << 0 << 1 << u"s.dtt: 方案类型 0 无效"_qs;
}

void TestConvert::refusedSchemes()
{
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(QString, message);
    auto s = scheme(type, {});
    s->Count = count;
    try {
        TConversionTable table(*s, QStringLiteral("s.dtt"), false);
        QFAIL("accepted");
    } catch (const RangeError& e) {
        QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
    }
}

void TestConvert::roundTripThroughSwappedScheme()
{
    // A one-to-one GBK -> Big5 scheme and its columns swapped give the text
    // back, whatever the pieces.
    Rows rows, swapped;
    for (int k = 0; k < 500; ++k) {
        const std::uint16_t f = std::uint16_t(0xB0A1 + (k / 94) * 256 + k % 94);
        const std::uint16_t b = std::uint16_t(0xA440 + (k / 63) * 256 + k % 63);
        rows << TCodePair{f, b};
        swapped << TCodePair{b, f};
    }
    rows << TCodePair{0x2061, 0x2062} << TCodePair{0x2062, 0x2061};
    swapped << TCodePair{0x2062, 0x2061} << TCodePair{0x2061, 0x2062};
    const auto there = scheme(12, rows), back = scheme(21, swapped);
    const TConversionTable t1(*there, QStringLiteral("a.dtt"), false),
        t2(*back, QStringLiteral("b.dtt"), false);
    QRandomGenerator rng(3);
    B text;
    for (int i = 0; i < 20000; ++i) {
        if (rng.bounded(5u) == 0)
            text.append(char("ab\n"[rng.bounded(3u)]));
        else {
            const std::uint16_t f = rows[rng.bounded(500u)].Front;
            text.append(char(f >> 8)).append(char(f & 0xFF));
        }
    }
    const B there1 = convert(t1, text, 4093, {});
    QVERIFY(there1 != text);
    QCOMPARE(convert(t2, there1, 777, {}), text);
}

void TestConvert::threadsGiveTheSameText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("transcode");
    QTest::addColumn<TUnicodeForm>("output");
    QTest::addColumn<B>("head");
    QTest::addColumn<QList<B>>("fragments");
    QTest::addColumn<B>("tail");
    const auto A = TUnicodeForm::Auto;
    // Texts made of these at random: characters of every length, the bytes
    // a piece may be cut after or before, and what counts as lost.
    const QList<B> gbk = {B("A"), B("a"), B("\n"), B("\r\n"), B(" "), B("\xB0\xA1"), B("\xD6\xD0"),
                          B("\x81\x40"), B("\x81"), B("\xA1\xEB"), B("\x80"), B("\xFF")};
    const QList<B> big5 = {B("A"), B("\n"), B("\xA4\xA4"), B("\xA1\x80"), B("\xA4"), B("\xF9\xFE")};
    const QList<B> utf8 = {B("A"), B("\n"), B("\xE4\xB8\xAD"), B("\xC3\xA9"), B("\xF0\x9F\x98\x80"),
                           B("\xE4\xB8"), B("\x80"), B("\xED\xA0\x80"), B("\xF4\x90"), B("\xEF\xBB\xBF")};
    // Pairs of every high surrogate's range: U+1F600, U+E0100 (the CJK
    // variation selector, DB40 DD00) and U+10FFFD (DBFF DFFD).
    const QList<B> utf16 = {B("A\0", 2), B("\n\0", 2), B("\x2D\x4E", 2), B("\x3D\xD8\x00\xDE", 4),
                            B("\x40\xDB\x00\xDD", 4), B("\xFF\xDB\xFD\xDF", 4),
                            B("\x00\xD8", 2), B("\x00\xDC", 2), B("\x0A\x4E", 2)};
    const B none;
    QTest::newRow("GBK to Big5") << 12 << false << A << none << gbk << none;
    QTest::newRow("GBK to Big5, transcoded") << 12 << true << A << none << gbk << none;
    QTest::newRow("GBK to UTF-16LE") << 15 << false << TUnicodeForm::Utf16LE << none << gbk << none;
    QTest::newRow("Big5 to GBK") << 21 << true << A << none << big5 << none;
    QTest::newRow("UTF-8 to UTF-8") << 55 << false << A << none << utf8 << none;
    QTest::newRow("UTF-8 to GBK") << 51 << false << A << none << utf8 << none;
    QTest::newRow("UTF-16LE to UTF-8")
        << 55 << false << TUnicodeForm::Utf8 << B("\xFF\xFE") << utf16 << none;

    // Nothing but lead bytes, each of them a trail byte too: no byte after
    // which a piece may be cut. Pairs, unassigned ones among them, and lead
    // bytes alone (each takes the next lead byte as its trail), so that the
    // pairs run from odd places as well as even ones. A GBK text of them
    // loses nothing: a lead byte alone between line feeds, at the end.
    const QList<B> gbkPairs = {B("\xB0\xA1"), B("\xD6\xD0"), B("\xA1\xEB"), B("\x88\x9F"),
                               B("\x81"), B("\xCE")};
    const B loss("\n\x81\n");
    QTest::newRow("GBK, Chinese characters alone") << 12 << false << A << none << gbkPairs << loss;
    QTest::newRow("GBK to Big5 transcoded, Chinese characters alone")
        << 12 << true << A << none << gbkPairs << loss;
    // A mark is skipped: the pairs run from its end, and no piece ends
    // within it.
    QTest::newRow("GBK after a UTF-8 mark") << 12 << false << A << B("\xEF\xBB\xBF") << gbkPairs
                                            << loss;
    QTest::newRow("GBK to UTF-8 after a UTF-8 mark, a lead byte alone first")
        << 15 << false << A << B("\xEF\xBB\xBF\xB0") << gbkPairs << loss;
    QTest::newRow("GBK after a UTF-16 mark") << 12 << false << A << B("\xFF\xFE") << gbkPairs
                                             << loss;
    QTest::newRow("Big5, Chinese characters alone")
        << 21 << true << A << none
        << QList<B>{B("\xA4\xA4"), B("\xB8\xE0"), B("\xC3\xF3"), B("\x81\x81"), B("\xA4")} << none;
    QTest::newRow("Korean, Hangul alone")
        << 31 << true << A << none
        << QList<B>{B("\xB0\xA1"), B("\xC3\xF3"), B("\x81\x81"), B("\xA2\xE8"), B("\xB0")} << none;
    QTest::newRow("Japanese, kanji alone")
        << 44 << false << A << none
        << QList<B>{B("\x88\x9F"), B("\x8C\x94"), B("\x81\x81"), B("\x81\xE9"), B("\x88")} << none;
}

void TestConvert::threadsGiveTheSameText()
{
    QFETCH(int, type);
    QFETCH(bool, transcode);
    QFETCH(TUnicodeForm, output);
    QFETCH(B, head);
    QFETCH(QList<B>, fragments);
    QFETCH(B, tail);
    const Rows rows = type / 10 == 5 ? Rows{{0x0041, 0x0042}, {0x4E2D, 0x570B}, {0x00E9, 0x2020}}
                                     : Rows{{0x2041, 0x2042}, {0xB0A1, 0xA4A4}, {0xA4A4, 0xB0A1},
                                            {0x889F, 0x8181}};
    const auto s = scheme(type, rows);
    const TConversionTable table(*s, QStringLiteral("s.dtt"), transcode);
    QRandomGenerator rng(5);
    B text = head;
    while (text.size() < 8000)
        text += fragments[rng.bounded(quint32(fragments.size()))];
    text += tail;

    // Through a buffer the pieces are read one after another; through a file
    // each thread reads its own.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    const auto run = [&](int threads, qsizetype chunk, TConvertCounts& counts, bool viaFile = false) {
        B source = text;
        QBuffer buffer(&source);
        QFile file(path);
        QIODevice& in = viaFile ? static_cast<QIODevice&>(file) : buffer;
        in.open(QIODevice::ReadOnly);
        TConvertOptions o;
        o.Output = output;
        o.Threads = threads;
        o.ChunkSize = chunk;
        B out;
        const TConvertResult r = ConvertStream(
            table, in, QStringLiteral("t.txt"), [&](const char* d, qsizetype n) { out.append(d, n); }, o);
        counts = r.Counts;
        return out;
    };
    TConvertCounts whole;
    const B expected = run(1, 1 << 20, whole);
    QVERIFY2(whole.Replaced.Count > 0 && whole.Undecodable.Count > 0, qPrintable(describe(whole)));
    qint64 lines = 0; // line feeds: bytes 0x0A, in UTF-16 the units 0x000A
    if (type / 10 == 5 && text.startsWith("\xFF\xFE")) {
        for (qsizetype i = 0; i + 1 < text.size(); i += 2)
            lines += text[i] == '\n' && text[i + 1] == 0;
    } else {
        lines = text.count('\n');
    }
    QCOMPARE(whole.Lines, lines);
    TConvertOptions direct;
    direct.Output = output;
    TConvertCounts once;
    QCOMPARE(convert(table, text, 0, direct, &once), expected);
    QVERIFY(once == whole);
    for (bool viaFile : {false, true})
        for (int threads : {2, 3, 8})
            for (qsizetype chunk : {1, 7, 4096}) {
                TConvertCounts counts;
                const B out = run(threads, chunk, counts, viaFile);
                QVERIFY2(out == expected, qPrintable(QStringLiteral("%1 threads, pieces of %2%3")
                                                         .arg(threads)
                                                         .arg(chunk)
                                                         .arg(viaFile ? u", from a file" : u"")));
                QCOMPARE(describe(counts), describe(whole));
                QVERIFY(counts == whole);
            }
}

void TestConvert::longTextsAsOneCharacterAtATime_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("transcode");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QList<B>>("fragments");
    // A line of ASCII longer than the 64 bytes that a long text is read at
    // a time, and runs of two-byte characters of even and odd lengths, so
    // that characters cross those 64 bytes everywhere.
    const B line = B(70, 'x') + '\n';
    const QList<B> gbk = {line, B("A"), B("\n"), B("\xB0\xA1"), B("\xB0\xA2"), B("\xD6\xD0\xD6\xD0\xD6\xD0"),
                          B("\xD6\xD0"), B("\x81\x40"), B("\x81"), B("\x80"), B("\xFF"), B("a"),
                          B("\xA1\xEB\xA1")};
    // Rows that write a character shorter (a pair as one byte, a pair as
    // nothing) and longer (one byte as a pair), and one of the same length.
    const Rows lengths = {{0xB0A1, 0x2041}, {0xB0A2, 0x2020}, {0x2061, 0xA4A4}, {0xD6D0, 0xA4A4}};
    QTest::newRow("GBK, characters of other lengths") << 12 << false << lengths << gbk;
    QTest::newRow("GBK to Big5 transcoded: lost characters")
        << 12 << true << Rows{{0xD6D0, 0xA4A4}} << gbk;
    QTest::newRow("GBK, a lead byte alone replaced") << 11 << false << Rows{{0x2081, 0x2058}} << gbk;
    // Nearly every character shorter: too many blocks to do again.
    QTest::newRow("GBK, most characters shorter")
        << 11 << false << lengths << QList<B>{B("\xB0\xA1"), B("\xB0\xA1"), B("\xD6\xD0"), B("z")};
    QTest::newRow("Big5 to GBK transcoded")
        << 21 << true << Rows{{0xA4A4, 0xD6D0}}
        << QList<B>{line, B("\xA4\xA4"), B("\xA1\x80"), B("\xA4"), B("\xF9\xFE"), B("\xC6\xA1"), B("\n")};
    QTest::newRow("Korean") << 33 << false << Rows{{0xB0A1, 0xB0A2}, {0xB0A3, 0x2041}}
                            << QList<B>{line, B("\xB0\xA1"), B("\xB0\xA3"), B("\x81\x41"), B("\xC9"),
                                        B(" "), B("\x80")};
    // Two ranges of lead bytes, one-byte characters above 0x7F between them.
    QTest::newRow("Japanese") << 44 << false << Rows{{0x82A0, 0x20B1}, {0x889F, 0x889F}}
                              << QList<B>{line, B("\x82\xA0"), B("\x88\x9F"), B("\xB1"), B("\xDF"),
                                          B("\xE0\x40"), B("\xFC\xFC"), B("\x81"), B("\xFD"), B("\x80"),
                                          B("\n")};
}

void TestConvert::longTextsAsOneCharacterAtATime()
{
    // A long text is read 64 bytes at a time where it can be; what it gives
    // must be what the text gives a character at a time, read in pieces too
    // short for that.
    QFETCH(int, type);
    QFETCH(bool, transcode);
    QFETCH(Rows, rows);
    QFETCH(QList<B>, fragments);
    const auto s = scheme(type, rows);
    const TConversionTable table(*s, QStringLiteral("s.dtt"), transcode);
    QRandomGenerator rng(11);
    for (int round = 0; round < 4; ++round) {
        B text;
        while (text.size() < 30000)
            text += fragments[rng.bounded(quint32(fragments.size()))];
        if (round % 2)
            text += fragments[0].left(1) + B("\xB0"); // ends with a lead byte
        TConvertCounts slow, fast, pieces;
        const B expected = convert(table, text, 7, {}, &slow);
        QCOMPARE(convert(table, text, 0, {}, &fast).toHex(' '), expected.toHex(' '));
        QCOMPARE(describe(fast), describe(slow));
        QVERIFY(fast == slow);
        QCOMPARE(convert(table, text, 1000 + round, {}, &pieces), expected);
        QVERIFY(pieces == slow);
        QCOMPARE(slow.Lines, text.count('\n'));
        QVERIFY(slow.Replaced.Count > 0);
    }
}

void TestConvert::streamProgressAndCancel_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("four threads") << 4;
}

void TestConvert::streamProgressAndCancel()
{
    QFETCH(int, threads);
    const auto s = scheme(11, {{0x2041, 0x2042}});
    const TConversionTable table(*s, QStringLiteral("s.dtt"), false);
    // Lines of ten bytes: the pieces of 1000 bytes end at a line feed.
    B text = B("AAAAAAAAA\n").repeated(1000);
    QBuffer in(&text);
    in.open(QIODevice::ReadOnly);
    TConvertOptions o;
    o.ChunkSize = 1000;
    o.Threads = threads;
    B out;
    QList<qint64> seen;
    TConvertResult r = ConvertStream(
        table, in, QStringLiteral("t.txt"), [&](const char* d, qsizetype n) { out.append(d, n); },
        o, [&](qint64 done) { seen << done; });
    QCOMPARE(out, B("BBBBBBBBB\n").repeated(1000));
    QCOMPARE(r.Counts.Replaced.Count, 9000);
    QCOMPARE(r.Counts.Lines, 1000);
    QCOMPARE(r.BytesRead, 10000);
    QCOMPARE(r.BytesWritten, 10000);
    QVERIFY(!r.Cancelled);
    QCOMPARE(seen.size(), 10);
    QCOMPARE(seen.last(), 10000);

    // Cancelled from the progress callback: the stream stops before the next piece.
    in.seek(0);
    out.clear();
    std::atomic<bool> cancel{false};
    r = ConvertStream(
        table, in, QStringLiteral("t.txt"), [&](const char* d, qsizetype n) { out.append(d, n); },
        o,
        [&](qint64 done) {
            if (done >= 3000)
                cancel = true;
        },
        &cancel);
    QVERIFY(r.Cancelled);
    QCOMPARE(r.BytesRead, 3000);
    QCOMPARE(out.size(), 3000);
}

void TestConvert::fileWrittenWholeOrNotAtAll()
{
    const auto s = scheme(11, {{0x2041, 0x2042}});
    const TConversionTable table(*s, QStringLiteral("s.dtt"), false);
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.txt")),
                  out = dir.filePath(QStringLiteral("out.txt"));
    const auto write = [](const QString& path, const B& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : B("<none>");
    };
    write(in, B("AAAAAAAAA\n").repeated(500));
    write(out, B("old"));
    TConvertOptions o;
    o.ChunkSize = 1000;
    const auto leftovers = [&] {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    };

    std::atomic<bool> cancel{false};
    TConvertResult r = ConvertFile(
        table, in, out, o, [&](qint64) { cancel = true; }, &cancel);
    QVERIFY(r.Cancelled);
    QCOMPARE(read(out), B("old"));
    QCOMPARE(leftovers(), (QStringList{QStringLiteral("in.txt"), QStringLiteral("out.txt")}));

    r = ConvertFile(table, in, out, o);
    QVERIFY(!r.Cancelled);
    QCOMPARE(r.Counts.Replaced.Count, 4500);
    QCOMPARE(read(out), B("BBBBBBBBB\n").repeated(500));

    // A loss is refused under Strict once the text is read: the old output stays.
    write(in, B(3000, 'A') + B("\n\x81\n") + B(3000, 'A'));
    o.Strict = true;
    try {
        ConvertFile(table, in, out, o);
        QFAIL("accepted");
    } catch (const TextLossError& e) {
        QCOMPARE(e.counts().Undecodable.Count, 1);
        QCOMPARE(e.counts().Undecodable.FirstLine, 2);
        QCOMPARE(e.message(), dir.filePath(QStringLiteral("in.txt")) +
                                  u"：第 2 行：有字节不是 GBK 中的字符（81）"_qs);
    }
    QCOMPARE(read(out), B("BBBBBBBBB\n").repeated(500));
    QCOMPARE(leftovers(), (QStringList{QStringLiteral("in.txt"), QStringLiteral("out.txt")}));
    o.Strict = false;
    r = ConvertFile(table, in, out, o);
    QCOMPARE(r.Counts.Undecodable.Count, 1);
    QCOMPARE(read(out).size(), 6003);

    // Never over its own input, also through another name.
    // (A hard link on Windows: QFile::link makes a shortcut there.)
#ifdef Q_OS_WIN
    QVERIFY(testkit::HardLink(in, dir.filePath(QStringLiteral("link.txt"))));
#else
    QVERIFY(QFile::link(in, dir.filePath(QStringLiteral("link.txt"))));
#endif
    QVERIFY_THROWS_EXCEPTION(InOutError,
                             ConvertFile(table, in, dir.filePath(QStringLiteral("link.txt")), o));
    QCOMPARE(read(in).size(), 6003);
}

namespace {

// A stream that says how much of it has been read.
class TCountingStream : public QIODevice
{
public:
    explicit TCountingStream(const B& bytes) : m_bytes(bytes) {}
    bool isSequential() const override { return true; }
    qint64 Read = 0;

protected:
    qint64 readData(char* data, qint64 size) override
    {
        const qint64 n = std::min(size, m_bytes.size() - Read);
        std::memcpy(data, m_bytes.constData() + Read, size_t(n));
        Read += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const B& m_bytes;
};

// What this process has read through the system so far (Linux), -1 elsewhere.
qint64 bytesReadByProcess()
{
#ifdef Q_OS_LINUX
    QFile io(QStringLiteral("/proc/self/io"));
    if (io.open(QIODevice::ReadOnly))
        if (const auto m = QRegularExpression(QStringLiteral("rchar: (\\d+)")).match(QString::fromLatin1(io.readAll()));
            m.hasMatch())
            return m.captured(1).toLongLong();
#endif
    return -1;
}

} // namespace

void TestConvert::noPlaceToCutCostsOneReading_data()
{
    QTest::addColumn<bool>("viaFile");
    QTest::newRow("a stream") << false;
    QTest::newRow("a file") << true;
}

// A GBK text of Chinese characters alone, without a line end, has no byte
// after which it may be cut (each may be a lead byte): split across
// threads, it is still read once and converted as it comes, not searched
// again from each piece, nor held whole.
void TestConvert::noPlaceToCutCostsOneReading()
{
    QFETCH(bool, viaFile);
    const auto s = scheme(12, {{0xB0A1, 0xA4A4}, {0xCEC4, 0xA4E5}});
    const TConversionTable table(*s, QStringLiteral("s.dtt"), false);
    B text = B("\xB0\xA1\xD6\xD0\xCE\xC4").repeated(700 * 1000) + "\xB0"; // 4.2 MB, a lead byte last
    const B expected = convert(table, text, 0, {}, nullptr);
    QCOMPARE(expected.size(), text.size());
    TConvertOptions o;
    o.ChunkSize = 64 * 1024;
    o.Threads = 4;
    B out;
    qint64 aheadMost = 0;
    if (viaFile) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.txt"));
        testkit::WriteFile(path, text);
        QFile in(path);
        QVERIFY(in.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        const qint64 before = bytesReadByProcess();
        if (before < 0)
            QSKIP("the bytes a process reads are counted in /proc/self/io, on Linux");
        ConvertStream(table, in, path, [&](const char* d, qsizetype n) { out.append(d, n); }, o);
        const qint64 read = bytesReadByProcess() - before;
        QVERIFY2(read < 2 * text.size(), qPrintable(QString::number(read)));
    } else {
        TCountingStream in(text);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // Each byte gives one: what is read and not yet written is in hand.
        ConvertStream(table, in, QStringLiteral("t.txt"), [&](const char* d, qsizetype n) {
            aheadMost = std::max(aheadMost, in.Read - out.size());
            out.append(d, n);
        }, o);
        // A few pieces for each thread, never the text.
        QVERIFY2(aheadMost <= 12 * o.ChunkSize, qPrintable(QString::number(aheadMost)));
    }
    QVERIFY(out == expected);
}

void TestConvert::fileShorterWhileRead_data()
{
    QTest::addColumn<B>("repeated");
    QTest::newRow("Chinese characters alone") << B("\xB0\xA1\xD6\xD0\xCE");
    QTest::newRow("with places to cut") << B("\xB0\xA1\xD6\xD0 ");
}

// A file cut short by another program once its first pieces are read: the
// threads read what is left, and what there is is converted as a text of
// that size, no thread waiting for a piece that never comes.
void TestConvert::fileShorterWhileRead()
{
    QFETCH(B, repeated);
    const auto s = scheme(12, {{0xB0A1, 0xA4A4}});
    const TConversionTable table(*s, QStringLiteral("s.dtt"), false);
    const B text = repeated.repeated(200 * 1000); // 1 MB
    const qint64 left = 500 * 1000 + 1;           // within a pair of the first row
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    testkit::WriteFile(path, text);
    QFile in(path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    TConvertOptions o;
    o.ChunkSize = 4096;
    o.Threads = 4;
    B out;
    bool shortened = false;
    const TConvertResult r = ConvertStream(
        table, in, path, [&](const char* d, qsizetype n) { out.append(d, n); }, o, [&](qint64) {
            if (!shortened)
                shortened = QFile::resize(path, left);
        });
    QVERIFY(shortened);
    QCOMPARE(r.BytesRead, left);
    TConvertCounts counts;
    QVERIFY(out == convert(table, text.left(left), 0, {}, &counts));
    QVERIFY(r.Counts == counts);
}

QTEST_GUILESS_MAIN(TestConvert)
#include "tst_convert.moc"
