// The editor's converter commands against the real Ostrel, started as a
// separate process from the program folder this suite runs in: found,
// brought up, told once that the editor closes (and answering at once, and
// reading its scheme folder again), and a second start bringing up the first.
//
// Ostrel tells what its window receives on standard error when asked to
// (its logging category); the suite sends its own standard error to a file
// for the time Ostrel runs, so the started program writes there too, and
// ends that Ostrel however the suite ends.

#include "Global.h"
#include "MsgGo.h"
#include "Schemes.h"
#include "Window.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

void writeScheme(const QString& path)
{
    testkit::WriteScheme(path, 12, {{0xB0A1, 0xA4A4}});
}

// A standard stream goes to a file while this lives; a program started
// meanwhile keeps writing there.
class StreamToFile
{
public:
    StreamToFile(int stream, const QString& path, bool append = false)
        : m_stream(stream), m_path(path)
    {
        std::fflush(stream == STDOUT_FILENO ? stdout : stderr);
        m_saved = ::dup(stream);
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0600);
        ::dup2(fd, stream);
        ::close(fd);
    }
    ~StreamToFile()
    {
        std::fflush(m_stream == STDOUT_FILENO ? stdout : stderr);
        ::dup2(m_saved, m_stream);
        ::close(m_saved);
    }
    StreamToFile(const StreamToFile&) = delete;
    StreamToFile& operator=(const StreamToFile&) = delete;

    QByteArrayList lines() const
    {
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QByteArrayList{};
    }
    QByteArrayList linesStarting(const QByteArray& prefix) const
    {
        QByteArrayList found;
        for (const QByteArray& line : lines())
            if (line.contains(prefix))
                found.append(line.mid(line.indexOf(prefix)));
        return found;
    }
    bool waitFor(const QByteArray& line, int count = 1, int ms = 10000) const
    {
        QDeadlineTimer deadline(ms);
        do {
            if (linesStarting(line).count(line) >= count)
                return true;
            QThread::msleep(10);
        } while (!deadline.hasExpired());
        return false;
    }
    // The process id of the Ostrel that logged "start <pid>", or 0.
    pid_t startedPid(int ms) const
    {
        QDeadlineTimer deadline(ms);
        do {
            const QByteArrayList started = linesStarting("start ");
            if (!started.isEmpty())
                return pid_t(started.first().mid(6).trimmed().toLongLong());
            QThread::msleep(10);
        } while (!deadline.hasExpired());
        return 0;
    }

private:
    int m_stream;
    QString m_path;
    int m_saved = -1;
};

// Ends the Ostrel that the log names, however the test ends: a failed check
// returns early, and a converter left running would outlive the suite.
class EndsOstrel
{
public:
    explicit EndsOstrel(const StreamToFile& log) : m_log(log) {}
    ~EndsOstrel()
    {
        const pid_t pid = m_log.startedPid(5000);
        if (pid <= 0 || ::kill(pid, 0) != 0)
            return;
        ::kill(pid, SIGTERM);
        QDeadlineTimer deadline(5000);
        while (::kill(pid, 0) == 0 && !deadline.hasExpired())
            QThread::msleep(10);
        if (::kill(pid, 0) == 0)
            ::kill(pid, SIGKILL);
    }
    EndsOstrel(const EndsOstrel&) = delete;
    EndsOstrel& operator=(const EndsOstrel&) = delete;

private:
    const StreamToFile& m_log;
};

TWindowHandle converterWindow()
{
    return FindTopLevelWindow(u"TForm1"_s, u"Ostrel"_s);
}

// A virtual X display of the test's own, ended with it.
class VirtualDisplay
{
public:
    bool start()
    {
        // The server picks a free display and says which on standard output.
        m_server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s,
                                   u"0"_s, u"640x480x24"_s});
        QDeadlineTimer deadline(10000);
        while (!m_server.canReadLine() && !deadline.hasExpired())
            m_server.waitForReadyRead(100);
        m_name = u':' + QString::fromLatin1(m_server.readLine().trimmed());
        return m_name.size() > 1;
    }
    ~VirtualDisplay()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(1000);
    }
    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// An Ostrel on one X display, owned by the test: the process ends with it.
