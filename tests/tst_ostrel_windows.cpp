// The editor against the real Ostrel.exe on Windows' own window services:
// the converter's window found with FindWindowW by class "TForm1" and caption
// "Ostrel", the closing notice delivered once with SendMessageTimeoutW, a
// restore that brings up Ostrel's real main window (a Qt window, on the
// windows platform) and never shows the stand-in window that others find, and
// a second start of Ostrel that brings up the first and ends.
//
// Ostrel runs from the suite's own program folder; what its window receives
// comes back on its standard error (QT_LOGGING_RULES).

#include "Consoles.h"
#include "Files.h"
#include "Form1.h"
#include "Global.h"
#include "MsgGo.h"
#include "Schemes.h"
#include "Window.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

TWindowHandle converterWindow()
{
    return FindTopLevelWindow(u"TForm1"_s, u"Ostrel"_s);
}

// The visible top-level windows of a process whose caption is exactly
// Caption, other than those of class "TForm1": the program's real windows.
std::vector<HWND> realWindows(qint64 pid, const wchar_t* caption)
{
    struct TSearch
    {
        DWORD Process;
        const wchar_t* Caption;
        std::vector<HWND> Found;
    } search{DWORD(pid), caption, {}};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<TSearch*>(data);
            DWORD process = 0;
            ::GetWindowThreadProcessId(window, &process);
            wchar_t className[64] = {}, text[64] = {};
            ::GetClassNameW(window, className, 64);
            ::GetWindowTextW(window, text, 64);
            if (process == s->Process && std::wstring(className) != L"TForm1" &&
                std::wstring(text) == s->Caption)
                s->Found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// An Ostrel.exe of the suite's folder on the windows platform, its window
// log read from its standard error; ended with the test however it ends.
class TOstrel
{
public:
    TOstrel()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"windows"_s);
        env.insert(u"QT_LOGGING_RULES"_s, u"telvora.ostrel.window.info=true"_s);
        // A program without a console logs to the debugger unless told.
        env.insert(u"QT_FORCE_STDERR_LOGGING"_s, u"1"_s);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
    }
    ~TOstrel()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool start()
    {
        m_process.start(AppDir() + u"Ostrel.exe"_s, {});
        return m_process.waitForStarted(10000);
    }
    QProcess& process() { return m_process; }
    int count(const QByteArray& line)
    {
        m_log += m_process.readAllStandardError();
        int n = 0;
        // One message a line, after the category when the message pattern
        // shows it, CR LF or LF.
        static const QByteArray category = "telvora.ostrel.window: ";
        for (QByteArray l : m_log.split('\n')) {
            l = l.trimmed();
            if (l.startsWith(category))
                l = l.mid(category.size());
            n += l.startsWith(line);
        }
        return n;
    }
    bool waitFor(const QByteArray& line, int times = 1, int ms = 20000)
    {
        QDeadlineTimer deadline(ms);
        while (count(line) < times && !deadline.hasExpired())
            m_process.waitForReadyRead(100);
        return count(line) >= times;
    }
    QByteArray log() const { return m_log; }

private:
    QProcess m_process;
    QByteArray m_log;
};

} // namespace

class TestOstrelWindows : public QObject
{
    Q_OBJECT
private slots:
    void editorAndConverterMeetThroughTheSystem();
    void argumentsAreTheWideCommandLine();
private:
    void run();
};

void TestOstrelWindows::editorAndConverterMeetThroughTheSystem()
{
    // What the test kit throws is shown, not only that something was.
    try {
        run();
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
}

void TestOstrelWindows::argumentsAreTheWideCommandLine()
{
    // Hangul is in no Chinese code page: argv's bytes would hold "?" in its
    // place. A usage error names the option as it was typed, with no window;
    // on a console it shows the characters themselves.
    const testkit::TConsoleRun shown =
        testkit::RunOnConsole(AppDir() + u"Ostrel.exe"_s, {u"--bogus-한"_s});
    QCOMPARE(shown.ExitCode, 2);
    QVERIFY2(shown.Text.contains(u"未知选项 --bogus-한"_s), qPrintable(shown.Text + shown.Error));
    // Into a pipe the message is in the OEM code page, which writes what it
    // lacks as "?".
    QProcess p;
    p.start(AppDir() + u"Ostrel.exe"_s, {u"--bogus-한"_s});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 2);
    const QString err = testkit::MessageText(p.readAllStandardError());
    QVERIFY2(err.contains(testkit::AsMessage(u"未知选项 --bogus-한"_s)), qPrintable(err));
}

