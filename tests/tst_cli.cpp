// telvora-cli as a user runs it: exit codes, messages, standard input and
// output, several inputs, the count rule in every command, check's findings.

#include "CodePage.h"
#include "Codes.h"
#include "Console.h"
#include "Files.h"
#include "Programs.h"
#include "Schemes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#endif


using B = QByteArray;
using Rows = QList<TCodePair>;

using testkit::FileBytes;
using testkit::MessageText;

namespace {

// A path as the programs name it in messages: with the system's separators.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace
using testkit::WriteFile;

namespace {

struct Result
{
    int status;
    B out;
    B err;
};

// Out, when given, receives standard output instead of the pipe (/dev/full:
// a full disk).
Result runCli(const QStringList& args, const B& input = {}, const QString& dir = {},
              const QString& out = {})
{
    testkit::TRunOptions options;
    options.Input = input;
    options.Folder = dir;
    options.OutputFile = out;
    const testkit::TRun r = testkit::RunProgram(QStringLiteral(TELVORA_CLI), args, options);
    return {r.Status(), r.Out, r.Err};
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void dump();
    void sort();
    void help();
    void messagesInTheMessageCodePage();
    void aRunThatDidNotEndIsNoExitCode_data();
    void aRunThatDidNotEndIsNoExitCode();
    void helpAndVersionToAFullDisk_data();
    void helpAndVersionToAFullDisk();
    void madeUpNameAsTyped_data();
    void madeUpNameAsTyped();
    void version_data();
    void version();
    void optionsEndAndValues();
    void usageErrors_data();
    void usageErrors();
    void checkExitCodes_data();
    void checkExitCodes();
    void countRule_data();
    void countRule();
    void checkFindings_data();
    void checkFindings();
    void checkJson();
    void checkEntriesAfterCount_data();
    void checkEntriesAfterCount();
    void standardStreams();
    void longSchemeOnStandardInputIsCountedNotKept();
    void convertSeveralInputs();
    void severalInputsJoined_data();
    void severalInputsJoined();
    void missingOutputFolderIsNamed_data();
    void missingOutputFolderIsNamed();
    void binarySchemeNotToATerminalUnasked();
    void neverOverItsInputUnderAnotherName_data();
    void neverOverItsInputUnderAnotherName();
    void convertNeverOverItsScheme_data();
    void convertNeverOverItsScheme();
    void forcedMadeUpNameIsNeverFollowed();
    void convertLosses_data();
    void convertLosses();
    void progressLineOnlyOnATerminal_data();
    void progressLineOnlyOnATerminal();
    void fileNameNotUtf8();
    void importRefusesMoreRowsThanASchemeHolds();
    void madeUpNamesReplaceNothing_data();
    void madeUpNamesReplaceNothing();
    void utf8RoundTrip_data();
    void utf8RoundTrip();
    void utf8Export();
    void utf8ImportRefusesWhatItCannotHold_data();
    void utf8ImportRefusesWhatItCannotHold();

private:
    QString writeScheme(const QString& name, int type, int count, const Rows& rows)
    {
        return testkit::WriteScheme(m_dir.filePath(name), type, rows, count);
    }
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir m_dir;
};

void TestCli::dump()
{
    const QString p = writeScheme(u"a.dtt"_qs, 15, 2, {{0xB0A1, 0x2041}, {0x2041, 0x0041}});
    const Result r = runCli({u"dump"_qs, p});
    QCOMPARE(r.status, 0);
    QCOMPARE(QString::fromUtf8(r.out), u"type=15 count=2\nB0A1 2041 啊 → ⁁\n2041 0041 A → A\n"_qs);
    QVERIFY(r.err.isEmpty());
}

void TestCli::sort()
{
    // Equal fronts in the editor's order (tst_cli_editor compares the bytes).
    const QString in =
        writeScheme(u"in.dtt"_qs, 11, 3, {{0xB0A1, 0x2031}, {0xB0A1, 0x2032}, {0x2041, 0x2033}});
    const QString out = path("out.dtt");
    const Result r = runCli({u"sort"_qs, in, out});
    QCOMPARE(r.status, 0);
    const Result d = runCli({u"dump"_qs, out});
    QCOMPARE(QString::fromUtf8(d.out),
             u"type=11 count=3\n2041 2033 A → 3\nB0A1 2032 啊 → 2\nB0A1 2031 啊 → 1\n"_qs);
    // The editor's Open depends on the table it had for a type outside the 25.
    const QString odd = writeScheme(u"odd.dtt"_qs, 16, 1, {{0x2041, 0x2042}});
    const Result refused = runCli({u"sort"_qs, odd, out});
    QCOMPARE(refused.status, 2);
    QVERIFY2(MessageText(refused.err).contains(u"方案类型 16 无效"), refused.err.constData());
}

// A program that never started, or was still running at the time-out, fails
// the test that ran it, saying which, and never reads as exit 0.
void TestCli::aRunThatDidNotEndIsNoExitCode_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("timeout");
    QTest::newRow("did not start") << path("no-such-program") << QStringList{} << 60000;
#ifdef Q_OS_WIN
    // A program's start alone (CreateProcessW returns before its libraries
    // are loaded) takes longer than a millisecond there.
    QTest::newRow("still running") << QStringLiteral(TELVORA_CLI) << QStringList{u"--version"_qs}
                                   << 1;
#else
    QTest::newRow("still running") << u"sleep"_qs << QStringList{u"60"_qs} << 100;
#endif
}

void TestCli::aRunThatDidNotEndIsNoExitCode()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(int, timeout);
    testkit::TRunOptions options;
    options.TimeoutMs = timeout;
    QEXPECT_FAIL("", "the run says that it did not end", Continue);
    const testkit::TRun r = testkit::RunProgram(program, args, options);
    QCOMPARE(r.Status(), -1);
    QVERIFY(!r.Ended);
}

void TestCli::help()
{
    const Result r = runCli({u"--help"_qs});
    QCOMPARE(r.status, 0);
    const QString text = MessageText(r.out);
    for (const char* c : {"check", "export", "import", "convert", "sort", "dump"})
        QVERIFY2(text.contains(u"  " + QString::fromUtf8(c)), c);
    QVERIFY(text.contains(u"退出码"));
    for (const QStringList& args : {QStringList{u"convert"_qs, u"--help"_qs},
                                    QStringList{u"convert"_qs, u"-h"_qs},
                                    QStringList{u"--help"_qs, u"convert"_qs}}) {
        const Result c = runCli(args);
        QCOMPARE(c.status, 0);
        QVERIFY(MessageText(c.out).startsWith(u"用法：telvora-cli convert"));
        QVERIFY(MessageText(c.out).contains(u"      --out-dir DIR"));
    }
}

void TestCli::messagesInTheMessageCodePage()
{
    // Standard error into a file (2> err.txt) and help into a pipe (| find
    // "dump") are read by type, find and PowerShell in the console's code
    // page, the OEM one without a console (936 under wine here); on POSIX
    // systems in UTF-8. Paths in them as the system writes them.
    const int cp = Console::MessageCodePage();
    if (testkit::UnderWine())
        QCOMPARE(cp, 936);
    if (cp != 65001 && !CodePage::isSupported(cp))
        QSKIP("the message code page is none of ours to write here");
    const auto encoded = [cp](const QString& text) {
        return cp == 65001 ? text.toUtf8() : CodePage::fromUnicode(cp, text);
    };
    const QString err = m_dir.filePath(u"err.txt"_qs);
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    p.setStandardErrorFile(err);
    p.start(QStringLiteral(TELVORA_CLI), {u"check"_qs, QDir::toNativeSeparators(u"没有/方案.dtt"_qs)});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 2);
    QCOMPARE(FileBytes(err), encoded(shown(u"telvora-cli: 没有/方案.dtt：不存在\n"_qs)));

    const Result help = runCli({u"--help"_qs});
    QCOMPARE(help.status, 0);
    QVERIFY2(help.out.contains(encoded(u"  dump        列出方案类型、条目数和每个条目的代码与字符\n"_qs)),
             help.out.constData());
}

