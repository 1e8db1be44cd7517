// telvora-cli convert on many texts as a user runs it: the arguments as
// given, the exit code of several inputs, trees mirrored under --out-dir,
// names from a list, reruns with --update, the status line on a terminal,
// kills in the middle of a batch, and the help's width.

#include "Files.h"
#include "Programs.h"
#include "Schemes.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <fcntl.h>
#include <unistd.h>
#include <sys/types.h>

using B = QByteArray;
using namespace Qt::StringLiterals;
using testkit::FileBytes;
using testkit::WriteFile;

namespace {

struct Result
{
    int status;
    B out;
    B err;
};

Result run(const QString& program, const QStringList& args, const B& input, const QString& dir)
{
    testkit::TRunOptions options;
    options.Input = input;
    options.Folder = dir;
    options.TimeoutMs = 120000;
    const testkit::TRun r = testkit::RunProgram(program, args, options);
    return {r.Status(), r.Out, r.Err};
}

Result runCli(const QStringList& args, const B& input = {}, const QString& dir = {})
{
    return run(QStringLiteral(TELVORA_CLI), args, input, dir);
}

// strace with Args (its options, then the program and the program's own).
Result underStrace(const QStringList& args)
{
    testkit::TRunOptions options;
    options.TimeoutMs = 120000;
    // A leak check cannot run under strace's ptrace (a sanitizer build).
    options.Prepare = [](QProcess& p) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (environment.contains(u"ASAN_OPTIONS"_s))
            environment.insert(u"ASAN_OPTIONS"_s,
                               environment.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
        p.setProcessEnvironment(environment);
    };
    const testkit::TRun r = testkit::RunProgram(u"strace"_s, args, options);
    return {r.Status(), r.Out, r.Err};
}

// A GBK to Big5 scheme of one row: 啊 (B0 A1) to 中 (A4 A4).
constexpr char GbkAh[] = "\xB0\xA1";
constexpr char Big5Zhong[] = "\xA4\xA4";

// A word for sh -c.
QString quoted(const QString& word)
{
    return u'\'' + QString(word).replace(u"'"_s, u"'\\''"_s) + u'\'';
}

QString shell(const QStringList& words)
{
    QStringList q;
    for (const QString& w : words)
        q << quoted(w);
    return q.join(u' ');
}

// Command run with a terminal as its standard streams (script(1)); what it
// wrote there.
Result onTerminal(const QString& command, const QString& dir)
{
    return run(u"script"_s, {u"-qec"_s, command, u"/dev/null"_s}, {}, dir);
}

// Every file under Folder, by its path there, with its bytes.
QMap<QString, B> treeOf(const QString& folder)
{
    QMap<QString, B> tree;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree.insert(QDir(folder).relativeFilePath(path), FileBytes(path));
    }
    return tree;
}

// Display columns of a line: two for a wide character.
int columns(const QString& line)
{
    int n = 0;
    for (const char32_t c : line.toUcs4())
        n += (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                     (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                     (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                     (c >= 0xFFE0 && c <= 0xFFE6)
                 ? 2
                 : 1;
    return n;
}

} // namespace

class TestCliBatch : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void argumentsAsGiven_data();
    void argumentsAsGiven();
    void worstExitCodeOfSeveralInputs_data();
    void worstExitCodeOfSeveralInputs();
    void treeMirrored();
    void outputOnAnotherInputRefused();
    void namesFromAList_data();
    void namesFromAList();
    void transcodedByDefault_data();
    void transcodedByDefault();
    void leftoversLookedForOncePerFolder();
    void syncFailures_data();
    void syncFailures();
    void killedBatchFinishedByUpdate();
    void statusLine_data();
    void statusLine();
    void gnuParallelGivesTheSameTree();
    void helpFitsEightyColumns();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_scheme;
};

void TestCliBatch::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_scheme = testkit::WriteScheme(path(u"g.dtt"_s), 12, {{0xB0A1, 0xA4A4}});
}

