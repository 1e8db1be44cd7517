// The main window with the converter Ostrel: the window peer, built into this
// suite's own program folder as "Ostrel", plays the converter as a separate
// process. Start-up's question, the Tools command, the closing notice, stale
// and hung converters, and a program folder whose name has a space and
// quotes. Also the scheme folder, help and about commands.

#include "Console.h"
#include "Form1.h"
#include "Global.h"
#include "PeerKit.h"
#include "RecordingShell.h"
#include "ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;
using PeerKit::Peer;
using TKind = TScriptedDialogs::TKind;

namespace {

const QString Question = u"发现Ostrel并没有运行，是否运行它？"_s;
const QString Running = u"Ostrel已经在运行."_s;
const QString NotFound = u"出错！没有找到Ostrel程序！"_s;
// The converter's file beside the editor: Ostrel, Ostrel.exe on Windows.
const QString OstrelFile = Console::ExecutableName(u"Ostrel"_s);

QStringList messagesOf(const TScriptedDialogs& dialogs)
{
    QStringList texts;
    for (const auto& shown : dialogs.ShownOf(TKind::Message))
        texts << shown.Text;
    return texts;
}

void trigger(TForm1& form, const QString& name)
{
    auto* action = form.findChild<QAction*>(name);
    if (!action)
        throw std::runtime_error("no menu item " + name.toStdString());
    action->trigger();
}

// The converter that the window starts is the peer; it writes to the log
// named in the environment, which the started program inherits.
struct StartedPeerLog
{
    explicit StartedPeerLog(Peer& peer) { qputenv("TELVORA_PEER_LOG", QFile::encodeName(peer.LogPath)); }
    ~StartedPeerLog() { qunsetenv("TELVORA_PEER_LOG"); }
};

// The converter's program moved away for one scope.
struct ConverterMissing
{
    QString Program = AppDir() + OstrelFile;
    ConverterMissing() { QFile::rename(Program, Program + u".away"); }
    ~ConverterMissing() { QFile::rename(Program + u".away", Program); }
};

// Run as a copy of this suite in another folder: start-up answered No, then
// the Tools command once. Exits 0 when nothing at all was shown after it.
int runEditorChild(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TScriptedDialogs dialogs;
    dialogs.Answer(TAnswer::No);
    int shown = 0;
    {
        TForm1 form;
        shown = int(dialogs.Shown.size());
        trigger(form, u"mn_CallOstrel"_s);
        shown = int(dialogs.Shown.size()) - shown;
    }
    return shown == 0 ? 0 : 1;
}

} // namespace

class TestConverter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void startupWithConverterRunningAsksNothingAndClosingTellsItOnce();
    void startupAnsweredNoStartsNothingAndClosingSendsNothing();
    void startupAnsweredYesStartsTheConverterBesideTheProgram();
    void toolsCommandWithConverterRunningOnlySaysSo();
    void toolsCommandWithoutConverterProgram();
    void windowWithFileNameInCaptionIsNotTheConverter();
    void staleEndpointOfKilledConverterIsNoConverter();
    void hungConverterReleasesCloseAfterBound();
    void programFolderWithSpaceAndQuotesStartsTheRightProgram();
    void schemeFolderOpensInFileManager_data();
    void schemeFolderOpensInFileManager();
    void helpOpensCompiledHelpOrPages_data();
    void helpOpensCompiledHelpOrPages();
    void helpKeyOpensTheHelp();
    void helpPagesAreBuilt();
    void helpLinksLeadToPagesOfTheHelp();
    void aboutWithoutLibrarySaysWhy();

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    QTemporaryDir m_logs;
};

void TestConverter::initTestCase()
{
    m_runtime = PeerKit::isolateRuntimeFolder();
    QVERIFY(m_logs.isValid());
    QVERIFY2(QFileInfo(AppDir() + OstrelFile).isExecutable(), "the peer is not beside the suite as Ostrel");
}

void TestConverter::startupWithConverterRunningAsksNothingAndClosingTellsItOnce()
{
    Peer converter(m_logs.path(), u"running"_s);
    QVERIFY(converter.start({}));
    TScriptedDialogs dialogs;
    {
        TForm1 form;
        QCOMPARE(dialogs.Shown.size(), 0);
        QCOMPARE(converter.messages().size(), 0);
        form.show();
        form.close();
        QCOMPARE(converter.messages(), QByteArrayList{"message 1045 0 0"});
    }
    QCOMPARE(converter.messages(), QByteArrayList{"message 1045 0 0"});
    QCOMPARE(converter.lines().size(), 2); // open, and the one message
}

