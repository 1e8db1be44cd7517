// Imports beyond what a table is made from: more than a million lines or
// 256 MiB, an endless device, a sparse file of 3 GB, given to the editor's
// import and to telvora-cli import (as a file and on standard input; the
// editor takes no device, tst_badinput has that). Each
// is refused with a message that says why, before anything is made of it:
// the table stays as it was, no scheme file appears, and the refusal costs
// no more memory than a run that does nothing (the input is never held).
#include "FileRead.h"
#include "Files.h"
#include "LineFormat.h"
#include "Window.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using B = QByteArray;
using TKind = TScriptedDialogs::TKind;
using namespace testkit;

namespace {

struct Run
{
    int status = -1;
    QString err;
    long peakKb = 0; // the process's largest resident size
};

// telvora-cli with Args, standard input from Input (a path, or none), as a
// child of its own, so that its peak memory is its own.
Run runCli(const QStringList& args, const QString& input = {})
{
    QTemporaryDir dir;
    const QByteArray errPath = QFile::encodeName(dir.filePath(u"err"_s));
    std::vector<QByteArray> argv8{QByteArrayLiteral(TELVORA_CLI)};
    for (const QString& a : args)
        argv8.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : argv8)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray in = QFile::encodeName(input.isEmpty() ? u"/dev/null"_s : input);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(in.constData(), O_RDONLY);
        const int err = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int out = ::open("/dev/null", O_WRONLY);
        if (fd < 0 || err < 0 || out < 0 || ::dup2(fd, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0)
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Run r;
    int status = 0;
    struct rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child)
        return r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peakKb = usage.ru_maxrss;
    r.err = QString::fromUtf8(FileBytes(dir.filePath(u"err"_s)));
    return r;
}

// A file of Size bytes that takes no room: zero bytes, no line end.
void makeSparse(const QString& path, qint64 size)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(size));
}

B lines(int count)
{
    return B(count, '\n');
}

} // namespace

class TestImportBounds : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void commandLineRefuses_data();
    void commandLineRefuses();
    void commandLineTakesAMillionLines();
    void boundCountsLinesAsTheImportSplitsThem_data();
    void boundCountsLinesAsTheImportSplitsThem();
    void editorRefuses_data();
    void editorRefuses();

private:
    QTemporaryDir m_dir;
    long m_idleKb = 0;
};

void TestImportBounds::initTestCase()
{
    // What telvora-cli takes to start and end doing nothing.
    const Run idle = runCli({u"--version"_s});
    QCOMPARE(idle.status, 0);
    m_idleKb = idle.peakKb;
    makeSparse(m_dir.filePath(u"sparse.csv"_s), qint64(3) << 30);
    makeSparse(m_dir.filePath(u"over.csv"_s), MaxImportBytes + 1);
    WriteFile(m_dir.filePath(u"many.csv"_s), lines(MaxImportLines + 1));
    WriteFile(m_dir.filePath(u"million.csv"_s), lines(MaxImportLines));
}

void TestImportBounds::commandLineRefuses_data()
{
    QTest::addColumn<QString>("input"); // a path
    QTest::addColumn<bool>("standardInput");
    QTest::addColumn<QString>("reason");
    const QString bytes = u"超过了导入的上限（256 MiB）"_s;
    const QString many = u"超过了导入的上限（1000000 行）"_s;
    QTest::newRow("/dev/zero") << u"/dev/zero"_s << false << bytes;
    QTest::newRow("/dev/zero on standard input") << u"/dev/zero"_s << true << bytes;
    QTest::newRow("a sparse file of 3 GB") << u"sparse.csv"_s << false << u"文件有 3221225472 字节，"_s + bytes;
    QTest::newRow("a sparse file of 3 GB on standard input") << u"sparse.csv"_s << true << bytes;
    QTest::newRow("one byte over 256 MiB") << u"over.csv"_s << false << bytes;
    QTest::newRow("1000001 lines") << u"many.csv"_s << false << many;
    QTest::newRow("1000001 lines on standard input") << u"many.csv"_s << true << many;
}

