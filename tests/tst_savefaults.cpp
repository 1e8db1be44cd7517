// Saving when the system fails: errors injected into the command line's save
// by strace, the save killed at each of its steps, and the editor's Save on a
// full disk, an immutable file and a read-only mount. After each, the target
// is the old file byte for byte or the whole new one, our temporary files go
// at the next save or start, and the failure names the file and its reason.
#include "AtomicFile.h"
#include "Codes.h"
#include "FileSystem.h"
#include "Files.h"
#include "Global.h"
#include "Programs.h"
#include "Schemes.h"
#include "Window.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using B = QByteArray;
using TKind = TScriptedDialogs::TKind;
using namespace testkit;

namespace {

// A scheme whose saved bytes differ from OldScheme's everywhere that matters.
B schemeBytes(int type, int rows, std::uint16_t seed)
{
    auto c = std::make_unique<TCodes>();
    c->SchemeType = type;
    c->Count = rows;
    for (int k = 0; k < rows; ++k)
        c->Entries[size_t(k)] = {std::uint16_t(0x8140 + k), std::uint16_t(seed + k)};
    QTemporaryDir dir;
    const QString path = dir.filePath(u"s.dtt"_s);
    c->SaveToFile(path);
    return FileBytes(path);
}

struct Run {
    int status; // -1 when killed
    QString err;
};

// LeakSanitizer cannot work in a traced process (the sanitizer build): the
// traced runs go without it; the untraced runs of the same paths keep it.
void noLeakCheckUnderTrace(QProcess& p)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString asan = env.value(u"ASAN_OPTIONS"_s);
    env.insert(u"ASAN_OPTIONS"_s, asan + (asan.isEmpty() ? u""_s : u":"_s) + u"detect_leaks=0"_s);
    p.setProcessEnvironment(env);
}

Run runCli(const QStringList& straceArgs, const QStringList& cliArgs,
           const QString& program = QStringLiteral(TELVORA_CLI))
{
    QStringList args = straceArgs;
    if (!args.isEmpty())
        args = QStringList{u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s} + args + QStringList{program};
    testkit::TRunOptions options;
    if (!straceArgs.isEmpty())
        options.Prepare = noLeakCheckUnderTrace;
    const testkit::TRun r =
        testkit::RunProgram(args.isEmpty() ? program : u"strace"_s,
                            args.isEmpty() ? cliArgs : args + cliArgs, options);
    // strace reports the tracee's death by a signal as its own.
    const bool killed = r.Status() == -1 || r.ExitCode == 128 + 9;
    return {killed ? -1 : r.ExitCode, QString::fromUtf8(r.Err)};
}

// Which call of its kind, counted from 1, is the save's own first one: the
// first that names Marker (our temporary file, or the folder for its sync).
// The process may make others before it (a sanitizer runtime writes to a
// pipe of its own).
int firstCallOn(const QString& call, const QByteArray& marker, const QStringList& cliArgs)
{
    QTemporaryDir logDir;
    const QString log = logDir.filePath(u"trace"_s);
    QProcess p;
    noLeakCheckUnderTrace(p);
    p.start(u"strace"_s, QStringList{u"-f"_s, u"-qq"_s, u"-y"_s, u"-o"_s, log, u"-e"_s,
                                     u"trace="_s + call, QStringLiteral(TELVORA_CLI)} +
                             cliArgs);
    p.waitForFinished(60000);
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    int n = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.contains(QByteArray(call.toLatin1() + '(')))
            continue;
        ++n;
        if (line.contains(marker))
            return n;
    }
    return 1;
}

bool haveStrace()
{
    return !QStandardPaths::findExecutable(u"strace"_s).isEmpty();
}

} // namespace

class TestSaveFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void injectedErrors_data();
    void injectedErrors();
    void metadataNotCarriedIsWrittenInPlace_data();
    void metadataNotCarriedIsWrittenInPlace();
    void inPlaceFaults_data();
    void inPlaceFaults();
    void commandLineTargets_data();
    void commandLineTargets();
    void readFaults_data();
    void readFaults();
    void killedAtEachStep_data();
    void killedAtEachStep();
    void editorSaveRefused_data();
    void editorSaveRefused();
    void editorStartRemovesLeftovers();
    void fileInAFolderOneMayNotWrite();
    void standardStreamsThatAreInputs_data();
    void standardStreamsThatAreInputs();

private:
    B m_old, m_new, m_unsorted;
    QTemporaryDir m_base;
    int m_round = 0;
};

void TestSaveFaults::initTestCase()
{
    m_old = schemeBytes(11, 3, 0x1000);
    m_new = schemeBytes(11, 5, 0x2041); // what sorting m_unsorted gives (backs A to E)
    m_unsorted = m_new;
    // Entries 0 and 4 swapped: sorting puts them back.
    const B first = m_unsorted.mid(8, 4);
    m_unsorted.replace(8, 4, m_unsorted.mid(8 + 16, 4));
    m_unsorted.replace(8 + 16, 4, first);
    QVERIFY(m_unsorted != m_new);
}