void TestCliBatch::argumentsAsGiven_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("-qmljsdebugger=") << u"-qmljsdebugger=x.txt"_s;
    QTest::newRow("--qmljsdebugger=") << u"--qmljsdebugger=x.txt"_s;
}

// Names after -- are file names, whatever Qt would make of them.
void TestCliBatch::argumentsAsGiven()
{
    QFETCH(QString, name);
    WriteFile(path(name), B(GbkAh) + "a\n");
    const Result r = runCli({u"convert"_s, m_scheme, u"--"_s, name}, "standard input\n", m_dir->path());
    QCOMPARE(r.err, B());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, B(Big5Zhong) + "a\n");
}

void TestCliBatch::worstExitCodeOfSeveralInputs_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<bool>("toFolder");
    // lossy.txt loses a character under --strict (1); missing.txt cannot be
    // read (2): the run says the worse, whatever the order.
    for (const bool toFolder : {false, true}) {
        const char* where = toFolder ? ", --out-dir" : ", standard output";
        QTest::addRow("missing, then lossy%s", where)
            << QStringList{u"missing.txt"_s, u"lossy.txt"_s} << toFolder;
        QTest::addRow("lossy, then missing%s", where)
            << QStringList{u"lossy.txt"_s, u"missing.txt"_s} << toFolder;
        QTest::addRow("missing, lossy, clean%s", where)
            << QStringList{u"missing.txt"_s, u"lossy.txt"_s, u"clean.txt"_s} << toFolder;
    }
}

void TestCliBatch::worstExitCodeOfSeveralInputs()
{
    QFETCH(QStringList, inputs);
    QFETCH(bool, toFolder);
    WriteFile(path(u"lossy.txt"_s), B("\x81\x30")); // a lead byte before a byte that is no trail
    WriteFile(path(u"clean.txt"_s), B(GbkAh));
    QStringList args{u"convert"_s, m_scheme, u"--strict"_s};
    args += inputs;
    if (toFolder) {
        QVERIFY(QDir(m_dir->path()).mkdir(u"out"_s));
        args += {u"--out-dir"_s, u"out"_s};
    }
    const Result r = runCli(args, {}, m_dir->path());
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("missing.txt"), r.err.constData());
    QVERIFY2(r.err.contains("lossy.txt"), r.err.constData());
    if (toFolder) {
        QVERIFY(!QFile::exists(path(u"out/lossy.txt"_s)));
        QCOMPARE(QFile::exists(path(u"out/clean.txt"_s)), inputs.contains(u"clean.txt"_s));
    }
}

// -r: the folders mirrored, what 添加文件夹… leaves out left out, links
// followed only to files within the tree, the output folder never entered.
void TestCliBatch::treeMirrored()
{
    const auto file = [&](const QString& name, const B& bytes) {
        QVERIFY(QDir().mkpath(QFileInfo(path(name)).path()));
        WriteFile(path(name), bytes);
    };
    file(u"src/a.txt"_s, B(GbkAh) + "a");
    file(u"src/one/b.txt"_s, "b" + B(GbkAh));
    file(u"src/one/two/c.txt"_s, "c");
    file(u"src/.hidden.txt"_s, "h");
    file(u"src/.folder/d.txt"_s, "d");
    file(u"src/one/.tvrabcd1234.tmp"_s, "leftover");
    file(u"src/one/s.dtt"_s, FileBytes(m_scheme));
    file(u"outside.txt"_s, "o");
    QVERIFY(QFile::link(u"../a.txt"_s, path(u"src/one/inside.txt"_s)));
    QVERIFY(QFile::link(path(u"outside.txt"_s), path(u"src/out.txt"_s)));
    QVERIFY(QFile::link(path(u"src/one"_s), path(u"src/loop"_s)));
    QVERIFY(QDir().mkpath(path(u"src/dst"_s)));
    file(u"src/dst/old.txt"_s, "old");
    // A name that is not UTF-8 is named, and the others converted.
    const B oddName = QFile::encodeName(path(u"src/one"_s)) + "/bad\xFF.txt";
    const int odd = ::open(oddName.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
    QVERIFY(odd >= 0);
    ::close(odd);
    // QTemporaryDir cannot spell it to remove it.
    const std::unique_ptr<const B, void (*)(const B*)> unlinked(
        &oddName, [](const B* name) { ::unlink(name->constData()); });

    const Result r = runCli({u"convert"_s, m_scheme, u"-r"_s, u"src"_s, u"--out-dir"_s, u"src/dst"_s},
                            {}, m_dir->path());
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("src/one/bad\\xFF.txt：文件名不是有效的 UTF-8"), r.err.constData());
    QVERIFY2(r.err.contains("src/out.txt"), r.err.constData());
    QVERIFY2(r.err.contains("src/loop"), r.err.constData());
    const QMap<QString, B> expected = {{u"a.txt"_s, B(Big5Zhong) + "a"},
                                       {u"one/b.txt"_s, "b" + B(Big5Zhong)},
                                       {u"one/two/c.txt"_s, "c"},
                                       {u"one/inside.txt"_s, B(Big5Zhong) + "a"},
                                       {u"old.txt"_s, "old"}};
    QCOMPARE(treeOf(path(u"src/dst"_s)), expected);
}

