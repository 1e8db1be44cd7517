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

#include <memory>

using B = QByteArray;
using Rows = QList<TCodePair>;
Q_DECLARE_METATYPE(TUnicodeForm)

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
          qint64* replaced = nullptr)
{
    TTextConverter c(table, o, QStringLiteral("t.txt"));
    B out;
    std::vector<char> buf(size_t(TTextConverter::MaxOutput(text.size() + 8)));
    const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(text.size(), 1);
    for (qsizetype at = 0; at < text.size(); at += step) {
        const qsizetype n = std::min(step, text.size() - at);
        out.append(buf.data(), c.Feed(text.constData() + at, n, buf.data()));
    }
    out.append(buf.data(), c.Finish(buf.data()));
    if (replaced)
        *replaced = c.Replaced();
    return out;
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
    void badText_data();
    void badText();
    void refusedSchemes_data();
    void refusedSchemes();
    void roundTripThroughSwappedScheme();
    void streamProgressAndCancel();
    void fileWrittenWholeOrNotAtAll();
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
    QTest::addColumn<int>("replaced");
    const auto A = TUnicodeForm::Auto;
    const Rows gbkBig5 = {{0xB0A1, 0xA4A4}, {0x2041, 0x2042}, {0x2043, 0xB0A1}};

    // Both columns double-byte: unmatched characters as they were read.
    QTest::newRow("one-byte and two-byte characters") << 12 << gbkBig5 << false << A << A
                                                      << B("A\xB0\xA1z\xB0\xA1"
                                                           "C\r\n")
                                                      << B("B\xA4\xA4z\xA4\xA4\xB0\xA1\r\n") << 4;
    QTest::newRow("unmatched kept byte for byte")
        << 12 << gbkBig5 << false << A << A << B("\xD6\xD0\x80\xFF") << B("\xD6\xD0\x80\xFF") << 0;
    QTest::newRow("lead byte at the end is a one-byte character")
        << 12 << Rows{{0x20B0, 0x2058}} << false << A << A << B("\xB0\xA1\xB0") << B("\xB0\xA1X")
        << 1;
    QTest::newRow("lead byte takes the next byte, whatever it is")
        << 11 << Rows{{0x2041, 0x2042}} << false << A << A
        << B("\x81"
             "A"
             "A")
        << B("\x81"
             "AB")
        << 1;
    QTest::newRow("empty fronts never match")
        << 11 << Rows{{0x2020, 0x2041}, {0x2009, 0x2041}, {0x0000, 0x2041}} << false << A << A
        << B(" \t\0x", 4) << B(" \t\0x", 4) << 0;
    QTest::newRow("empty back deletes") << 11 << Rows{{0xB0A1, 0x2020}, {0x2041, 0x0000}} << false
                                        << A << A << B("x\xB0\xA1yA") << B("xy") << 2;
    QTest::newRow("first of equal fronts wins") << 11 << Rows{{0x2041, 0x2042}, {0x2041, 0x2043}}
                                                << false << A << A << B("AA") << B("BB") << 2;
    QTest::newRow("back of two single bytes")
        << 11 << Rows{{0x2041, 0x4243}} << false << A << A << B("A") << B("BC") << 1;
    QTest::newRow("transcode unmatched to the back's code page") << 12 << gbkBig5 << true << A << A
                                                                 << B("\xD6\xD0"
                                                                      "A\xB0\xA1")
                                                                 << B("\xA4\xA4"
                                                                      "B\xA4\xA4")
                                                                 << 2;
    QTest::newRow("transcode: what Big5 lacks becomes ?")
        << 12 << Rows{{0x2041, 0x2042}} << true << A << A << B("\xA1\xEB") << B("?") << 0;

    // Double-byte front, Unicode back: unmatched characters through ICU.
    QTest::newRow("GBK to UTF-8") << 15 << Rows{{0xB0A1, 0x4E2D}} << false << A << A
                                  << B("\xB0\xA1\xB0\xA1"
                                       "a\xD6\xD0")
                                  << QString::fromUtf8("中中a中").toUtf8() << 2;
    QTest::newRow("GBK to UTF-16LE with its mark")
        << 15 << Rows{{0x2041, 0x0042}} << false << A << TUnicodeForm::Utf16LE << B("A\xD6\xD0")
        << B("\xFF\xFE") + utf16le(QStringLiteral("B中")) << 1;
    QTest::newRow("GBK to Unicode, empty back deletes")
        << 15 << Rows{{0x2041, 0x2020}, {0x2042, 0x0020}} << false << A << A << B("ABC") << B("C")
        << 2;

    // Unicode front.
    QTest::newRow("UTF-8 to GBK") << 51 << Rows{{0x4E2D, 0xB0A1}} << false << A << A
                                  << QString::fromUtf8("中啊A").toUtf8()
                                  << B("\xB0\xA1\xB0\xA1"
                                       "A")
                                  << 1;
    QTest::newRow("UTF-8 to GBK, what GBK lacks becomes ?")
        << 51 << Rows{} << false << A << A << QString::fromUtf8("\u0E01😀").toUtf8() << B("??") << 0;
    QTest::newRow("UTF-8 in and out, mark kept")
        << 55 << Rows{{0x4E2D, 0x570B}, {0x0041, 0x00E9}} << false << A << A
        << B("\xEF\xBB\xBF") + QString::fromUtf8("中A😀ß").toUtf8()
        << B("\xEF\xBB\xBF") + QString::fromUtf8("國é😀ß").toUtf8() << 2;
    QTest::newRow("UTF-8 without mark")
        << 55 << Rows{{0x0041, 0x0042}} << false << A << A << B("AxA") << B("BxB") << 2;
    QTest::newRow("UTF-16LE with mark in and out")
        << 55 << Rows{{0x4E2D, 0x570B}} << false << A << A
        << B("\xFF\xFE") + utf16le(QStringLiteral("中😀a"))
        << B("\xFF\xFE") + utf16le(QStringLiteral("國😀a")) << 1;
    QTest::newRow("UTF-16BE with mark in and out")
        << 55 << Rows{{0x4E2D, 0x570B}} << false << A << A
        << B("\xFE\xFF") + utf16be(QStringLiteral("中b"))
        << B("\xFE\xFF") + utf16be(QStringLiteral("國b")) << 1;
    QTest::newRow("UTF-16LE forced, no mark")
        << 55 << Rows{{0x4E2D, 0x570B}} << false << TUnicodeForm::Utf16LE << A
        << utf16le(QStringLiteral("中")) << utf16le(QStringLiteral("國")) << 1;
    QTest::newRow("UTF-8 in, UTF-16BE out")
        << 55 << Rows{{0x4E2D, 0x570B}} << false << A << TUnicodeForm::Utf16BE
        << QString::fromUtf8("中x").toUtf8() << utf16be(QStringLiteral("國x")) << 1;
    QTest::newRow("Unicode empty fronts and backs")
        << 55 << Rows{{0x0020, 0x0041}, {0x2020, 0x0041}, {0x0042, 0x2020}, {0x0043, 0x000A}}
        << false << A << A
        << B(" \xE2\x80\xA0"
             "BCD")
        << B(" \xE2\x80\xA0"
             "D")
        << 2;
    QTest::newRow("surrogate rows never match, lone back becomes U+FFFD")
        << 55 << Rows{{0xD83D, 0x0041}, {0x0042, 0xD800}} << false << A << A
        << QString::fromUtf8("😀B").toUtf8() << QString::fromUtf8("😀\uFFFD").toUtf8() << 1;
    QTest::newRow("empty text") << 55 << Rows{{0x0041, 0x0042}} << false << A << A << B() << B()
                                << 0;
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
    QFETCH(int, replaced);
    const auto s = scheme(type, rows.isEmpty() ? Rows{{0x2020, 0x2020}} : rows);
    const TConversionTable table(*s, QStringLiteral("s.dtt"), transcode);
    TConvertOptions o;
    o.Input = input;
    o.Output = output;
    // Every piece size from one byte up cuts each character somewhere.
    for (qsizetype piece : {0, 1, 2, 3, 5}) {
        qint64 count = -1;
        QCOMPARE(convert(table, text, piece, o, &count).toHex(' '), expected.toHex(' '));
        QCOMPARE(count, replaced);
    }
}