void TestSaveFaults::injectedErrors_data()
{
    QTest::addColumn<QString>("inject");
    QTest::addColumn<QString>("reason");
    const struct {
        const char* call;
        const char* error;
        const char* text;
    } cases[] = {
        {"write", "EIO", "输入/输出错误"},
        {"write", "ENOSPC", "磁盘空间不足"},
        {"write", "EDQUOT", "超出磁盘配额"},
        {"fdatasync", "EIO", "输入/输出错误"},
        {"fdatasync", "ENOSPC", "磁盘空间不足"},
        {"rename", "EIO", "输入/输出错误"},
        {"rename", "ENOSPC", "磁盘空间不足"},
        {"fchmod", "EPERM", "不允许的操作"},
        // The lock on the new temporary: the file goes with the failure.
        {"fcntl", "EIO", "输入/输出错误"},
    };
    for (const auto& c : cases)
        QTest::addRow("%s %s", c.call, c.error)
            << QStringLiteral("%1:error=%2").arg(QLatin1StringView(c.call), QLatin1StringView(c.error))
            << QString::fromUtf8(c.text) + u'（' + QLatin1StringView(c.error) + u'）';
    QTest::newRow("write returns 0") << u"write:retval=0"_s << u"0 字节"_s;
}

void TestSaveFaults::injectedErrors()
{
    QFETCH(QString, inject);
    QFETCH(QString, reason);
    if (!haveStrace())
        QSKIP("strace is not installed (scripts/deps.sh installs it)");
    const QString dir = m_base.filePath(QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(dir));
    const QString in = dir + u"/in.dtt", out = dir + u"/out.dtt";
    WriteFile(in, m_unsorted);
    WriteFile(out, m_old);
    const QString call = inject.section(u':', 0, 0);
    const QStringList cli = {u"sort"_s, in, out};
    const int when = firstCallOn(call, "/.tvr", cli);
    WriteFile(out, m_old);
    const Run r = runCli({u"-e"_s, u"trace="_s + call, u"-e"_s,
                          u"inject="_s + inject + u":when="_s + QString::number(when)},
                         cli);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(out + u"："), qPrintable(r.err));
    QVERIFY2(r.err.contains(reason), qPrintable(r.err));
    QVERIFY2(!r.err.contains(u"Unknown error"), qPrintable(r.err));
    QCOMPARE(FileBytes(out), m_old);
    QCOMPARE(FolderEntries(dir), (QStringList{u"in.dtt"_s, u"out.dtt"_s}));
}

void TestSaveFaults::metadataNotCarriedIsWrittenInPlace_data()
{
    // A replacement that cannot take the old file's owner or an attribute
    // (a share that maps owners, a file system error) would change what the
    // file is: the file is written in place behind its backup instead.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QByteArray>("marker"); // what the call names: our temporary or the target
    QTest::newRow("fchown EPERM") << u"fchown"_s << u"EPERM"_s << B("/.tvr");
    QTest::newRow("fchown EINVAL (an owner the share cannot map)") << u"fchown"_s << u"EINVAL"_s << B("/.tvr");
    QTest::newRow("fsetxattr EIO") << u"fsetxattr"_s << u"EIO"_s << B("/.tvr");
    QTest::newRow("fsetxattr ENOSPC") << u"fsetxattr"_s << u"ENOSPC"_s << B("/.tvr");
    QTest::newRow("getxattr EIO") << u"getxattr"_s << u"EIO"_s << B("out.dtt");
    QTest::newRow("listxattr EIO") << u"listxattr"_s << u"EIO"_s << B("out.dtt");
}

void TestSaveFaults::metadataNotCarriedIsWrittenInPlace()
{
    QFETCH(QString, call);
    QFETCH(QString, error);
    QFETCH(QByteArray, marker);
    if (!haveStrace())
        QSKIP("strace is not installed (scripts/deps.sh installs it)");
    const bool root = ::geteuid() == 0;
    if (call == u"fchown" && !root)
        QSKIP("a file of another owner needs root to set up, which CI has");
    const QString dir = m_base.filePath(u"metadata-"_s + QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(dir));
    const QString in = dir + u"/in.dtt", out = dir + u"/out.dtt";
    WriteFile(in, m_unsorted);
    const QByteArray target = QFile::encodeName(out);
    const auto setUp = [&] {
        WriteFile(out, m_old);
        if ((root && ::chown(target.constData(), 4321, 4321) != 0) ||
            ::chmod(target.constData(), 0664) != 0)
            throw std::runtime_error("cannot set up the target");
        return ::setxattr(target.constData(), "user.telvora", "kept", 4, 0) == 0;
    };
    if (!setUp() && call != u"fchown")
        QSKIP("this file system has no user.* attributes");
    const QStringList cli = {u"sort"_s, in, out};
    const int when = firstCallOn(call, marker, cli);
    setUp();
    struct stat before{};
    QCOMPARE(::stat(target.constData(), &before), 0);
    const Run r = runCli({u"-e"_s, u"trace="_s + call, u"-e"_s,
                          u"inject="_s + call + u":error=" + error + u":when=" + QString::number(when)},
                         cli);
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    struct stat after{};
    QCOMPARE(::stat(target.constData(), &after), 0);
    QCOMPARE(FileBytes(out), m_new);
    QCOMPARE(after.st_ino, before.st_ino); // written in place
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    char value[8] = {};
    if (call != u"fchown")
        QCOMPARE(::getxattr(target.constData(), "user.telvora", value, sizeof value), ssize_t(4));
    QCOMPARE(FolderEntries(dir), (QStringList{u"in.dtt"_s, u"out.dtt"_s}));
}