// In a tree an output may fall on another input: that one is refused, the
// input kept, and the others converted.
void TestCliBatch::outputOnAnotherInputRefused()
{
    QVERIFY(QDir().mkpath(path(u"src/x"_s)));
    WriteFile(path(u"src/a.txt"_s), B(GbkAh) + "outer");
    WriteFile(path(u"src/x/a.txt"_s), B(GbkAh) + "inner");
    const Result r = runCli({u"convert"_s, m_scheme, u"src/a.txt"_s, u"src/x/a.txt"_s, u"--base"_s,
                             u"src"_s, u"--out-dir"_s, u"src/x"_s},
                            {}, m_dir->path());
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("输出文件就是输入文件 src/x/a.txt"), r.err.constData());
    QCOMPARE(FileBytes(path(u"src/x/a.txt"_s)), B(GbkAh) + "inner");
    QCOMPARE(FileBytes(path(u"src/x/x/a.txt"_s)), B(Big5Zhong) + "inner");
}

void TestCliBatch::namesFromAList_data()
{
    QTest::addColumn<B>("list");
    QTest::addColumn<bool>("nul");
    QTest::addColumn<bool>("fromStandardInput");
    const auto ended = [](const QList<B>& names, char end) {
        B list;
        for (const B& name : names)
            list += name + end;
        return list;
    };
    QTest::newRow("lines, from a file") << ended({"src/x/a.txt", "src/b c.txt"}, '\n') << false << false;
    QTest::newRow("NUL-ended, from standard input")
        << ended({"src/x/a.txt", "src/b c.txt"}, '\0') << true << true;
    QTest::newRow("a name with a line feed, NUL-ended")
        << ended({"src/x/a.txt", "src/b c.txt", "src/x/new\nline.txt"}, '\0') << true << true;
}

// --files-from with --base: each output where its input lies under the
// base; a name outside the base is refused by itself.
void TestCliBatch::namesFromAList()
{
    QFETCH(B, list);
    QFETCH(bool, nul);
    QFETCH(bool, fromStandardInput);
    QVERIFY(QDir().mkpath(path(u"src/x"_s)) && QDir().mkpath(path(u"dst"_s)));
    WriteFile(path(u"src/x/a.txt"_s), B(GbkAh));
    WriteFile(path(u"src/b c.txt"_s), "b");
    WriteFile(path(u"src/x/new\nline.txt"_s), "n");
    WriteFile(path(u"elsewhere.txt"_s), "e");
    WriteFile(path(u"list"_s), list);
    QStringList args{u"convert"_s, m_scheme, u"elsewhere.txt"_s, u"--files-from"_s,
                     fromStandardInput ? u"-"_s : u"list"_s, u"--base"_s, u"src"_s,
                     u"--out-dir"_s, u"dst"_s};
    if (nul)
        args << u"-0"_s;
    const Result r = runCli(args, fromStandardInput ? list : B(), m_dir->path());
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("elsewhere.txt") && r.err.contains("--base"), r.err.constData());
    QMap<QString, B> expected = {{u"x/a.txt"_s, B(Big5Zhong)}, {u"b c.txt"_s, "b"}};
    if (list.contains("new\nline"))
        expected.insert(u"x/new\nline.txt"_s, "n");
    QCOMPARE(treeOf(path(u"dst"_s)), expected);
}