void TestImportBounds::commandLineRefuses()
{
    QFETCH(QString, input);
    QFETCH(bool, standardInput);
    QFETCH(QString, reason);
    const QString path = input.startsWith(u'/') ? input : m_dir.filePath(input);
    const QString out = m_dir.filePath(u"out.dtt"_s);
    const Run r = standardInput
                      ? runCli({u"import"_s, u"-"_s, u"-o"_s, out, u"--type=11"_s}, path)
                      : runCli({u"import"_s, path, u"-o"_s, out, u"--type=11"_s});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(standardInput ? u"标准输入"_s : path), qPrintable(r.err));
    QVERIFY2(r.err.contains(reason + u"，没有导入任何内容"), qPrintable(r.err));
    QVERIFY(!QFile::exists(out));
    // The input was counted as it came, never kept: 64 MB is far more than
    // reading it costs, and far less than any of it held in memory.
    QVERIFY2(r.peakKb - m_idleKb < 64 * 1024,
             qPrintable(u"%1 KB, idle %2 KB"_s.arg(r.peakKb).arg(m_idleKb)));
}

void TestImportBounds::commandLineTakesAMillionLines()
{
    // The bound itself is not beyond it: a million empty lines make the one
    // blank row that Save keeps.
    const QString out = m_dir.filePath(u"million.dtt"_s);
    const Run r = runCli({u"import"_s, u"-"_s, u"-o"_s, out, u"--type=11"_s},
                         m_dir.filePath(u"million.csv"_s));
    QCOMPARE(r.status, 0);
    QCOMPARE(FileBytes(out).size(), 88012);
}

void TestImportBounds::boundCountsLinesAsTheImportSplitsThem_data()
{
    // Lines of every ending, the bound's count of them and one more; pieces
    // of the reading end anywhere, a CR LF split between two included.
    QTest::addColumn<B>("line");
    QTest::addColumn<bool>("endOnLast"); // the last line has its line end
    QTest::newRow("LF") << B("x\n") << true;
    QTest::newRow("CR LF") << B("x\r\n") << true;
    QTest::newRow("CR") << B("\r") << true;
    QTest::newRow("CR LF, the last without one") << B("ab\r\n") << false;
    QTest::newRow("mixed") << B("a\rb\nc\r\n") << true;
}

void TestImportBounds::boundCountsLinesAsTheImportSplitsThem()
{
    QFETCH(B, line);
    QFETCH(bool, endOnLast);
    qsizetype perLine = 0;
    ForEachLine(line, [&](QByteArrayView) { ++perLine; });
    for (const qint64 extra : {0, 1}) {
        B text = line.repeated(MaxImportLines / perLine);
        text += B("z\n").repeated(MaxImportLines % perLine + extra);
        if (!endOnLast)
            text.chop(1);
        qsizetype lines = 0;
        ForEachLine(text, [&](QByteArrayView) { ++lines; });
        QCOMPARE(qint64(lines), MaxImportLines + extra);
        const QString path = m_dir.filePath(u"count.txt"_s);
        WriteFile(path, text);
        const QString message = InOutMessageOf([&] { ReadImportText(path); });
        QCOMPARE(message.contains(u"1000000 行"), extra == 1);
        QCOMPARE(message == u"<no error>", extra == 0);
    }
}

void TestImportBounds::editorRefuses_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a sparse file of 3 GB") << u"sparse.csv"_s << u"超过了导入的上限（256 MiB）"_s;
    QTest::newRow("1000001 lines") << u"many.csv"_s << u"超过了导入的上限（1000000 行）"_s;
}

void TestImportBounds::editorRefuses()
{
    QFETCH(QString, input);
    QFETCH(QString, reason);
    const QString path = input.startsWith(u'/') ? input : m_dir.filePath(input);
    TWindow w;
    w.table.SetCellCode(1, 1, B("\xD2\xBB"));
    const QStringList before = w.state();
    struct rusage start{};
    ::getrusage(RUSAGE_SELF, &start);
    w.dialogs.ChoosePath(path);
    w.click(u"mn_OpenCsv");
    struct rusage end{};
    ::getrusage(RUSAGE_SELF, &end);
    const QList<TScriptedDialogs::TShown> errors = w.dialogs.ShownOf(TKind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].Text.startsWith(path + u": ") && errors[0].Text.contains(reason),
             qPrintable(errors[0].Text));
    QCOMPARE(w.state(), before);
    QVERIFY2(end.ru_maxrss - start.ru_maxrss < 64 * 1024, qPrintable(QString::number(end.ru_maxrss)));
}

QTEST_MAIN(TestImportBounds)
#include "tst_importbounds.moc"
