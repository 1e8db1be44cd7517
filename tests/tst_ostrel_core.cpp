// Ostrel's parts below its window: output names and the plan of a batch, a
// run on several threads and its summary, the preview of a text, the command
// line and what a second start hands over.

#include "Batch.h"
#include "Files.h"
#include "CodePage.h"
#include "CommandLine.h"
#include "Preview.h"
#include "Schemes.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <memory>


using namespace Qt::StringLiterals;

namespace {

// GBK codes of the editor's own example: 我→他, 男→女.
constexpr TCodePair WoTa{0xCED2, 0xCBFB};
constexpr TCodePair NanNv{0xC4D0, 0xC5AE};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray gbk(const QString& text)
{
    return CodePage::fromUnicode(CodePage::GBK, text);
}

std::unique_ptr<TConversionTable> tableOf(int type, const QList<TCodePair>& rows,
                                          bool transcode = false)
{
    auto codes = std::make_unique<TCodes>();
    codes->SchemeType = type;
    codes->Count = int(rows.size());
    std::copy(rows.begin(), rows.end(), codes->Entries.begin());
    return std::make_unique<TConversionTable>(*codes, u"t"_s, transcode);
}

// The pieces of a preview as "before|after" with a * for the replaced ones.
QStringList piecesOf(const TPreview& p)
{
    QStringList text;
    for (const TPreviewPiece& piece : p.Pieces)
        text << (piece.Replaced ? u"*"_s : QString()) + piece.Before + u'|' + piece.After;
    return text;
}

} // namespace

class TestOstrelCore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void outputNames_data();
    void outputNames();
    void planRefusesOverwritesAndSkipsSecondNames();
    void existingOutputsAreKeptOnRequest();
    void severalFilesAtOnceKeepTheListsOrder();
    void summaryLinesNameTheFileThenTheReason();
    void previewMarksReplacedCharacters_data();
    void previewMarksReplacedCharacters();
    void previewStopsAtItsLinesAndBytes();
    void commandLine_data();
    void commandLine();
    void commandLineLeavesOutNamesNotUtf8_data();
    void commandLineLeavesOutNamesNotUtf8();
    void openRequestRoundTripAndRefusals_data();
    void openRequestRoundTripAndRefusals();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // In the system's own separators, as the program names files to the user.
    QString path(const QString& name) const
    {
        return QDir::toNativeSeparators(m_dir->filePath(name));
    }
};

void TestOstrelCore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestOstrelCore::outputNames_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("output");
    QTest::newRow("beside") << u"/t/a.txt"_s << QString() << u"/t/a.繁简.txt"_s;
    QTest::newRow("last extension") << u"/t/x.tar.gz"_s << QString() << u"/t/x.tar.繁简.gz"_s;
    QTest::newRow("no extension") << u"/t/README"_s << QString() << u"/t/README.繁简"_s;
    QTest::newRow("leading dot") << u"/t/.profile"_s << QString() << u"/t/.profile.繁简"_s;
    QTest::newRow("dot in folder") << u"/t.d/name"_s << QString() << u"/t.d/name.繁简"_s;
    QTest::newRow("folder") << u"/t/a.txt"_s << u"/out"_s << u"/out/a.繁简.txt"_s;
}

void TestOstrelCore::outputNames()
{
    QFETCH(QString, input);
    QFETCH(QString, folder);
    QFETCH(QString, output);
    // Absolute on this system (on the current drive on Windows).
    QCOMPARE(QFileInfo(OutputPathFor(input, u"繁简"_s, folder)).absoluteFilePath(),
             QFileInfo(output).absoluteFilePath());
}