void TestCliBatch::transcodedByDefault_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<B>("expected");
    // 啊 is listed; 中 (GBK D6 D0) is not, and is A4 A4 in Big5.
    QTest::newRow("GBK to Big5: the rest goes over into Big5") << 12 << QStringList{}
                                                                << B("\xA4\xA4\xA4\xA4\n");
    QTest::newRow("GBK to Big5, --no-transcode: the rest as it was")
        << 12 << QStringList{u"--no-transcode"_s} << B("\xA4\xA4\xD6\xD0\n");
    QTest::newRow("GBK to GBK: nothing to transcode") << 11 << QStringList{} << B("\xA4\xA4\xD6\xD0\n");
    QTest::newRow("--transcode and --no-transcode") << 12
        << QStringList{u"--transcode"_s, u"--no-transcode"_s} << B();
}

void TestCliBatch::transcodedByDefault()
{
    QFETCH(int, type);
    QFETCH(QStringList, options);
    QFETCH(B, expected);
    const QString scheme = testkit::WriteScheme(path(u"t.dtt"_s), type, {{0xB0A1, 0xA4A4}});
    WriteFile(path(u"in.txt"_s), B(GbkAh) + "\xD6\xD0\n");
    const Result r = runCli(QStringList{u"convert"_s, scheme, path(u"in.txt"_s)} + options);
    QCOMPARE(r.status, expected.isEmpty() ? 2 : 0);
    QCOMPARE(r.out, expected);
}

// The folder is listed for leftovers once in a run, not after every output
// (which made a batch cost the square of its size); they are still removed.
void TestCliBatch::leftoversLookedForOncePerFolder()
{
    if (QStandardPaths::findExecutable(u"strace"_s).isEmpty())
        QSKIP("strace counts the listings (Debian package strace)");
    QVERIFY(QDir().mkpath(path(u"in"_s)) && QDir().mkpath(path(u"out"_s)));
    QStringList args{u"-f"_s, u"-e"_s, u"trace=getdents64"_s, u"-o"_s, path(u"trace"_s),
                     QStringLiteral(TELVORA_CLI), u"convert"_s, m_scheme, u"--out-dir"_s, path(u"out"_s)};
    for (int i = 0; i < 200; ++i) {
        WriteFile(path(u"in/%1.txt"_s.arg(i)), B(GbkAh));
        args << path(u"in/%1.txt"_s.arg(i));
    }
    WriteFile(path(u"out/.tvrleft0ver.tmp"_s), "a kill's leftover");
    QCOMPARE(underStrace(args).status, 0);
    QVERIFY(!QFile::exists(path(u"out/.tvrleft0ver.tmp"_s)));
    QCOMPARE(treeOf(path(u"out"_s)).size(), 200);
    // A listing reads the folder until the system has no more entries: two calls.
    const qsizetype listings = FileBytes(path(u"trace"_s)).count("getdents64(");
    QVERIFY2(listings <= 4, qPrintable(QString::number(listings)));
}

