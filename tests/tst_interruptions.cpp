// Saves that other things interrupt: killed at random moments while a
// hard-linked file is written in place, two saves of one such file at once
// with a reader beside them, Ctrl-C, a kill command and a logout during a
// save, the clean-up of another save in the same folder, and readers that
// go away from a pipe. Afterwards a target is its old content or its whole
// new one (or, after a kill in the middle of an in-place write, its whole
// old content is in the backup named after it), no temporary of ours is
// left, and a broken pipe is an error with its message, never the end of a
// program.
#include "AtomicFile.h"
#include "Codes.h"
#include "FileSystem.h"
#include "Files.h"
#include "Schemes.h"
#include "Window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using B = QByteArray;
using TKind = TScriptedDialogs::TKind;
using namespace testkit;

namespace {

const QString Cli = QStringLiteral(TELVORA_CLI);

ino_t inodeOf(const QString& path)
{
    struct stat st{};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

// The scheme 'A' -> 'B' of one row.
QString writeAtoB(const QString& path)
{
    return WriteScheme(path, 11, {{0x2041, 0x2042}});
}

// A scheme of Rows rows seeded with Seed, as its file holds it.
B schemeBytes(int rows, std::uint16_t seed)
{
    TCodes c;
    c.SchemeType = 11;
    c.Count = rows;
    for (int k = 0; k < rows; ++k)
        c.Entries[size_t(k)] = {std::uint16_t(0x8140 + k), std::uint16_t(seed + k)};
    return c.ToBytes();
}

// Whether the process's SIGPIPE is ignored, from what the system says of it.
bool ignoresBrokenPipe(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const B& line : status.readAll().split('\n'))
        if (line.startsWith("SigIgn:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGPIPE - 1)) & 1;
    return false;
}

} // namespace

class TestInterruptions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void killedInPlaceSavesLoseNothing();
    void concurrentInPlaceSaves_data();
    void concurrentInPlaceSaves();
    void endingSignalsRemoveTheTemporary_data();
    void endingSignalsRemoveTheTemporary();
    void cleanUpLeavesALiveSaveAlone();
    void programsIgnoreBrokenPipes_data();
    void programsIgnoreBrokenPipes();
    void commandLineBrokenPipe_data();
    void commandLineBrokenPipe();
    void editorExportToAFifoWhoseReaderLeaves();

private:
    QTemporaryDir m_base;
    std::unique_ptr<QTemporaryDir> m_runtime;
    int m_round = 0;
    QString freshFolder()
    {
        const QString dir = m_base.filePath(QString::number(++m_round));
        QDir().mkpath(dir);
        return dir;
    }
};

void TestInterruptions::initTestCase()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    ::chmod(QFile::encodeName(m_runtime->path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
}

void TestInterruptions::killedInPlaceSavesLoseNothing()
{
    // A text converted over a file of two links, killed somewhere between
    // its start and its usual end, 300 times. A kill in the middle of the
    // in-place write leaves the file torn, unavoidably: then its whole old
    // content must be in the backup named after it. Anything else, or a
    // backup that is not the whole old content, is lost data.
    const QString dir = freshFolder();
    const QString scheme = writeAtoB(dir + u"/ab.dtt");
    const QString inA = dir + u"/a.txt", inC = dir + u"/c.txt";
    const B textA(3 << 20, 'A'), textC(2 << 20, 'C');
    WriteFile(inA, textA);
    WriteFile(inC, textC);
    const B fromA(textA.size(), 'B'), fromC = textC;
    const QString target = dir + u"/out.txt", second = dir + u"/second-name.txt";
    WriteFile(target, fromC);
    QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(second).constData()), 0);
    const QString backup = TAtomicFile::BackupPathFor(target);

    // How long a save takes here, to kill within it.
    QElapsedTimer clock;
    clock.start();
    for (int k = 0; k < 3; ++k)
        QCOMPARE(QProcess::execute(Cli, {u"convert"_s, scheme, k % 2 ? inC : inA, u"-o"_s, target}), 0);
    const qint64 runUs = clock.nsecsElapsed() / 3 / 1000;