void TestSaveFaults::inPlaceFaults_data()
{
    // A file of two links, written in place behind its backup, failing or
    // killed at each step. "old": the target is as it was and nothing is
    // left; "backup": the target is torn but its whole old content is in the
    // backup, which the message (or, after a kill, the next save) names.
    QTest::addColumn<QStringList>("strace");  // with TARGET for the target's path
    QTest::addColumn<QByteArray>("marker");   // the call counted for "when": empty for none
    QTest::addColumn<int>("status");          // -1 when killed
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("reason");
    QTest::newRow("copying the backup fails")
        << QStringList{u"-e"_s, u"trace=pwrite64"_s, u"-e"_s, u"inject=pwrite64:error=EIO:when=WHEN"_s}
        << B("/.tvr") << 2 << u"old"_s << u"不能备份原文件：输入/输出错误（EIO）"_s;
    QTest::newRow("killed while copying the backup")
        << QStringList{u"-e"_s, u"trace=pwrite64"_s, u"-e"_s, u"inject=pwrite64:signal=SIGKILL:when=WHEN"_s}
        << B("/.tvr") << -1 << u"old, a temporary left"_s << QString();
    const auto onTarget = [](const QString& call, const QString& inject) {
        return QStringList{u"-P"_s, u"TARGET"_s, u"-e"_s, u"trace="_s + call, u"-e"_s,
                           u"inject="_s + call + u':' + inject};
    };
    QTest::newRow("writing fails, the old content put back")
        << onTarget(u"write"_s, u"error=EIO"_s) << B() << 2 << u"old"_s
        << u"写入失败：输入/输出错误（EIO）"_s;
    // By then the new text is over the old one: neither is whole.
    QTest::newRow("setting the length fails, the old content put back")
        << onTarget(u"ftruncate"_s, u"error=EIO:when=1"_s) << B() << 2 << u"old"_s
        << u"设置文件长度失败：输入/输出错误（EIO）"_s;
    QTest::newRow("syncing fails, the old content put back")
        << onTarget(u"fdatasync"_s, u"error=EIO:when=1"_s) << B() << 2 << u"old"_s
        << u"同步到磁盘失败：输入/输出错误（EIO）"_s;
    QTest::newRow("setting the length fails, and so does putting the old content back")
        << (onTarget(u"ftruncate,pwrite64"_s, u"error=EIO"_s)) << B() << 2 << u"backup"_s
        << u"设置文件长度失败：输入/输出错误（EIO）；原来的内容没能放回，完整的旧内容在备份 BACKUP 中"_s;
    QTest::newRow("killed before setting the length")
        << onTarget(u"ftruncate"_s, u"signal=SIGKILL"_s) << B() << -1 << u"backup"_s << QString();
    // The backup's name on the disk: its folder's sync after the rename.
    QTest::newRow("syncing the folder after the backup fails")
        << QStringList{u"-e"_s, u"trace=fsync"_s, u"-e"_s, u"inject=fsync:error=EIO:when=1"_s}
        << B() << 2 << u"old"_s << u"不能备份原文件：输入/输出错误（EIO）"_s;
    // Left, it would have the next save refused as if this one had been cut off.
    QTest::newRow("removing the backup fails")
        << QStringList{u"-P"_s, u"BACKUP"_s, u"-e"_s, u"trace=unlink"_s, u"-e"_s,
                       u"inject=unlink:error=EIO"_s}
        << B() << 2 << u"new, the backup left"_s
        << u"新内容已经写好，但删除备份 BACKUP 失败：输入/输出错误（EIO）"_s;
}