void TestOstrelCore::planRefusesOverwritesAndSkipsSecondNames()
{
#ifndef Q_OS_UNIX
    QSKIP("the symbolic link among the inputs needs rights that Windows gives only to administrators");
#endif
    // a.txt's output would be a.s.txt, which is an input itself; h2.txt is a
    // hard link to h.txt and l.txt a symbolic one; two inputs named b.txt go
    // into one folder.
    QVERIFY(QDir().mkpath(path(u"in2"_s)));
    for (const QString& name : {u"a.txt"_s, u"a.s.txt"_s, u"h.txt"_s, u"b.txt"_s, u"in2/b.txt"_s})
        writeFile(path(name), "A");
    QVERIFY(testkit::HardLink(path(u"h.txt"_s), path(u"h2.txt"_s)));
    QVERIFY(QFile::link(path(u"h.txt"_s), path(u"l.txt"_s)));
    const QStringList inputs{path(u"a.txt"_s),    path(u"a.s.txt"_s), path(u"h.txt"_s),
                             path(u"h2.txt"_s),   path(u"l.txt"_s),   path(u"b.txt"_s),
                             path(u"in2/b.txt"_s)};
    const std::vector<TBatchFile> plan = PlanBatch(inputs, u"s"_s, m_dir->path());
    using P = TBatchFile::TPlan;
    const QList<P> expected{P::Refused,   P::Convert, P::Convert, P::Duplicate,
                            P::Duplicate, P::Convert, P::Refused};
    QCOMPARE(int(plan.size()), int(expected.size()));
    for (size_t i = 0; i < plan.size(); ++i)
        QVERIFY2(plan[i].Plan == expected[int(i)],
                 qPrintable(plan[i].Input + u": " + plan[i].Reason));
    QCOMPARE(plan[0].Reason,
             u"输出文件 "_s + path(u"a.s.txt"_s) + u" 就是输入文件，不能覆盖输入"_s);
    QCOMPARE(plan[3].Reason, u"与 "_s + path(u"h.txt"_s) + u" 是同一个文件（另一个名字），跳过"_s);
    QVERIFY2(plan[6].Reason.contains(u"同名"_s) && plan[6].Reason.contains(path(u"b.txt"_s)),
             qPrintable(plan[6].Reason));
    QVERIFY(ExistingOutputs(plan).isEmpty());
}

void TestOstrelCore::existingOutputsAreKeptOnRequest()
{
    writeFile(path(u"a.txt"_s), "A");
    writeFile(path(u"b.txt"_s), "A");
    writeFile(path(u"b.s.txt"_s), "old");
    std::vector<TBatchFile> plan = PlanBatch({path(u"a.txt"_s), path(u"b.txt"_s)}, u"s"_s, {});
    QCOMPARE(ExistingOutputs(plan), QStringList{QDir::toNativeSeparators(path(u"b.s.txt"_s))});
    KeepExistingOutputs(plan);
    QVERIFY(plan[0].Plan == TBatchFile::TPlan::Convert);
    QVERIFY(plan[1].Plan == TBatchFile::TPlan::KeepExisting);
    QVERIFY(ExistingOutputs(plan).isEmpty());

    const QString scheme = testkit::WriteScheme(path(u"s.dtt"_s), 11, {{0x2041, 0x2042}});
    TBatchRun run(scheme, plan, false);
    run.Run();
    QCOMPARE(readFile(path(u"a.s.txt"_s)), QByteArray("B"));
    QCOMPARE(readFile(path(u"b.s.txt"_s)), QByteArray("old"));
    QVERIFY(SummaryText(run.Outcomes(), false)
                .contains(u"  "_s + path(u"b.txt"_s) + u"：输出文件 "_s + path(u"b.s.txt"_s) +
                          u" 已经存在，按选择保留，没有转换\n"_s));
}

