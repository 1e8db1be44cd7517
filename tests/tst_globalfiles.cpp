// The file helpers of Global: listing a folder by mask, the numbered unique
// names and their exclusive creation, and the shell hand-over.

#include "Errors.h"
#include "Global.h"
#include "RecordingShell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void touch(const QString& path, const QByteArray& bytes = "x")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestGlobalFiles : public QObject
{
    Q_OBJECT
private slots:
    void listFiles();
    void uniqueNameFillsGaps_data();
    void uniqueNameFillsGaps();
    void createUniqueFileNeverTruncates();
    void createUniqueFileInMissingFolder();
    void openDocumentGoesToTheShell();
};

void TestGlobalFiles::listFiles()
{
    QTemporaryDir dir;
    const QString folder = dir.path(); // no delimiter at its end
    touch(folder + u"/a.csv");
    touch(folder + u"/B.CSV");
    touch(folder + u"/.hidden.csv");
    touch(folder + u"/c.txt");
    touch(folder + u"/d.csv.bak");
    QVERIFY(QDir(folder).mkdir(QStringLiteral("tmp_9.csv")));
    touch(folder + u"/tmp_9.csv/inner.csv");

    QStringList found = ListFiles(folder, QStringLiteral("*.csv"));
    found.sort();
    const QString p = folder + PathDelim;
    QCOMPARE(found, (QStringList{p + u".hidden.csv", p + u"B.CSV", p + u"a.csv"}));
    // A delimiter already there is not doubled.
    QCOMPARE(ListFiles(p, QStringLiteral("c.*")), QStringList{p + u"c.txt"});
    QCOMPARE(ListFiles(folder + u"/missing", QStringLiteral("*.csv")), QStringList());
}

void TestGlobalFiles::uniqueNameFillsGaps_data()
{
    // Names present, separated by spaces; a folder ends with a slash.
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QString() << QStringLiteral("tmp_1.csv");
    QTest::newRow("1 and 3") << QStringLiteral("tmp_1.csv tmp_3.csv") << QStringLiteral("tmp_2.csv");
    QTest::newRow("1 2 3") << QStringLiteral("tmp_1.csv tmp_2.csv tmp_3.csv")
                           << QStringLiteral("tmp_4.csv");
    QTest::newRow("other extension only") << QStringLiteral("tmp_1.txt")
                                          << QStringLiteral("tmp_1.csv");
    QTest::newRow("a folder takes the name") << QStringLiteral("tmp_1.csv/")
                                             << QStringLiteral("tmp_2.csv");
}

void TestGlobalFiles::uniqueNameFillsGaps()
{
    QFETCH(QString, present);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString& name : present.split(u' ', Qt::SkipEmptyParts)) {
        if (name.endsWith(u'/'))
            QVERIFY(QDir(dir.path()).mkdir(name.chopped(1)));
        else
            touch(dir.filePath(name));
    }
    const QString base = dir.path() + u"/tmp";
    QCOMPARE(MakeUniqueFileName(base, QStringLiteral("csv")), dir.path() + u"/" + expected);
}

void TestGlobalFiles::createUniqueFileNeverTruncates()
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("tmp_1.csv")), "keep");
    // A dangling link is an existing name too: creating through it would
    // write somewhere else.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")),
                        dir.filePath(QStringLiteral("tmp_2.csv"))));
    QFile file;
    const QString name = CreateUniqueFile(dir.path() + u"/tmp", QStringLiteral("csv"), file);
    QCOMPARE(name, dir.filePath(QStringLiteral("tmp_3.csv")));
    QVERIFY(file.isOpen());
    file.close();
    QFile kept(dir.filePath(QStringLiteral("tmp_1.csv")));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep"));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nowhere"))));
}

void TestGlobalFiles::createUniqueFileInMissingFolder()
{
    QTemporaryDir dir;
    const QString base = dir.path() + u"/temp/tmp";
    QFile file;
    try {
        CreateUniqueFile(base, QStringLiteral("csv"), file);
        QFAIL("no error for a missing folder");
    } catch (const InOutError& e) {
        QCOMPARE(e.path(), base + u"_1.csv");
    }
}

void TestGlobalFiles::openDocumentGoesToTheShell()
{
    TRecordingShell shell;
    shell.Unopenable = {QStringLiteral("csv")};
    QStringList unopened;
    const auto failed = [&](const QString& path) { unopened << path; };
    {
        TShellOverride use(shell);
        OpenDocument(QStringLiteral("/some/where/a.txt"), failed);
        OpenDocument(QStringLiteral("/some/where/a.csv"), failed);
    }
    QCOMPARE(shell.OpenedDocuments,
             (QStringList{QStringLiteral("/some/where/a.txt"), QStringLiteral("/some/where/a.csv")}));
    QCOMPARE(unopened, QStringList{QStringLiteral("/some/where/a.csv")});

    // No GUI application, no desktop: nothing opens, and that is said.
    unopened.clear();
    OpenDocument(QStringLiteral("/not/recorded.txt"), failed);
    QCOMPARE(shell.OpenedDocuments.size(), 2);
    QCOMPARE(unopened, QStringList{QStringLiteral("/not/recorded.txt")});
}

QTEST_GUILESS_MAIN(TestGlobalFiles)
#include "tst_globalfiles.moc"