void TestSaveFaults::inPlaceFaults()
{
    QFETCH(QStringList, strace);
    QFETCH(QByteArray, marker);
    QFETCH(int, status);
    QFETCH(QString, outcome);
    QFETCH(QString, reason);
    if (!haveStrace())
        QSKIP("strace is not installed (scripts/deps.sh installs it)");
    const QString dir = m_base.filePath(u"inplace-"_s + QString::number(++m_round));
    QVERIFY(QDir().mkpath(dir));
    // A text written in many pieces over a longer one, so that a write
    // stopped half-way leaves the file neither old nor new.
    const QString scheme = dir + u"/ab.dtt", in = dir + u"/in.txt", out = dir + u"/out.txt";
    WriteScheme(scheme, 11, {{0x2041, 0x2042}});
    const B old(6 << 20, 'o'), text(5 << 20, 'A');
    WriteFile(in, text);
    WriteFile(out, old);
    QCOMPARE(::link(QFile::encodeName(out).constData(), QFile::encodeName(dir + u"/second.txt").constData()), 0);
    const QString backup = TAtomicFile::BackupPathFor(out);
    const QStringList cli = {u"convert"_s, scheme, in, u"-o"_s, out};
    QStringList args;
    const int when = marker.isEmpty() ? 0 : firstCallOn(u"pwrite64"_s, marker, cli);
    WriteFile(out, old); // what the probe wrote
    for (QString a : strace)
        args << a.replace(u"TARGET"_s, out).replace(u"BACKUP"_s, backup).replace(u"WHEN"_s, QString::number(when));
    const QStringList before = FolderEntries(dir);

    const Run r = runCli(args, cli);
    QCOMPARE(r.status, status);
    if (!reason.isEmpty())
        QVERIFY2(r.err.contains(out + u"：" + QString(reason).replace(u"BACKUP"_s, backup)),
                 qPrintable(r.err));
    QCOMPARE(FileBytes(dir + u"/second.txt"), FileBytes(out)); // one file still
    QStringList left = FolderEntries(dir);
    if (outcome.startsWith(u"old")) {
        QCOMPARE(FileBytes(out), old);
        QVERIFY(!QFile::exists(backup)); // a backup that exists is always whole
        if (outcome == u"old")
            QCOMPARE(left, before);
        else
            QCOMPARE(OwnTemporaries(dir).size(), 1); // the next save clears it
        return;
    }
    if (outcome.startsWith(u"new")) {
        QCOMPARE(FileBytes(out), B(text.size(), 'B'));
        QCOMPARE(FileBytes(backup), old);
        QCOMPARE(OwnTemporaries(dir), QStringList());
        return;
    }
    const B torn = FileBytes(out);
    QVERIFY(torn != old);
    QVERIFY(torn != B(text.size(), 'B'));
    QCOMPARE(FileBytes(backup), old);
    QCOMPARE(OwnTemporaries(dir), QStringList());
    // The next save leaves the only whole copy alone and says where it is.
    const Run next = runCli({}, cli);
    QCOMPARE(next.status, 2);
    QVERIFY2(next.err.contains(backup), qPrintable(next.err));
    QCOMPARE(FileBytes(backup), old);
    QCOMPARE(FileBytes(out), torn);
}

void TestSaveFaults::readFaults_data()
{
    // A read of the input that fails half-way is said as the writes say
    // theirs, in Chinese with the symbolic name, and nothing is written.
    QTest::addColumn<QStringList>("args"); // IN, SCHEME and OUT replaced
    QTest::addColumn<QString>("call");
    // Which calls on the input fail, counted in each thread (strace's
    // "when"): the piece readers read a piece or two each, at their own
    // offsets.
    QTest::addColumn<QString>("when");
    // Lines of "A,B", or Chinese characters alone: no place to cut, each
    // piece waits for the one before to tell where it begins.
    QTest::addColumn<bool>("pairsAlone");
    QTest::newRow("convert, one thread")
        << QStringList{u"convert"_s, u"SCHEME"_s, u"IN"_s, u"--threads"_s, u"1"_s, u"-o"_s, u"OUT"_s}
        << u"read"_s << u"2"_s << false;
    QTest::newRow("convert, in pieces on four threads")
        << QStringList{u"convert"_s, u"SCHEME"_s, u"IN"_s, u"--threads"_s, u"4"_s, u"-o"_s, u"OUT"_s}
        << u"pread64"_s << u"2+"_s << false;
    QTest::newRow("convert, in pieces without a place to cut")
        << QStringList{u"convert"_s, u"SCHEME"_s, u"IN"_s, u"--threads"_s, u"4"_s, u"-o"_s, u"OUT"_s}
        << u"pread64"_s << u"2+"_s << true;
    QTest::newRow("convert to standard output, strict")
        << QStringList{u"convert"_s, u"SCHEME"_s, u"IN"_s, u"--strict"_s, u"--threads"_s, u"2"_s,
                       u"-o"_s, u"-"_s}
        << u"pread64"_s << u"2+"_s << false;
    QTest::newRow("import") << QStringList{u"import"_s, u"IN"_s, u"OUT"_s, u"--type=11"_s} << u"read"_s
                            << u"1"_s << false;
}