void TestOstrelCore::severalFilesAtOnceKeepTheListsOrder()
{
    const QString scheme = testkit::WriteScheme(path(u"s.dtt"_s), 11, {{0x2041, 0x2042}});
    QStringList inputs;
    for (int i = 0; i < 12; ++i) {
        // Sizes that make later files finish first.
        inputs << path(u"t%1.txt"_s.arg(i));
        writeFile(inputs.last(), QByteArray((12 - i) * 20000, 'A') + QByteArray::number(i));
    }
    inputs.insert(5, path(u"gone.txt"_s));
    TBatchRun run(scheme, PlanBatch(inputs, u"s"_s, {}), false, {}, 4);
    QCOMPARE(run.Workers(), 4u);
    run.Run();
    QCOMPARE(int(run.Outcomes().size()), int(inputs.size()));
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const TFileOutcome& o = run.Outcomes()[size_t(i)];
        QCOMPARE(o.Input, inputs[i]);
        const bool gone = i == 5;
        QCOMPARE(o.State, gone ? TFileOutcome::TState::Failed : TFileOutcome::TState::Converted);
        if (!gone)
            QCOMPARE(readFile(o.Output).size(), readFile(inputs[i]).size());
    }
    QCOMPARE(run.FinishedFiles(), int(inputs.size()));
    QCOMPARE(run.DoneBytes(), run.TotalBytes());
    // One worker per core by default (at most 32).
    TBatchRun byCores(scheme, {}, false);
    QCOMPARE(byCores.Workers(), unsigned(ConvertCores()));
}

void TestOstrelCore::summaryLinesNameTheFileThenTheReason()
{
    using S = TFileOutcome::TState;
    TConvertCounts lossy;
    lossy.Replaced.Count = 2;
    lossy.Unmapped = {3, 7, TCharCode::Unicode(0x20AC)};
    TConvertCounts clean;
    clean.Replaced.Count = 5;
    const std::vector<TFileOutcome> outcomes{
        {u"/t/ok.txt"_s, u"/t/ok.s.txt"_s, S::Converted, clean, false, {}},
        {u"/t/lossy.txt"_s, u"/t/lossy.s.txt"_s, S::Converted, lossy, false, {}},
        {u"/t/gone.txt"_s, {}, S::Failed, {}, false, u"不存在"_s},
        {u"/t/h2.txt"_s,
         {},
         S::Skipped,
         {},
         false,
         u"与 /t/h.txt 是同一个文件（另一个名字），跳过"_s},
        {u"/t/late.txt"_s, u"/t/late.s.txt"_s, S::Converted, clean, true, {}},
    };
    // The names as the system writes them, compared in one form.
    const QString all = QDir::fromNativeSeparators(SummaryText(outcomes, true));
    QVERIFY2(
        all.startsWith(
            u"转换完成：按下取消时，文件都已转换完毕。\n已转换 3 个文件，共替换 12 个字符。\n"_s),
        qPrintable(all));
    for (const QString& line : QStringList{
             u"  /t/late.txt：取消时已经转换完毕，输出已保留\n"_s,
             u"  /t/lossy.txt："_s + LossText(lossy) + u"\n"_s,
             u"失败 1 个文件：\n  /t/gone.txt：不存在\n"_s,
             u"跳过 1 个文件：\n  /t/h2.txt：与 /t/h.txt 是同一个文件（另一个名字），跳过\n"_s})
        QVERIFY2(all.contains(line), qPrintable(all + u"\nlacks: "_s + line));
    QVERIFY(!all.contains(u"未转换"_s));

    // A cancel in time: what was not finished is counted, nothing of it stays.
    std::vector<TFileOutcome> cancelled = outcomes;
    cancelled.back().State = S::Cancelled;
    cancelled.back().FinishedAfterCancel = false;
    const QString stopped = SummaryText(cancelled, true);
    QVERIFY2(stopped.startsWith(u"转换已取消。\n已转换 2 个文件"_s), qPrintable(stopped));
    QVERIFY2(stopped.contains(u"未转换 1 个文件（已取消，没有留下不完整的输出）。"_s),
             qPrintable(stopped));
    QVERIFY(!stopped.contains(u"取消时已经转换完毕"_s));
}