void TestCli::version_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("--version") << QStringList{u"--version"_qs};
    QTest::newRow("-V") << QStringList{u"-V"_qs};
    QTest::newRow("after a command") << QStringList{u"check"_qs, u"-V"_qs};
    QTest::newRow("long, after a command") << QStringList{u"convert"_qs, u"--version"_qs};
}

void TestCli::version()
{
    QFETCH(QStringList, args);
    const Result r = runCli(args);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, B("telvora-cli " TELVORA_VERSION "\n"));
}

void TestCli::helpAndVersionToAFullDisk_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("--help") << QStringList{u"--help"_qs};
    QTest::newRow("a command's help") << QStringList{u"convert"_qs, u"-h"_qs};
    QTest::newRow("--version") << QStringList{u"--version"_qs};
    QTest::newRow("-V after a command") << QStringList{u"check"_qs, u"-V"_qs};
}

void TestCli::helpAndVersionToAFullDisk()
{
    // What did not arrive is no success: exit 2 and the reason, as for any
    // other write to standard output.
    QFETCH(QStringList, args);
    if (!QFile::exists(u"/dev/full"_qs))
        QSKIP("this system has no /dev/full");
    const Result r = runCli(args, {}, {}, u"/dev/full"_qs);
    QCOMPARE(r.status, 2);
    QCOMPARE(MessageText(r.err), u"telvora-cli: 标准输出：写入失败：磁盘空间不足（ENOSPC）\n"_qs);
}

void TestCli::madeUpNameAsTyped_data()
{
    QTest::addColumn<QString>("in");      // as typed, in the working folder
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("madeUp");  // the name the refusal gives
    QTest::newRow("import, a bare name") << u"keep.txt"_qs << u"import"_qs << u"keep.dtt"_qs;
    QTest::newRow("import, in a subfolder") << u"sub/keep.txt"_qs << u"import"_qs << u"sub/keep.dtt"_qs;
    QTest::newRow("export, a bare name") << u"keep.dtt"_qs << u"export"_qs << u"keep.txt"_qs;
    QTest::newRow("export, up and down")
        << u"../here/sub/keep.dtt"_qs << u"export"_qs << u"../here/sub/keep.txt"_qs;
}

void TestCli::madeUpNameAsTyped()
{
    // The made-up name is the input's, as the user typed it, with another
    // extension: "keep.dtt", not "./keep.dtt".
    QFETCH(QString, in);
    QFETCH(QString, command);
    QFETCH(QString, madeUp);
    QTemporaryDir dir;
    const QString here = dir.filePath(u"here"_qs);
    QVERIFY(QDir().mkpath(here + u"/sub"_qs));
    for (const QString& folder : QStringList{here, here + u"/sub"_qs}) {
        testkit::WriteScheme(folder + u"/keep.dtt"_qs, 11, {{0x2041, 0x2042}});
        WriteFile(folder + u"/keep.txt"_qs, B("A,B\r\n"));
    }
    QStringList line{command, in};
    if (command == u"import")
        line << u"--type=11"_qs;
    const Result r = runCli(line, {}, here);
    QCOMPARE(r.status, 2);
    QCOMPARE(MessageText(r.err), u"telvora-cli: "_qs + shown(madeUp) + u"：已存在（用 --force 覆盖）\n"_qs);
}

void TestCli::optionsEndAndValues()
{
    // After "--" and as an option's value, "--help" and "-h" are names.
    const QString scheme = writeScheme(u"opt.dtt"_qs, 11, 1, {{0x2041, 0x2042}});
    WriteFile(path("--help"), B("AA"));
    const Result named = runCli({u"convert"_qs, scheme, u"--"_qs, u"--help"_qs}, {}, m_dir.path());
    QCOMPARE(named.status, 0);
    QCOMPARE(named.out, B("BB"));
    const Result value = runCli({u"convert"_qs, scheme, u"-o"_qs, u"-h"_qs}, B("A"), m_dir.path());
    QCOMPARE(value.status, 0);
    QVERIFY(value.out.isEmpty());
    QCOMPARE(FileBytes(path("-h")), B("B"));
    // Short options together, a value in the same word.
    const Result joined = runCli({u"convert"_qs, scheme, path("--help"), u"-o"_qs + path("j.txt")});
    QCOMPARE(joined.status, 0);
    QCOMPARE(FileBytes(path("j.txt")), B("BB"));
}

void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no command") << QStringList{} << u"没有给出命令"_qs;
    QTest::newRow("unknown command") << QStringList{u"frob"_qs} << u"未知命令“frob”"_qs;
    QTest::newRow("unknown option before the command")
        << QStringList{u"--frob"_qs, u"check"_qs} << u"未知选项 --frob"_qs;
    QTest::newRow("dump without file") << QStringList{u"dump"_qs} << u"dump：需要一个参数"_qs;
    QTest::newRow("sort with one file")
        << QStringList{u"sort"_qs, u"a.dtt"_qs} << u"sort：需要两个参数"_qs;
    QTest::newRow("unknown option")
        << QStringList{u"check"_qs, u"a.dtt"_qs, u"--xml"_qs} << u"check：未知选项 --xml"_qs;
    QTest::newRow("unknown short option among known ones")
        << QStringList{u"convert"_qs, u"a.dtt"_qs, u"-hx"_qs} << u"未知选项 -x"_qs;
    QTest::newRow("option without value")
        << QStringList{u"convert"_qs, u"a.dtt"_qs, u"-o"_qs} << u"选项 -o 需要一个值"_qs;
    QTest::newRow("long option without value")
        << QStringList{u"convert"_qs, u"a.dtt"_qs, u"--out-dir"_qs} << u"选项 --out-dir 需要一个值"_qs;
    QTest::newRow("flag with a value")
        << QStringList{u"check"_qs, u"a.dtt"_qs, u"--json=yes"_qs} << u"选项 --json 不带值"_qs;
    // Which of two values was meant is not for the program to guess.
    QTest::newRow("value option given twice")
        << QStringList{u"import"_qs, u"a.txt"_qs, u"--type"_qs, u"11"_qs, u"--type=12"_qs}
        << u"选项 --type 只能给一次"_qs;
    QTest::newRow("value option twice under its two names")
        << QStringList{u"convert"_qs, u"a.dtt"_qs, u"-o"_qs, u"x"_qs, u"--output"_qs, u"y"_qs}
        << u"选项 -o 只能给一次"_qs;
    QTest::newRow("flag given twice")
        << QStringList{u"check"_qs, u"a.dtt"_qs, u"--json"_qs, u"--json"_qs}
        << u"选项 --json 只能给一次"_qs;
    QTest::newRow("-o with --out-dir")
        << QStringList{u"convert"_qs, u"a.dtt"_qs,     u"x"_qs, u"-o"_qs,
                       u"y"_qs,       u"--out-dir"_qs, u"."_qs}
        << u"不能同时使用"_qs;
    QTest::newRow("bad input encoding")
        << QStringList{u"convert"_qs, u"a.dtt"_qs, u"--input-encoding"_qs, u"latin1"_qs}
        << u"“latin1”无效"_qs;
    QTest::newRow("no threads")
        << QStringList{u"convert"_qs, u"a.dtt"_qs, u"--threads"_qs, u"0"_qs} << u"--threads 的值“0”无效"_qs;
    QTest::newRow("two inputs of one name")
        << QStringList{u"convert"_qs, u"a.dtt"_qs,     u"x/t.txt"_qs,
                       u"y/t.txt"_qs, u"--out-dir"_qs, u"."_qs}
        << u"有两个输入都叫 t.txt"_qs;
    QTest::newRow("import without type")
        << QStringList{u"import"_qs, u"a.txt"_qs} << u"需要 --type"_qs;
    QTest::newRow("import type 16")
        << QStringList{u"import"_qs, u"a.txt"_qs, u"--type"_qs, u"16"_qs} << u"方案类型“16”无效"_qs;
    QTest::newRow("import type 66")
        << QStringList{u"import"_qs, u"a.txt"_qs, u"-t66"_qs} << u"方案类型“66”无效"_qs;
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Result r = runCli(args, {}, m_dir.path());
    QCOMPARE(r.status, 2);
    QVERIFY(r.out.isEmpty());
    const QString err = MessageText(r.err);
    QVERIFY2(err.startsWith(u"telvora-cli: ") && err.contains(message), qPrintable(err));
    QVERIFY2(err.endsWith(u" --help）\n"), qPrintable(err));
    QCOMPARE(err.count(u'\n'), 1);
}