void TestSaveFaults::readFaults()
{
    QFETCH(QStringList, args);
    QFETCH(QString, call);
    QFETCH(QString, when);
    QFETCH(bool, pairsAlone);
    if (!haveStrace())
        QSKIP("strace is not installed (scripts/deps.sh installs it)");
    const QString dir = m_base.filePath(u"read-"_s + QString::number(++m_round));
    QVERIFY(QDir().mkpath(dir));
    const QString scheme = dir + u"/ab.dtt", in = dir + u"/in.txt", out = dir + u"/out.txt";
    WriteFile(scheme, m_old);
    // Lines of "A,B": a text of many pieces and a table import alike.
    B text;
    for (int k = 0; k < 400000; ++k)
        text += pairsAlone ? "\xB0\xA1\xD6\xD0\xB0" : "A,B\r\n";
    WriteFile(in, text);
    for (QString& a : args)
        a = a == u"IN" ? in : a == u"SCHEME" ? scheme : a == u"OUT" ? out : a;
    const Run r = runCli({u"-P"_s, in, u"-e"_s, u"trace="_s + call, u"-e"_s,
                          u"inject=%1:error=EIO:when=%2"_s.arg(call).arg(when)},
                         args);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(in + u"：读取失败：输入/输出错误（EIO）"_s), qPrintable(r.err));
    QVERIFY(!QFile::exists(out));
    QCOMPARE(OwnTemporaries(dir), QStringList());
}

void TestSaveFaults::commandLineTargets_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason"); // in the message, when it fails
    // A device is written into, never replaced by a file (as root, a new
    // /dev/full would be a plain file).
    QTest::newRow("/dev/full") << u"/dev/full"_s << 2 << u"磁盘空间不足"_s;
    QTest::newRow("/dev/null") << u"/dev/null"_s << 0 << QString();
    QTest::newRow("a FIFO without a reader") << u"fifo"_s << 2 << u"FIFO"_s;
    QTest::newRow("a name of 249 bytes") << u"long249"_s << 0 << QString();
    QTest::newRow("a name of 255 bytes") << u"long255"_s << 0 << QString();
}

void TestSaveFaults::commandLineTargets()
{
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QString, reason);
    const QString dir = m_base.filePath(u"targets-"_s + target.section(u'/', -1));
    QVERIFY(QDir().mkpath(dir));
    const QString in = dir + u"/in.dtt";
    WriteFile(in, m_unsorted);
    QString out = target;
    if (target == u"fifo") {
        out = dir + u"/pipe";
        QCOMPARE(::mkfifo(QFile::encodeName(out).constData(), 0600), 0);
    } else if (target.startsWith(u"long")) {
        out = dir + u'/' + QString(target.mid(4).toInt() - 4, u'n') + u".dtt";
        WriteFile(out, m_old);
    }
    struct stat before{};
    QCOMPARE(::stat(QFile::encodeName(out).constData(), &before), 0);

    const Run r = runCli({}, {u"sort"_s, in, out});
    QCOMPARE(r.status, status);
    if (status != 0) {
        QVERIFY2(r.err.contains(out + u"："), qPrintable(r.err));
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
    }
    struct stat after{};
    QCOMPARE(::stat(QFile::encodeName(out).constData(), &after), 0);
    QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    if (S_ISREG(after.st_mode))
        QCOMPARE(FileBytes(out), m_new);
    else
        QCOMPARE(after.st_ino, before.st_ino); // the same device, the same FIFO
}

void TestSaveFaults::killedAtEachStep_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("replaced"); // the new file is in place after the kill
    QTest::newRow("writing the data") << u"write"_s << false;
    QTest::newRow("setting the mode") << u"fchmod"_s << false;
    QTest::newRow("syncing the data") << u"fdatasync"_s << false;
    QTest::newRow("renaming") << u"rename"_s << false;
    QTest::newRow("syncing the folder") << u"fsync"_s << true;
}

void TestSaveFaults::killedAtEachStep()
{
    QFETCH(QString, call);
    QFETCH(bool, replaced);
    if (!haveStrace())
        QSKIP("strace is not installed (scripts/deps.sh installs it)");
    const QString dir = m_base.filePath(u"kill-"_s + call);
    QVERIFY(QDir().mkpath(dir));
    const QString in = dir + u"/in.dtt", out = dir + u"/out.dtt";
    WriteFile(in, m_unsorted);
    WriteFile(out, m_old);

    const QStringList cli = {u"sort"_s, in, out};
    const int when =
        firstCallOn(call, call == u"fsync" ? QFile::encodeName(dir) + '>' : QByteArray("/.tvr"), cli);
    WriteFile(out, m_old);
    const Run r = runCli({u"-e"_s, u"trace="_s + call, u"-e"_s,
                          u"inject="_s + call + u":signal=SIGKILL:when="_s + QString::number(when)},
                         cli);
    QCOMPARE(r.status, -1);
    QCOMPARE(FileBytes(out), replaced ? m_new : m_old);
    const QStringList left = OwnTemporaries(dir);
    QCOMPARE(left.size(), replaced ? 0 : 1);

    // The next save, into the same folder, clears what the killed one left.
    const Run next = runCli({}, {u"sort"_s, in, dir + u"/other.dtt"_s});
    QCOMPARE(next.status, 0);
    QCOMPARE(FolderEntries(dir), (QStringList{u"in.dtt"_s, u"other.dtt"_s, u"out.dtt"_s}));
}