void TestOstrelCore::previewMarksReplacedCharacters_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("input");
    QTest::addColumn<QStringList>("pieces");
    const QList<TCodePair> label6{WoTa, NanNv};
    QTest::newRow("GBK") << 11 << gbk(u"我是男生\r\n你好"_s) << int(TUnicodeForm::Auto)
                         << QStringList{u"*我|他"_s, u"是|是"_s, u"*男|女"_s,
                                        u"生\r\n你好|生\r\n你好"_s};
    // 我 U+6211 → 他 U+4ED6 in a Unicode scheme, the text UTF-16LE
    // without a mark: read so only when the form is chosen.
    const QByteArray utf16(reinterpret_cast<const char*>(u"a我b"), 6);
    QTest::newRow("UTF-16LE chosen") << 55 << utf16 << int(TUnicodeForm::Utf16LE)
                                     << QStringList{u"a|a"_s, u"*我|他"_s, u"b|b"_s};
    QTest::newRow("UTF-8 with its mark")
        << 55 << QByteArray("\xEF\xBB\xBF") + u"我我x"_s.toUtf8() << int(TUnicodeForm::Auto)
        << QStringList{u"*我我|他他"_s, u"x|x"_s};
    // A text in another encoding than the scheme's (GBK read as UTF-8): the
    // byte that is no character is shown alone, and the bytes after it as
    // the text reads them on both sides (C7 B9 is U+01F9).
    QTest::newRow("a byte that is no character")
        << 55 << QByteArray("\xCA\xC7\xB9x") << int(TUnicodeForm::Auto)
        << QStringList{u"\uFFFD\u01F9x|\uFFFD\u01F9x"_s};
    // The byte before 我 is written once 我 begins: 我 is still marked whole.
    QTest::newRow("a byte that is no character, then a row's")
        << 55 << QByteArray("\xCA") + u"我x"_s.toUtf8() << int(TUnicodeForm::Auto)
        << QStringList{u"\uFFFD|\uFFFD"_s, u"*我|他"_s, u"x|x"_s};
}

void TestOstrelCore::previewMarksReplacedCharacters()
{
    QFETCH(int, type);
    QFETCH(QByteArray, text);
    QFETCH(int, input);
    QFETCH(QStringList, pieces);
    const QList<TCodePair> rows =
        type == 55 ? QList<TCodePair>{{0x6211, 0x4ED6}} : QList<TCodePair>{WoTa, NanNv};
    const auto table = tableOf(type, rows);
    TConvertOptions options;
    options.Input = TUnicodeForm(input);
    const TPreview p = MakePreview(*table, options, text, true);
    QCOMPARE(piecesOf(p), pieces);
    QVERIFY(!p.More);

    // The after side is what the conversion of the whole text writes.
    writeFile(path(u"in.txt"_s), text);
    const TConvertResult whole =
        ConvertFile(*table, path(u"in.txt"_s), path(u"out.txt"_s), options);
    QString after;
    for (const TPreviewPiece& piece : p.Pieces)
        after += piece.After;
    const QByteArray written = readFile(path(u"out.txt"_s));
    QStringDecoder unicode(options.Input == TUnicodeForm::Utf16LE ? QStringConverter::Utf16LE
                                                                  : QStringConverter::Utf8);
    QCOMPARE(after, type == 55 ? QString(unicode.decode(written))
                               : CodePage::toUnicode(CodePage::GBK, written));
    QCOMPARE(p.Counts.Replaced.Count, whole.Counts.Replaced.Count);
}