void TestCliBatch::syncFailures_data()
{
    // strace's injections; whether the outputs are in place; what each of
    // the three outputs is told (nothing when all is well); what the trace
    // of the syncs shows.
    QTest::addColumn<QStringList>("inject");
    QTest::addColumn<bool>("made");
    QTest::addColumn<QByteArray>("told");
    QTest::addColumn<QByteArray>("traced");
    // The data's sync, then the names' by one step for the file system:
    // when that one fails, each folder is synced on its own.
    QTest::newRow("the names' sync fails")
        << QStringList{u"-e"_s, u"inject=syncfs:error=EIO:when=2"_s} << true << B() << B("fsync(");
    // Each output then syncs its own data; its folder's failure is told.
    QTest::newRow("the file system's and the folders' syncs fail")
        << QStringList{u"-e"_s, u"inject=syncfs:error=EIO"_s, u"-e"_s, u"inject=fsync:error=EIO"_s}
        << true << B("新文件已经写好，但同步所在文件夹失败") << B("fdatasync(");
    // An output whose data cannot be synced is not put in place.
    QTest::newRow("every sync fails")
        << QStringList{u"-e"_s, u"inject=syncfs:error=EIO"_s, u"-e"_s, u"inject=fdatasync:error=EIO"_s,
                       u"-e"_s, u"inject=fsync:error=EIO"_s}
        << false << B("同步到磁盘失败：输入/输出错误（EIO）") << B("fdatasync(");
}

void TestCliBatch::syncFailures()
{
    QFETCH(QStringList, inject);
    QFETCH(bool, made);
    QFETCH(QByteArray, told);
    QFETCH(QByteArray, traced);
    if (QStandardPaths::findExecutable(u"strace"_s).isEmpty())
        QSKIP("strace injects the failures (Debian package strace)");
    QVERIFY(QDir().mkpath(path(u"in/a"_s)) && QDir().mkpath(path(u"in/b"_s)) &&
            QDir().mkpath(path(u"out"_s)));
    for (const QString& name : {u"a/1.txt"_s, u"a/2.txt"_s, u"b/3.txt"_s})
        WriteFile(path(u"in/"_s + name), B(GbkAh).repeated(100) + "\n");
    QStringList args{u"-f"_s, u"-qq"_s, u"-e"_s, u"trace=syncfs,fsync,fdatasync"_s, u"-o"_s,
                     path(u"trace"_s)};
    args << inject << QStringLiteral(TELVORA_CLI) << u"convert"_s << m_scheme << u"-r"_s
         << path(u"in"_s) << u"--out-dir"_s << path(u"out"_s);
    const Result r = underStrace(args);
    QCOMPARE(r.status, told.isEmpty() ? 0 : 2);
    if (!told.isEmpty())
        QVERIFY2(r.err.count(told) == 3, r.err.constData());
    QVERIFY(FileBytes(path(u"trace"_s)).contains(traced));
    const QMap<QString, B> tree = treeOf(path(u"out"_s));
    if (made) {
        QCOMPARE(tree.size(), 3);
        for (const B& bytes : tree)
            QCOMPARE(bytes, B(Big5Zhong).repeated(100) + "\n");
    } else {
        // Nothing in place, and nothing left to clean: the outputs had no names.
        QCOMPARE(tree.size(), 0);
    }
}