void TestSaveFaults::editorSaveRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << u"full"_s << u"磁盘空间不足"_s;
    QTest::newRow("full disk, hard-linked file") << u"full-linked"_s
                                                 << u"磁盘空间不足"_s;
    QTest::newRow("immutable file") << u"immutable"_s << u"不允许的操作"_s;
    QTest::newRow("read-only mount") << u"readonly"_s << u"只读文件系统"_s;
    QTest::newRow("folder without write permission, as an unprivileged user")
        << u"nowrite"_s << u"没有权限"_s;
}

void TestSaveFaults::editorSaveRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // For a full disk: room for the old file but not for a second copy
    // beside it.
    TScratchDisk disk(kind.startsWith(u"full") ? "size=128k" : "size=1m");
    if (!disk.Mounted())
        QSKIP("mounting a small tmpfs needs root, which CI has");
    const QString path = disk.Path(u"old.dtt"_s);
    WriteFile(path, m_old);
    QStringList expected = {u"old.dtt"_s};
    bool dropRights = false;
    std::optional<TImmutable> immutable;
    if (kind.startsWith(u"full")) {
        if (kind == u"full-linked") {
            QCOMPARE(::link(QFile::encodeName(path).constData(),
                            QFile::encodeName(disk.Path(u"link.dtt"_s)).constData()),
                     0);
            expected << u"link.dtt"_s;
        }
        WriteFile(disk.Path(u"filler"_s), B(20 * 1024, 'x'));
        expected.prepend(u"filler"_s);
    } else if (kind == u"immutable") {
        immutable.emplace(path);
        if (!immutable->ok())
            QSKIP("this file system has no immutable flag");
    } else if (kind == u"readonly") {
        QVERIFY(disk.RemountReadOnly());
    } else {
        // An unprivileged process: root may write anywhere, so the test drops
        // its rights (effective ids only, taken back afterwards).
        QVERIFY(QFile::setPermissions(disk.Folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                         QFileDevice::ExeOther));
        dropRights = true;
    }

    TWindow w;
    // A table that saving leaves as it is: sorted, no blank rows.
    w.table.SetCellCode(1, 1, B("\xB0\xA1"));
    w.table.SetCellCode(2, 1, B("\xB0\xA2"));
    w.table.SetCellCode(1, 2, B("\xD2\xBB"));
    w.table.SetCellCode(2, 2, B("\xB6\xFE"));
    w.table.SetRowCount(2);
    const QString title = w.form.windowTitle();
    w.dialogs.ChoosePath(path);
    {
        std::optional<TUnprivileged> nobody;
        if (dropRights)
            nobody.emplace();
        w.click(u"mn_SaveDxt");
    }
    immutable.reset();

    const QList<TScriptedDialogs::TShown> errors = w.dialogs.ShownOf(TKind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].Text.startsWith(path + u": "), qPrintable(errors[0].Text));
    QVERIFY2(errors[0].Text.contains(reason), qPrintable(errors[0].Text));
    QCOMPARE(FileBytes(path), m_old);
    expected.sort();
    QCOMPARE(FolderEntries(disk.Folder()), expected);
    QCOMPARE(w.form.windowTitle(), title);
    QCOMPARE(w.table.RowCount(), 2);
    QCOMPARE(w.table.GetCellCode(1, 1), B("\xB0\xA1"));
    QCOMPARE(w.table.GetCellCode(2, 2), B("\xB6\xFE"));
}