    constexpr int Kills = 300;
    int oldKept = 0, newInPlace = 0, tornWithBackup = 0, lost = 0, partialBackups = 0;
    int finished = 0, backupsLeft = 0, temporariesLeft = 0;
    QRandomGenerator rng(20);
    for (int k = 0; k < Kills; ++k) {
        const B before = FileBytes(target);
        const bool toA = before != fromA;
        const B& expected = toA ? fromA : fromC;
        QProcess p;
        p.start(Cli, {u"convert"_s, scheme, toA ? inA : inC, u"-o"_s, target});
        QVERIFY(p.waitForStarted());
        QThread::usleep(rng.bounded(quint64(runUs) + 1));
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        if (p.exitStatus() == QProcess::NormalExit)
            ++finished;

        const B after = FileBytes(target);
        QCOMPARE(inodeOf(second), inodeOf(target)); // still one file
        const bool hasBackup = QFile::exists(backup);
        if (after == before)
            ++oldKept;
        else if (after == expected)
            ++newInPlace;
        else if (hasBackup && FileBytes(backup) == before)
            ++tornWithBackup;
        else
            ++lost;
        if (hasBackup) {
            ++backupsLeft;
            if (FileBytes(backup) != before)
                ++partialBackups;
            // What the user is told to do: put the backup back over the file
            // (in place, so both names keep it) and remove it.
            QFile restore(target);
            QVERIFY(restore.open(QIODevice::ReadWrite));
            restore.write(FileBytes(backup));
            restore.resize(before.size());
            restore.close();
            QVERIFY(QFile::remove(backup));
        }
        temporariesLeft += OwnTemporaries(dir).size();
        RemoveStaleTemporaries(dir);
    }
    qInfo("kills %d: finished before the kill %d, old kept %d, new in place %d, torn with the "
          "whole old content in its backup %d, lost %d, partial backups %d; backups left %d, "
          "temporaries left %d (a save run takes %lld us)",
          Kills, finished, oldKept, newInPlace, tornWithBackup, lost, partialBackups, backupsLeft,
          temporariesLeft, qint64(runUs));
    QCOMPARE(lost, 0);
    QCOMPARE(partialBackups, 0);
    QCOMPARE(OwnTemporaries(dir), QStringList());
}

void TestInterruptions::concurrentInPlaceSaves_data()
{
    QTest::addColumn<bool>("schemes");
    QTest::newRow("two converts into one text of two links") << false;
    QTest::newRow("two sorts into one scheme of two links, a reader beside them") << true;
}

void TestInterruptions::concurrentInPlaceSaves()
{
    // Without a lock the two in-place writes mix: one truncates what the
    // other wrote, or writes into the middle of it. With it they take turns,
    // and a reader of schemes sees each save whole or not at all.
    QFETCH(bool, schemes);
    const QString dir = freshFolder();
    const QString target = dir + (schemes ? u"/out.dtt"_s : u"/out.txt"_s);
    const QString second = dir + u"/second-name";
    QStringList one, two;
    B outOne, outTwo;
    if (schemes) {
        // Unsorted inputs, so that each sort writes what it sorted.
        const B a = schemeBytes(TCodes::Capacity, 0x2000), b = schemeBytes(9000, 0x5000);
        TCodes ca, cb;
        ca.FromBytes(a, {});
        cb.FromBytes(b, {});
        std::reverse(ca.Entries.begin(), ca.Entries.begin() + ca.Count);
        std::reverse(cb.Entries.begin(), cb.Entries.begin() + cb.Count);
        WriteFile(dir + u"/a.dtt", ca.ToBytes());
        WriteFile(dir + u"/b.dtt", cb.ToBytes());
        one = {u"sort"_s, dir + u"/a.dtt", target};
        two = {u"sort"_s, dir + u"/b.dtt", target};
        // What each writes, from a run of its own (a save's transfer through
        // the table has its own say on the cells).
        for (const auto& [args, out] : {std::pair{&one, &outOne}, std::pair{&two, &outTwo}}) {
            QCOMPARE(QProcess::execute(Cli, *args), 0);
            *out = FileBytes(target);
        }
        QVERIFY(outOne != outTwo);
        Q_UNUSED(a);
        Q_UNUSED(b);
    } else {
        const QString scheme = writeAtoB(dir + u"/ab.dtt");
        WriteFile(dir + u"/a.txt", B(3 << 20, 'A'));
        WriteFile(dir + u"/c.txt", B(1 << 20, 'C'));
        one = {u"convert"_s, scheme, dir + u"/a.txt", u"-o"_s, target};
        two = {u"convert"_s, scheme, dir + u"/c.txt", u"-o"_s, target};
        outOne = B(3 << 20, 'B');
        outTwo = B(1 << 20, 'C');
    }
    WriteFile(target, outTwo);
    QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(second).constData()), 0);

    std::atomic<bool> reading{schemes};
    std::atomic<int> reads{0}, tornReads{0};
    std::thread reader([&] {
        while (reading.load()) {
            auto c = std::make_unique<TCodes>();
            try {
                c->LoadFromFile(target);
            } catch (...) {
                ++tornReads;
                continue;
            }
            const B seen = c->ToBytes();
            ++reads;
            if (seen != outOne && seen != outTwo)
                ++tornReads;
        }
    });
    constexpr int Rounds = 60;
    int torn = 0, failed = 0;
    for (int round = 0; round < Rounds; ++round) {
        QProcess a, b;
        a.start(Cli, round % 2 ? one : two);
        b.start(Cli, round % 2 ? two : one);
        a.waitForFinished();
        b.waitForFinished();
        if (a.exitCode() != 0 || b.exitCode() != 0) {
            ++failed;
            qWarning("%s%s", a.readAllStandardError().constData(), b.readAllStandardError().constData());
        }
        const B now = FileBytes(target);
        if (now != outOne && now != outTwo)
            ++torn;
    }
    reading.store(false);
    reader.join();
    qInfo("%d rounds of two saves at once: %d torn, %d failed; %d reads beside them, %d torn", Rounds,
          torn, failed, reads.load(), tornReads.load());
    QCOMPARE(torn, 0);
    QCOMPARE(failed, 0);
    QCOMPARE(tornReads.load(), 0);
    QCOMPARE(inodeOf(second), inodeOf(target));
    QCOMPARE(FolderEntries(dir).filter(u"telvora-backup"_s), QStringList());
    QCOMPARE(OwnTemporaries(dir), QStringList());
}