void TestCli::checkExitCodes_data()
{
    QTest::addColumn<B>("content"); // "/": a folder; empty: no file
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    // 0 clean, 1 findings, 2 trouble: a script tells them apart.
    B clean(TCodes::FileSize, '\0'), finding(TCodes::FileSize, '\0');
    clean[0] = finding[0] = 11;
    clean[4] = finding[4] = 1;
    clean[8] = finding[8] = finding[10] = 'A';
    clean[9] = clean[11] = finding[9] = finding[11] = ' ';
    clean[10] = 'B'; // A -> B; A -> A is a finding
    QTest::newRow("clean") << clean << 0 << QString();
    QTest::newRow("a finding") << finding << 1 << QString();
    QTest::newRow("missing") << B() << 2 << u"：不存在"_qs;
    // Said in Chinese, as Ostrel's list says it (the English text is the
    // editor's Open's).
    QTest::newRow("too short") << B(100, '\x0B') << 2 << u"：文件只有 100 字节，方案文件应为 88012 字节"_qs;
    QTest::newRow("a folder") << B("/") << 2 << u"：是文件夹"_qs;
}

void TestCli::checkExitCodes()
{
    QFETCH(B, content);
    QFETCH(int, status);
    QFETCH(QString, err);
    const QString file = path("exit.dtt");
    QFile::remove(file);
    QDir(file).removeRecursively();
    if (content == "/")
        QVERIFY(QDir().mkdir(file));
    else if (!content.isEmpty())
        WriteFile(file, content);
    const Result r = runCli({u"check"_qs, file});
    QCOMPARE(r.status, status);
    if (err.isEmpty())
        QVERIFY2(r.err.isEmpty(), r.err.constData());
    else
        QCOMPARE(MessageText(r.err).left(13 + file.size() + err.size()),
                 u"telvora-cli: " + shown(file) + err);
}

void TestCli::countRule_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("status");
    for (const char* c : {"dump", "sort", "check", "export", "convert"})
        for (int count : {-5, 0, 1, 22001, 22002, 30000}) {
            const bool valid = count == 1 || count == 22001;
            // A file that cannot serve as a scheme is trouble; for check it
            // is a finding.
            QTest::addRow("%s count %d", c, count)
                << QString::fromUtf8(c) << count << (valid ? 0 : strcmp(c, "check") ? 2 : 1);
        }
}

void TestCli::countRule()
{
    QFETCH(QString, command);
    QFETCH(int, count);
    QFETCH(int, status);
    // Rows that check finds nothing in: distinct fronts, valid GBK and Big5.
    Rows rows;
    for (int k = 0; k < TCodes::Capacity; ++k)
        rows << TCodePair{
            std::uint16_t(0x8140 + (k / 190) * 256 + (k % 190 < 63 ? k % 190 : k % 190 + 1)),
            0xF940}; // a Big5 character no front has
    const QString scheme =
        writeScheme(u"count.dtt"_qs, 12, count, rows.mid(0, std::clamp(count, 0, 22001)));
    const QString out = path("count-out");
    QFile::remove(out);
    QStringList args{command, scheme};
    if (command == u"sort" || command == u"export")
        args << out;
    if (command == u"convert")
        args << u"-o"_qs << out;
    const Result r = runCli(args, B("A\xB0\xA1"));
    QCOMPARE(r.status, status);
    if (status == 0) {
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        return;
    }
    const QString text = MessageText(command == u"check" ? r.out : r.err);
    QVERIFY2(text.contains(shown(scheme)) && text.contains(QString::number(count)) &&
                 text.contains(u"1 到 22001"),
             qPrintable(text));
    QVERIFY(!QFile::exists(out));
}

void TestCli::checkFindings_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QStringList>("lines"); // after "<file>: "
    const QString none;
    QTest::newRow("clean") << 12 << Rows{{0xB0A1, 0xA4A4}, {0x2041, 0x2042}} << QStringList{};
    QTest::newRow("run of equal neighbours")
        << 12
        << Rows{{0x2041, 0x2042},
                {0xB0A1, 0xA4A4},
                {0xB0A1, 0xA4A5},
                {0xB0A1, 0xA4A6},
                {0x2043, 0x2044}}
        << QStringList{u"第 2-4 行：相邻行的前列相同（B0 A1）"_qs};
    QTest::newRow("front equals back")
        << 11 << Rows{{0x2041, 0x2042}, {0xB0A1, 0xB0A1}}
        << QStringList{u"第 2 行：前列与后列相同（B0 A1 / B0 A1）"_qs};
    QTest::newRow("equal as shown: 0x2041 and 0x0041 are both A")
        << 11 << Rows{{0x2041, 0x0041}}
        << QStringList{
               u"第 1 行：前列与后列相同（20 41 / 00 41）"_qs,
               u"第 1 行：后列代码 00 41 不是 GBK 的有效字符：不是一个字符（第一个字节不是前导字节）"_qs};
    QTest::newRow("equal fronts apart")
        << 12 << Rows{{0xB0A1, 0xA4A4}, {0x2041, 0x2042}, {0xB0A1, 0xA4A5}}
        << QStringList{u"第 1、3 行：前列相同但不相邻（B0 A1）；转换时只有第 1 行起作用"_qs};
    QTest::newRow("lead byte alone")
        << 12 << Rows{{0x20B0, 0xA4A4}}
        << QStringList{
               u"第 1 行：前列代码 20 B0 不是 GBK 的有效字符：单独的前导字节，后面没有后续字节"_qs};
    QTest::newRow("lead byte without a trail byte")
        << 12 << Rows{{0xB020, 0xA4A4}}
        << QStringList{
               u"第 1 行：前列代码 B0 20 不是 GBK 的有效字符：前导字节后面没有有效的后续字节"_qs};
    QTest::newRow("pair Big5 does not map")
        << 12 << Rows{{0xB0A1, 0xA3FE}}
        << QStringList{u"第 1 行：后列代码 A3 FE 不是 Big5 的有效字符：代码页中没有这个字符"_qs};
    // Each end of both halves of the surrogate range.
    QTest::newRow("lone surrogates")
        << 55 << Rows{{0xD800, 0x0041}, {0x0042, 0xDBFF}, {0xDC00, 0x0043}, {0x0044, 0xDFFF}}
        << QStringList{
               u"第 1 行：前列代码 D8 00 不是 Unicode 的有效字符：单独的 UTF-16 代理项，不是一个字符"_qs,
               u"第 2 行：后列代码 DB FF 不是 Unicode 的有效字符：单独的 UTF-16 代理项，不是一个字符"_qs,
               u"第 3 行：前列代码 DC 00 不是 Unicode 的有效字符：单独的 UTF-16 代理项，不是一个字符"_qs,
               u"第 4 行：后列代码 DF FF 不是 Unicode 的有效字符：单独的 UTF-16 代理项，不是一个字符"_qs};
    QTest::newRow("just outside the surrogates")
        << 55 << Rows{{0xD7FF, 0xE000}} << QStringList{};
    QTest::newRow("scheme type 16")
        << 16 << Rows{{0xB0A1, 0xA4A4}}
        << QStringList{u"方案类型 16 无效（应为 11 到 55，两位各为 1 到 5）"_qs};
}