void TestSaveFaults::editorStartRemovesLeftovers()
{
    // What killed saves left in the program's folders: our temporaries go
    // however young they are, unless a save still holds one; a backup is
    // the only whole copy of a file and stays, and the start says where.
    const QString folder = UserDir();
    for (const QString& f : {UserDir(), CustomDir(), TempDir()})
        QVERIFY(QDir().mkpath(f));
    const QString ours = folder + u".tvrkilled01.tmp"_s;
    const QString inTemp = TempDir() + u".tvrkilled02.tmp"_s;
    const QString theirs = folder + u"tvrkilled01.tmp"_s;
    const QString backup = CustomDir() + u".s.dtt.telvora-backup"_s;
    for (const QString& p : {ours, inTemp, theirs, backup})
        WriteFile(p, m_new.left(1000));
    std::optional<TAtomicFile> live(std::in_place, folder + u"live.dtt"_s);
    live->write(m_new);
    QStringList held = OwnTemporaries(folder);
    QCOMPARE(held.size(), 2); // the live save's and the killed one's
    held.removeOne(u".tvrkilled01.tmp"_s);

    const auto tidy = qScopeGuard([&] {
        for (const QString& p : {ours, inTemp, theirs, backup, QString(folder + u"live.dtt"_s)})
            QFile::remove(p);
    });
    {
        TWindow w{TWindow::KeepStartMessages{}};
        QCOMPARE(w.StartMessages.size(), 1);
        QVERIFY2(w.StartMessages[0].Text.contains(CustomDir() + u"s.dtt（备份：" + backup + u"）"),
                 qPrintable(w.StartMessages[0].Text));
    }
    QVERIFY(!QFile::exists(ours));
    QVERIFY(!QFile::exists(inTemp));
    QVERIFY(QFile::exists(theirs));
    QVERIFY(QFile::exists(backup));
    QCOMPARE(OwnTemporaries(folder), held);
    live->commit();
    QCOMPARE(FileBytes(folder + u"live.dtt"_s), m_new);
}

void TestSaveFaults::fileInAFolderOneMayNotWrite()
{
    // A file one may write in a folder one may not (root too: the folder is
    // immutable) is written in place as cp writes it, behind a backup in the
    // user's data folder. A kill leaves that backup, which the next start
    // finds with its file, and the next save is refused naming it.
    if (!haveStrace())
        QSKIP("strace is not installed (scripts/deps.sh installs it)");
    const QString dir = m_base.filePath(u"locked-folder"_s);
    // The program in a folder of its own: its data folder is beside it.
    const QString bin = m_base.filePath(u"bin"_s);
    QVERIFY(QDir().mkpath(dir) && QDir().mkpath(bin + u"/temp"_s));
    const QString cli = bin + u"/telvora-cli"_s;
    QVERIFY(QFile::exists(cli) || QFile::copy(QStringLiteral(TELVORA_CLI), cli));
    const QString scheme = m_base.filePath(u"ab.dtt"_s), in = m_base.filePath(u"locked-in.txt"_s);
    const QString out = dir + u"/out.txt";
    WriteScheme(scheme, 11, {{0x2041, 0x2042}});
    const B old(3 << 20, 'o'), text(2 << 20, 'A');
    WriteFile(in, text);
    WriteFile(out, old);
    const ino_t inode = [&] {
        struct stat st{};
        ::stat(QFile::encodeName(out).constData(), &st);
        return st.st_ino;
    }();
    const QString backup = bin + u"/temp/"_s + FileSystem::NameOf(TAtomicFile::DataFolderBackupPathFor(out));
    const QStringList cliArgs = {u"convert"_s, scheme, in, u"-o"_s, out};
    std::optional<TImmutable> locked(std::in_place, dir);
    if (!locked->ok())
        QSKIP("an immutable folder needs root and a file system with the flag (CI has both)");

    Run r = runCli({}, cliArgs, cli);
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    QCOMPARE(FileBytes(out), B(text.size(), 'B'));
    struct stat st{};
    QCOMPARE(::stat(QFile::encodeName(out).constData(), &st), 0);
    QCOMPARE(st.st_ino, inode);
    QCOMPARE(FolderEntries(dir), QStringList{u"out.txt"_s});
    QCOMPARE(FolderEntries(bin + u"/temp"_s), QStringList());

    WriteFile(in, B(text.size(), 'C')); // another text, so that the torn file tells
    r = runCli({u"-P"_s, out, u"-e"_s, u"trace=ftruncate"_s, u"-e"_s, u"inject=ftruncate:signal=SIGKILL"_s},
               cliArgs, cli);
    QCOMPARE(r.status, -1);
    QCOMPARE(FileBytes(backup), B(text.size(), 'B'));
    QCOMPARE(FolderEntries(dir), QStringList{u"out.txt"_s});
    const std::vector<TLeftBackup> left = FindLeftBackups(bin + u"/temp"_s);
    QCOMPARE(left.size(), size_t(1));
    QCOMPARE(left[0].Backup, backup);
    QCOMPARE(left[0].Target, out);
    QCOMPARE(left[0].NotOurs, QString());
    const Run next = runCli({}, cliArgs, cli);
    QCOMPARE(next.status, 2);
    QVERIFY2(next.err.contains(backup), qPrintable(next.err));
    QCOMPARE(FileBytes(backup), B(text.size(), 'B'));
    locked.reset();
    QFile::remove(backup);
}

