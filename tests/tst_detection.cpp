// The encoding verdict on a text, and what telvora-cli does with it: a text
// of another encoding than the scheme's front column is refused (exit 1,
// nothing written) unless --no-detect; check-text says each verdict; a
// byte-order mark is never converted as code page bytes.

#include "CodePage.h"
#include "ConversionTable.h"
#include "Files.h"
#include "Programs.h"
#include "Schemes.h"
#include "TextConverter.h"
#include "TextDetection.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using B = QByteArray;
using testkit::FileBytes;
using testkit::WriteFile;
using TKind = TTextVerdict::TKind;

namespace {

// Everyday text of each script, long enough (with its repeats) for a verdict.
const QString Simplified = QStringLiteral(
    "这是一个用来转换文字的程序。用户每天都要处理很多不同编码的文本文件，"
    "有的是简体中文，有的是繁体中文，还有韩文和日文。程序应该认出它拿到的是什么编码，"
    "不要把错误编码的文本转换成乱码。我们在这里写下一段普通的说明文字。\n");
const QString Traditional = QStringLiteral(
    "這是一個用來轉換文字的程式。使用者每天都要處理很多不同編碼的文字檔案，"
    "有的是簡體中文，有的是繁體中文，還有韓文和日文。程式應該認出它拿到的是什麼編碼，"
    "不要把錯誤編碼的文字轉換成亂碼。我們在這裡寫下一段普通的說明文字。\n");
const QString Korean = QStringLiteral(
    "이 프로그램은 글자를 변환하는 프로그램입니다. 사용자는 매일 여러 가지 인코딩의 텍스트 "
    "파일을 다룹니다. 프로그램은 받은 파일의 인코딩을 알아보고, 잘못된 인코딩의 텍스트를 "
    "깨진 글자로 바꾸지 말아야 합니다. 여기에 평범한 설명을 적어 둡니다.\n");
const QString Japanese = QStringLiteral(
    "これは文字を変換するためのプログラムです。利用者は毎日いろいろな文字コードの"
    "テキストファイルを扱います。プログラムは受け取ったファイルの文字コードを見分けて、"
    "間違った文字コードのテキストを文字化けさせてはいけません。ここに普通の説明を書きます。\n");

B repeated(const B& text, int times = 4)
{
    return text.repeated(times);
}

B inPage(int page, const QString& text)
{
    return repeated(CodePage::fromUnicode(page, text));
}

TTextVerdict verdict(TKind kind, EncodingId id = EncodingGBK, bool mark = false)
{
    TTextVerdict v;
    v.Kind = kind;
    v.CodePageId = id;
    v.Mark = mark;
    return v;
}

struct Result
{
    int status;
    B out;
    B err;
};

Result runCli(const QStringList& args, const QString& dir, const B& input = {})
{
    testkit::TRunOptions options;
    options.Input = input;
    options.Folder = dir;
    const testkit::TRun r = testkit::RunProgram(QStringLiteral(TELVORA_CLI), args, options);
    return {r.Status(), r.Out, r.Err};
}

} // namespace

Q_DECLARE_METATYPE(TTextVerdict)

class TestDetection : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void verdicts_data();
    void verdicts();
    void fits_data();
    void fits();
    void reasonNamesFittingStarter();
    void markIsNotConverted_data();
    void markIsNotConverted();
    void cliRefusesAndWritesNothing_data();
    void cliRefusesAndWritesNothing();
    void cliConvertsWhatFits_data();
    void cliConvertsWhatFits();
    void checkText();
    void lossesInWords();

private:
    QString path(const char* name) const { return m_dir->filePath(QString::fromUtf8(name)); }
    QString gbkToBig5() const { return path("简转繁（GBK→Big5）.dtt"); }
    QString unicodeScheme() const { return path("u.dtt"); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDetection::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // 这 -> 這 in each.
    testkit::WriteScheme(gbkToBig5(), 12, {{0xD5E2, 0xB36F}});
    testkit::WriteScheme(unicodeScheme(), 55, {{0x8FD9, 0x9019}});
}