void TestOstrelWindows::run()
{
    QVERIFY2(QFileInfo::exists(AppDir() + u"Ostrel.exe"_s), "Ostrel.exe is not beside the suite");
    const QString user = UserDir();
    testkit::WriteScheme(user + u"一.dtt"_s, 12, {{0xB0A1, 0xA4A4}});
    QFile::remove(user + u"二.dtt"_s);

    // The editor first: started without a converter, it asks (answered No).
    TWindow editor;
    TOstrel ostrel;
    QVERIFY(ostrel.start());
    QVERIFY2(ostrel.waitFor("schemes 1"), ostrel.log().constData());
    QTRY_VERIFY_WITH_TIMEOUT(converterWindow() != 0, 10000);
    const HWND standIn = reinterpret_cast<HWND>(converterWindow());
    const qint64 pid = ostrel.process().processId();
    QTRY_COMPARE_WITH_TIMEOUT(realWindows(pid, L"Ostrel").size(), size_t(1), 10000);
    const HWND real = realWindows(pid, L"Ostrel").front();
    QVERIFY(real != standIn);

    // A caption that differs in any way is not the converter, letter case
    // included (FindWindowW alone would take "ostrel").
    QCOMPARE(FindTopLevelWindow(u"TForm1"_s, u"Ostrel "_s), TWindowHandle(0));
    QCOMPARE(FindTopLevelWindow(u"TForm1"_s, u"ostrel"_s), TWindowHandle(0));
    QCOMPARE(FindTopLevelWindow(u"tform1"_s, u"Ostrel"_s), TWindowHandle(0));

    // Found when it runs: the Tools command only says so.
    editor.form.CallEditWindow(true);
    QCOMPARE(editor.messages(), QStringList{u"Ostrel已经在运行."_s});

    // Restored: the real window comes back from the taskbar, the stand-in
    // stays hidden.
    ::ShowWindow(real, SW_MINIMIZE);
    QTRY_VERIFY_WITH_TIMEOUT(::IsIconic(real), 5000);
    RestoreWindow(converterWindow());
    QVERIFY(ostrel.waitFor("restore"));
    QTRY_VERIFY_WITH_TIMEOUT(!::IsIconic(real) && ::IsWindowVisible(real), 10000);
    QVERIFY(!::IsWindowVisible(standIn));

    // The closing notice: delivered once, answered, and the folder read again.
    testkit::WriteScheme(user + u"二.dtt"_s, 21, {{0xA4A4, 0xB0A1}});
    editor.form.WakeEditWindow();
    QVERIFY2(ostrel.waitFor("schemes 2"), ostrel.log().constData());
    QCOMPARE(ostrel.count("message 1045 0 0"), 1);

    // A second start brings the first up and ends.
    ::ShowWindow(real, SW_MINIMIZE);
    QTRY_VERIFY_WITH_TIMEOUT(::IsIconic(real), 5000);
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"windows"_s);
    second.setProcessEnvironment(env);
    second.start(AppDir() + u"Ostrel.exe"_s, {});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(ostrel.waitFor("restore", 2));
    QTRY_VERIFY_WITH_TIMEOUT(!::IsIconic(real), 10000);
    QCOMPARE(ostrel.count("open "), 1);
    QCOMPARE(reinterpret_cast<HWND>(converterWindow()), standIn);

    ostrel.process().kill();
    QVERIFY(ostrel.process().waitForFinished(10000));
    QTRY_COMPARE_WITH_TIMEOUT(converterWindow(), TWindowHandle(0), 10000);
    QFile::remove(user + u"一.dtt"_s);
    QFile::remove(user + u"二.dtt"_s);
}

QTEST_MAIN(TestOstrelWindows)
#include "tst_ostrel_windows.moc"