void TestSaveFaults::standardStreamsThatAreInputs_data()
{
    // Standard input or output that is a file the command reads or writes
    // under a name: the same rule as for two names of one file. IN is a text
    // of more than one piece, SCHEME its scheme; "<" and ">>" say what the
    // streams are. Outcome: "refused" (every file as it was), or "written".
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("in");     // standard input: IN, SCHEME or nothing
    QTest::addColumn<QString>("out");    // standard output, appended to: IN, SCHEME or OTHER
    QTest::addColumn<QString>("said");   // in the refusal; empty: written
    const QStringList convert = {u"convert"_s, u"SCHEME"_s};
    QTest::newRow("convert < in >> in") << convert << u"IN"_s << u"IN"_s << u"标准输入和标准输出是同一个文件"_s;
    QTest::newRow("convert - -o in < in")
        << convert + QStringList{u"-"_s, u"-o"_s, u"IN"_s} << u"IN"_s << u"OTHER"_s << u"输出文件就是标准输入"_s;
    QTest::newRow("convert small >> scheme") // a run the quick start would do
        << convert + QStringList{u"SMALL"_s} << QString() << u"SCHEME"_s << u"标准输出就是这个输入文件"_s;
    QTest::newRow("convert in >> scheme")
        << convert + QStringList{u"IN"_s} << QString() << u"SCHEME"_s << u"标准输出就是这个输入文件"_s;
    QTest::newRow("convert - in -o scheme < scheme")
        << QStringList{u"convert"_s, u"-"_s, u"IN"_s, u"-o"_s, u"SCHEME"_s} << u"SCHEME"_s << u"OTHER"_s
        << u"输出文件就是标准输入"_s;
    QTest::newRow("export scheme - >> scheme")
        << QStringList{u"export"_s, u"SCHEME"_s, u"-"_s} << QString() << u"SCHEME"_s << u"标准输出就是这个输入文件"_s;
    QTest::newRow("import in -o - >> in")
        << QStringList{u"import"_s, u"IN"_s, u"-o"_s, u"-"_s, u"--type"_s, u"12"_s} << QString() << u"IN"_s
        << u"标准输出就是这个输入文件"_s;
    QTest::newRow("sort scheme - >> scheme")
        << QStringList{u"sort"_s, u"SCHEME"_s, u"-"_s} << QString() << u"SCHEME"_s << u"标准输出就是这个输入文件"_s;
    QTest::newRow("dump scheme >> scheme")
        << QStringList{u"dump"_s, u"SCHEME"_s} << QString() << u"SCHEME"_s << u"标准输出就是这个输入文件"_s;
    QTest::newRow("check scheme >> scheme")
        << QStringList{u"check"_s, u"SCHEME"_s} << QString() << u"SCHEME"_s << u"标准输出就是这个输入文件"_s;
    QTest::newRow("convert < in >> other") << convert << u"IN"_s << u"OTHER"_s << QString();
    QTest::newRow("sort - scheme < scheme, as sort scheme scheme")
        << QStringList{u"sort"_s, u"-"_s, u"SCHEME"_s} << u"SCHEME"_s << u"OTHER"_s << QString();
}

void TestSaveFaults::standardStreamsThatAreInputs()
{
    QFETCH(QStringList, args);
    QFETCH(QString, in);
    QFETCH(QString, out);
    QFETCH(QString, said);
    const QString dir = m_base.filePath(u"streams-"_s + QString::number(++m_round));
    QVERIFY(QDir().mkpath(dir));
    const QString scheme = dir + u"/s.dtt", text = dir + u"/a.txt", other = dir + u"/b.txt";
    WriteScheme(scheme, 12, {{0x2041, 0x2042}});
    // Rows of a table import and a text of more than one piece (256 KiB) alike.
    B lines;
    for (int k = 0; k < 20000; ++k)
        lines += "A,BBBBBBBBBB\r\n";
    WriteFile(text, lines);
    WriteFile(other, "");
    const QString small = dir + u"/small.txt";
    WriteFile(small, "AAA");
    const auto file = [&](const QString& which) {
        return which == u"IN" ? text : which == u"SCHEME" ? scheme : other;
    };
    for (QString& a : args)
        if (a == u"IN" || a == u"SCHEME" || a == u"OTHER")
            a = file(a);
        else if (a == u"SMALL")
            a = small;
    const B schemeBefore = FileBytes(scheme), textBefore = FileBytes(text);

    QProcess p;
    if (!in.isEmpty())
        p.setStandardInputFile(file(in));
    p.setStandardOutputFile(file(out), QIODevice::Append);
    // What once wrote without end stops at a few megabytes.
    p.setChildProcessModifier([] {
        const rlimit limit{16 << 20, 16 << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start(QStringLiteral(TELVORA_CLI), args);
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (said.isEmpty()) {
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        if (args[0] == u"convert")
            QVERIFY(FileBytes(other).size() > 0);
        QCOMPARE(FileBytes(text), textBefore);
        return;
    }
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 2);
    QVERIFY2(err.contains(said), qPrintable(err));
    QCOMPARE(FileBytes(scheme), schemeBefore);
    QCOMPARE(FileBytes(text), textBefore);
    QCOMPARE(FileBytes(other), B());
}

QTEST_MAIN(TestSaveFaults)
#include "tst_savefaults.moc"