void TestOstrelCore::previewStopsAtItsLinesAndBytes()
{
    const auto table = tableOf(11, {WoTa});
    // 41 lines: 40 shown, the text goes on.
    const QByteArray lines = gbk(u"我\n"_s).repeated(41);
    TPreview p = MakePreview(*table, {}, lines, true);
    QCOMPARE(p.Lines, PreviewLines);
    QVERIFY(p.More);
    QCOMPARE(p.Counts.Replaced.Count, qint64(40));

    // A file longer than what is read, cut inside a character: what is
    // shown ends before it.
    writeFile(path(u"long.txt"_s), QByteArray(PreviewBytes - 1, 'x') + gbk(u"我我"_s));
    p = PreviewFile(*table, {}, path(u"long.txt"_s));
    QVERIFY(p.More);
    QCOMPARE(p.Lines, 1);
    QString before;
    for (const TPreviewPiece& piece : p.Pieces)
        before += piece.Before;
    QCOMPARE(before, QString(PreviewBytes - 1, u'x'));

    // Nothing is read from what is no plain file.
    QVERIFY_THROWS_EXCEPTION(InOutError, PreviewFile(*table, {}, path(u"gone.txt"_s)));
    QVERIFY_THROWS_EXCEPTION(InOutError, PreviewFile(*table, {}, m_dir->path()));
}

void TestOstrelCore::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("schemes");
    QTest::addColumn<QStringList>("files");
    using A = TOstrelCommandLine::TAction;
    QTest::newRow("nothing") << QStringList{} << int(A::Run) << QStringList{} << QStringList{};
    // An absolute name stays as it is (with its drive on Windows).
#ifdef Q_OS_WIN
    const QString absolute = u"C:/x/b.txt"_s;
#else
    const QString absolute = u"/x/b.txt"_s;
#endif
    QTest::newRow("scheme and texts")
        << QStringList{u"--scheme"_s, u"s.dtt"_s, u"a.txt"_s, absolute} << int(A::Run)
        << QStringList{u"/cwd/s.dtt"_s} << QStringList{u"/cwd/a.txt"_s, absolute};
    QTest::newRow("-s and a .dtt among the files: --scheme is chosen, so last")
        << QStringList{u"other.DTT"_s, u"-s"_s, u"../s.dtt"_s} << int(A::Run)
        << QStringList{u"/cwd/other.DTT"_s, u"/s.dtt"_s} << QStringList{};
    QTest::newRow("-- before a name like an option")
        << QStringList{u"--"_s, u"--help"_s} << int(A::Run) << QStringList{}
        << QStringList{u"/cwd/--help"_s};
    QTest::newRow("Qt's own option passes")
        << QStringList{u"-platform"_s, u"offscreen"_s, u"a.txt"_s} << int(A::Run) << QStringList{}
        << QStringList{u"/cwd/a.txt"_s};
    QTest::newRow("help") << QStringList{u"a.txt"_s, u"--help"_s} << int(A::Help) << QStringList{}
                          << QStringList{};
    QTest::newRow("version") << QStringList{u"-V"_s} << int(A::Version) << QStringList{}
                             << QStringList{};
    QTest::newRow("unknown option")
        << QStringList{u"--bogus"_s} << int(A::Usage) << QStringList{} << QStringList{};
    QTest::newRow("scheme without its file")
        << QStringList{u"--scheme"_s} << int(A::Usage) << QStringList{} << QStringList{};
    QTest::newRow("scheme twice") << QStringList{u"-s"_s, u"a.dtt"_s, u"--scheme=b.dtt"_s}
                                  << int(A::Usage) << QStringList{} << QStringList{};
}

void TestOstrelCore::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, action);
    QFETCH(QStringList, schemes);
    QFETCH(QStringList, files);
    const TOstrelCommandLine c = ParseOstrelCommandLine(args, u"/cwd"_s);
    QCOMPARE(int(c.Action), action);
    // The names come back in the system's own separators.
    const auto native = [](const QStringList& names) {
        QStringList out;
        for (const QString& n : names)
            out << QDir::toNativeSeparators(n);
        return out;
    };
    QCOMPARE(c.Open.Schemes, native(schemes));
    QCOMPARE(c.Open.Files, native(files));
    QCOMPARE(c.Problem.isEmpty(), action != int(TOstrelCommandLine::TAction::Usage));
}

