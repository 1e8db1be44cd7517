// The desktop's shell services on freedesktop systems: documents handed to
// xdg-open (here a stand-in on PATH), with its failures heard, and the
// registered programs read from the desktop's records without a process.

#include "Shell.h"

#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner);
}

// PATH, and the XDG folders, set for one test and put back after it.
class TEnvironment
{
public:
    void set(const char* name, const QString& value)
    {
        if (!FSaved.contains(name))
            FSaved.insert(name, qgetenv(name));
        qputenv(name, value.toLocal8Bit());
    }
    ~TEnvironment()
    {
        for (auto it = FSaved.cbegin(); it != FSaved.cend(); ++it)
            qputenv(it.key(), it.value());
    }

private:
    QMap<const char*, QByteArray> FSaved;
};

} // namespace

class TestShell : public QObject
{
    Q_OBJECT
private slots:
    void openerFailureIsHeard_data();
    void openerFailureIsHeard();
    void noOpenerAtAll();
    void registeredPrograms_data();
    void registeredPrograms();
};

void TestShell::openerFailureIsHeard_data()
{
    // The stand-in's exit status and how long it runs first.
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("unopened");
    QTest::newRow("no program for the type (3)") << 3 << 0 << true;
    QTest::newRow("the program failed (4), a second later") << 4 << 1 << true;
    QTest::newRow("shown") << 0 << 0 << false;
    // xdg-open waits for the browser it started, which the user then kills.
    QTest::newRow("the program that showed it, killed later (4)")
        << 4 << TShellServices::OpenerWatchMs / 1000 + 1 << false;
}

void TestShell::openerFailureIsHeard()
{
    QFETCH(int, status);
    QFETCH(int, seconds);
    QFETCH(bool, unopened);
    QTemporaryDir dir;
    const QString bin = dir.filePath(u"bin"_s);
    QVERIFY(QDir().mkpath(bin));
    const QString log = dir.filePath(u"arguments"_s);
    writeFile(bin + u"/xdg-open"_s,
              QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '%1'; done\n"
                             "sleep %2\nexit %3\n")
                  .arg(log)
                  .arg(seconds)
                  .arg(status)
                  .toUtf8(),
              true);
    TEnvironment env;
    env.set("PATH", bin + u":/usr/bin:/bin"_s);

    QStringList heard;
    const QString wasCurrent = QDir::currentPath();
    QDir::setCurrent(dir.path());
    TShellServices desktop;
    desktop.OpenDocument(u"a b's.csv"_s, [&](const QString& path) { heard << path; });
    QDir::setCurrent(wasCurrent);
    // Handed over and not waited for.
    QCOMPARE(heard, QStringList());

    QTRY_COMPARE_WITH_TIMEOUT(QFile::exists(log), true, 5000);
    if (unopened) {
        QTRY_COMPARE_WITH_TIMEOUT(heard, QStringList{u"a b's.csv"_s}, 10000);
    } else {
        // Long enough for the stand-in to have ended and been heard.
        QTest::qWait(1000 + seconds * 1000);
        QCOMPARE(heard, QStringList());
    }
    // One argument: the absolute path, as it stands.
    QFile arguments(log);
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(arguments.readAll()), dir.filePath(u"a b's.csv"_s) + u'\n');
}

void TestShell::noOpenerAtAll()
{
    // Neither xdg-open nor any launcher Qt knows: nothing takes it, at once.
    QTemporaryDir empty;
    TEnvironment env;
    env.set("PATH", empty.path());
    env.set("XDG_CURRENT_DESKTOP", QString());
    QStringList heard;
    TShellServices desktop;
    desktop.OpenDocument(u"/x/tmp_1.csv"_s, [&](const QString& path) { heard << path; });
    QCOMPARE(heard, QStringList{u"/x/tmp_1.csv"_s});
}