void TestConvert::badText_data()
{
    QTest::addColumn<B>("text");
    QTest::addColumn<TUnicodeForm>("input");
    QTest::addColumn<QString>("message");
    const auto A = TUnicodeForm::Auto;
    QTest::newRow("stray continuation byte")
        << B("ab\ncd\n\x80") << A << u"t.txt:3: 无效的 UTF-8 字节序列"_qs;
    QTest::newRow("overlong form") << B("\xC0\x80") << A << u"t.txt:1: 无效的 UTF-8 字节序列"_qs;
    QTest::newRow("encoded surrogate")
        << B("x\n\xED\xA0\x80") << A << u"t.txt:2: 无效的 UTF-8 字节序列"_qs;
    QTest::newRow("beyond U+10FFFF")
        << B("\xF4\x90\x80\x80") << A << u"t.txt:1: 无效的 UTF-8 字节序列"_qs;
    QTest::newRow("missing continuation") << B("\xE4\xB8"
                                               "a")
                                          << A << u"t.txt:1: 无效的 UTF-8 字节序列"_qs;
    QTest::newRow("cut at the end")
        << B("a\n\xE4\xB8") << A << u"t.txt:2: 文本在不完整的 UTF-8 字符中结束"_qs;
    QTest::newRow("odd UTF-16") << B("\xFF\xFE"
                                     "a\0\n\0b",
                                     7)
                                << A << u"t.txt:2: UTF-16 文本的字节数为奇数"_qs;
    QTest::newRow("lone low surrogate")
        << B("\xFF\xFE\x00\xDC", 4) << A << u"t.txt:1: 单独的 UTF-16 低位代理项"_qs;
    QTest::newRow("high surrogate then a letter")
        << B("\x00\xD8\x41\x00", 4) << TUnicodeForm::Utf16LE
        << u"t.txt:1: 单独的 UTF-16 高位代理项"_qs;
    QTest::newRow("high surrogate at the end")
        << B("\xFE\xFF\x00\x0A\xD8\x00", 6) << A
        << u"t.txt:2: 文本在单独的 UTF-16 高位代理项处结束"_qs;
}

