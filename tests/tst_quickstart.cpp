// telvora-cli's quick start against the whole program: a run it does itself
// ends as the whole program ends it (the output's bytes and mode, what is
// said, the exit code, what is left in the folder), and a run it cannot do
// so goes to the whole program untouched.
//
// The quick start is run from a folder of its own, without the whole program
// beside it: a run it handed over then fails to start the whole program, so
// a run that succeeds there was its own.

#include "CodePage.h"
#include "CodePageMap.h"
#include "Files.h"
#include "Schemes.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/xattr.h>

using namespace Qt::StringLiterals;
using namespace testkit;

// The tables the quick start was built with.
namespace built {
#include "codepage_tables.inc"
}

namespace {

struct TRun
{
    int Status = -1;
    QByteArray Out, Err;
};

TRun run(const QString& program, const QStringList& args, const QString& folder,
         const QString& standardOutput = {}, QIODevice::OpenMode mode = QIODevice::Truncate)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    if (!standardOutput.isEmpty())
        p.setStandardOutputFile(standardOutput, mode);
    p.start(program, args);
    p.closeWriteChannel(); // an empty standard input
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

int modeOf(const QString& path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QByteArray utf16le(const QString& s, bool mark)
{
    QByteArray b = mark ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (const QChar c : s)
        b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return b;
}

// A folder to run in: the scheme, the inputs, and the output as it was.
struct TCase
{
    int Type = 12;
    QList<TCodePair> Rows;
    QList<QByteArray> Inputs;
    QStringList Options; // besides SCHEME IN... and -o out.txt
    std::optional<QByteArray> OldOutput;
    int OldMode = 0644;
    bool Leftover = false; // an interrupted save's temporary file is there
};

void lay(const QString& folder, const TCase& c)
{
    QDir().mkpath(folder);
    WriteScheme(folder + u"/s.dtt"_s, c.Type, c.Rows);
    for (qsizetype k = 0; k < c.Inputs.size(); ++k)
        WriteFile(folder + u"/in"_s + QString::number(k) + u".txt"_s, c.Inputs[k]);
    if (c.OldOutput) {
        WriteFile(folder + u"/out.txt"_s, *c.OldOutput);
        ::chmod(QFile::encodeName(folder + u"/out.txt"_s).constData(), mode_t(c.OldMode));
    }
    if (c.Leftover) {
        WriteFile(folder + u"/.tvrleftover.tmp"_s, "half");
        MakeOld(folder + u"/.tvrleftover.tmp"_s, 3600);
    }
}

QStringList argsOf(const TCase& c)
{
    QStringList args{u"convert"_s, u"s.dtt"_s};
    for (qsizetype k = 0; k < c.Inputs.size(); ++k)
        args << u"in"_s + QString::number(k) + u".txt"_s;
    return args + c.Options;
}

// GBK 中 (D6D0) to Big5 中 (A4A4); 国 (B9FA) has no row.
const QList<TCodePair> GbkRows = {{0xD6D0, 0xA4A4}, {0xB9FA, 0xB0EA}, {0x2041, 0x2042}};

// A case through the GBK to Big5 rows above.
TCase gbkCase(const QList<QByteArray>& inputs, const QStringList& options)
{
    TCase c;
    c.Rows = GbkRows;
    c.Inputs = inputs;
    c.Options = options;
    return c;
}

// A run of the quick start alone that it handed over: the whole program is
// not there to start.
bool handedOver(const TRun& r)
{
    return r.Status == 2 && r.Err.startsWith("telvora-cli: 不能启动 ") && r.Err.contains("telvora-cli-full");
}

} // namespace

class TestQuickStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void builtTablesAreTheConverters();
    void sameAsWholeProgram_data();
    void sameAsWholeProgram();
    void standardOutputThatFails();
    void standardOutputThatIsAnInput();
    void schemeLargerThanItsRecord();
    void fifoIsLeftToTheWholeProgram();
    void lockedSchemeIsLeftToTheWholeProgram();
    void handsOver_data();
    void handsOver();

private:
    QTemporaryDir m_base;
    QString m_quick; // the quick start alone in its folder
};

