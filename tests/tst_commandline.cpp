// `telvora FILE.dtt`: the arguments, the console answers that need no
// display, and a scheme named at start-up opened exactly as Open opens it.

#include "Codes.h"
#include "CommandLine.h"
#ifdef Q_OS_WIN
#include "Consoles.h"
#endif
#include "Files.h"
#include "Form1.h"
#include "Global.h"
#include "GridPanel.h"
#include "Schemes.h"
#include "ScriptedDialogs.h"
#include "Window.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using TKind = TScriptedDialogs::TKind;
using TAction = TCommandLine::TAction;

namespace {

QString writeScheme(const QString& path, int type)
{
    // 中 and 一 in Big5 -> U+4E2D and U+4E00.
    return testkit::WriteScheme(path, type, {{0xA4A4, 0x4E2D}, {0xA440, 0x4E00}});
}

// A main window as start-up leaves it, its converter question answered
// and not kept in what the dialogs have shown.
std::unique_ptr<TForm1> startedWindow(TScriptedDialogs& dialogs)
{
    AnswerConverterQuestion(dialogs);
    auto form = std::make_unique<TForm1>();
    dialogs.Shown.clear();
    return form;
}

struct TRun
{
    int exitCode;
    QString out;
    QString err;
};

// The editor itself, with no display of any kind to connect to; its
// standard output into Out when given (/dev/full: a full disk).
TRun runEditor(const QStringList& args, const QString& out = {})
{
    QProcess p;
    if (!out.isEmpty())
        p.setStandardOutputFile(out);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s})
        env.remove(name);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TELVORA_EDITOR), args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, u"still running"_s};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            testkit::MessageText(p.readAllStandardOutput()),
            testkit::MessageText(p.readAllStandardError())};
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void consoleAnswers_data();
    void consoleAnswers();
    void opensAsOpenDoes();
    void failedOpenKeepsNewScheme_data();
    void failedOpenKeepsNewScheme();
    void nameNotUtf8OpensNothing();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<TAction>("action");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("problem");

    QTest::newRow("nothing") << QStringList{} << TAction::Run << QString() << QString();
    QTest::newRow("one scheme") << QStringList{u"a.dtt"_s} << TAction::Run << u"a.dtt"_s
                                << QString();
    QTest::newRow("Qt's options pass") << QStringList{u"-platform"_s, u"offscreen"_s, u"-reverse"_s,
                                                      u"--style=fusion"_s, u"a.dtt"_s}
                                       << TAction::Run << u"a.dtt"_s << QString();
    QTest::newRow("name after --")
        << QStringList{u"--"_s, u"-x.dtt"_s} << TAction::Run << u"-x.dtt"_s << QString();
    QTest::newRow("--help after -- is a name")
        << QStringList{u"--"_s, u"--help"_s} << TAction::Run << u"--help"_s << QString();
    QTest::newRow("-h as an option's value")
        << QStringList{u"-style"_s, u"-h"_s} << TAction::Run << QString() << QString();
    QTest::newRow("help wins") << QStringList{u"a.dtt"_s, u"b.dtt"_s, u"--help"_s} << TAction::Help
                               << QString() << QString();
    QTest::newRow("-h") << QStringList{u"-h"_s} << TAction::Help << QString() << QString();
    QTest::newRow("version") << QStringList{u"--version"_s} << TAction::Version << QString()
                             << QString();
    QTest::newRow("-V") << QStringList{u"-V"_s} << TAction::Version << QString() << QString();
    QTest::newRow("-v, as before") << QStringList{u"-v"_s} << TAction::Version << QString()
                                   << QString();
    QTest::newRow("option given twice")
        << QStringList{u"-style"_s, u"fusion"_s, u"--style=windows"_s} << TAction::Usage
        << QString() << u"选项 -style 只能给一次"_s;
    QTest::newRow("unknown option") << QStringList{u"--frobnicate"_s, u"a.dtt"_s} << TAction::Usage
                                    << QString() << u"未知选项 --frobnicate"_s;
    QTest::newRow("Qt option without its value")
        << QStringList{u"-platform"_s} << TAction::Usage << QString() << u"-platform"_s;
    QTest::newRow("two names") << QStringList{u"a.dtt"_s, u"b.dtt"_s} << TAction::Usage << QString()
                               << u"a.dtt、b.dtt"_s;
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, args);
    QFETCH(TAction, action);
    QFETCH(QString, fileName);
    QFETCH(QString, problem);
    const TCommandLine parsed = ParseCommandLine(args);
    QCOMPARE(parsed.Action, action);
    QCOMPARE(parsed.FileName, fileName);
    QVERIFY2(parsed.Problem.contains(problem), qPrintable(parsed.Problem));
    QCOMPARE(parsed.Problem.isEmpty(), problem.isEmpty());
}

void TestCommandLine::consoleAnswers_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<bool>("fullDisk"); // standard output is /dev/full
    QTest::newRow("help") << QStringList{u"--help"_s} << 0
                          << u"用法：telvora [选项] [方案文件.dtt]"_s << QString() << false;
    QTest::newRow("version") << QStringList{u"--version"_s} << 0
                             << u"telvora " TELVORA_VERSION u"\n"_s << QString() << false;
    QTest::newRow("unknown option")
        << QStringList{u"--bogus"_s} << 2 << QString()
        << u"telvora: 未知选项 --bogus（用法见 telvora --help）\n"_s << false;
    QTest::newRow("several names") << QStringList{u"a.dtt"_s, u"b.dtt"_s, u"c.dtt"_s} << 2
                                   << QString() << u"却给了 3 个：a.dtt、b.dtt、c.dtt"_s << false;
    // Hangul is in no Chinese code page: argv's bytes on Windows hold "?" in
    // its place, and so does the message into a pipe; on a console it is the
    // name itself.
    QTest::newRow("names outside the ANSI code page")
        << QStringList{u"한.dtt"_s, u"b.dtt"_s} << 2 << QString() << u"却给了 2 个：한.dtt、b.dtt"_s
        << false;
    // Help or a version that did not arrive is no success.
    for (const char* option : {"--help", "-V"})
        QTest::addRow("%s to a full disk", option)
            << QStringList{QString::fromLatin1(option)} << 2 << QString()
            << u"telvora: 标准输出：写入失败：磁盘空间不足（ENOSPC）\n"_s << true;
}