void TestConvert::badText()
{
    QFETCH(B, text);
    QFETCH(TUnicodeForm, input);
    QFETCH(QString, message);
    const auto s = scheme(55, {{0x0041, 0x0042}});
    const TConversionTable table(*s, QStringLiteral("s.dtt"), false);
    TConvertOptions o;
    o.Input = input;
    for (qsizetype piece : {0, 1, 2, 3}) {
        try {
            convert(table, text, piece, o);
            QFAIL("accepted");
        } catch (const TextFormatError& e) {
            QCOMPARE(e.message(), message);
        }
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

void TestConvert::streamProgressAndCancel()
{
    const auto s = scheme(11, {{0x2041, 0x2042}});
    const TConversionTable table(*s, QStringLiteral("s.dtt"), false);
    B text(10000, 'A');
    QBuffer in(&text);
    in.open(QIODevice::ReadOnly);
    TConvertOptions o;
    o.ChunkSize = 1000;
    B out;
    QList<qint64> seen;
    TConvertResult r = ConvertStream(
        table, in, QStringLiteral("t.txt"), [&](const char* d, qsizetype n) { out.append(d, n); },
        o, [&](qint64 done) { seen << done; });
    QCOMPARE(out, B(10000, 'B'));
    QCOMPARE(r.Replaced, 10000);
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
    write(in, B(5000, 'A'));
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
    QCOMPARE(r.Replaced, 5000);
    QCOMPARE(read(out), B(5000, 'B'));

    // Never over its own input, also through another name: a hard link, and
    // on POSIX systems a symbolic one (QFile::link makes a shortcut on Windows).
    QStringList names{dir.filePath(QStringLiteral("hard.txt"))};
    QVERIFY(testkit::HardLink(in, names[0]));
#ifndef Q_OS_WIN
    names << dir.filePath(QStringLiteral("link.txt"));
    QVERIFY(QFile::link(in, names[1]));
#endif
    for (const QString& name : names)
        QVERIFY_THROWS_EXCEPTION(InOutError, ConvertFile(table, in, name, o));
    QCOMPARE(read(in), B(5000, 'A'));
}

QTEST_GUILESS_MAIN(TestConvert)
#include "tst_convert.moc"
