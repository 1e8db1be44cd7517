// The atomic writer on Windows' own file system calls: a new file, a file
// replaced (ReplaceFileW, which keeps its attributes), a file with a second
// name written in place, a read-only file and a file another program holds
// refused with the system's reason named, an abort that leaves nothing, and
// the clean-up of a killed save's temporary, in a folder named 测试 文件夹.

#include "AtomicFile.h"
#include "Errors.h"
#include "Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

DWORD attributesOf(const QString& path)
{
    return ::GetFileAttributesW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()));
}

bool setAttributes(const QString& path, DWORD attributes)
{
    return ::SetFileAttributesW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                                attributes);
}

} // namespace

class TestAtomicFileWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void newAndReplacedFiles();
    void secondNameWrittenInPlace();
    void refusals_data();
    void refusals();
    void abortAndLeftovers();

private:
    QString path(const QString& name) const { return m_folder + u'/' + name; }
    QStringList entries() const { return testkit::FolderEntries(m_folder); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
};

void TestAtomicFileWindows::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_folder = m_dir->filePath(u"测试 文件夹"_s);
    QVERIFY(QDir().mkpath(m_folder));
}

void TestAtomicFileWindows::newAndReplacedFiles()
{
    const QString target = path(u"方案.dtt"_s);
    TAtomicFile::writeWhole(target, "first");
    QCOMPARE(testkit::FileBytes(target), QByteArray("first"));
    QCOMPARE(entries(), QStringList{u"方案.dtt"_s});

    // Replaced whole, its attributes kept (the writer gives them to the new
    // file itself: wine's ReplaceFileW does not carry them over).
    QVERIFY(setAttributes(target, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    TAtomicFile::writeWhole(target, "second, longer");
    QCOMPARE(testkit::FileBytes(target), QByteArray("second, longer"));
    QVERIFY(attributesOf(target) & FILE_ATTRIBUTE_HIDDEN);
    QCOMPARE(entries(), QStringList{u"方案.dtt"_s});
}

void TestAtomicFileWindows::secondNameWrittenInPlace()
{
    const QString target = path(u"a.dtt"_s), other = path(u"b.dtt"_s);
    testkit::WriteFile(target, "old content");
    QVERIFY(testkit::HardLink(target, other));
    TAtomicFile::writeWhole(target, "new");
    // Both names see the new content: written in place, not replaced.
    QCOMPARE(testkit::FileBytes(target), QByteArray("new"));
    QCOMPARE(testkit::FileBytes(other), QByteArray("new"));
    // The backup it was written behind is gone again.
    QCOMPARE(entries(), (QStringList{u"a.dtt"_s, u"b.dtt"_s}));
}

void TestAtomicFileWindows::refusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only") << u"read-only"_s << u"ERROR_ACCESS_DENIED"_s;
    QTest::newRow("held by another program") << u"held"_s << u"ERROR_SHARING_VIOLATION"_s;
}

void TestAtomicFileWindows::refusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString target = path(u"held.dtt"_s);
    testkit::WriteFile(target, "keep me");
    std::optional<testkit::TImmutable> held;
    if (kind == u"held")
        held.emplace(target, testkit::TImmutable::TAccess::None);
    else
        QVERIFY(setAttributes(target, FILE_ATTRIBUTE_READONLY));

    const QString message = testkit::InOutMessageOf([&] { TAtomicFile::writeWhole(target, "new"); });
    QVERIFY2(message.startsWith(QDir::toNativeSeparators(target)) && message.contains(reason),
             qPrintable(message));
    held.reset();
    setAttributes(target, FILE_ATTRIBUTE_NORMAL);
    QCOMPARE(testkit::FileBytes(target), QByteArray("keep me"));
    QCOMPARE(entries(), QStringList{u"held.dtt"_s});
}

void TestAtomicFileWindows::abortAndLeftovers()
{
    const QString target = path(u"x.dtt"_s);
    testkit::WriteFile(target, "old");
    {
        TAtomicFile file(target);
        file.write("half");
        file.abort();
    }
    QCOMPARE(testkit::FileBytes(target), QByteArray("old"));
    QCOMPARE(entries(), QStringList{u"x.dtt"_s});

    // A killed save's temporary of a while ago goes; one that a save holds
    // open stays, and so does one of the last minute.
    const QString killed = path(u".tvrkilled01.tmp"_s), fresh = path(u".tvrfresh001.tmp"_s);
    QVERIFY(TAtomicFile::isOwnTemporaryName(QFileInfo(killed).fileName()));
    testkit::WriteFile(killed, "x");
    testkit::MakeOld(killed, 120);
    testkit::WriteFile(fresh, "x");
    TAtomicFile live(path(u"y.dtt"_s));
    live.write("live");
    QCOMPARE(RemoveStaleTemporaries(m_folder), 1);
    QVERIFY(!QFile::exists(killed));
    QVERIFY(QFile::exists(fresh));
    live.commit();
    QCOMPARE(testkit::FileBytes(path(u"y.dtt"_s)), QByteArray("live"));
}

QTEST_APPLESS_MAIN(TestAtomicFileWindows)
#include "tst_atomicfile_windows.moc"