void TestCommandLine::consoleAnswers()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(bool, fullDisk);
    if (fullDisk && !QFile::exists(u"/dev/full"_s))
        QSKIP("this system has no /dev/full");
    const TRun run = runEditor(args, fullDisk ? u"/dev/full"_s : QString());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(out.isEmpty() ? run.out.isEmpty() : run.out.startsWith(out), qPrintable(run.out));
    // A message into a pipe holds what its code page can (on Windows a Hangul
    // name reads "?" there, as cmd's own messages write it).
    QVERIFY2(err.isEmpty() ? run.err.isEmpty() : run.err.contains(testkit::AsMessage(err)),
             qPrintable(run.err));
#ifdef Q_OS_WIN
    // What the pipe's code page lost shows on a console as it was typed: only
    // the wide command line held it.
    if (testkit::AsMessage(err) != err) {
        const testkit::TConsoleRun shown =
            testkit::RunOnConsole(QStringLiteral(TELVORA_EDITOR), args);
        QCOMPARE(shown.ExitCode, exitCode);
        QVERIFY2(shown.Text.contains(err), qPrintable(shown.Text + shown.Error));
    }
#endif
}

void TestCommandLine::opensAsOpenDoes()
{
    QTemporaryDir dir;
    const QString path = QDir::toNativeSeparators(writeScheme(dir.filePath(u"big5.dtt"_s), 25));

    TScriptedDialogs dialogs;
    const auto byMenu = startedWindow(dialogs);
    dialogs.ChoosePath(path);
    byMenu->findChild<QAction*>(u"mn_OpenDxt"_s)->trigger();

    // A name relative to the folder the program was started in.
    const auto byName = startedWindow(dialogs);
    const QString started = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    OpenFromCommandLine(*byName, u"./big5.dtt"_s);
    QVERIFY(QDir::setCurrent(started));

    QCOMPARE(dialogs.Shown.size(), 0);
    QCOMPARE(byName->windowTitle(), u"Telvora:[big5.dtt]"_s);
    QCOMPARE(byName->FileDir, QDir::toNativeSeparators(dir.path()) + PathDelim);
    QCOMPARE(WindowState(*byName), WindowState(*byMenu));
}

void TestCommandLine::failedOpenKeepsNewScheme_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("error");      // empty: the one Open shows
    QTest::newRow("too short") << u"short.dtt"_s << QByteArray(100, '\x0B') << QString();
    QTest::newRow("missing") << u"none.dtt"_s << QByteArray() << u"不存在"_s;
    QTest::newRow("folder") << u"folder.dtt"_s << QByteArray("/") << u"是文件夹"_s;
}

void TestCommandLine::failedOpenKeepsNewScheme()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = QDir::toNativeSeparators(dir.filePath(name));
    if (content == "/") {
        QVERIFY(QDir().mkdir(path));
    } else if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    }

    TScriptedDialogs dialogs;
    const auto fresh = startedWindow(dialogs);
    const QStringList newScheme = WindowState(*fresh);
    const auto form = startedWindow(dialogs);
    OpenFromCommandLine(*form, path);

    const auto errors = dialogs.ShownOf(TKind::Error);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0].Caption, u"Telvora"_s);
    QVERIFY2(errors[0].Text.startsWith(path), qPrintable(errors[0].Text));
    if (error.isEmpty()) {
        // Open's own message for the same file.
        dialogs.ChoosePath(path);
        fresh->findChild<QAction*>(u"mn_OpenDxt"_s)->trigger();
        QCOMPARE(errors[0].Text, dialogs.ShownOf(TKind::Error).last().Text);
    } else {
        QVERIFY2(errors[0].Text.contains(error), qPrintable(errors[0].Text));
    }
    QCOMPARE(WindowState(*form), newScheme);
}

void TestCommandLine::nameNotUtf8OpensNothing()
{
    // bad\xFF.dtt decodes to bad\uFFFD.dtt, another file's name: the editor
    // opens neither, says why in the error box, and the new scheme stays.
    QTemporaryDir dir;
    const QString lookalike = writeScheme(dir.filePath(u"bad\uFFFD.dtt"_s), 12);
    Console::TArguments args;
    args.Values = {u"bad\uFFFD.dtt"_s};
    args.Invalid = u"bad\\xFF.dtt"_s;
    args.InvalidAt = {0};
    const TCommandLine parsed = ParseCommandLine(args);
    QCOMPARE(parsed.Action, TAction::Run);
    QCOMPARE(parsed.FileName, QString());
    QCOMPARE(parsed.Refused, u"bad\\xFF.dtt"_s);

    TScriptedDialogs dialogs;
    const auto fresh = startedWindow(dialogs);
    const auto form = startedWindow(dialogs);
    const QString started = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    OpenFromCommandLine(*form, parsed);
    QVERIFY(QDir::setCurrent(started));
    const auto errors = dialogs.ShownOf(TKind::Error);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0].Text, u"bad\\xFF.dtt: 不是有效的 UTF-8，不能用作文件名"_s);
    QCOMPARE(WindowState(*form), WindowState(*fresh));
    QVERIFY(QFileInfo::exists(lookalike));
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