void TestDetection::verdicts_data()
{
    QTest::addColumn<B>("text");
    QTest::addColumn<QString>("expected");
    const B utf8 = repeated(Simplified.toUtf8());
    QTest::newRow("UTF-8") << utf8 << u"UTF-8 文本"_qs;
    QTest::newRow("GBK") << inPage(CodePage::GBK, Simplified) << u"GBK 文本"_qs;
    QTest::newRow("Big5") << inPage(CodePage::Big5, Traditional) << u"Big5 文本"_qs;
    QTest::newRow("Korean") << inPage(CodePage::Korean, Korean) << u"韩码 文本"_qs;
    QTest::newRow("Japanese") << inPage(CodePage::Japanese, Japanese) << u"日码 文本"_qs;
    // The traditional text in GBK is still GBK, and the simplified one in
    // Big5's subset of it is not taken for it.
    QTest::newRow("traditional in GBK") << inPage(CodePage::GBK, Traditional) << u"GBK 文本"_qs;
    QTest::newRow("UTF-8 mark") << B("\xEF\xBB\xBF") + utf8 << u"带字节顺序标记的 UTF-8 文本"_qs;
    QTest::newRow("UTF-8 mark on ASCII") << B("\xEF\xBB\xBF"
                                              "plain")
                                         << u"带字节顺序标记的 UTF-8 文本"_qs;
    const QString sample = Simplified;
    B le("\xFF\xFE"), be("\xFE\xFF");
    for (const QChar c : sample) {
        le += char(c.unicode() & 0xFF);
        le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xFF);
    }
    QTest::newRow("UTF-16LE mark") << le << u"带字节顺序标记的 UTF-16LE 文本"_qs;
    QTest::newRow("UTF-16BE mark") << be << u"带字节顺序标记的 UTF-16BE 文本"_qs;
    QTest::newRow("ASCII") << B("plain text\n").repeated(400)
                           << u"看不出编码（非 ASCII 字节太少）"_qs;
    // A few Chinese words in much English: too little to tell, converted.
    QTest::newRow("few non-ASCII")
        << B("plain text\n").repeated(400) + CodePage::fromUnicode(CodePage::GBK, u"中文简体") +
               B("\n")
        << u"看不出编码（非 ASCII 字节太少）"_qs;
    QTest::newRow("empty") << B() << u"看不出编码（非 ASCII 字节太少）"_qs;
    // 啊 in GBK is 가 in the Korean code page: one character repeated tells
    // nothing, and is converted as it is.
    // Characters of GBK drawn at random: no language uchardet knows.
    B random;
    for (int i = 0; i < 2000; ++i)
        random += char(0xB0 + (i * 37) % 0x40) + B(1, char(0xA1 + (i * 53) % 0x5D));
    QTest::newRow("no language") << random << u"看不出编码（uchardet 认不出是哪种编码）"_qs;
    QTest::newRow("one character repeated")
        << B(CodePage::fromUnicode(CodePage::GBK, u"啊"_qs) + B("line\n")).repeated(200)
        << u"看不出编码（不同的字符太少）"_qs;
    // Bytes uchardet takes for a Western code page: none of ours.
    QTest::newRow("Latin-1") << B("Caf\xE9 cr\xE8me br\xFBl\xE9"
                                  "e, na\xEFve fa\xE7"
                                  "ade, \xE0 la carte. ")
                                    .repeated(40)
                             << u"看不出编码（uchardet 认为是 ISO-8859-1，不是可以转换的编码）"_qs;
    // The double-byte models, asked first, name nothing here: the name comes
    // from the single-byte ones.
    QTest::newRow("Cyrillic") << B("\xCF\xF0\xE8\xE2\xE5\xF2, \xEA\xE0\xEA \xE4\xE5\xEB\xE0? "
                                   "\xDD\xF2\xEE \xEF\xF0\xEE\xF1\xF2\xEE\xE9 \xF0\xF3\xF1\xF1\xEA\xE8\xE9 "
                                   "\xF2\xE5\xEA\xF1\xF2 \xE4\xEB\xFF \xEF\xF0\xEE\xE2\xE5\xF0\xEA\xE8. ")
                                     .repeated(40)
                              << u"看不出编码（uchardet 认为是 WINDOWS-1251，不是可以转换的编码）"_qs;
    // The verdict reads on past markup until it has enough non-ASCII bytes.
    QTest::newRow("UTF-8 after 20 KiB of ASCII")
        << B("<p>ascii</p>\n").repeated(1600) + utf8 << u"UTF-8 文本"_qs;
}

