// Where user/, custom/ and temp/ live: in the user's data folder for an
// installed copy (its marker beside the program), whoever may write the
// program folder; beside any other copy that may write its folder.
#include "Global.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr QFileDevice::Permissions ReadExec = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                              QFileDevice::ReadOther | QFileDevice::ExeOther;
constexpr QFileDevice::Permissions All =
    ReadExec | QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;

// Root may write anywhere, so as root the probe runs as the unprivileged
// "nobody" id: the program folder's permission bits then decide, as they do
// for any user of a system-wide installation.
constexpr uid_t Nobody = 65534;

} // namespace

class TestDataFolders : public QObject
{
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
};

void TestDataFolders::placement_data()
{
    QTest::addColumn<bool>("installed"); // the marker beside the program
    QTest::addColumn<bool>("programFolderWritable");
    QTest::addColumn<bool>("xdgDataHomeSet");
    QTest::addColumn<bool>("beside");
    QTest::newRow("build or unpacked archive") << false << true << true << true;
    QTest::newRow("installed, XDG_DATA_HOME set") << true << false << true << false;
    QTest::newRow("installed, default data folder") << true << false << false << false;
    // Root may write the program folder of an installed copy; its folders
    // must not land there, where a removal of the package leaves them.
    QTest::newRow("installed, writable program folder") << true << true << false << false;
    QTest::newRow("archive unpacked by another user") << false << false << true << false;
}

void TestDataFolders::placement()
{
    QFETCH(bool, installed);
    QFETCH(bool, programFolderWritable);
    QFETCH(bool, xdgDataHomeSet);
    QFETCH(bool, beside);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(QFile::setPermissions(tmp.path(), ReadExec | QFileDevice::WriteOwner));
    const QString program = tmp.filePath(u"lib/telvora"_s);
    const QString home = tmp.filePath(u"home"_s);
    const QString xdg = tmp.filePath(u"xdg"_s);
    QVERIFY(QDir().mkpath(program) && QDir().mkpath(home) && QDir().mkpath(xdg));
    const QString probe = program + u"/probe"_s;
    QVERIFY(QFile::copy(QStringLiteral(TELVORA_DATAFOLDERS_PROBE), probe));
    if (installed) {
        QFile marker(program + u'/' + InstallMarker);
        QVERIFY(marker.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::setPermissions(tmp.filePath(u"lib"_s), ReadExec));
    QVERIFY(QFile::setPermissions(program, programFolderWritable ? All : ReadExec));
    QVERIFY(QFile::setPermissions(home, All));
    QVERIFY(QFile::setPermissions(xdg, All));

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, home);
    if (xdgDataHomeSet)
        env.insert(u"XDG_DATA_HOME"_s, xdg);
    else
        env.remove(u"XDG_DATA_HOME"_s);
    p.setProcessEnvironment(env);
    if (geteuid() == 0) {
        p.setChildProcessModifier([] {
            if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)
                _exit(126);
        });
    }
    p.start(probe, {});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QStringList lines =
        QString::fromLocal8Bit(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);

    const QString appDir = program + u'/';
    QCOMPARE(lines[0], appDir);
    const QString root = beside           ? appDir
                         : xdgDataHomeSet ? xdg + u"/telvora/"_s
                                          : home + u"/.local/share/telvora/"_s;
    QCOMPARE(lines.mid(1, 3), (QStringList{root + u"user/", root + u"custom/", root + u"temp/"}));
    // The schemes that come with the program are where it is, installed or not.
    QCOMPARE(lines[4], appDir + u"custom/");

    // Beside the program nothing is created, as before; the user's own folders
    // exist after the first start, ready for the first save.
    for (const QString& dir : lines.mid(1, 3))
        QCOMPARE(QDir(dir).exists(), !beside);
    QVERIFY(QDir(home).isEmpty() || !xdgDataHomeSet);
    QVERIFY(QDir(xdg).isEmpty() || xdgDataHomeSet);
}

QTEST_GUILESS_MAIN(TestDataFolders)
#include "tst_datafolders.moc"