void TestConverter::startupAnsweredNoStartsNothingAndClosingSendsNothing()
{
    Peer started(m_logs.path(), u"no"_s);
    StartedPeerLog log(started);
    TScriptedDialogs dialogs;
    dialogs.Answer(TAnswer::No);
    {
        TForm1 form;
        QCOMPARE(dialogs.Shown.size(), 1);
        QCOMPARE(dialogs.Shown[0].Kind, TKind::Question);
        QCOMPARE(dialogs.Shown[0].Text, Question);
        form.close();
    }
    QVERIFY(!started.waitForLine("open", 500));
    QVERIFY(!QFileInfo::exists(started.LogPath));
}

void TestConverter::startupAnsweredYesStartsTheConverterBesideTheProgram()
{
    Peer started(m_logs.path(), u"yes"_s);
    StartedPeerLog log(started);
    TScriptedDialogs dialogs;
    dialogs.Answer(TAnswer::Yes);
    TForm1 form;
    QVERIFY(started.waitForLine("open "));
    QCOMPARE(started.lines().first().split(' ').mid(2).join(' '),
             QFile::encodeName(QDir::cleanPath(AppDir() + OstrelFile)));
    QCOMPARE(dialogs.Shown.size(), 1); // the question, and nothing after it
}

void TestConverter::toolsCommandWithConverterRunningOnlySaysSo()
{
    Peer converter(m_logs.path(), u"tools"_s);
    QVERIFY(converter.start({}));
    Peer started(m_logs.path(), u"tools-started"_s);
    StartedPeerLog log(started);
    TScriptedDialogs dialogs;
    TForm1 form;
    trigger(form, u"mn_CallOstrel"_s);
    QCOMPARE(messagesOf(dialogs), QStringList{Running});
    QCOMPARE(dialogs.Shown.size(), 1);
    // Neither restored nor told anything, and no second one started.
    QCOMPARE(converter.lines().size(), 1);
    QVERIFY(!started.waitForLine("open", 300));
}

void TestConverter::toolsCommandWithoutConverterProgram()
{
    ConverterMissing missing;
    TScriptedDialogs dialogs;
    dialogs.Answer(TAnswer::Yes); // start-up's question: the start fails too
    TForm1 form;
    QCOMPARE(messagesOf(dialogs), QStringList{NotFound});
    dialogs.Shown.clear();
    trigger(form, u"mn_CallOstrel"_s);
    QCOMPARE(messagesOf(dialogs), QStringList{NotFound});
    QCOMPARE(dialogs.Shown.size(), 1);
}

void TestConverter::windowWithFileNameInCaptionIsNotTheConverter()
{
    Peer other(m_logs.path(), u"caption"_s);
    QVERIFY(other.start({u"--caption"_s, u"Ostrel - x.txt"_s}));
    TScriptedDialogs dialogs;
    dialogs.Answer(TAnswer::No);
    {
        TForm1 form;
        QCOMPARE(dialogs.ShownOf(TKind::Question).size(), 1);
    }
    QCOMPARE(other.messages().size(), 0);
}

void TestConverter::staleEndpointOfKilledConverterIsNoConverter()
{
    Peer converter(m_logs.path(), u"killed"_s);
    QVERIFY(converter.start({}));
    converter.kill();
    TScriptedDialogs dialogs;
    dialogs.Answer(TAnswer::No);
    QElapsedTimer timer;
    timer.start();
    {
        TForm1 form;
        QCOMPARE(dialogs.ShownOf(TKind::Question).size(), 1);
        form.close();
    }
    QVERIFY2(timer.elapsed() < 5000, "the stale endpoint held the window up");
}

void TestConverter::hungConverterReleasesCloseAfterBound()
{
    Peer converter(m_logs.path(), u"hung"_s);
    QVERIFY(converter.start({u"--hang"_s}));
    TScriptedDialogs dialogs;
    TForm1 form;
    QElapsedTimer timer;
    timer.start();
    form.close();
    const qint64 waited = timer.elapsed();
    // The notice reached it, and the window closed after the bound.
    QCOMPARE(converter.messages(), QByteArrayList{"message 1045 0 0"});
    QVERIFY2(waited >= 9500 && waited < 60000, qPrintable(QString::number(waited)));
    QVERIFY(!form.isVisible());
}