void TestShell::registeredPrograms_data()
{
    // Files under the test's folder: data/ is the user's data folder,
    // system/ the system's, config/ the user's configuration. Each entry is
    // a path and its content.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("registered");
    const QString viewer = u"[Desktop Entry]\nType=Application\nName=Viewer\nExec=v %f\n"_s;
    const QString chm = u"MimeType=application/vnd.ms-htmlhelp;\n"_s;
    QTest::newRow("nothing") << QStringList{u"system/applications/other.desktop"_s,
                                            viewer + u"MimeType=text/plain;\n"_s}
                             << false;
    QTest::newRow("a program for the type")
        << QStringList{u"system/applications/xchm.desktop"_s, viewer + chm} << true;
    QTest::newRow("for an alias of the type")
        << QStringList{u"system/applications/xchm.desktop"_s,
                       viewer + u"MimeType=text/html;application/x-chm;\n"_s}
        << true;
    QTest::newRow("in a subfolder")
        << QStringList{u"data/applications/kde/chm.desktop"_s, viewer + chm} << true;
    QTest::newRow("hidden by the user's copy")
        << QStringList{u"system/applications/xchm.desktop"_s, viewer + chm,
                       u"data/applications/xchm.desktop"_s, viewer + u"Hidden=true\n"_s}
        << false;
    QTest::newRow("a default chosen in mimeapps.list")
        << QStringList{u"system/applications/v.desktop"_s, viewer,
                       u"config/mimeapps.list"_s,
                       u"[Default Applications]\napplication/vnd.ms-htmlhelp=v.desktop\n"_s}
        << true;
    QTest::newRow("a default that is not installed")
        << QStringList{u"config/mimeapps.list"_s,
                       u"[Default Applications]\napplication/vnd.ms-htmlhelp=gone.desktop\n"_s}
        << false;
    QTest::newRow("taken away in mimeapps.list")
        << QStringList{u"system/applications/xchm.desktop"_s, viewer + chm,
                       u"data/applications/mimeapps.list"_s,
                       u"[Removed Associations]\napplication/vnd.ms-htmlhelp=xchm.desktop;\n"_s}
        << false;
    QTest::newRow("the type in another group")
        << QStringList{u"system/applications/xchm.desktop"_s,
                       viewer + u"[Desktop Action x]\n"_s + chm}
        << false;
}

void TestShell::registeredPrograms()
{
    QFETCH(QStringList, files);
    QFETCH(bool, registered);
    QTemporaryDir dir;
    for (qsizetype i = 0; i + 1 < files.size(); i += 2) {
        const QString path = dir.filePath(files[i]);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        writeFile(path, files[i + 1].toUtf8());
    }
    // The file types themselves stay the system's: its mime/ folder, alone,
    // in a data folder of its own.
    // (The first mime/ folder that holds a database: a user's own may hold
    // only the packages a program added.)
    QString types;
    for (const QString& folder : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, u"mime"_s, QStandardPaths::LocateDirectory))
        if (types.isEmpty() && QFile::exists(folder + u"/globs2"))
            types = folder;
    QVERIFY(!types.isEmpty());
    QVERIFY(QDir().mkpath(dir.filePath(u"types"_s)));
    QVERIFY(QFile::link(types, dir.filePath(u"types/mime"_s)));
    TEnvironment env;
    env.set("XDG_DATA_HOME", dir.filePath(u"data"_s));
    env.set("XDG_DATA_DIRS", dir.filePath(u"system"_s) + u':' + dir.filePath(u"types"_s));
    env.set("XDG_CONFIG_HOME", dir.filePath(u"config"_s));
    env.set("XDG_CONFIG_DIRS", dir.filePath(u"sysconfig"_s));
    // No process is started for the answer: without PATH, none could be.
    env.set("PATH", dir.filePath(u"nothing"_s));
    QCOMPARE(TShellServices().HasDefaultProgram(u"/x/help/telvora.chm"_s), registered);
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