void TestCli::checkFindings()
{
    QFETCH(int, type);
    QFETCH(Rows, rows);
    QFETCH(QStringList, lines);
    const QString file = writeScheme(u"check.dtt"_qs, type, int(rows.size()), rows);
    const Result r = runCli({u"check"_qs, file});
    QStringList expected;
    for (const QString& l : lines)
        expected << shown(file) + u"：" + l;
    QCOMPARE(MessageText(r.out).split(u'\n', Qt::SkipEmptyParts), expected);
    QCOMPARE(r.status, lines.isEmpty() ? 0 : 1);
}

void TestCli::checkJson()
{
    // Every kind of finding at once, also the bytes after the last entry.
    auto c = std::make_unique<TCodes>();
    c->SchemeType = 12;
    c->Count = 4;
    const Rows rows{{0xB0A1, 0xA4A4}, {0xB0A1, 0xB0A1}, {0x2041, 0x2042}, {0xB0A1, 0x20B0}};
    std::copy(rows.begin(), rows.end(), c->Entries.begin());
    c->Entries[100] = {0x0001, 0};
    const QString file = path("all.dtt");
    c->SaveToFile(file);
    const Result r = runCli({u"check"_qs, file, u"--json"_qs});
    QCOMPARE(r.status, 1);
    QStringList kinds;
    for (const B& line : r.out.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        QCOMPARE(o.value(u"file").toString(), file);
        QVERIFY(!o.value(u"message").toString().isEmpty());
        kinds << o.value(u"kind").toString();
        if (o.value(u"kind").toString() == u"trailing-bytes")
            QVERIFY(o.value(u"message").toString().contains(u"偏移 408"));
    }
    QCOMPARE(kinds, (QStringList{u"equal-neighbours"_qs, u"front-equals-back"_qs,
                                 u"equal-fronts"_qs, u"invalid-code"_qs, u"trailing-bytes"_qs}));
}

void TestCli::checkEntriesAfterCount_data()
{
    QTest::addColumn<int>("index"); // of the stray entry; Count is 3
    QTest::addColumn<TCodePair>("entry");
    QTest::addColumn<QString>("finding"); // empty: none
    QTest::newRow("at index Count")
        << 3 << TCodePair{0x2041, 0}
        << u"最后一个条目之后有 1 个非零条目，第一个是第 4 个条目（偏移 20）"_qs;
    QTest::newRow("the last one, back only")
        << 22000 << TCodePair{0, 0x0100}
        << u"最后一个条目之后有 1 个非零条目，第一个是第 22001 个条目（偏移 88008）"_qs;
    QTest::newRow("the last row is no stray") << 2 << TCodePair{0xB0A1, 0xA4A4} << QString();
}

void TestCli::checkEntriesAfterCount()
{
    QFETCH(int, index);
    QFETCH(TCodePair, entry);
    QFETCH(QString, finding);
    auto c = std::make_unique<TCodes>();
    c->SchemeType = 12;
    c->Count = 3;
    c->Entries[0] = {0x2041, 0x2042};
    c->Entries[1] = {0x2043, 0x2044};
    c->Entries[2] = {0x2045, 0x2046};
    c->Entries[size_t(index)] = entry;
    const QString file = path("stray.dtt");
    c->SaveToFile(file);
    const Result r = runCli({u"check"_qs, file});
    QCOMPARE(MessageText(r.out), finding.isEmpty() ? QString() : shown(file) + u"：" + finding + u'\n');
    QCOMPARE(r.status, finding.isEmpty() ? 0 : 1);
}

void TestCli::standardStreams()
{
    const QString scheme = writeScheme(u"s.dtt"_qs, 12, 2, {{0xB0A1, 0xA4A4}, {0x2041, 0x2042}});
    const B schemeBytes = FileBytes(scheme);
    // A scheme read from standard input, written to standard output.
    const Result s = runCli({u"sort"_qs, u"-"_qs, u"-"_qs}, schemeBytes);
    QCOMPARE(s.status, 0);
    QCOMPARE(s.out.size(), TCodes::FileSize);
    QCOMPARE(QString::fromUtf8(runCli({u"dump"_qs, u"-"_qs}, s.out).out),
             u"type=12 count=2\n2041 2042 A → B\nB0A1 A4A4 啊 → 中\n"_qs);
    // A text through convert, standard input to standard output.
    const Result c = runCli({u"convert"_qs, scheme}, B("A\xB0\xA1\r\n"));
    QCOMPARE(c.status, 0);
    QCOMPARE(c.out, B("B\xA4\xA4\r\n"));
    // export to standard output: the editor's lines, CR LF.
    QCOMPARE(runCli({u"export"_qs, scheme, u"-"_qs}).out, B("\xB0\xA1,\xA4\xA4\r\nA,B\r\n"));
    // import from standard input to standard output.
    const Result i =
        runCli({u"import"_qs, u"-"_qs, u"--type"_qs, u"12"_qs}, B("\xB0\xA1,\xA4\xA4\r\nA,B\r\n"));
    QCOMPARE(i.status, 0);
    QCOMPARE(QString::fromUtf8(runCli({u"dump"_qs, u"-"_qs}, i.out).out),
             u"type=12 count=2\n2041 2042 A → B\nB0A1 A4A4 啊 → 中\n"_qs);
    // A short scheme on standard input names it.
    const Result bad = runCli({u"dump"_qs, u"-"_qs}, B("xyz"));
    QCOMPARE(bad.status, 2);
    QCOMPARE(MessageText(bad.err),
             u"telvora-cli: 标准输入：文件只有 3 字节，方案文件应为 88012 字节\n"_qs);
}

void TestCli::longSchemeOnStandardInputIsCountedNotKept()
{
#ifdef Q_OS_WIN
    QSKIP("the peak memory of one child is read through wait4, which Windows lacks");
#else
    // check - with 512 MiB on standard input: its size is said, and the tool
    // holds a scheme's worth of it, not all of it (the peak of this one
    // child, from wait4).
    constexpr qint64 Size = qint64(512) << 20;
    const QString in = writeScheme(u"long.dtt"_qs, 11, 1, {{0x2041, 0x2042}});
    QVERIFY(QFile::resize(in, Size)); // the rest a hole: no disk spent on it
    const QString out = path("out.txt");
    const QByteArray program = QFile::encodeName(QStringLiteral(TELVORA_CLI));
    const QByteArray inName = QFile::encodeName(in), outName = QFile::encodeName(out);
    char check[] = "check", dash[] = "-";
    char* argv[] = {const_cast<char*>(program.constData()), check, dash, nullptr};
    posix_spawn_file_actions_t actions;
    QCOMPARE(posix_spawn_file_actions_init(&actions), 0);
    posix_spawn_file_actions_addopen(&actions, 0, inName.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outName.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    QCOMPARE(spawned, 0);
    int status = 0;
    struct rusage usage{};
    QCOMPARE(::wait4(pid, &status, 0, &usage), pid);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 1); // a finding
    QVERIFY2(QString::fromUtf8(FileBytes(out)).contains(u"文件有 %1 字节"_qs.arg(Size)),
             FileBytes(out).constData());
    const qint64 peakBytes = qint64(usage.ru_maxrss) * 1024;
    QVERIFY2(peakBytes < Size / 3, qPrintable(u"peak %1 MiB"_qs.arg(peakBytes >> 20)));
#endif
}