void TestInterruptions::endingSignalsRemoveTheTemporary_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("ignored"); // as nohup leaves SIGHUP
    QTest::newRow("Ctrl-C (SIGINT)") << int(SIGINT) << false;
    QTest::newRow("a kill command (SIGTERM)") << int(SIGTERM) << false;
    QTest::newRow("a logout (SIGHUP)") << int(SIGHUP) << false;
    QTest::newRow("SIGHUP under nohup: the save goes on") << int(SIGHUP) << true;
}

void TestInterruptions::endingSignalsRemoveTheTemporary()
{
    // A convert that reads its text from a pipe has its temporary beside
    // the target while it waits for more.
    QFETCH(int, signal);
    QFETCH(bool, ignored);
    const QString dir = freshFolder();
    const QString scheme = writeAtoB(dir + u"/ab.dtt");
    const QString target = dir + u"/out.txt";
    WriteFile(target, "old");
    QProcess p;
    if (ignored)
        p.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    p.start(Cli, {u"convert"_s, scheme, u"-"_s, u"-o"_s, target});
    QVERIFY(p.waitForStarted());
    p.write(B(1 << 20, 'A'));
    QTRY_COMPARE_WITH_TIMEOUT(OwnTemporaries(dir).size(), 1, 20000);
    ::kill(pid_t(p.processId()), signal);
    if (ignored) {
        p.write(B(1000, 'A'));
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(FileBytes(target), B((1 << 20) + 1000, 'B'));
    } else {
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit); // ended by the signal, as before
        QCOMPARE(FileBytes(target), B("old"));
    }
    QCOMPARE(OwnTemporaries(dir), QStringList());
}

void TestInterruptions::cleanUpLeavesALiveSaveAlone()
{
    // A convert reading a slow pipe holds its temporary for minutes; other
    // saves in that folder clean up meanwhile. Its temporary is old by then
    // and looks like any leftover, but it is held: it stays, and the save
    // ends with everything it read.
    const QString dir = freshFolder();
    const QString scheme = writeAtoB(dir + u"/ab.dtt");
    const QString target = dir + u"/slow.txt";
    QProcess slow;
    slow.start(Cli, {u"convert"_s, scheme, u"-"_s, u"-o"_s, target});
    QVERIFY(slow.waitForStarted());
    slow.write(B(100000, 'A'));
    QTRY_COMPARE_WITH_TIMEOUT(OwnTemporaries(dir).size(), 1, 20000);
    const QString held = OwnTemporaries(dir).first();
    MakeOld(dir + u'/' + held, 3600);
    WriteFile(dir + u"/.tvrleftover.tmp", "a kill's leftover");

    QCOMPARE(QProcess::execute(Cli, {u"sort"_s, scheme, dir + u"/other.dtt"}), 0);
    QCOMPARE(RemoveStaleTemporaries(dir), 0);
    QCOMPARE(OwnTemporaries(dir), QStringList{held});

    slow.write(B(100000, 'A'));
    slow.closeWriteChannel();
    QVERIFY(slow.waitForFinished(20000));
    QCOMPARE(slow.exitCode(), 0);
    QCOMPARE(FileBytes(target), B(200000, 'B'));
    QCOMPARE(OwnTemporaries(dir), QStringList());
}