void TestQuickStart::initTestCase()
{
    QVERIFY(m_base.isValid());
    QVERIFY(QDir().mkpath(m_base.filePath(u"alone"_s)));
    m_quick = m_base.filePath(u"alone/telvora-cli"_s);
    QVERIFY(QFile::copy(QStringLiteral(TELVORA_CLI), m_quick));
    QVERIFY(QFile::setPermissions(m_quick, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// What the quick start converts with is what the whole program reads from
// the platform's converter at its start, code for code.
void TestQuickStart::builtTablesAreTheConverters()
{
    struct TBuilt
    {
        int CodePage;
        const bool *Lead, *Trail;
        const char16_t* Units;
        const std::uint16_t* Codes;
        std::uint16_t Substitute;
        const std::uint32_t* Supplementary;
    };
    using namespace built;
    for (const TBuilt& b : {TBuilt{936, Lead936, Trail936, Units936, Codes936, Substitute936, Supplementary936},
                            TBuilt{950, Lead950, Trail950, Units950, Codes950, Substitute950, Supplementary950},
                            TBuilt{949, Lead949, Trail949, Units949, Codes949, Substitute949, Supplementary949},
                            TBuilt{932, Lead932, Trail932, Units932, Codes932, Substitute932, Supplementary932}}) {
        const TCodePageDecoding& d = CodePageDecoding(b.CodePage);
        const TCodePageEncoding& e = CodePageEncoding(b.CodePage);
        QVERIFY(std::equal(d.Lead.begin(), d.Lead.end(), b.Lead));
        QVERIFY(std::equal(d.Trail.begin(), d.Trail.end(), b.Trail));
        QVERIFY(std::equal(d.Units.begin(), d.Units.end(), b.Units));
        QVERIFY(std::equal(e.Codes.begin(), e.Codes.end(), b.Codes));
        QCOMPARE(b.Substitute, CodePageSubstitute(b.CodePage));
        // Beyond U+FFFF: those listed, and a sample of the rest.
        QSet<char32_t> listed;
        for (const std::uint32_t* p = b.Supplementary; p[0] != 0; p += 2) {
            QCOMPARE(CodePageCodeOfSupplementary(b.CodePage, char32_t(p[0])), std::uint16_t(p[1]));
            listed << char32_t(p[0]);
        }
        for (char32_t c = 0x10000; c <= 0x10FFFF; c += 0x1F3)
            if (!listed.contains(c))
                QCOMPARE(CodePageCodeOfSupplementary(b.CodePage, c), std::uint16_t(0));
    }
}

void TestQuickStart::sameAsWholeProgram_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<TCodePair>>("rows");
    QTest::addColumn<QList<QByteArray>>("inputs");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("warns");

    const QByteArray gbk = "A\xD6\xD0\xB9\xFA\n\xB0\xA1 ok\n";
    // Lead bytes followed by no trail byte, and one at the very end.
    const QByteArray broken = "x\n\x81\x7Fy\xD6\n\xD6";
    const QList<QStringList> o = {{u"-o"_s, u"out.txt"_s}};
    QTest::newRow("GBK to Big5, rows and unmatched characters")
        << 12 << GbkRows << QList<QByteArray>{gbk} << o[0] << false;
    QTest::newRow("undecodable bytes and a lead byte at the end")
        << 12 << GbkRows << QList<QByteArray>{broken} << o[0] << true;
    QTest::newRow("transcoded, with characters Big5 lacks")
        << 12 << GbkRows << QList<QByteArray>{gbk + "\xA8\xA6\xD3\xEE\n"}
        << QStringList{u"--transcode"_s, u"-o"_s, u"out.txt"_s} << true;
    QTest::newRow("an empty text") << 12 << GbkRows << QList<QByteArray>{QByteArray()} << o[0] << false;
    QTest::newRow("three texts into one file, one that loses characters")
        << 12 << GbkRows << QList<QByteArray>{gbk, broken, gbk} << o[0] << true;
    QTest::newRow("Big5 to GBK") << 21 << QList<TCodePair>{{0xA4A4, 0xD6D0}}
                                 << QList<QByteArray>{"\xA4\xA4\xA4\xA5 \xF9\xFE\n"} << o[0] << false;
    QTest::newRow("Japanese, one-byte katakana")
        << 44 << QList<TCodePair>{{0x20B1, 0x20B2}} << QList<QByteArray>{"\xB1\xB3\x82\xA0\x81\n"}
        << o[0] << true;
    QTest::newRow("Korean to Unicode, written as UTF-16 with its mark")
        << 35 << QList<TCodePair>{{0xB0A1, 0x4E00}} << QList<QByteArray>{"\xB0\xA1\xB0\xA2 a\n"}
        << QStringList{u"--output-encoding"_s, u"UTF-16LE"_s, u"-o"_s, u"out.txt"_s} << false;
    const QString wide = u"中文 \U0001F600 x\n"_s;
    QTest::newRow("UTF-8 with a mark, beyond U+FFFF, invalid bytes")
        << 55 << QList<TCodePair>{{0x4E2D, 0x6587}}
        << QList<QByteArray>{"\xEF\xBB\xBF" + wide.toUtf8() + "\xC0\xAF\xED\xA0\x80\n"} << o[0] << true;
    QTest::newRow("UTF-16 read by its mark, written big-endian")
        << 55 << QList<TCodePair>{{0x4E2D, 0x6587}} << QList<QByteArray>{utf16le(wide, true)}
        << QStringList{u"--output-encoding=utf16be"_s, u"-o"_s, u"out.txt"_s} << false;
    QTest::newRow("Unicode to GBK, a character beyond U+FFFF lost")
        << 51 << QList<TCodePair>{{0x4E2D, 0xD6D0}} << QList<QByteArray>{wide.toUtf8() + "\xE2\x82\xAC"}
        << QStringList{u"--input-encoding"_s, u"utf-8"_s, u"-o"_s, u"out.txt"_s} << true;
    QTest::newRow("three texts to standard output, one that loses characters")
        << 12 << GbkRows << QList<QByteArray>{gbk, broken, gbk} << QStringList() << true;
    QTest::newRow("options before, between and after the names")
        << 12 << GbkRows << QList<QByteArray>{gbk}
        << QStringList{u"--threads"_s, u"3"_s, u"--output=out.txt"_s, u"--strict"_s} << false;
}

void TestQuickStart::sameAsWholeProgram()
{
    QFETCH(int, type);
    QFETCH(QList<TCodePair>, rows);
    QFETCH(QList<QByteArray>, inputs);
    QFETCH(QStringList, options);
    QFETCH(bool, warns);

    // New, over an old file of a mode of its own with an interrupted save's
    // leftover beside it, and under a narrow umask.
    for (const int variant : {0, 1, 2}) {
        TCase c;
        c.Type = type;
        c.Rows = rows;
        c.Inputs = inputs;
        c.Options = options;
        if (variant == 1) {
            c.OldOutput = QByteArray(100000, 'z');
            c.OldMode = 02640;
            c.Leftover = true;
        }
        const mode_t mask = ::umask(variant == 2 ? 077 : 022);
        static int runs = 0;
        const QString tag = QString::number(++runs);
        const QString quick = m_base.filePath(u"q"_s + tag), whole = m_base.filePath(u"w"_s + tag);
        lay(quick, c);
        lay(whole, c);
        const TRun q = run(m_quick, argsOf(c), quick);
        const TRun w = run(QStringLiteral(TELVORA_CLI_FULL), argsOf(c), whole);
        ::umask(mask);
        QCOMPARE(q.Err, w.Err);
        QCOMPARE(q.Out, w.Out);
        QCOMPARE(q.Status, 0);
        QCOMPARE(w.Status, 0);
        QCOMPARE(q.Err.contains("警告"), warns);
        QCOMPARE(FileBytes(quick + u"/out.txt"_s), FileBytes(whole + u"/out.txt"_s));
        QCOMPARE(modeOf(quick + u"/out.txt"_s), modeOf(whole + u"/out.txt"_s));
        QCOMPARE(FolderEntries(quick), FolderEntries(whole));
    }
}

// A standard output that takes nothing (a full disk) is said for each text,
// as the whole program says it, and the run fails.
void TestQuickStart::standardOutputThatFails()
{
    const TCase c = gbkCase({"A\xD6\xD0\n", "B\x81\x7F\n"}, {});
    const QString quick = m_base.filePath(u"full-q"_s), whole = m_base.filePath(u"full-w"_s);
    lay(quick, c);
    lay(whole, c);
    const TRun q = run(m_quick, argsOf(c), quick, u"/dev/full"_s);
    const TRun w = run(QStringLiteral(TELVORA_CLI_FULL), argsOf(c), whole, u"/dev/full"_s);
    QCOMPARE(q.Status, 2);
    QCOMPARE(w.Status, 2);
    QCOMPARE(q.Err, w.Err);
    QCOMPARE(q.Err.count("标准输出：写入失败：磁盘空间不足（ENOSPC）"), 2);
}

// "convert s.dtt in1.txt in0.txt >> in0.txt": in0.txt is refused (it would be
// read back while written, until the disk is full), in1.txt is converted.
void TestQuickStart::standardOutputThatIsAnInput()
{
    const TCase c = gbkCase({"A\xD6\xD0\n", "A\n"}, {u"--threads"_s, u"1"_s});
    QStringList args = argsOf(c);
    args.swapItemsAt(2, 3); // in1.txt first
    const QString alone = m_base.filePath(u"append-a"_s), with = m_base.filePath(u"append-q"_s),
                  whole = m_base.filePath(u"append-w"_s);
    for (const QString& folder : {alone, with, whole})
        lay(folder, c);
    const TRun a = run(m_quick, args, alone, alone + u"/in0.txt"_s, QIODevice::Append);
    QVERIFY2(handedOver(a), a.Err.constData());
    const TRun q = run(QStringLiteral(TELVORA_CLI), args, with, with + u"/in0.txt"_s, QIODevice::Append);
    const TRun w = run(QStringLiteral(TELVORA_CLI_FULL), args, whole, whole + u"/in0.txt"_s, QIODevice::Append);
    QCOMPARE(w.Status, 2);
    QCOMPARE(w.Err, QByteArray("telvora-cli: in0.txt：标准输出就是这个输入文件，不能把转换结果写进输入\n"));
    QCOMPARE(FileBytes(whole + u"/in0.txt"_s), QByteArray("A\xD6\xD0\nB\n"));
    QCOMPARE(q.Status, w.Status);
    QCOMPARE(q.Err, w.Err);
    QCOMPARE(FileBytes(with + u"/in0.txt"_s), FileBytes(whole + u"/in0.txt"_s));
}

// Only the record is read: what follows it, however large, is not.
void TestQuickStart::schemeLargerThanItsRecord()
{
    const TCase c = gbkCase({"A\xD6\xD0\n"}, {u"-o"_s, u"out.txt"_s});
    const QString folder = m_base.filePath(u"sparse"_s);
    lay(folder, c);
    QFile scheme(folder + u"/s.dtt"_s);
    QVERIFY(scheme.resize(50LL << 30)); // sparse: no disk taken
    const TRun q = run(m_quick, argsOf(c), folder);
    QCOMPARE(q.Err, QByteArray());
    QCOMPARE(q.Status, 0);
    QCOMPARE(FileBytes(folder + u"/out.txt"_s), QByteArray("B\xA4\xA4\n"));
}

// A FIFO is read by the whole program; the quick start does not open it, so
// that nothing of what comes through it is lost, and waits for no writer.
void TestQuickStart::fifoIsLeftToTheWholeProgram()
{
    const TCase c = gbkCase({}, {u"pipe"_s, u"-o"_s, u"out.txt"_s});
    const QString alone = m_base.filePath(u"fifo-a"_s), with = m_base.filePath(u"fifo-w"_s);
    for (const QString& folder : {alone, with}) {
        lay(folder, c);
        QVERIFY(MakeFifo(folder + u"/pipe"_s));
    }
    const TRun a = run(m_quick, argsOf(c), alone);
    QVERIFY2(handedOver(a), a.Err.constData());

    QProcess p;
    p.setWorkingDirectory(with);
    p.start(QStringLiteral(TELVORA_CLI), argsOf(c));
    QFile pipe(with + u"/pipe"_s);
    QVERIFY(pipe.open(QIODevice::WriteOnly)); // once the whole program reads it
    pipe.write("A\xD6\xD0\n");
    pipe.close();
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(FileBytes(with + u"/out.txt"_s), QByteArray("B\xA4\xA4\n"));
}

// A scheme that a save holds locked (one written in place) is read once the
// save is done: the whole program waits for it; the quick start does not.
void TestQuickStart::lockedSchemeIsLeftToTheWholeProgram()
{
    const TCase c = gbkCase({"A\n"}, {u"-o"_s, u"out.txt"_s});
    const QString folder = m_base.filePath(u"locked"_s);
    lay(folder, c);
    const int fd = ::open(QFile::encodeName(folder + u"/s.dtt"_s).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(fd >= 0);
    struct flock request{};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    QCOMPARE(::fcntl(fd, F_OFD_SETLK, &request), 0);
    const TRun a = run(m_quick, argsOf(c), folder);
    ::close(fd);
    QVERIFY2(handedOver(a), a.Err.constData());
    QCOMPARE(FileBytes(folder + u"/out.txt"_s), QByteArray("<unreadable>"));
}

void TestQuickStart::handsOver_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("setUp"); // what is done to the folder first

    QTest::newRow("--strict and a text that loses characters")
        << QStringList{u"convert"_s, u"s.dtt"_s, u"lossy.txt"_s, u"--strict"_s, u"-o"_s, u"out.txt"_s}
        << QString();
    QTest::newRow("standard input") << QStringList{u"convert"_s, u"s.dtt"_s, u"-"_s} << QString();
    QTest::newRow("standard input after --, beside a file named -")
        << QStringList{u"convert"_s, u"s.dtt"_s, u"-o"_s, u"out.txt"_s, u"--"_s, u"-"_s} << u"dash"_s;
    QTest::newRow("-o -") << QStringList{u"convert"_s, u"s.dtt"_s, u"in.txt"_s, u"-o"_s, u"-"_s}
                          << QString();
    QTest::newRow("--out-dir")
        << QStringList{u"convert"_s, u"s.dtt"_s, u"in.txt"_s, u"--out-dir"_s, u"sub"_s} << u"sub"_s;
    QTest::newRow("the output is the input")
        << QStringList{u"convert"_s, u"s.dtt"_s, u"in.txt"_s, u"-o"_s, u"in.txt"_s} << QString();
    QTest::newRow("the output is the input under another name")
        << QStringList{u"convert"_s, u"s.dtt"_s, u"in.txt"_s, u"-o"_s, u"out.txt"_s} << u"hardlink"_s;
    QTest::newRow("the output is a link")
        << QStringList{u"convert"_s, u"s.dtt"_s, u"in.txt"_s, u"-o"_s, u"out.txt"_s} << u"symlink"_s;
    QTest::newRow("the output has extended attributes")
        << QStringList{u"convert"_s, u"s.dtt"_s, u"in.txt"_s, u"-o"_s, u"out.txt"_s} << u"xattr"_s;
    QTest::newRow("an output through ..")
        << QStringList{u"convert"_s, u"s.dtt"_s, u"in.txt"_s, u"-o"_s, u"sub/../out.txt"_s} << u"sub"_s;
    // sub/../in.txt is another file where sub is a link; the whole program
    // refuses the output as the input by their names.
    QTest::newRow("an input through .., named as the output")
        << QStringList{u"convert"_s, u"s.dtt"_s, u"sub/../in.txt"_s, u"-o"_s, u"in.txt"_s} << u"linked sub"_s;
    QTest::newRow("a text above the quick size")
        << QStringList{u"convert"_s, u"s.dtt"_s, u"big.txt"_s, u"-o"_s, u"out.txt"_s} << QString();
    QTest::newRow("a missing text")
        << QStringList{u"convert"_s, u"s.dtt"_s, u"none.txt"_s, u"-o"_s, u"out.txt"_s} << QString();
    QTest::newRow("a scheme of no valid count")
        << QStringList{u"convert"_s, u"bad.dtt"_s, u"in.txt"_s, u"-o"_s, u"out.txt"_s} << QString();
    QTest::newRow("an unknown option")
        << QStringList{u"convert"_s, u"s.dtt"_s, u"in.txt"_s, u"-o"_s, u"out.txt"_s, u"--fast"_s} << QString();
    QTest::newRow("an option given twice")
        << QStringList{u"convert"_s, u"s.dtt"_s, u"in.txt"_s, u"-o"_s, u"out.txt"_s, u"--output=b.txt"_s}
        << QString();
    QTest::newRow("an invalid encoding")
        << QStringList{u"convert"_s, u"s.dtt"_s, u"in.txt"_s, u"--input-encoding"_s, u"latin1"_s, u"-o"_s,
                       u"out.txt"_s}
        << QString();
    QTest::newRow("--threads 0")
        << QStringList{u"convert"_s, u"s.dtt"_s, u"in.txt"_s, u"--threads"_s, u"0"_s, u"-o"_s, u"out.txt"_s}
        << QString();
    QTest::newRow("another command") << QStringList{u"dump"_s, u"s.dtt"_s} << QString();
    QTest::newRow("--version") << QStringList{u"--version"_s} << QString();
}

void TestQuickStart::handsOver()
{
    QFETCH(QStringList, args);
    QFETCH(QString, setUp);

    const auto lay = [&](const QString& folder) {
        QDir().mkpath(folder);
        WriteScheme(folder + u"/s.dtt"_s, 12, GbkRows);
        WriteScheme(folder + u"/bad.dtt"_s, 12, GbkRows, 0);
        WriteFile(folder + u"/in.txt"_s, "A\xD6\xD0\n");
        WriteFile(folder + u"/lossy.txt"_s, "A\x81\x7F\n");
        WriteFile(folder + u"/big.txt"_s, QByteArray(300 * 1024, 'a'));
        WriteFile(folder + u"/out.txt"_s, "old");
        if (setUp == u"dash")
            WriteFile(folder + u"/-"_s, "A\n");
        if (setUp == u"linked sub") {
            QDir().mkpath(folder + u"/real/inner"_s);
            WriteFile(folder + u"/real/in.txt"_s, "A\xD6\xD0\n");
            QFile::link(u"real/inner"_s, folder + u"/sub"_s);
            QFile::remove(folder + u"/in.txt"_s);
        }
        if (setUp == u"sub")
            QDir().mkpath(folder + u'/' + setUp);
        if (setUp == u"hardlink") {
            QFile::remove(folder + u"/out.txt"_s);
            HardLink(folder + u"/in.txt"_s, folder + u"/out.txt"_s);
        }
        if (setUp == u"symlink") {
            WriteFile(folder + u"/target.txt"_s, "old");
            QFile::remove(folder + u"/out.txt"_s);
            QFile::link(u"target.txt"_s, folder + u"/out.txt"_s);
        }
        if (setUp == u"xattr")
            ::setxattr(QFile::encodeName(folder + u"/out.txt"_s).constData(), "user.note", "x", 1, 0);
    };
    static int runs = 0;
    const QString tag = QString::number(++runs);
    const QString alone = m_base.filePath(u"alone-"_s + tag), with = m_base.filePath(u"with-"_s + tag),
                  whole = m_base.filePath(u"whole-"_s + tag);
    lay(alone);
    lay(with);
    lay(whole);
    const QStringList before = FolderEntries(alone);
    const QByteArray old = FileBytes(alone + u"/out.txt"_s);

    // Alone, it hands the run over before it has done anything.
    const TRun a = run(m_quick, args, alone);
    QVERIFY2(handedOver(a), a.Err.constData());
    QCOMPARE(FolderEntries(alone), before);
    QCOMPARE(FileBytes(alone + u"/out.txt"_s), old);

    // With the whole program beside it, the run is the whole program's.
    const TRun q = run(QStringLiteral(TELVORA_CLI), args, with);
    const TRun w = run(QStringLiteral(TELVORA_CLI_FULL), args, whole);
    QCOMPARE(q.Status, w.Status);
    QCOMPARE(q.Out, w.Out);
    QCOMPARE(q.Err, w.Err);
    QCOMPARE(FileBytes(with + u"/out.txt"_s), FileBytes(whole + u"/out.txt"_s));
}

QTEST_GUILESS_MAIN(TestQuickStart)
#include "tst_quickstart.moc"