void TestCli::progressLineOnlyOnATerminal_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<bool>("progress");
    const qint64 MiB = 1024 * 1024;
    QTest::newRow("over 64 MiB on a terminal") << 65 * MiB << true << true;
    QTest::newRow("over 64 MiB, standard error not a terminal") << 65 * MiB << false << false;
    QTest::newRow("64 MiB on a terminal") << 64 * MiB << true << false;
}

void TestCli::progressLineOnlyOnATerminal()
{
    QFETCH(qint64, size);
    QFETCH(bool, terminal);
    QFETCH(bool, progress);
    const QString scheme = writeScheme(u"p.dtt"_qs, 12, 1, {{0xB0A1, 0xA4A4}});
    const QString in = path("big.txt"), out = path("big.out");
    {
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(size)); // NUL bytes, read back at full speed
    }
    const QStringList args = {u"convert"_qs, scheme, in, u"-o"_qs, out};
    B shown;
    if (terminal) {
#ifdef Q_OS_WIN
        QSKIP("script(1) gives a POSIX terminal; a Windows console is not made by a test");
#endif
        // script(1) runs the command with a terminal as its standard streams
        // and copies what it writes there.
        QProcess p;
        p.start(u"script"_qs, {u"-qec"_qs, QStringLiteral(TELVORA_CLI) + u' ' + args.join(u' '),
                               u"/dev/null"_qs});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        shown = p.readAllStandardOutput();
    } else {
        const Result r = runCli(args);
        QCOMPARE(r.status, 0);
        shown = r.err;
    }
    QCOMPARE(QFileInfo(out).size(), size);
    // One status line, drawn over itself and erased at the end: the last
    // thing on the terminal is a line of spaces between two returns.
    QCOMPARE(shown.contains(B(B("已完成 0/1 个文件，0.0/") + B::number(double(size) / 1e6, 'f', 1) + " MB")),
             progress);
    if (progress) {
        const qsizetype last = shown.lastIndexOf('\r', shown.size() - 2);
        QVERIFY(shown.endsWith('\r') && last >= 0);
        QCOMPARE(shown.mid(last + 1, shown.size() - last - 2).trimmed(), B());
    } else {
        QVERIFY2(shown.isEmpty(), shown.constData());
    }
    QFile::remove(in);
    QFile::remove(out);
}

void TestCli::convertSeveralInputs()
{
    const QString scheme = writeScheme(u"g.dtt"_qs, 12, 1, {{0xB0A1, 0xA4A4}});
    QDir(m_dir.path()).mkdir(u"in"_qs);
    QDir(m_dir.path()).mkdir(u"out"_qs);
    WriteFile(path("in/a.txt"), B("\xB0\xA1"
                                  "a"));
    WriteFile(path("in/b.txt"), B("b\xB0\xA1"));
    const Result r = runCli({u"convert"_qs, scheme, path("in/a.txt"), path("in/missing.txt"),
                             path("in/b.txt"), u"--out-dir"_qs, path("out")});
    // The missing one is named, the others are converted all the same.
    QCOMPARE(r.status, 2);
    QCOMPARE(MessageText(r.err).trimmed(),
             u"telvora-cli: " + shown(path("in/missing.txt")) + u"：不存在");
    QCOMPARE(FileBytes(path("out/a.txt")), B("\xA4\xA4"
                                             "a"));
    QCOMPARE(FileBytes(path("out/b.txt")), B("b\xA4\xA4"));
    QVERIFY(!QFile::exists(path("out/missing.txt")));

    // Never over an input, in any command that reads one file and writes another.
    const Result same =
        runCli({u"convert"_qs, scheme, path("in/a.txt"), u"--out-dir"_qs, path("in")});
    QCOMPARE(same.status, 2);
    QVERIFY(MessageText(same.err).contains(u"输出文件就是输入文件"));
    QCOMPARE(FileBytes(path("in/a.txt")), B("\xB0\xA1") + 'a');
    const B schemeBytes = FileBytes(scheme);
    QCOMPARE(runCli({u"export"_qs, scheme, scheme}).status, 2);
    QCOMPARE(FileBytes(scheme), schemeBytes);
    QCOMPARE(runCli({u"import"_qs, path("in/a.txt"), path("in/a.txt"), u"--type=12"_qs}).status, 2);
    QCOMPARE(FileBytes(path("in/a.txt")), B("\xB0\xA1") + 'a');
}

void TestCli::severalInputsJoined_data()
{
    QTest::addColumn<QString>("output"); // "-" or a file name
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<B>("joined"); // standard output, or the file afterwards
    QTest::addColumn<int>("status");
    const B a("\xA4\xA4" "a"), b("b\xA4\xA4");
    QTest::newRow("standard output, in order") << u"-"_qs << QStringList{u"a"_qs, u"b"_qs} << a + b << 0;
    QTest::newRow("standard output, one missing")
        << u"-"_qs << QStringList{u"b"_qs, u"missing"_qs, u"a"_qs} << b + a << 2;
    QTest::newRow("-o FILE, in order") << u"joined.txt"_qs << QStringList{u"a"_qs, u"b"_qs} << a + b << 0;
    QTest::newRow("-o FILE, one missing: nothing written")
        << u"joined.txt"_qs << QStringList{u"a"_qs, u"missing"_qs, u"b"_qs} << B("old") << 2;
    QTest::newRow("-o FILE that is an input")
        << u"b"_qs << QStringList{u"a"_qs, u"b"_qs} << B("b\xB0\xA1") << 2;
}

void TestCli::severalInputsJoined()
{
    QFETCH(QString, output);
    QFETCH(QStringList, inputs);
    QFETCH(B, joined);
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString scheme = testkit::WriteScheme(dir.filePath(u"g.dtt"_qs), 12, {{0xB0A1, 0xA4A4}});
    WriteFile(dir.filePath(u"a"_qs), B("\xB0\xA1" "a"));
    WriteFile(dir.filePath(u"b"_qs), B("b\xB0\xA1"));
    if (output != u"-" && !inputs.contains(output))
        WriteFile(dir.filePath(output), B("old"));
    QStringList args{u"convert"_qs, scheme};
    args += inputs;
    if (output != u"-")
        args << u"-o"_qs << output;
    const Result r = runCli(args, {}, dir.path());
    QCOMPARE(r.status, status);
    QCOMPARE(output == u"-" ? r.out : FileBytes(dir.filePath(output)), joined);
    if (inputs.contains(u"missing"_qs))
        QCOMPARE(MessageText(r.err), u"telvora-cli: missing：不存在\n"_qs);
    else if (status != 0)
        QVERIFY2(MessageText(r.err).contains(u"输出文件就是输入文件"), r.err.constData());
}