void TestDetection::verdicts()
{
    QFETCH(B, text);
    QFETCH(QString, expected);
    QCOMPARE(DetectText(text).Text(), expected);
    // Asked only whether it fits, the same verdict but perhaps for the name
    // of an encoding we do not convert.
    const TTextVerdict whole = DetectText(text);
    TTextVerdict fitOnly = DetectText(text, false);
    if (!fitOnly.Known()) {
        fitOnly.Detected = whole.Detected;
        fitOnly.Unrecognised = whole.Unrecognised;
    }
    QCOMPARE(fitOnly, whole);
    // A file reads only what the verdict needs: the same verdict.
    WriteFile(path("t.txt"), text);
    QCOMPARE(DetectFile(path("t.txt")), DetectText(text));
}

void TestDetection::fits_data()
{
    QTest::addColumn<TTextVerdict>("verdict");
    QTest::addColumn<int>("front");
    QTest::addColumn<int>("input");
    QTest::addColumn<bool>("fits");
    const int Auto = int(TUnicodeForm::Auto);
    QTest::newRow("none, GBK") << TTextVerdict{} << 1 << Auto << true;
    QTest::newRow("GBK, GBK") << verdict(TKind::CodePage, EncodingGBK) << 1 << Auto << true;
    QTest::newRow("GBK, Big5") << verdict(TKind::CodePage, EncodingGBK) << 2 << Auto << false;
    QTest::newRow("UTF-8, GBK") << verdict(TKind::Utf8) << 1 << Auto << false;
    QTest::newRow("UTF-8 mark, Japanese")
        << verdict(TKind::Utf8, EncodingGBK, true) << 4 << Auto << false;
    QTest::newRow("UTF-16LE mark, Korean")
        << verdict(TKind::Utf16LE, EncodingGBK, true) << 3 << Auto << false;
    QTest::newRow("UTF-8, Unicode") << verdict(TKind::Utf8) << 5 << Auto << true;
    QTest::newRow("GBK, Unicode") << verdict(TKind::CodePage) << 5 << Auto << false;
    QTest::newRow("UTF-16BE mark, Unicode")
        << verdict(TKind::Utf16BE, EncodingGBK, true) << 5 << Auto << true;
    QTest::newRow("UTF-8, Unicode read as UTF-16LE")
        << verdict(TKind::Utf8) << 5 << int(TUnicodeForm::Utf16LE) << false;
    QTest::newRow("UTF-16LE mark, Unicode read as UTF-8")
        << verdict(TKind::Utf16LE, EncodingGBK, true) << 5 << int(TUnicodeForm::Utf8) << false;
    QTest::newRow("UTF-8, Unicode read as UTF-8")
        << verdict(TKind::Utf8) << 5 << int(TUnicodeForm::Utf8) << true;
}

void TestDetection::fits()
{
    QFETCH(TTextVerdict, verdict);
    QFETCH(int, front);
    QFETCH(int, input);
    QFETCH(bool, fits);
    QCOMPARE(VerdictFits(verdict, front, TUnicodeForm(input)), fits);
}