void TestInterruptions::programsIgnoreBrokenPipes_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("telvora-cli") << Cli << QStringList{u"dump"_s, u"-"_s};
    QTest::newRow("the editor") << QStringLiteral(TELVORA_EDITOR) << QStringList();
    QTest::newRow("Ostrel") << QStringLiteral(TELVORA_OSTREL) << QStringList();
}

void TestInterruptions::programsIgnoreBrokenPipes()
{
    // A reader that goes away must not end a program (and the table in it).
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"HOME"_s, home.path());
    p.setProcessEnvironment(env);
    p.start(program, args);
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(ignoresBrokenPipe(p.processId()), 20000);
    p.kill();
    p.waitForFinished();
}

void TestInterruptions::commandLineBrokenPipe_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("export to standard output, its reader gone") << u"export"_s;
    QTest::newRow("dump to standard output, its reader gone") << u"dump"_s;
    QTest::newRow("convert into a FIFO whose reader leaves early") << u"fifo"_s;
}

void TestInterruptions::commandLineBrokenPipe()
{
    QFETCH(QString, how);
    const QString dir = freshFolder();
    QProcess p;
    const QString reason = u"管道的读取方已经关闭（EPIPE）"_s;
    if (how != u"fifo") {
        TCodes c;
        c.FromBytes(schemeBytes(TCodes::Capacity, 0x3000), {});
        c.SaveToFile(dir + u"/big.dtt");
        // Its reader leaves at once; more than a pipe holds is to come.
        QStringList command{u"-c"_s, u"\"$0\" \"$@\" | true; exit ${PIPESTATUS[0]}"_s, Cli, how,
                            dir + u"/big.dtt"};
        if (how == u"export")
            command << u"-"_s;
        p.start(u"bash"_s, command);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 2);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(u"标准输出") && err.contains(reason), qPrintable(err));
        return;
    }
    const QString fifo = dir + u"/pipe";
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString scheme = writeAtoB(dir + u"/ab.dtt");
    WriteFile(dir + u"/in.txt", B(8 << 20, 'A'));
    // The reader is there first (a writer without one is refused), reads a
    // little and leaves.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(reader >= 0);
    p.start(Cli, {u"convert"_s, scheme, dir + u"/in.txt", u"-o"_s, fifo});
    QVERIFY(p.waitForStarted());
    char some[100];
    QTRY_VERIFY_WITH_TIMEOUT(::read(reader, some, sizeof some) > 0, 20000);
    ::close(reader);
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 2);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(fifo) && err.contains(reason), qPrintable(err));
}

void TestInterruptions::editorExportToAFifoWhoseReaderLeaves()
{
    // The editor exports to a FIFO whose reader stops after a few bytes: the
    // export fails with its reason, and the editor and its table stay. (The
    // editor's main() ignores SIGPIPE as this does; programsIgnoreBrokenPipes
    // sees that it does.)
    FileSystem::IgnoreBrokenPipe();
    const QString dir = freshFolder();
    const QString fifo = dir + u"/export.txt";
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int readerFd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(readerFd >= 0);
    std::thread reader([readerFd] {
        char some[10];
        for (int k = 0; k < 20000 && ::read(readerFd, some, sizeof some) <= 0; ++k)
            ::usleep(1000);
        ::close(readerFd);
    });
    TWindow w;
    w.table.SetRowCount(40000); // far more than a pipe holds
    w.table.SetCellCode(1, 1, B("\xB0\xA1"));
    const QStringList before = w.state();
    w.dialogs.ChoosePath(fifo);
    w.click(u"mn_SaveTxt");
    reader.join();
    const QList<TScriptedDialogs::TShown> errors = w.dialogs.ShownOf(TKind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].Text.startsWith(fifo + u": ") &&
                 errors[0].Text.contains(u"管道的读取方已经关闭（EPIPE）"),
             qPrintable(errors[0].Text));
    QCOMPARE(w.state(), before);
}

QTEST_MAIN(TestInterruptions)
#include "tst_interruptions.moc"