void TestCli::missingOutputFolderIsNamed_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString scheme = u"s.dtt"_qs;
    const QString missing = u"telvora-cli: nowhere/sub/out.txt：文件夹 nowhere/sub 不存在\n"_qs;
    QTest::newRow("convert -o") << QStringList{u"convert"_qs, scheme, u"t.txt"_qs, u"-o"_qs,
                                               u"nowhere/sub/out.txt"_qs}
                                << missing;
    QTest::newRow("export OUT") << QStringList{u"export"_qs, scheme, u"nowhere/sub/out.txt"_qs}
                                << missing;
    QTest::newRow("sort OUT") << QStringList{u"sort"_qs, scheme, u"nowhere/sub/out.txt"_qs}
                              << missing;
    QTest::newRow("convert --out-dir")
        << QStringList{u"convert"_qs, scheme, u"t.txt"_qs, u"--out-dir"_qs, u"nowhere/sub"_qs}
        << u"telvora-cli: nowhere/sub：输出文件夹不存在\n"_qs;
    QTest::newRow("convert --out-dir, a file")
        << QStringList{u"convert"_qs, scheme, u"t.txt"_qs, u"--out-dir"_qs, u"t.txt"_qs}
        << u"telvora-cli: t.txt：不是文件夹，不能作为输出文件夹\n"_qs;
}

void TestCli::missingOutputFolderIsNamed()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    testkit::WriteScheme(dir.filePath(u"s.dtt"_qs), 11, {{0x2041, 0x2042}});
    WriteFile(dir.filePath(u"t.txt"_qs), B("A"));
    const Result r = runCli(args, {}, dir.path());
    QCOMPARE(r.status, 2);
    QCOMPARE(MessageText(r.err), shown(message));
}

void TestCli::binarySchemeNotToATerminalUnasked()
{
#ifdef Q_OS_WIN
    QSKIP("script(1) gives a POSIX terminal; a Windows console is not made by a test");
#endif
    // script(1) gives the command a terminal for its standard streams.
    const QString text = path("term.txt");
    WriteFile(text, B("A,B\r\n"));
    const auto onTerminal = [&](const QString& args) {
        const testkit::TRun r = testkit::RunProgram(
            u"script"_qs, {u"-qec"_qs,
                           QStringLiteral(TELVORA_CLI) + u" import - --type 11 " + args + u" < " + text,
                           u"/dev/null"_qs});
        return std::pair{r.Status(), r.Out};
    };
    const auto [refused, said] = onTerminal({});
    QCOMPARE(refused, 2);
    QVERIFY2(said.contains("标准输出：是终端，不写入二进制的方案文件"), said.constData());
    const auto [written, bytes] = onTerminal(u"-o -"_qs);
    QCOMPARE(written, 0);
    QVERIFY(bytes.size() >= TCodes::FileSize);
    // Not a terminal: a pipe takes the scheme as ever.
    const Result piped = runCli({u"import"_qs, u"-"_qs, u"--type"_qs, u"11"_qs}, B("A,B\r\n"));
    QCOMPARE(piped.status, 0);
    QCOMPARE(piped.out.size(), TCodes::FileSize);
}

void TestCli::neverOverItsInputUnderAnotherName_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("hardLink");
    for (const char* command : {"export", "import", "convert"}) {
        QTest::addRow("%s, hard link", command) << QString::fromUtf8(command) << true;
        QTest::addRow("%s, symbolic link", command) << QString::fromUtf8(command) << false;
    }
}

void TestCli::neverOverItsInputUnderAnotherName()
{
    QFETCH(QString, command);
    QFETCH(bool, hardLink);
    const QString scheme = writeScheme(u"s.dtt"_qs, 11, 1, {{0x2041, 0x2042}});
    WriteFile(path("t.txt"), B("A,B\r\n"));
    const QString in = command == u"export" ? scheme : path("t.txt");
    const QString other = path("other.out");
    QFile::remove(other);
    if (hardLink) {
        QVERIFY(testkit::HardLink(in, other));
    } else {
#ifdef Q_OS_WIN
        QSKIP("QFile::link makes a shortcut on Windows, not a second name of the file");
#endif
        QVERIFY(QFile::link(in, other));
    }
    const B before = FileBytes(in);

    QStringList args{command};
    if (command == u"convert")
        args << scheme << in << u"-o"_qs << other;
    else
        args << in << other;
    if (command == u"import")
        args << u"--type=11"_qs;
    const Result r = runCli(args);
    QCOMPARE(r.status, 2);
    QVERIFY2(MessageText(r.err).contains(u"输出文件就是输入文件"), r.err.constData());
    QCOMPARE(FileBytes(in), before);
}

void TestCli::convertNeverOverItsScheme_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("-o the scheme") << u"same"_qs;
    QTest::newRow("-o a hard link to it") << u"hard"_qs;
    QTest::newRow("-o a symbolic link to it") << u"symbolic"_qs;
    QTest::newRow("--out-dir where it lies, an input of its name") << u"dir"_qs;
}

void TestCli::convertNeverOverItsScheme()
{
    // The text would replace the scheme it is being converted with.
    QFETCH(QString, how);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(u"texts"_qs)));
    const QString scheme = testkit::WriteScheme(dir.filePath(u"s.dtt"_qs), 11, {{0x2041, 0x2042}});
    const B before = FileBytes(scheme);
    QString text = dir.filePath(u"in.txt"_qs);
    QStringList args{u"convert"_qs, scheme};
    if (how == u"dir") {
        text = dir.filePath(u"texts/s.dtt"_qs); // named like the scheme
        WriteFile(text, B("AAA"));
        args << text << u"--out-dir"_qs << dir.path();
    } else {
        WriteFile(text, B("AAA"));
        QString out = scheme;
        if (how == u"hard") {
            out = dir.filePath(u"other.txt"_qs);
            QVERIFY(testkit::HardLink(scheme, out));
        } else if (how == u"symbolic") {
#ifdef Q_OS_WIN
            QSKIP("QFile::link makes a shortcut on Windows, not a second name of the file");
#endif
            out = dir.filePath(u"other.txt"_qs);
            QVERIFY(QFile::link(scheme, out));
        }
        args << text << u"-o"_qs << out;
    }
    const Result r = runCli(args);
    QCOMPARE(r.status, 2);
    QVERIFY2(MessageText(r.err).contains(u"输出文件就是所用的方案文件"), r.err.constData());
    QCOMPARE(FileBytes(scheme), before);
}

void TestCli::forcedMadeUpNameIsNeverFollowed()
{
    // --force lets a made-up name replace a file, never follow a link that
    // someone put under it (to a file of ours elsewhere).
#ifdef Q_OS_WIN
    QSKIP("symbolic links need rights that Windows gives only to administrators");
#endif
    QTemporaryDir dir;
    const QString scheme = testkit::WriteScheme(dir.filePath(u"keep.dtt"_qs), 11, {{0x2041, 0x2042}});
    const QString elsewhere = dir.filePath(u"elsewhere.txt"_qs);
    WriteFile(elsewhere, B("mine"));
    QVERIFY(QFile::link(elsewhere, dir.filePath(u"keep.txt"_qs)));
    const Result r = runCli({u"export"_qs, scheme, u"--force"_qs});
    QCOMPARE(r.status, 2);
    QVERIFY2(MessageText(r.err).contains(u"符号链接"), r.err.constData());
    QCOMPARE(FileBytes(elsewhere), B("mine"));
}

