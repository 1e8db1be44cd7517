// The file helpers of Global: listing a folder by mask, the numbered unique
// names and their exclusive creation, the check before a file is read, and
// the shell hand-over.

#include "Errors.h"
#include "Files.h"
#include "Global.h"
#include "RecordingShell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

Q_DECLARE_METATYPE(TFileCheck)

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
    void writeOnAFullDiskSaysWhy();
    void requireFile_data();
    void requireFile();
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
#ifdef Q_OS_WIN
        const int missing = 3; // ERROR_PATH_NOT_FOUND
#else
        const int missing = ENOENT;
#endif
        QCOMPARE(e.reason(), QStringLiteral("不能创建：") + SystemErrorText(missing));
    }
}

void TestGlobalFiles::writeOnAFullDiskSaysWhy()
{
    // The extraction's file on a full disk: the failure, at a write or as
    // late as the flush, names the file and says why in the program's words.
    testkit::TScratchDisk disk("size=64k");
    if (!disk.Mounted())
        QSKIP("mounting a small tmpfs needs root, which CI has");
    QFile file;
    const QString name = CreateUniqueFile(disk.Path(QStringLiteral("tmp")), QStringLiteral("csv"), file);
    try {
        WriteAndClose(file, QByteArray(256 * 1024, 'x'));
        QFAIL("no error on a full disk");
    } catch (const InOutError& e) {
        QCOMPARE(e.path(), name);
        QCOMPARE(e.reason(), QStringLiteral("写入失败：") + SystemErrorText(ENOSPC));
    }
    QVERIFY(!file.isOpen());
}

void TestGlobalFiles::requireFile_data()
{
    // What the name is (file, link, folder, missing, or a device that never
    // ends), how the reader words it, and the message of the error ("" for
    // none).
    QTest::addColumn<QString>("name");
    QTest::addColumn<TFileCheck>("check");
    QTest::addColumn<QString>("reason");
    const TFileCheck plain, scheme{.FolderIsMissing = true, .Special = QStringLiteral("不能打开")},
        named{.Folder = QStringLiteral("是文件夹，不是方案文件")};
    QTest::newRow("file") << u"file"_qs << scheme << QString();
    QTest::newRow("link to a file") << u"link"_qs << scheme << QString();
    QTest::newRow("missing") << u"missing"_qs << plain << u"不存在"_qs;
    QTest::newRow("folder") << u"folder"_qs << plain << u": 是文件夹，不是文件"_qs;
    QTest::newRow("folder, named") << u"folder"_qs << named << u": 是文件夹，不是方案文件"_qs;
    QTest::newRow("folder, as missing") << u"folder"_qs << scheme << u"不存在"_qs;
#ifdef Q_OS_UNIX
    QTest::newRow("device, read as a stream") << u"/dev/zero"_qs << plain << QString();
    QTest::newRow("device, refused") << u"/dev/zero"_qs << scheme << u": 不能打开"_qs;
#endif
}

void TestGlobalFiles::requireFile()
{
    QFETCH(QString, name);
    QFETCH(TFileCheck, check);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    touch(dir.filePath(u"file"_qs));
    QVERIFY(QFile::link(dir.filePath(u"file"_qs), dir.filePath(u"link"_qs)));
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_qs));
    const QString path = name.startsWith(u'/') ? name : dir.filePath(name);
    QString message;
    try {
        RequireFile(path, check); // would never end on the device if it read it
    } catch (const InOutError& e) {
        QCOMPARE(e.path(), path);
        message = e.message();
    }
    QCOMPARE(message, reason.isEmpty() ? QString() : QDir::toNativeSeparators(path) + reason);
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