class OstrelOn
{
public:
    OstrelOn(const QString& display, const QString& log) : m_log(log)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, display);
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.remove(u"WAYLAND_DISPLAY"_s);
        env.insert(u"QT_LOGGING_RULES"_s, u"telvora.ostrel.window.info=true"_s);
        m_process.setProcessEnvironment(env);
        m_process.setStandardErrorFile(log);
        m_process.setStandardOutputFile(QProcess::nullDevice());
    }
    ~OstrelOn()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    void start(const QStringList& arguments = {})
    {
        m_process.start(AppDir() + u"Ostrel", arguments);
    }
    QProcess& process() { return m_process; }
    QByteArrayList lines() const
    {
        QFile f(m_log);
        return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QByteArrayList{};
    }
    int count(const QByteArray& prefix) const
    {
        int n = 0;
        for (const QByteArray& line : lines())
            n += line.contains(prefix);
        return n;
    }
    bool waitFor(const QByteArray& prefix, int times = 1) const
    {
        QDeadlineTimer deadline(10000);
        while (count(prefix) < times && !deadline.hasExpired())
            QThread::msleep(10);
        return count(prefix) >= times;
    }

private:
    QProcess m_process;
    QString m_log;
};

// The converter as a program on Display sees it.
TWindowHandle converterOn(const QString& display)
{
    const QByteArray saved = qgetenv("DISPLAY");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qputenv("DISPLAY", display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    const TWindowHandle found = converterWindow();
    qputenv("DISPLAY", saved);
    qputenv("QT_QPA_PLATFORM", platform);
    return found;
}

} // namespace

class TestOstrelEditor : public QObject
{
    Q_OBJECT

private slots:
    void editorFindsRestoresAndTellsTheRealOstrel();
    void twoDisplaysHaveAConverterEach();
    void commandLineAnswersOnTheConsole_data();
    void commandLineAnswersOnTheConsole();
};