void TestCli::convertLosses_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<B>("text");
    QTest::addColumn<QString>("loss");
    // What happened first, in words, then the code.
    const QString undecodable = u"第 %1 行：有字节不是 %3 中的字符（%2）"_qs;
    const QString unmapped = u"第 %1 行：“%3” 在 %4 中没有，写成了替代字符（%2）"_qs;
    QTest::newRow("GBK lead byte before a line feed")
        << 11 << QStringList() << B("A\n\x81\n") << undecodable.arg(u"2"_qs, u"81"_qs, u"GBK"_qs);
    QTest::newRow("Big5 unassigned pair")
        << 22 << QStringList() << B("\xA4\xA4\xA1\x80") << undecodable.arg(u"1"_qs, u"A1 80"_qs, u"Big5"_qs);
    QTest::newRow("Korean Hangul that Big5 lacks")
        << 32 << QStringList{u"--transcode"_qs} << B("x\r\n\xB0\xA1")
        << unmapped.arg(u"2"_qs, u"B0 A1"_qs, u"가"_qs, u"Big5"_qs);
    QTest::newRow("a byte Japanese lacks")
        << 44 << QStringList() << B("\xFD") << undecodable.arg(u"1"_qs, u"FD"_qs, u"日码"_qs);
    QTest::newRow("invalid UTF-8")
        << 55 << QStringList() << B("A\nA\n\xFF") << undecodable.arg(u"3"_qs, u"FF"_qs, u"UTF-8"_qs);
    QTest::newRow("UTF-16 lone surrogate")
        << 55 << QStringList() << B("\xFF\xFE\x00\xD8\x41\x00", 6)
        << undecodable.arg(u"1"_qs, u"U+D800"_qs, u"UTF-16LE"_qs);
    QTest::newRow("Thai that GBK lacks")
        << 51 << QStringList() << QString::fromUtf8("A\u0E01").toUtf8()
        << unmapped.arg(u"1"_qs, u"U+0E01"_qs, u"\u0E01"_qs, u"GBK"_qs);
}

void TestCli::convertLosses()
{
    QFETCH(int, type);
    QFETCH(QStringList, options);
    QFETCH(B, text);
    QFETCH(QString, loss);
    const QString scheme = writeScheme(u"s.dtt"_qs, type, 1, {{0x2041, 0x2042}});
    const QString in = path("in.txt");
    WriteFile(in, text);
    QFile::remove(path("out.txt"));
    QFile::remove(path("new.txt"));
    WriteFile(path("kept.txt"), B("old"));
    const QStringList convert = QStringList{u"convert"_qs, scheme, in} + options;

    // Converted all the same, with one warning line.
    Result r = runCli(convert + QStringList{u"-o"_qs, path("out.txt")});
    QCOMPARE(r.status, 0);
    QCOMPARE(MessageText(r.err), testkit::AsMessage(u"telvora-cli: " + shown(in) + u"：警告：" + loss + u'\n'));
    const B converted = FileBytes(path("out.txt"));
    QVERIFY(!converted.isEmpty());

    // Under --strict an error: no new file, an old one kept, nothing left
    // behind; so it does not say that anything was written as a substitute.
    const QString error = testkit::AsMessage(u"telvora-cli: " + shown(in) + u"：" +
                                             QString(loss).remove(u"，写成了替代字符"_qs) + u'\n');
    for (const char* target : {"new.txt", "kept.txt"}) {
        r = runCli(convert + QStringList{u"--strict"_qs, u"-o"_qs, path(target)});
        QCOMPARE(r.status, 1);
        QCOMPARE(MessageText(r.err), error);
    }
    QVERIFY(!QFileInfo::exists(path("new.txt")));
    QCOMPARE(FileBytes(path("kept.txt")), B("old"));
    QCOMPARE(QDir(m_dir.path()).entryList({u".tvr*"_qs}, QDir::Files | QDir::Hidden), QStringList());

    // To standard output, a file is converted in memory first: nothing is
    // written. From standard input what was written stays; the status tells.
    r = runCli(convert + QStringList{u"--strict"_qs});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, B());
    r = runCli(QStringList{u"convert"_qs, scheme, u"-"_qs, u"--strict"_qs} + options, text);
    QCOMPARE(r.status, 1);
    QCOMPARE(MessageText(r.err),
             testkit::AsMessage(u"telvora-cli: 标准输入：" +
                                QString(loss).remove(u"，写成了替代字符"_qs) + u'\n'));
    QCOMPARE(r.out, converted);
}

void TestCli::fileNameNotUtf8()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names are UTF-16: no argument can be a name that is not UTF-8");
#endif
    // caf\xE9.dtt must not become caf\uFFFD.dtt: the command refuses it and
    // touches no file.
    const QString lookalike = writeScheme(QStringLiteral("caf\uFFFD.dtt"), 11, 3,
                                          {{0x2043, 1}, {0x2042, 2}, {0x2041, 3}});
    const B before = FileBytes(lookalike);
    for (const char* command : {"sort", "dump", "convert"}) {
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        p.start(u"/bin/sh"_qs,
                {u"-c"_qs, u"exec \"$0\" \"$1\" \"$(printf 'caf\\351.dtt')\" caf\uFFFD.dtt"_qs,
                 QStringLiteral(TELVORA_CLI), QString::fromUtf8(command)});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 2);
        const QString err = MessageText(p.readAllStandardError());
        QVERIFY2(err.contains(u"caf\\xE9.dtt") && err.contains(u"不是有效的 UTF-8"),
                 qPrintable(err));
        QVERIFY(p.readAllStandardOutput().isEmpty());
        QCOMPARE(FileBytes(lookalike), before);
    }
}

void TestCli::importRefusesMoreRowsThanASchemeHolds()
{
    // 22001 rows are left after the blank ones go: taken; one more: refused.
    B text = " , \r\n\r\n";
    for (int k = 0; k < TCodes::Capacity; ++k)
        text += QByteArray::number(k) + ",x\r\n";
    const QString in = path("many.txt"), out = path("many.dtt");
    WriteFile(in, text);
    QCOMPARE(runCli({u"import"_qs, in, out, u"--type"_qs, u"11"_qs}).status, 0);
    QVERIFY(runCli({u"dump"_qs, out}).out.startsWith("type=11 count=22001\n"));
    QVERIFY(QFile::remove(out));

    WriteFile(in, text + "22001,x");
    const Result r = runCli({u"import"_qs, in, out, u"--type"_qs, u"11"_qs});
    QCOMPARE(r.status, 2);
    QCOMPARE(MessageText(r.err).trimmed(),
             u"telvora-cli: " + shown(in) + u"：去掉空行后超过 22001 行，方案文件容纳不下");
    QVERIFY(!QFile::exists(out));
}

void TestCli::madeUpNamesReplaceNothing_data()
{
    QTest::addColumn<QStringList>("args"); // after the input
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("target");   // the file the command writes
    QTest::addColumn<QString>("existing"); // "file", "dangling link" or empty
    QTest::addColumn<int>("status");
    for (const char* command : {"export", "import"}) {
        const QString c = QString::fromUtf8(command);
        const QString made = c == u"export" ? u"keep.txt"_qs : u"keep.dtt"_qs;
        QTest::addRow("%s, made-up name free", command) << QStringList{} << c << made << QString() << 0;
        QTest::addRow("%s, made-up name taken", command) << QStringList{} << c << made << u"file"_qs << 2;
        QTest::addRow("%s, made-up name a dangling link", command)
            << QStringList{} << c << made << u"dangling link"_qs << 2;
        QTest::addRow("%s, made-up name taken, --force", command)
            << QStringList{u"--force"_qs} << c << made << u"file"_qs << 0;
        QTest::addRow("%s, made-up name taken, -f", command)
            << QStringList{u"-f"_qs} << c << made << u"file"_qs << 0;
        QTest::addRow("%s, OUT named", command)
            << QStringList{u"named.out"_qs} << c << u"named.out"_qs << u"file"_qs << 0;
        QTest::addRow("%s, -o named", command)
            << QStringList{u"-o"_qs, u"named.out"_qs} << c << u"named.out"_qs << u"file"_qs << 0;
        QTest::addRow("%s, OUT and -o", command)
            << QStringList{u"a.out"_qs, u"-o"_qs, u"named.out"_qs} << c << u"named.out"_qs
            << u"file"_qs << 2;
    }
    QTest::newRow("export --csv, made-up name taken")
        << QStringList{u"--csv"_qs} << u"export"_qs << u"keep.csv"_qs << u"file"_qs << 2;
}