void TestDetection::reasonNamesFittingStarter()
{
    // The same direction first; none for an encoding no starter reads.
    QCOMPARE(
        MismatchReason(verdict(TKind::Utf8), 1, TUnicodeForm::Auto, u"简转繁（GBK→Big5）.dtt"_qs),
        u"看起来是 UTF-8 文本，方案的前列是 GBK；适合它的内置方案：简转繁（Unicode）"_qs);
    QCOMPARE(
        MismatchReason(verdict(TKind::CodePage, EncodingGBK), 5, TUnicodeForm::Auto, u"mine"_qs),
        u"看起来是 GBK 文本，方案的前列是 Unicode；适合它的内置方案：简转繁（GBK→Big5）、简转繁（GBK→GBK）"_qs);
    QCOMPARE(
        MismatchReason(verdict(TKind::CodePage, EncodingKorean), 1, TUnicodeForm::Auto, u"x"_qs),
        u"看起来是 韩码 文本，方案的前列是 GBK"_qs);
    QCOMPARE(
        MismatchReason(verdict(TKind::Utf8, EncodingGBK, true), 5, TUnicodeForm::Utf16LE, u"x"_qs),
        u"是带字节顺序标记的 UTF-8 文本，方案的前列是 Unicode（按 UTF-16LE 读取）；"
        u"适合它的内置方案：简转繁（Unicode）、繁转简（Unicode）"_qs);
}

void TestDetection::markIsNotConverted_data()
{
    QTest::addColumn<B>("mark");
    QTest::addColumn<int>("threads");
    QTest::newRow("UTF-8, one piece") << B("\xEF\xBB\xBF") << 1;
    QTest::newRow("UTF-8, pieces on threads") << B("\xEF\xBB\xBF") << 4;
    QTest::newRow("UTF-16LE") << B("\xFF\xFE") << 1;
    QTest::newRow("UTF-16BE, pieces on threads") << B("\xFE\xFF") << 4;
}

void TestDetection::markIsNotConverted()
{
    // Converted all the same (--no-detect), a text that begins with a mark
    // comes out as the text after it does: the mark was EF BB "锘" and BF
    // before, one character lost and one garbled.
    QFETCH(B, mark);
    QFETCH(int, threads);
    TCodes codes;
    codes.SchemeType = 12;
    codes.Count = 1;
    codes.Entries[0] = {0xD5E2, 0xB36F};
    const TConversionTable table(codes, u"s.dtt"_qs, true);
    const B text = inPage(CodePage::GBK, Simplified).repeated(8);
    TConvertOptions options;
    options.Threads = threads;
    options.ChunkSize = 1024;
    const auto convert = [&](const B& in) {
        B data = in, out;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        const TConvertResult r = ConvertStream(
            table, buffer, u"t"_qs, [&out](const char* p, qsizetype n) { out.append(p, n); },
            options);
        return std::pair{out, r.Counts};
    };
    const auto [plain, plainCounts] = convert(text);
    const auto [marked, markedCounts] = convert(mark + text);
    QCOMPARE(marked.toHex(' ').left(48), plain.toHex(' ').left(48));
    QCOMPARE(marked, plain);
    QCOMPARE(markedCounts, plainCounts);
}