// A run killed at any moment leaves every output whole, the old one or the
// new one; run again with --update it finishes, leaving what one whole run
// leaves, and the outputs the first run finished are not written again.
void TestCliBatch::killedBatchFinishedByUpdate()
{
    const int files = 1500;
    for (int f = 0; f < 10; ++f)
        QVERIFY(QDir().mkpath(path(u"src/%1"_s.arg(f))));
    B text;
    for (int i = 0; i < 200; ++i)
        text += B(GbkAh) + "line " + B::number(i) + '\n';
    for (int i = 0; i < files; ++i)
        WriteFile(path(u"src/%1/%2.txt"_s.arg(i % 10).arg(i)), text + B::number(i));
    const QStringList run{u"convert"_s, m_scheme, u"-r"_s, u"src"_s, u"--out-dir"_s};
    // One whole run, for what the tree must come to.
    QVERIFY(QDir().mkpath(path(u"whole"_s)));
    QCOMPARE(runCli(run + QStringList{u"whole"_s}, {}, m_dir->path()).status, 0);
    const QMap<QString, B> whole = treeOf(path(u"whole"_s));
    QCOMPARE(whole.size(), files);
    // Old outputs, older than their inputs, for every third file.
    QVERIFY(QDir().mkpath(path(u"dst"_s)));
    const QDateTime past = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < files; i += 3) {
        const QString out = path(u"dst/%1/%2.txt"_s.arg(i % 10).arg(i));
        QVERIFY(QDir().mkpath(QFileInfo(out).path()));
        WriteFile(out, "old");
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(past, QFileDevice::FileModificationTime));
    }

    for (int attempt = 0;; ++attempt) {
        QProcess p;
        p.setWorkingDirectory(m_dir->path());
        p.start(QStringLiteral(TELVORA_CLI), run + QStringList{u"dst"_s});
        QVERIFY(p.waitForStarted());
        // Killed once some of the new outputs are there.
        QElapsedTimer waited;
        waited.start();
        bool some = false;
        while (!some && p.state() == QProcess::Running && waited.elapsed() < 20000) {
            const QMap<QString, B> now = treeOf(path(u"dst"_s));
            for (auto it = now.cbegin(); it != now.cend() && !some; ++it)
                some = !it.key().contains(u"/.tvr"_s) && it.value() != "old";
        }
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        // Whole: every output is the old text or the new one.
        int converted = 0;
        const QMap<QString, B> killed = treeOf(path(u"dst"_s));
        for (auto it = killed.cbegin(); it != killed.cend(); ++it) {
            if (QFileInfo(it.key()).fileName().startsWith(u".tvr"_s))
                continue;
            QVERIFY2(it.value() == "old" || it.value() == whole.value(it.key()), qPrintable(it.key()));
            converted += it.value() != "old";
        }
        if (converted > 0 && converted < files)
            break; // killed half-way
        QVERIFY2(attempt < 5, "the run was never caught half-way");
        // Not caught in the middle this time: start over.
        QVERIFY(QDir(path(u"dst"_s)).removeRecursively() && QDir().mkpath(path(u"dst"_s)));
    }
    // The outputs finished before the kill, as they are now.
    QMap<QString, QDateTime> finished;
    for (const auto& [name, bytes] : treeOf(path(u"dst"_s)).asKeyValueRange())
        if (!QFileInfo(name).fileName().startsWith(u".tvr"_s) && bytes != "old")
            finished.insert(name, QFileInfo(path(u"dst/"_s + name)).lastModified());

    const Result again = runCli(run + QStringList{u"dst"_s, u"--update"_s}, {}, m_dir->path());
    QCOMPARE(again.status, 0);
    QCOMPARE(treeOf(path(u"dst"_s)), whole);
    for (const auto& [name, time] : finished.asKeyValueRange())
        QCOMPARE(QFileInfo(path(u"dst/"_s + name)).lastModified(), time);
}

void TestCliBatch::statusLine_data()
{
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("shown");
    QTest::newRow("a batch on a terminal") << true << QStringList{} << true;
    QTest::newRow("a batch on a terminal, --no-progress") << true << QStringList{u"--no-progress"_s} << false;
    QTest::newRow("standard error not a terminal") << false << QStringList{} << false;
    QTest::newRow("standard error not a terminal, --progress") << false << QStringList{u"--progress"_s} << true;
}