void TestConverter::programFolderWithSpaceAndQuotesStartsTheRightProgram()
{
    // A copy of this suite and of the converter in such a folder; beside the
    // folder, the programs that a command line split at a space or at a
    // quote would run instead.
    QTemporaryDir dir;
    // (Windows allows no quote in a name: a space and an apostrophe there.)
#ifdef Q_OS_WIN
    const QString folder = dir.filePath(u"my tools it's"_s);
#else
    const QString folder = dir.filePath(u"my \"tools\" it's"_s);
#endif
    QVERIFY(QDir().mkpath(folder));
    const QString suite = folder + u'/' + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), suite));
    QVERIFY(QFile::copy(AppDir() + OstrelFile, folder + u'/' + OstrelFile));
    QVERIFY(QFile::copy(AppDir() + OstrelFile, dir.filePath(Console::ExecutableName(u"my"_s))));

    Peer started(m_logs.path(), u"folder"_s);
    StartedPeerLog log(started);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(suite, {u"--editor-child"_s});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(started.waitForLine("open "));
    QCOMPARE(started.lines().first().split(' ').mid(2).join(' '),
             QFile::encodeName(folder + u'/' + OstrelFile));
    // One program started. Whether the closing notice reached it too depends
    // on how soon it opened its window, so only its start is counted.
    QByteArrayList opened;
    for (const QByteArray& line : started.lines())
        if (line.startsWith("open "))
            opened << line;
    QCOMPARE(opened.size(), 1);
}

void TestConverter::schemeFolderOpensInFileManager_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("shown") << false;
    QTest::newRow("no file manager") << true;
}

void TestConverter::schemeFolderOpensInFileManager()
{
    QFETCH(bool, fails);
    TRecordingShell shell;
    shell.FoldersFail = fails;
    TShellOverride installed(shell);
    TScriptedDialogs dialogs;
    dialogs.Answer(TAnswer::No);
    TForm1 form;
    dialogs.Shown.clear();
    trigger(form, u"mn_OpenFilePath"_s);
    QCOMPARE(shell.OpenedFolders, QStringList{UserDir()});
    QVERIFY(shell.OpenedDocuments.isEmpty());
    QVERIFY(shell.StartedPrograms.isEmpty());
    QCOMPARE(messagesOf(dialogs),
             fails ? QStringList{u"没有程序能打开方案文件夹 "_s + UserDir() + u"。"_s}
                   : QStringList());
}

void TestConverter::helpOpensCompiledHelpOrPages_data()
{
    QTest::addColumn<QStringList>("registered");
    QTest::addColumn<QStringList>("unopenable"); // suffixes nothing takes
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<bool>("unshown");
    const QString chm = u"telvora.chm"_s, pages = u"index.html"_s;
    QTest::newRow("viewer for .chm") << QStringList{u"chm"_s} << QStringList() << QStringList{chm}
                                     << false;
    QTest::newRow("nothing for .chm") << QStringList{u"html"_s} << QStringList()
                                      << QStringList{pages} << false;
    QTest::newRow("the .chm viewer gives up") << QStringList{u"chm"_s} << QStringList{u"chm"_s}
                                              << QStringList{chm, pages} << false;
    QTest::newRow("nothing opens either") << QStringList{u"chm"_s} << QStringList{u"*"_s}
                                          << QStringList{chm, pages} << true;
    QTest::newRow("no browser") << QStringList() << QStringList{u"html"_s} << QStringList{pages}
                                << true;
}

void TestConverter::helpOpensCompiledHelpOrPages()
{
    QFETCH(QStringList, registered);
    QFETCH(QStringList, unopenable);
    QFETCH(QStringList, opened);
    QFETCH(bool, unshown);
    const QString help = AppDir() + u"help" + PathDelim;
    QVERIFY(QFileInfo(help + u"telvora.chm").isFile());
    QVERIFY(QFileInfo(help + u"index.html").isFile());
    TRecordingShell shell;
    shell.RegisteredSuffixes = registered;
    shell.Unopenable = unopenable;
    TShellOverride installed(shell);
    TScriptedDialogs dialogs;
    dialogs.Answer(TAnswer::No);
    TForm1 form;
    dialogs.Shown.clear();
    trigger(form, u"mn_Help"_s);
    for (QString& name : opened)
        name.prepend(help);
    QCOMPARE(shell.OpenedDocuments, opened);
    QCOMPARE(messagesOf(dialogs), unshown ? QStringList{u"没有程序能打开帮助页面 "_s + help +
                                                        u"index.html。"_s}
                                          : QStringList());
}