void TestDetection::cliRefusesAndWritesNothing_data()
{
    QTest::addColumn<B>("text");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("line");
    const B utf8 = repeated(Simplified.toUtf8());
    const QString toUtf8 =
        u"看起来是 UTF-8 文本，方案的前列是 GBK；适合它的内置方案：简转繁（Unicode）；"
        u"要照样转换，加 --no-detect"_qs;
    QTest::newRow("UTF-8 to GBK, -o")
        << utf8 << u"g"_qs << QStringList{u"-o"_qs, u"out.txt"_qs} << toUtf8;
    QTest::newRow("UTF-8 to GBK, --out-dir")
        << utf8 << u"g"_qs << QStringList{u"--out-dir"_qs, u"out"_qs} << toUtf8;
    QTest::newRow("UTF-8 mark to GBK")
        << B("\xEF\xBB\xBF") + B("A short text\n") << u"g"_qs
        << QStringList{u"-o"_qs, u"out.txt"_qs}
        << u"是带字节顺序标记的 UTF-8 文本，方案的前列是 GBK；适合它的内置方案：简转繁（Unicode）；"
           u"要照样转换，加 --no-detect"_qs;
    QTest::newRow("GBK to Unicode")
        << inPage(CodePage::GBK, Simplified) << u"u"_qs << QStringList{u"-o"_qs, u"out.txt"_qs}
        << u"看起来是 GBK 文本，方案的前列是 Unicode；适合它的内置方案：简转繁（GBK→Big5）、"
           u"简转繁（GBK→GBK）；要照样转换，加 --no-detect"_qs;
    QTest::newRow("UTF-8 to Unicode read as UTF-16LE")
        << utf8 << u"u"_qs
        << QStringList{u"--input-encoding"_qs, u"utf-16le"_qs, u"-o"_qs, u"out.txt"_qs}
        << u"看起来是 UTF-8 文本，方案的前列是 Unicode（按 UTF-16LE 读取）；"
           u"适合它的内置方案：简转繁（Unicode）、繁转简（Unicode）；要照样转换，加 --no-detect"_qs;
}

void TestDetection::cliRefusesAndWritesNothing()
{
    QFETCH(B, text);
    QFETCH(QString, scheme);
    QFETCH(QStringList, options);
    QFETCH(QString, line);
    WriteFile(path("a.txt"), text);
    QDir(m_dir->path()).mkdir(u"out"_qs);
    const QStringList before =
        QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const Result r = runCli(
        QStringList{u"convert"_qs, scheme == u"g" ? gbkToBig5() : unicodeScheme(), u"a.txt"_qs} +
            options,
        m_dir->path());
    QCOMPARE(r.status, 1);
    // A message holds what the message code page holds (Windows: GBK here).
    QCOMPARE(testkit::MessageText(r.err), testkit::AsMessage(u"telvora-cli: a.txt：" + line + u'\n'));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(QDir(path("out")).isEmpty());
}

void TestDetection::cliConvertsWhatFits_data()
{
    QTest::addColumn<B>("text");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<B>("expected");
    const B utf8 = repeated(Simplified.toUtf8());
    const B gbk = inPage(CodePage::GBK, Simplified);
    // 这 -> 這 by the row; with --no-transcode the rest as it was.
    B gbkOut;
    for (const QChar c : Simplified)
        gbkOut += c == u'这' ? B("\xB3\x6F") : CodePage::fromUnicode(CodePage::GBK, QString(c));
    const QString asItWas = u"--no-transcode"_qs;
    QTest::newRow("GBK to GBK") << gbk << u"g"_qs << QStringList{asItWas} << repeated(gbkOut);
    QTest::newRow("UTF-8 to GBK, --no-detect")
        << utf8 << u"g"_qs << QStringList{u"--no-detect"_qs, asItWas} << B("(converted anyway)");
    QTest::newRow("UTF-8 to Unicode read as UTF-8")
        << utf8 << u"u"_qs << QStringList{u"--input-encoding"_qs, u"utf-8"_qs}
        << repeated(QString(Simplified).replace(u'这', u'這').toUtf8());
    QTest::newRow("UTF-8 to Unicode")
        << utf8 << u"u"_qs << QStringList{}
        << repeated(QString(Simplified).replace(u'这', u'這').toUtf8());
    QTest::newRow("ASCII to GBK") << B("plain\n") << u"g"_qs << QStringList{} << B("plain\n");
}