// One line on standard error, files done of all and bytes, redrawn over
// itself at most ten times a second and erased at the end.
void TestCliBatch::statusLine()
{
    QFETCH(bool, terminal);
    QFETCH(QStringList, options);
    QFETCH(bool, shown);
    QVERIFY(QDir().mkpath(path(u"in"_s)) && QDir().mkpath(path(u"out"_s)));
    QStringList args{u"convert"_s, m_scheme, u"--out-dir"_s, u"out"_s, u"--threads"_s, u"1"_s};
    args += options;
    // Large enough to take a while: several updates.
    const B big = B(B(GbkAh) + "xyz\n").repeated(1024 * 1024);
    for (int i = 0; i < 4; ++i) {
        WriteFile(path(u"in/%1.txt"_s.arg(i)), big);
        args << u"in/%1.txt"_s.arg(i);
    }
    QElapsedTimer took;
    took.start();
    B err;
    if (terminal) {
        const Result r = onTerminal(shell(QStringList{QStringLiteral(TELVORA_CLI)} + args), m_dir->path());
        QCOMPARE(r.status, 0);
        err = r.out;
    } else {
        const Result r = runCli(args, {}, m_dir->path());
        QCOMPARE(r.status, 0);
        err = r.err;
    }
    const double seconds = double(took.elapsed()) / 1000;
    QCOMPARE(treeOf(path(u"out"_s)).size(), 4);
    if (!shown) {
        QVERIFY2(err.isEmpty(), err.constData());
        return;
    }
    const qsizetype draws = err.count("已完成 ");
    const B first = "\r已完成 0/4 个文件，0.0/" + B::number(4.0 * double(big.size()) / 1e6, 'f', 1) + " MB";
    QVERIFY2(err.startsWith(first),
             err.constData());
    QVERIFY2(draws <= 10 * seconds + 2, qPrintable(QStringLiteral("%1 in %2 s").arg(draws).arg(seconds)));
    // Erased: the last thing written is a line of spaces between two returns.
    const qsizetype last = err.lastIndexOf('\r', err.size() - 2);
    QVERIFY(err.endsWith('\r') && last >= 0);
    QCOMPARE(err.mid(last + 1, err.size() - last - 2).trimmed(), B());
}

// GNU parallel splits a list of names across several runs: the tree they
// leave is the one a single run leaves.
void TestCliBatch::gnuParallelGivesTheSameTree()
{
    if (QStandardPaths::findExecutable(u"parallel"_s).isEmpty())
        QSKIP("GNU parallel is missing (Debian package parallel)");
    for (int i = 0; i < 60; ++i) {
        const QString name = path(u"src/%1/%2 名字.txt"_s.arg(i % 6).arg(i));
        QVERIFY(QDir().mkpath(QFileInfo(name).path()));
        WriteFile(name, B(GbkAh) + B::number(i));
    }
    QVERIFY(QDir().mkpath(path(u"one"_s)) && QDir().mkpath(path(u"many"_s)));
    QCOMPARE(runCli({u"convert"_s, m_scheme, u"-r"_s, u"src"_s, u"--out-dir"_s, u"one"_s}, {},
                    m_dir->path())
                 .status,
             0);
    QProcess p;
    p.setWorkingDirectory(m_dir->path());
    p.start(u"sh"_s, {u"-c"_s, u"find src -type f -print0 | parallel -0 -X -j4 "_s +
                                   shell({QStringLiteral(TELVORA_CLI), u"convert"_s, m_scheme,
                                          u"--base"_s, u"src"_s, u"--out-dir"_s, u"many"_s})});
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    const QMap<QString, B> one = treeOf(path(u"one"_s));
    QCOMPARE(one.size(), 60);
    QCOMPARE(treeOf(path(u"many"_s)), one);
}

// Every line of every help fits a terminal of 80 columns.
void TestCliBatch::helpFitsEightyColumns()
{
    for (const QString& command : {u""_s, u"check"_s, u"export"_s, u"import"_s, u"convert"_s,
                                   u"check-text"_s, u"sort"_s, u"dump"_s, u"diff"_s}) {
        QStringList args;
        if (!command.isEmpty())
            args << command;
        const Result r = runCli(args + QStringList{u"--help"_s});
        QCOMPARE(r.status, 0);
        for (const QString& line : QString::fromUtf8(r.out).split(u'\n'))
            QVERIFY2(columns(line) <= 80, qPrintable(command + u": " + line));
    }
}

QTEST_GUILESS_MAIN(TestCliBatch)
#include "tst_cli_batch.moc"