void TestConverter::helpKeyOpensTheHelp()
{
    // F1 where the user is typing, as in Ostrel.
    TRecordingShell shell;
    shell.RegisteredSuffixes = {u"chm"_s};
    TShellOverride installed(shell);
    TScriptedDialogs dialogs;
    dialogs.Answer(TAnswer::No);
    TForm1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QWidget* typing = QApplication::focusWidget();
    QVERIFY(typing);
    QTest::keyClick(typing, Qt::Key_F1);
    QCOMPARE(shell.OpenedDocuments, QStringList{AppDir() + u"help" + PathDelim + u"telvora.chm"_s});
}

void TestConverter::helpPagesAreBuilt()
{
    const QString help = AppDir() + u"help" + PathDelim;
    QFile chm(help + u"telvora.chm");
    QVERIFY(chm.open(QIODevice::ReadOnly));
    QCOMPARE(chm.read(4), QByteArray("ITSF")); // a compiled HTML help file
    QVERIFY(chm.size() > 4096);
    QFile index(help + u"index.html");
    QVERIFY(index.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(index.readAll());
    for (const QString& topic : {u"88012"_s, u"GBK"_s, u"Big5"_s, u"Ostrel"_s, u"tmp_"_s})
        QVERIFY2(page.contains(topic), qPrintable(topic));
}

void TestConverter::helpLinksLeadToPagesOfTheHelp()
{
    // Every page beside index.html is reached from it by links, every link
    // within the help leads to a page (and a mark) that is there, and the
    // compiled help holds every page.
    const QDir help(AppDir() + u"help"_s);
    const QStringList pages = help.entryList({u"*.html"_s}, QDir::Files, QDir::Name);
    QVERIFY(pages.contains(u"index.html"_s));
    const auto read = [&](const QString& page) {
        QFile file(help.filePath(page));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QRegularExpression link(u"href=\"([^\"#:]+)(?:#([^\"]+))?\""_s);
    QStringList reached{u"index.html"_s};
    for (qsizetype i = 0; i < reached.size(); ++i) {
        const QString text = read(reached[i]);
        for (const QRegularExpressionMatch& m : link.globalMatch(text)) {
            const QString target = m.captured(1);
            QVERIFY2(help.exists(target), qPrintable(reached[i] + u" → "_s + target));
            if (!m.captured(2).isEmpty())
                QVERIFY2(read(target).contains(u"id=\""_s + m.captured(2) + u'"'),
                         qPrintable(reached[i] + u" → "_s + target + u'#' + m.captured(2)));
            if (target.endsWith(u".html"_s) && !reached.contains(target))
                reached << target;
        }
    }
    reached.sort();
    QCOMPARE(reached, pages);
    QFile chm(help.filePath(u"telvora.chm"_s));
    QVERIFY(chm.open(QIODevice::ReadOnly));
    const QByteArray compiled = chm.readAll();
    for (const QString& page : pages)
        QVERIFY2(compiled.contains(QByteArray('/' + page.toLatin1())), qPrintable(page));
}

void TestConverter::aboutWithoutLibrarySaysWhy()
{
    // This suite's folder has no dll/ folder: the library is not there.
    TScriptedDialogs dialogs;
    dialogs.Answer(TAnswer::No);
    TForm1 form;
    QVERIFY(!form.AboutBox.IsLoaded());
    dialogs.Shown.clear();
    trigger(form, u"mn_About"_s);
    QCOMPARE(messagesOf(dialogs), QStringList{form.AboutBox.Status()});
    QVERIFY(form.AboutBox.Status().startsWith(u"关于对话框不可用"_s));
}

int main(int argc, char* argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--editor-child") == 0)
        return runEditorChild(argc, argv);
    QApplication app(argc, argv);
    TestConverter suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_converter.moc"