void TestOstrelEditor::editorFindsRestoresAndTellsTheRealOstrel()
{
    const QString user = AppDir() + u"user";
    QVERIFY(QDir(user).removeRecursively() && QDir().mkpath(user));
    writeScheme(user + u"/一.dtt");
    QVERIFY(QFile::exists(AppDir() + u"Ostrel"));
    qputenv("QT_LOGGING_RULES", "telvora.ostrel.window.info=true");

    QTemporaryDir logs;
    TWindow editor;
    QCOMPARE(converterWindow(), TWindowHandle(0));
    qint64 pid = 0;
    {
        StreamToFile log(STDERR_FILENO, logs.filePath(u"ostrel.log"_s));
        const EndsOstrel ends(log);

        // The Tools command starts it; it may not be found at once. Its
        // standard output is not ctest's pipe either, so that nothing
        // waits for it whatever happens.
        {
            const StreamToFile aside(STDOUT_FILENO, logs.filePath(u"ostrel.out"_s));
            editor.form.CallEditWindow(true);
        }
        QCOMPARE(editor.messages(), QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(converterWindow() != 0, 10000);
        QVERIFY(log.waitFor("schemes 1"));
        const QByteArrayList open = log.linesStarting("open ");
        QCOMPARE(open.size(), 1);
        pid = open.first().mid(5).trimmed().toLongLong();
        QVERIFY(pid > 0);
        QCOMPARE(qint64(log.startedPid(0)), pid);

        // Found when it runs: the command only says so.
        editor.form.CallEditWindow(true);
        QCOMPARE(editor.messages(), QStringList{u"Ostrel已经在运行."_s});
        RestoreWindow(converterWindow());
        QVERIFY(log.waitFor("restore"));

        // The closing notice: delivered once, answered, and the folder read again.
        writeScheme(user + u"/二.dtt");
        editor.form.WakeEditWindow();
        QVERIFY(log.waitFor("schemes 2"));
        QCOMPARE(log.linesStarting("message "), QByteArrayList{"message 1045 0 0"});
        QVERIFY(log.linesStarting("关闭通知没有送到").isEmpty());

        // A second start brings the first up and ends.
        const TWindowHandle first = converterWindow();
        QProcess second;
        second.start(AppDir() + u"Ostrel", {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(log.waitFor("restore", 2));
        QCOMPARE(log.linesStarting("open ").size(), 1);
        QCOMPARE(converterWindow(), first);
        QCOMPARE(::kill(pid_t(pid), 0), 0);

        // A second start with files hands them over, with its scheme, and ends.
        writeFile(logs.filePath(u"a.txt"_s), "A");
        writeFile(logs.filePath(u"b.txt"_s), "A");
        QProcess third;
        third.setWorkingDirectory(logs.path());
        third.start(AppDir() + u"Ostrel"_s,
                    {u"a.txt"_s, u"b.txt"_s, u"--scheme"_s, user + u"/二.dtt"_s});
        QVERIFY(third.waitForFinished(10000));
        QCOMPARE(third.exitCode(), 0);
        QVERIFY(log.waitFor("handed 1 2"));
        QVERIFY(log.waitFor("files 2"));
        QVERIFY(log.waitFor("restore", 3));
        QCOMPARE(log.linesStarting("open ").size(), 1);

        ::kill(pid_t(pid), SIGTERM);
        QTRY_COMPARE_WITH_TIMEOUT(converterWindow(), TWindowHandle(0), 10000);
    }
    qunsetenv("QT_LOGGING_RULES");
}

void TestOstrelEditor::twoDisplaysHaveAConverterEach()
{
    qunsetenv("WAYLAND_DISPLAY");
    VirtualDisplay a, b;
    QVERIFY(a.start() && b.start());
    QVERIFY(a.name() != b.name());
    QTemporaryDir logs;
    OstrelOn onA(a.name(), logs.filePath(u"a.log"_s)), onB(b.name(), logs.filePath(u"b.log"_s));

    // The second is no second start: each display has its own converter.
    // This one starts as `Ostrel --scheme s.dtt a.txt`: listed and chosen.
    writeScheme(logs.filePath(u"s.dtt"_s));
    writeFile(logs.filePath(u"a.txt"_s), "A");
    onA.process().setWorkingDirectory(logs.path());
    onA.start({u"--scheme"_s, u"s.dtt"_s, u"a.txt"_s});
    QVERIFY(onA.waitFor("open "));
    QVERIFY(onA.waitFor("chosen s.dtt"));
    QVERIFY(onA.waitFor("files 1"));
    QVERIFY(converterOn(b.name()) == 0);
    onB.start();
    QVERIFY(onB.waitFor("open "));
    const TWindowHandle windowA = converterOn(a.name()), windowB = converterOn(b.name());
    QVERIFY(windowA != 0 && windowB != 0 && windowA != windowB);

    // What one display's editor asks reaches only that display's converter.
    RestoreWindow(windowB);
    QVERIFY(onB.waitFor("restore"));
    QCOMPARE(onA.count("restore"), 0);

    // A second start on A brings up A's converter and ends.
    OstrelOn again(a.name(), logs.filePath(u"again.log"_s));
    again.start();
    QVERIFY(again.process().waitForFinished(10000));
    QCOMPARE(again.process().exitCode(), 0);
    QVERIFY(onA.waitFor("restore"));
    QCOMPARE(onB.count("restore"), 1);
    QCOMPARE(again.count("open "), 0);
}

void TestOstrelEditor::commandLineAnswersOnTheConsole_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<bool>("fullDisk"); // standard output is /dev/full
    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << u"用法：Ostrel [选项] [文件…]"_s
                          << QString() << false;
    QTest::newRow("version") << QStringList{u"-V"_s} << 0 << u"Ostrel "_s + ProgramVersion + u'\n'
                             << QString() << false;
    QTest::newRow("usage") << QStringList{u"--bogus"_s} << 2 << QString() << u"Ostrel: "_s << false;
    // Help or a version that did not arrive is no success.
    for (const char* option : {"--help", "--version"})
        QTest::addRow("%s to a full disk", option)
            << QStringList{QString::fromLatin1(option)} << 2 << QString()
            << u"Ostrel: 标准输出：写入失败：磁盘空间不足（ENOSPC）\n"_s << true;
}

void TestOstrelEditor::commandLineAnswersOnTheConsole()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(bool, fullDisk);
    // Answered before any window, so no display is needed.
    QProcess ostrel;
    if (fullDisk)
        ostrel.setStandardOutputFile(u"/dev/full"_s);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    ostrel.setProcessEnvironment(env);
    ostrel.start(AppDir() + u"Ostrel"_s, args);
    QVERIFY(ostrel.waitForFinished(10000));
    QCOMPARE(ostrel.exitCode(), exitCode);
    const QString stdOut = QString::fromUtf8(ostrel.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(ostrel.readAllStandardError());
    QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
    QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.startsWith(err), qPrintable(stdErr));
    if (args.first() == u"--help" && !fullDisk)
        for (const QString& option : {u"--scheme FILE.dtt"_s, u"--version"_s})
            QVERIFY2(stdOut.contains(option), qPrintable(stdOut));
}

QTEST_MAIN(TestOstrelEditor)
#include "tst_ostrel_editor.moc"