void TestDetection::cliConvertsWhatFits()
{
    QFETCH(B, text);
    QFETCH(QString, scheme);
    QFETCH(QStringList, options);
    QFETCH(B, expected);
    WriteFile(path("a.txt"), text);
    const Result r =
        runCli(QStringList{u"convert"_qs, scheme == u"g" ? gbkToBig5() : unicodeScheme(),
                           u"a.txt"_qs, u"-o"_qs, u"out.txt"_qs} +
                   options,
               m_dir->path());
    if (expected == "(converted anyway)") {
        // As before the check: written.
        QCOMPARE(r.status, 0);
        QCOMPARE(QFileInfo(path("out.txt")).size(), text.size());
        return;
    }
    QCOMPARE(r.err, B());
    QCOMPARE(r.status, 0);
    QCOMPARE(FileBytes(path("out.txt")), expected);
}

void TestDetection::checkText()
{
    WriteFile(path("u.txt"), repeated(Simplified.toUtf8()));
    WriteFile(path("g.txt"), inPage(CodePage::GBK, Simplified));
    WriteFile(path("b.txt"), inPage(CodePage::Big5, Traditional));
    WriteFile(path("m.txt"), B("\xEF\xBB\xBF"
                               "mark"));
    WriteFile(path("e.txt"), B("English only\n"));
    const Result r = runCli({u"check-text"_qs, u"u.txt"_qs, u"g.txt"_qs, u"b.txt"_qs, u"m.txt"_qs,
                             u"e.txt"_qs, u"-"_qs, u"missing.txt"_qs},
                            m_dir->path(), inPage(CodePage::Japanese, Japanese));
    QCOMPARE(r.status, 2); // the missing file
    QCOMPARE(testkit::MessageText(r.out),
             testkit::AsMessage(u"u.txt：UTF-8 文本\n"
                                u"g.txt：GBK 文本\n"
                                u"b.txt：Big5 文本\n"
                                u"m.txt：带字节顺序标记的 UTF-8 文本\n"
                                u"e.txt：看不出编码（非 ASCII 字节太少），照常转换\n"
                                u"标准输入：日码 文本\n"_qs));
    QVERIFY2(r.err.contains("missing.txt"), r.err.constData());

    // Against a scheme: what fits is said so, what does not gives exit 1.
    const Result s = runCli(
        {u"check-text"_qs, u"--scheme"_qs, gbkToBig5(), u"g.txt"_qs, u"u.txt"_qs}, m_dir->path());
    QCOMPARE(s.status, 1);
    QCOMPARE(
        testkit::MessageText(s.out),
        testkit::AsMessage(
            u"g.txt：GBK 文本，可以用 简转繁（GBK→Big5）.dtt 转换\n"
            u"u.txt：看起来是 UTF-8 文本，方案的前列是 GBK；适合它的内置方案：简转繁（Unicode）\n"_qs));
}

void TestDetection::lossesInWords()
{
    // What happened first, the code after it, then how many: 们 is no Big5
    // character (C3 C7 in GBK), a lead byte before a line feed no GBK one.
    TCodes codes;
    codes.SchemeType = 12;
    codes.Count = 1;
    codes.Entries[0] = {0xD5E2, 0xB36F};
    const TConversionTable table(codes, u"s.dtt"_qs, true);
    B data = CodePage::fromUnicode(CodePage::GBK, u"这\n我们\n们们\n"_qs) + B("\x81\n\x81\n");
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const TConvertResult r = ConvertStream(
        table, buffer, u"t"_qs, [](const char*, qsizetype) {}, TConvertOptions{});
    QCOMPARE(LossText(r.Counts),
             u"第 2 行：“们” 在 Big5 中没有，写成了替代字符（C3 C7），这样的字符共 3 个；"
             u"第 4 行：有字节不是 GBK 中的字符（81），这样的字节共 2 处"_qs);
    // Under --strict nothing was written as the substitute.
    QCOMPARE(LossText(r.Counts, false).section(u'；', 0, 0),
             u"第 2 行：“们” 在 Big5 中没有（C3 C7），这样的字符共 3 个"_qs);
}

QTEST_GUILESS_MAIN(TestDetection)
#include "tst_detection.moc"