void TestOstrelCore::commandLineLeavesOutNamesNotUtf8_data()
{
    // Arguments whose bytes are not UTF-8 decode to other names (\xFF to
    // U+FFFD): they are left out, never taken as those names, and said.
    QTest::addColumn<QStringList>("values"); // as decoded
    QTest::addColumn<QList<qsizetype>>("invalidAt");
    QTest::addColumn<QStringList>("schemes");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("refused");
    QTest::newRow("a text") << QStringList{u"a.txt"_s, u"bad\uFFFD.txt"_s} << QList<qsizetype>{1}
                            << QStringList{} << QStringList{u"/cwd/a.txt"_s}
                            << u"参数不是有效的 UTF-8，不能用作文件名，没有添加：FIRST"_s;
    QTest::newRow("a text and --scheme's file")
        << QStringList{u"bad\uFFFD.txt"_s, u"b.txt"_s, u"--scheme"_s, u"s\uFFFD.dtt"_s}
        << QList<qsizetype>{0, 3} << QStringList{} << QStringList{u"/cwd/b.txt"_s}
        << u"2 个参数不是有效的 UTF-8，不能用作文件名，没有添加：FIRST 等"_s;
}

void TestOstrelCore::commandLineLeavesOutNamesNotUtf8()
{
    QFETCH(QStringList, values);
    QFETCH(QList<qsizetype>, invalidAt);
    QFETCH(QStringList, schemes);
    QFETCH(QStringList, files);
    QFETCH(QString, refused);
    Console::TArguments args;
    args.Values = values;
    args.InvalidAt = invalidAt;
    args.Invalid = u"first\\xFF"_s;
    const TOstrelCommandLine c = ParseOstrelCommandLine(args, u"/cwd"_s);
    QCOMPARE(int(c.Action), int(TOstrelCommandLine::TAction::Run));
    QStringList nativeFiles;
    for (const QString& f : files)
        nativeFiles << QDir::toNativeSeparators(f);
    QCOMPARE(c.Open.Schemes, schemes);
    QCOMPARE(c.Open.Files, nativeFiles);
    QCOMPARE(c.Refused, QString(refused).replace(u"FIRST"_s, args.Invalid));
}

void TestOstrelCore::openRequestRoundTripAndRefusals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("taken");
    const TOpenRequest request{{u"/方案/s.dtt"_s}, {u"/t/a b.txt"_s, u"/t/第一章.txt"_s}};
    const std::string good = EncodeOpenRequest(request);
    const QByteArray bytes(good.data(), qsizetype(good.size()));
    QTest::newRow("as encoded") << bytes << true;
    QTest::newRow("nothing to open") << QByteArray("ostrel-open-1\0", 14) << true;
    QTest::newRow("another format") << QByteArray("ostrel-open-2\0", 14) << false;
    QTest::newRow("not ended") << bytes.chopped(1) << false;
    QTest::newRow("a relative name") << QByteArray("ostrel-open-1\0fa.txt\0", 21) << false;
    QTest::newRow("a word of another kind") << QByteArray("ostrel-open-1\0x/a\0", 18) << false;
    QTest::newRow("an empty word") << QByteArray("ostrel-open-1\0\0", 15) << false;
    QTest::newRow("not UTF-8") << QByteArray("ostrel-open-1\0f/\xFF\0", 18) << false;
    QByteArray many("ostrel-open-1");
    many += '\0';
    for (int i = 0; i <= MaxOpenPaths; ++i)
        many += QByteArray("f/a", 3) + '\0';
    QTest::newRow("too many paths") << many << false;
}

void TestOstrelCore::openRequestRoundTripAndRefusals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, taken);
    const auto decoded = DecodeOpenRequest(bytes.toStdString());
    QCOMPARE(decoded.has_value(), taken);
    if (taken && !decoded->IsEmpty())
        QCOMPARE(*decoded,
                 (TOpenRequest{{u"/方案/s.dtt"_s}, {u"/t/a b.txt"_s, u"/t/第一章.txt"_s}}));
}

QTEST_MAIN(TestOstrelCore)
#include "tst_ostrel_core.moc"