void TestCli::madeUpNamesReplaceNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, command);
    QFETCH(QString, target);
    QFETCH(QString, existing);
    QFETCH(int, status);
    // keep.txt was imported into keep.dtt, or keep.dtt exported to keep.txt:
    // the other one is there already.
    QTemporaryDir dir;
    const QString scheme = testkit::WriteScheme(dir.filePath(u"keep.dtt"_qs), 11, {{0x2041, 0x2042}});
    const QString text = dir.filePath(u"keep.txt"_qs);
    WriteFile(text, B("A,B\r\nC,D\r\n"));
    const QString in = command == u"export" ? scheme : text;
    const QString out = dir.filePath(target);
    if (out != in)
        QFile::remove(out);
    const B old("old, not to be lost\r\n");
    if (existing == u"file" && out != in)
        WriteFile(out, old);
    if (existing == u"dangling link")
        QVERIFY(QFile::link(dir.filePath(u"nowhere"_qs), out));
    const B before = FileBytes(out);

    QStringList line{command, in};
    line += args;
    if (command == u"import")
        line << u"--type=11"_qs;
    const Result r = runCli(line, {}, dir.path());
    QCOMPARE(r.status, status);
    if (status == 0) {
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        QVERIFY(FileBytes(out) != before);
        return;
    }
    QCOMPARE(FileBytes(out), before);
    if (existing == u"dangling link")
        QVERIFY(!QFile::exists(dir.filePath(u"nowhere"_qs)));
    const QString err = MessageText(r.err);
    if (args.size() < 3)
        QCOMPARE(err, u"telvora-cli: " + shown(out) + u"：已存在（用 --force 覆盖）\n");
    else
        QVERIFY2(err.contains(u"输出文件给了两次"), qPrintable(err));
}

void TestCli::utf8RoundTrip_data()
{
    QTest::addColumn<int>("type");
    for (int front = 1; front <= 5; ++front)
        for (int back = 1; back <= 5; ++back)
            QTest::addRow("type %d", front * 10 + back) << front * 10 + back;
}

void TestCli::utf8RoundTrip()
{
    QFETCH(int, type);
    // Characters of each encoding: one byte, two bytes, and for Unicode
    // beyond Latin-1; empty cells and the dagger an empty Unicode cell
    // becomes once saved.
    const QList<QList<std::uint16_t>> samples = {
        {},
        {0xB0A1, 0xD6D0, 0x2041, 0xA1EA, 0x2020},         // 啊 中 A ￡ (empty)
        {0xA4A4, 0xA440, 0x2042, 0xA1B0, 0x2020},         // 中 一 B ︵
        {0xB0A1, 0xC7D1, 0x2043, 0xA1A4, 0x2020},         // 가 한 C ·
        {0x82A0, 0x889F, 0x2044, 0x8140, 0x20B1},         // あ 亜 D (ideographic space) ｱ
        {0x4E2D, 0x0041, 0x00E9, 0x20AC, 0x2020, 0xD55C}, // 中 A é € † 한
    };
    const auto& front = samples[type / 10];
    const auto& back = samples[type % 10];
    Rows rows;
    for (qsizetype k = 0; k < 12; ++k)
        rows << TCodePair{front[k % front.size()], back[(k + 1) % back.size()]};
    // The scheme as the editor saves it is what a round trip must give back.
    const QString crafted = writeScheme(u"crafted.dtt"_qs, type, int(rows.size()), rows);
    const QString saved = path("saved.dtt"), text = path("utf8.txt"), back2 = path("again.dtt");
    QCOMPARE(runCli({u"sort"_qs, crafted, saved}).status, 0);
    const Result e = runCli({u"export"_qs, saved, text, u"--encoding"_qs, u"utf-8"_qs});
    QCOMPARE(e.status, 0);
    QVERIFY(FileBytes(text).startsWith("\xEF\xBB\xBF"));
    QVERIFY(QByteArrayView(FileBytes(text)).isValidUtf8());
    const Result i = runCli({u"import"_qs, text, back2, u"-t"_qs, QString::number(type),
                             u"--encoding=UTF-8"_qs});
    QVERIFY2(i.status == 0, i.err.constData());
    QCOMPARE(FileBytes(back2).toHex(' '), FileBytes(saved).toHex(' '));
}

void TestCli::utf8Export()
{
    // GBK front, Unicode back: 啊 (B0 A1) -> 中 (U+4E2D), A -> empty.
    const QString scheme =
        writeScheme(u"u8.dtt"_qs, 15, 3, {{0xB0A1, 0x4E2D}, {0x2041, 0x2020}, {0xD6D0, 0x0020}});
    const Result r = runCli({u"export"_qs, scheme, u"-"_qs, u"-e"_qs, u"utf8"_qs});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, B("\xEF\xBB\xBF" "啊,中\r\nA,†\r\n中, \r\n"));
    // A code that is no character of its column cannot be written as text.
    const QString lone = writeScheme(u"lone.dtt"_qs, 12, 2, {{0x2041, 0x2042}, {0x20B0, 0xA4A4}});
    const Result bad = runCli({u"export"_qs, lone, path("lone.txt"), u"--encoding"_qs, u"utf-8"_qs});
    QCOMPARE(bad.status, 1);
    QCOMPARE(MessageText(bad.err),
             u"telvora-cli: " + shown(lone) + u"：第 2 行：前列代码 20 B0 不是 GBK 中的一个字符，不能写成 UTF-8\n");
    QVERIFY(!QFile::exists(path("lone.txt")));
    const Result wrong = runCli({u"export"_qs, lone, u"-"_qs, u"--encoding"_qs, u"latin1"_qs});
    QCOMPARE(wrong.status, 2);
    QVERIFY(MessageText(wrong.err).contains(u"“latin1”无效"));
}

void TestCli::utf8ImportRefusesWhatItCannotHold_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<B>("text");
    QTest::addColumn<QString>("reason");
    QTest::newRow("invalid UTF-8 on line 2")
        << 11 << B("A,B\r\n\xE4\xB8,C\r\n") << u"第 2 行：不是有效的 UTF-8"_qs;
    QTest::newRow("a Korean letter for a GBK column")
        << 15 << B("A,B\r\n한,中\r\n") << u"第 2 行：“한”（U+D55C）不是 GBK 中的字符"_qs;
    QTest::newRow("beyond the BMP for Big5")
        << 52 << B("A,\xF0\x9F\x98\x80\r\n") << u"第 1 行：“😀”（U+1F600）不是 Big5 中的字符"_qs;
}

void TestCli::utf8ImportRefusesWhatItCannotHold()
{
    QFETCH(int, type);
    QFETCH(B, text);
    QFETCH(QString, reason);
    const QString in = path("bad-u8.txt"), out = path("bad-u8.dtt");
    QFile::remove(out);
    // Asked for, or said by the mark.
    for (const QStringList& how : {QStringList{u"--encoding=utf-8"_qs}, QStringList{}}) {
        WriteFile(in, how.isEmpty() ? B("\xEF\xBB\xBF") + text : text);
        const Result r =
            runCli(QStringList{u"import"_qs, in, out, u"--type"_qs, QString::number(type)} + how);
        QCOMPARE(r.status, 1);
        // The character is quoted as the message's code page can hold it.
        QCOMPARE(MessageText(r.err),
                 testkit::AsMessage(u"telvora-cli: " + shown(in) + u"：" + reason + u'\n'));
        QVERIFY(!QFile::exists(out));
    }
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
