// The atomic file writer: what the target is after a save, for every kind of
// target, and what it keeps of the old file.
#include "AtomicFile.h"
#include "Errors.h"
#include "FileSystem.h"
#include "Files.h"
#include "Global.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <thread>

using namespace testkit;

namespace {

struct stat statOf(const QString& path)
{
    struct stat st{};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace

class TestAtomicFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void newFileFollowsUmask_data();
    void newFileFollowsUmask();
    void replaceKeepsOwnerModeAndAttributes_data();
    void replaceKeepsOwnerModeAndAttributes();
    void hardLinksStayOneFile();
    void symbolicLinkStays();
    void longestNameCanBeOverwritten();
    void streamingCommitAndAbort();
    void nonRegularTargets_data();
    void nonRegularTargets();
    void fifoWithReaderGetsTheData();
    void readOnlyFileRefused();
    void failuresNameFileAndReason_data();
    void failuresNameFileAndReason();
    void staleTemporariesRemoved();
    void leftBackupIsReportedAndNeverOverwritten();
    void ownerKeptWhenTheNewFileCannotTakeIt();
    void sharedFolderRules_data();
    void sharedFolderRules();
    void madeUpNamesAreNeverLinks();

private:
    QTemporaryDir m_base;
    QString m_dir;
    int m_round = 0;
};

void TestAtomicFile::init()
{
    m_dir = m_base.filePath(QString::number(++m_round));
    QVERIFY(QDir().mkpath(m_dir));
}

void TestAtomicFile::newFileFollowsUmask_data()
{
    QTest::addColumn<TAtomicFile::TNaming>("naming");
    QTest::newRow("a name given") << TAtomicFile::TNaming::Given;
    QTest::newRow("a name made up") << TAtomicFile::TNaming::MadeUp;
}

void TestAtomicFile::newFileFollowsUmask()
{
    QFETCH(TAtomicFile::TNaming, naming);
    const mode_t old = ::umask(027);
    const QString path = m_dir + u"/new.dtt";
    {
        TAtomicFile out(path, naming);
        out.write("abc");
        // A new output the program named is written without a name: a kill
        // now leaves nothing in the folder.
        if (naming == TAtomicFile::TNaming::MadeUp)
            QCOMPARE(FolderEntries(m_dir), QStringList{});
        out.commit();
    }
    ::umask(old);
    QCOMPARE(FileBytes(path), QByteArray("abc"));
    QCOMPARE(int(statOf(path).st_mode & 07777), 0640);
    QCOMPARE(FolderEntries(m_dir), QStringList{u"new.dtt"_qs});
}

void TestAtomicFile::replaceKeepsOwnerModeAndAttributes_data()
{
    // Owner and group as root sets them up (-1: ours); either may differ.
    QTest::addColumn<int>("owner");
    QTest::addColumn<int>("group");
    QTest::newRow("our own file") << -1 << -1;
    QTest::newRow("another owner and group") << 4321 << 8765;
    QTest::newRow("our owner, another group") << -1 << 8765;
}

void TestAtomicFile::replaceKeepsOwnerModeAndAttributes()
{
    QFETCH(int, owner);
    QFETCH(int, group);
    const QString path = m_dir + u"/owned.dtt";
    WriteFile(path, "old");
    const QByteArray native = QFile::encodeName(path);
    QCOMPARE(::chmod(native.constData(), 0604), 0);
    const bool root = ::geteuid() == 0;
    if ((owner != -1 || group != -1) && !root)
        QSKIP("another owner or group needs root to set up, which CI has");
    if (root)
        QCOMPARE(::chown(native.constData(), uid_t(owner), gid_t(group)), 0);
    const struct stat old = statOf(path);
    const bool xattrs = ::setxattr(native.constData(), "user.telvora", "kept", 4, 0) == 0;
    const ino_t oldInode = statOf(path).st_ino;

    TAtomicFile::writeWhole(path, "new content");

    const struct stat st = statOf(path);
    QCOMPARE(FileBytes(path), QByteArray("new content"));
    QVERIFY(st.st_ino != oldInode); // replaced, not rewritten
    QCOMPARE(int(st.st_mode & 07777), 0604);
    QCOMPARE(st.st_uid, old.st_uid);
    QCOMPARE(st.st_gid, old.st_gid);
    if (xattrs) {
        char value[16] = {};
        QCOMPARE(::getxattr(native.constData(), "user.telvora", value, sizeof value), ssize_t(4));
        QCOMPARE(QByteArray(value), QByteArray("kept"));
    }
    QCOMPARE(FolderEntries(m_dir), QStringList{u"owned.dtt"_qs});
}

void TestAtomicFile::hardLinksStayOneFile()
{
    const QString path = m_dir + u"/linked.dtt";
    const QString other = m_dir + u"/other-name.dtt";
    WriteFile(path, QByteArray(5000, 'o'));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    // What a killed save left goes with an in-place save as with any other.
    WriteFile(m_dir + u"/.tvrkilled01.tmp", "left");

    TAtomicFile::writeWhole(path, "short");
    QCOMPARE(FileBytes(path), QByteArray("short"));
    QCOMPARE(FileBytes(other), QByteArray("short"));
    QCOMPARE(statOf(path).st_ino, statOf(other).st_ino);
    QCOMPARE(FolderEntries(m_dir), (QStringList{u"linked.dtt"_qs, u"other-name.dtt"_qs}));

    // An aborted in-place write puts the old bytes back and drops the backup.
    {
        TAtomicFile out(other);
        out.write(QByteArray(9000, 'n'));
        // The whole old content beside them meanwhile, named after the file.
        QCOMPARE(FolderEntries(m_dir), (QStringList{u".other-name.dtt.telvora-backup"_qs,
                                                    u"linked.dtt"_qs, u"other-name.dtt"_qs}));
        QCOMPARE(FileBytes(m_dir + u"/.other-name.dtt.telvora-backup"), QByteArray("short"));
    }
    QCOMPARE(FileBytes(path), QByteArray("short"));
    QCOMPARE(FolderEntries(m_dir), (QStringList{u"linked.dtt"_qs, u"other-name.dtt"_qs}));
}

void TestAtomicFile::symbolicLinkStays()
{
    QVERIFY(QDir().mkpath(m_dir + u"/real"));
    const QString file = m_dir + u"/real/scheme.dtt";
    const QString link = m_dir + u"/link.dtt";
    WriteFile(file, "old");
    QVERIFY(QFile::link(u"real/scheme.dtt"_qs, link));
    TAtomicFile::writeWhole(link, "through the link");
    QVERIFY(S_ISLNK(statOf(link).st_mode));
    QCOMPARE(FileBytes(file), QByteArray("through the link"));
    QCOMPARE(FolderEntries(m_dir + u"/real"), QStringList{u"scheme.dtt"_qs});

    // A dangling link: the file it names is created.
    const QString dangling = m_dir + u"/dangling.dtt";
    QVERIFY(QFile::link(u"real/created.dtt"_qs, dangling));
    TAtomicFile::writeWhole(dangling, "made");
    QCOMPARE(FileBytes(m_dir + u"/real/created.dtt"), QByteArray("made"));

    // A dangling chain: every level is followed to the file at its end.
    QVERIFY(QFile::link(u"l2"_qs, m_dir + u"/l1"));
    QVERIFY(QFile::link(u"real/final.dtt"_qs, m_dir + u"/l2"));
    TAtomicFile::writeWhole(m_dir + u"/l1", "at the end");
    QVERIFY(S_ISLNK(statOf(m_dir + u"/l1").st_mode));
    QVERIFY(S_ISLNK(statOf(m_dir + u"/l2").st_mode));
    QCOMPARE(FileBytes(m_dir + u"/real/final.dtt"), QByteArray("at the end"));
}

void TestAtomicFile::longestNameCanBeOverwritten()
{
    for (int length : {249, 255}) {
        const QString name = QString(length - 4, u'n') + u".dtt";
        const QString path = m_dir + u'/' + name;
        WriteFile(path, "old");
        TAtomicFile::writeWhole(path, "new");
        QCOMPARE(FileBytes(path), QByteArray("new"));
    }
    QCOMPARE(FolderEntries(m_dir).size(), 2);
}

void TestAtomicFile::streamingCommitAndAbort()
{
    const QString path = m_dir + u"/big.txt";
    WriteFile(path, "old");
    {
        TAtomicFile out(path);
        for (int k = 0; k < 100; ++k)
            out.write(QByteArray(10000, char('a' + k % 26)));
        QCOMPARE(FileBytes(path), QByteArray("old")); // nothing visible before the commit
        out.abort();
    }
    QCOMPARE(FileBytes(path), QByteArray("old"));
    {
        TAtomicFile out(path);
        out.write("never committed");
    } // destroyed by an exception on the way, say
    QCOMPARE(FileBytes(path), QByteArray("old"));
    QCOMPARE(FolderEntries(m_dir), QStringList{u"big.txt"_qs});

    TAtomicFile out(path);
    out.write("one ");
    out.write("two");
    out.commit();
    QCOMPARE(FileBytes(path), QByteArray("one two"));
    QVERIFY(InOutMessageOf([&] { out.write("more"); }).startsWith(path));
}

void TestAtomicFile::nonRegularTargets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // empty when the write succeeds
    QTest::newRow("/dev/null is written into") << u"null"_qs << QString();
    QTest::newRow("/dev/full reports the full device") << u"full"_qs << u"磁盘空间不足"_qs;
    QTest::newRow("FIFO without a reader") << u"fifo"_qs << u"没有读取方"_qs;
    QTest::newRow("folder") << u"folder"_qs << u"是一个文件夹"_qs;
    QTest::newRow("socket") << u"socket"_qs << u"是一个套接字"_qs;
}

void TestAtomicFile::nonRegularTargets()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString path;
    int socketFd = -1;
    if (kind == u"null" || kind == u"full") {
        path = u"/dev/"_qs + kind;
    } else if (kind == u"fifo") {
        path = m_dir + u"/pipe";
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"folder") {
        path = m_dir + u"/folder.dtt";
        QVERIFY(QDir().mkpath(path));
    } else {
        path = m_dir + u"/sock";
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
        QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    const struct stat before = statOf(path);
    const QString message = InOutMessageOf([&] { TAtomicFile::writeWhole(path, QByteArray(88012, 'x')); });
    if (socketFd >= 0)
        ::close(socketFd);
    if (reason.isEmpty()) {
        QCOMPARE(message, u"<no error>"_qs);
    } else {
        QVERIFY2(message.startsWith(path + u": "), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
    }
    const struct stat after = statOf(path);
    QCOMPARE(after.st_ino, before.st_ino); // never replaced
    QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    if (path.startsWith(m_dir))
        QCOMPARE(FolderEntries(m_dir).size(), 1);
}

void TestAtomicFile::fifoWithReaderGetsTheData()
{
    const QString path = m_dir + u"/pipe";
    const QByteArray native = QFile::encodeName(path);
    QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    QByteArray received;
    std::thread reader([&] {
        const int fd = ::open(native.constData(), O_RDONLY);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            received.append(buffer, n);
        ::close(fd);
    });
    // The reader may not have opened yet: wait until the write end can open.
    QString message;
    for (int k = 0; k < 500; ++k) {
        message = InOutMessageOf([&] { TAtomicFile::writeWhole(path, QByteArray(200000, 'p')); });
        if (message == u"<no error>")
            break;
        QThread::msleep(10);
    }
    reader.join();
    QCOMPARE(message, u"<no error>"_qs);
    QCOMPARE(received, QByteArray(200000, 'p'));
    QVERIFY(S_ISFIFO(statOf(path).st_mode));
}

void TestAtomicFile::readOnlyFileRefused()
{
    // The folder lets anyone replace the file, the file lets nobody write it:
    // saving must not overwrite it. Root may write any file, so the save
    // runs as an unprivileged user then, who owns the file.
    QVERIFY(QFile::setPermissions(m_base.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner | QFileDevice::ExeOther));
    const QByteArray folder = QFile::encodeName(m_dir);
    QCOMPARE(::chmod(folder.constData(), 01777 & ~01000), 0);
    const QString path = m_dir + u"/protected.dtt";
    WriteFile(path, "old");
    const QByteArray native = QFile::encodeName(path);
    if (::geteuid() == 0)
        QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
    QCOMPARE(::chmod(native.constData(), 0444), 0);
    QString message;
    {
        TUnprivileged nobody;
        message = InOutMessageOf([&] { TAtomicFile::writeWhole(path, "new"); });
    }
    QVERIFY2(message.startsWith(path + u": ") && message.contains(u"没有权限"),
             qPrintable(message));
    QCOMPARE(FileBytes(path), QByteArray("old"));
    QCOMPARE(FolderEntries(m_dir), QStringList{u"protected.dtt"_qs});
}

void TestAtomicFile::failuresNameFileAndReason_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder missing") << u"missing"_qs << u"文件或文件夹不存在"_qs;
    QTest::newRow("path through a file") << u"notdir"_qs << u"路径中有一部分不是文件夹"_qs;
    QTest::newRow("name too long") << u"toolong"_qs << u"文件名太长"_qs;
    QTest::newRow("no name") << u"empty"_qs << u"没有给出文件名"_qs;
}

void TestAtomicFile::failuresNameFileAndReason()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString path;
    if (kind == u"missing") {
        path = m_dir + u"/none/x.dtt";
    } else if (kind == u"notdir") {
        WriteFile(m_dir + u"/plain", "p");
        path = m_dir + u"/plain/x.dtt";
    } else if (kind == u"toolong") {
        path = m_dir + u'/' + QString(256, u'n');
    }
    const QString message = InOutMessageOf([&] { TAtomicFile::writeWhole(path, "data"); });
    QVERIFY2(message.startsWith(path + u": "), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY2(!message.contains(u"Unknown error"), qPrintable(message));
}

void TestAtomicFile::staleTemporariesRemoved()
{
    // Ours are the files nobody holds any more, however young; a save in
    // progress holds its temporary, however old, and keeps it.
    const auto make = [&](const QString& name) { WriteFile(m_dir + u'/' + name, "left over"); };
    make(u".tvrab12cd34.tmp"_qs);          // ours, left an hour ago: goes
    MakeOld(m_dir + u"/.tvrab12cd34.tmp", 3600);
    make(u".tvr0000zzzz.tmp"_qs);          // ours, left a moment ago: goes too
    make(u".tvrab12cd34.bak"_qs);          // a backup is the only copy after a kill
    make(u".scheme.dtt.telvora-backup"_qs);
    make(u".tvrAB12CD34.tmp"_qs);          // not our pattern
    make(u".tvrab12cd3.tmp"_qs);           // not our pattern
    make(u"x.tvrab12cd34.tmp"_qs);         // not our pattern
    QVERIFY(QDir().mkpath(m_dir + u"/.tvrfolder1.tmp")); // a folder, never ours
    make(u"mine.txt"_qs);
    QVERIFY(QFile::link(u"mine.txt"_qs, m_dir + u"/.tvrlinked1.tmp")); // a link is not followed
    if (::geteuid() == 0) {
        make(u".tvrotheruse.tmp"_qs); // someone else's
        QCOMPARE(::chown(QFile::encodeName(m_dir + u"/.tvrotheruse.tmp").constData(), 4321, 4321), 0);
    }
    TAtomicFile live(m_dir + u"/live.dtt"_qs);
    live.write("being written");
    QStringList before = FolderEntries(m_dir);
    for (const QString& name : OwnTemporaries(m_dir))
        MakeOld(m_dir + u'/' + name, 3600);

    QCOMPARE(RemoveStaleTemporaries(m_dir), 2);
    before.removeOne(u".tvrab12cd34.tmp"_qs);
    before.removeOne(u".tvr0000zzzz.tmp"_qs);
    QCOMPARE(FolderEntries(m_dir), before);
    QCOMPARE(FileBytes(m_dir + u"/mine.txt"), QByteArray("left over"));

    // The held one was the live save's: it commits all the same.
    live.commit();
    QCOMPARE(FileBytes(m_dir + u"/live.dtt"), QByteArray("being written"));
}

void TestAtomicFile::leftBackupIsReportedAndNeverOverwritten()
{
    // A kill while a hard-linked file was written in place left its backup,
    // the only whole copy: the next save must not make a new one over it.
    const QString path = m_dir + u"/linked.dtt";
    WriteFile(path, "torn ne");
    QCOMPARE(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(m_dir + u"/second.dtt").constData()), 0);
    const QString backup = TAtomicFile::BackupPathFor(path);
    QCOMPARE(backup, QString(m_dir + u"/.linked.dtt.telvora-backup"));
    WriteFile(backup, "whole old");

    const QString message = InOutMessageOf([&] { TAtomicFile::writeWhole(path, "new"); });
    QVERIFY2(message.startsWith(path + u": ") && message.contains(backup), qPrintable(message));
    QCOMPARE(FileBytes(path), QByteArray("torn ne"));
    QCOMPARE(FileBytes(backup), QByteArray("whole old"));

    const std::vector<TLeftBackup> left = FindLeftBackups(m_dir);
    QCOMPARE(left.size(), size_t(1));
    QCOMPARE(left[0].Backup, backup);
    QCOMPARE(left[0].Target, path);
    const QString notice = LeftBackupsNotice({m_dir, m_dir + u'/'});
    QCOMPARE(notice.count(backup), 1);
    QVERIFY2(notice.contains(path + u"（备份：" + backup + u"）"), qPrintable(notice));
    QVERIFY(LeftBackupsNotice({m_base.path()}).isEmpty());

    // One kept in the user's data folder (its file's folder was not the
    // user's to write) is found by every start, whatever folders it looks
    // at, with the file it belongs to.
    const QString locked = m_dir + u"/locked/notes.txt";
    const QString kept = TAtomicFile::DataFolderBackupPathFor(locked);
    QCOMPARE(FileSystem::FolderOf(kept) + u'/', TempDir());
    QVERIFY(QDir().mkpath(TempDir()));
    WriteFile(kept, "whole old");
    const QString anywhere = LeftBackupsNotice({});
    QFile::remove(kept);
    QVERIFY2(anywhere.contains(locked + u"（备份：" + kept + u"）"), qPrintable(anywhere));

    // Only a file of ours is a backup: another user's under that name, or a
    // second name of some file, is said for what it is and never taken.
    const QString planted = m_dir + u"/.planted.dtt.telvora-backup";
    WriteFile(m_dir + u"/planted.dtt", "ours, two names");
    QVERIFY(HardLink(m_dir + u"/planted.dtt", m_dir + u"/planted-too.dtt"));
    QVERIFY(HardLink(m_dir + u"/planted.dtt", planted));
    const QString refused = InOutMessageOf([&] { TAtomicFile::writeWhole(m_dir + u"/planted.dtt", "new"); });
    QVERIFY2(refused.contains(planted + u"，它有 3 个名字，不是本程序留下的备份"), qPrintable(refused));
    QVERIFY2(!refused.contains(u"中断"), qPrintable(refused));
    QCOMPARE(FileBytes(planted), QByteArray("ours, two names"));
    std::vector<TLeftBackup> all = FindLeftBackups(m_dir);
    QCOMPARE(all.size(), size_t(2));
    QCOMPARE(all[1].Backup, planted);
    QCOMPARE(all[1].NotOurs, u"有 3 个名字"_qs);
    const QString both = LeftBackupsNotice({m_dir});
    const qsizetype apart = both.indexOf(u"却不是本程序留下的备份");
    QVERIFY2(apart > both.indexOf(backup) && both.indexOf(planted + u"（有 3 个名字）") > apart,
             qPrintable(both));
    QVERIFY(QFile::remove(planted));
    QVERIFY(QFile::remove(m_dir + u"/planted-too.dtt"));

    // A name too long for a backup beside it keeps its start and a digest.
    const QString longName = m_dir + u'/' + QString(250, u'长');
    const QString longBackup = TAtomicFile::BackupPathFor(longName);
    QVERIFY(QFile::encodeName(FileSystem::NameOf(longBackup)).size() <= 255);
    QVERIFY(TAtomicFile::isOwnBackupName(FileSystem::NameOf(longBackup)));
    QVERIFY(longBackup != TAtomicFile::BackupPathFor(longName + u'x'));
}

void TestAtomicFile::ownerKeptWhenTheNewFileCannotTakeIt()
{
    // Another user's file that we may write through its group: a new file
    // could not be given to its owner, so the old one is written in place.
    if (::geteuid() != 0)
        QSKIP("a file of another user needs root to set up, which CI has");
    constexpr uid_t Owner = 4321;
    constexpr gid_t Nogroup = 65534; // the group of the unprivileged user the save runs as
    QCOMPARE(::chmod(QFile::encodeName(m_base.path()).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(m_dir).constData(), 0777), 0);
    const QString path = m_dir + u"/theirs.dtt";
    WriteFile(path, QByteArray(3000, 'o'));
    const QByteArray native = QFile::encodeName(path);
    QCOMPARE(::chown(native.constData(), Owner, Nogroup), 0);
    QCOMPARE(::chmod(native.constData(), 0664), 0);
    const bool xattrs = ::setxattr(native.constData(), "user.kept", "yes", 3, 0) == 0;
    const ino_t inode = statOf(path).st_ino;
    QString message;
    {
        TUnprivileged nobody;
        QVERIFY(nobody.Dropped());
        message = InOutMessageOf([&] { TAtomicFile::writeWhole(path, "new"); });
    }
    QCOMPARE(message, u"<no error>"_qs);
    const struct stat st = statOf(path);
    QCOMPARE(FileBytes(path), QByteArray("new"));
    QCOMPARE(st.st_ino, inode);
    QCOMPARE(st.st_uid, Owner);
    QCOMPARE(st.st_gid, Nogroup);
    QCOMPARE(int(st.st_mode & 07777), 0664);
    if (xattrs)
        QCOMPARE(::getxattr(native.constData(), "user.kept", nullptr, 0), ssize_t(3));
    QCOMPARE(FolderEntries(m_dir), QStringList{u"theirs.dtt"_qs});
}

void TestAtomicFile::sharedFolderRules_data()
{
    // In a folder that is sticky and open to everyone (as /tmp), what a save
    // through NAME does: "refused", "written" (the file NAME leads to), or
    // "replaced" (a file of several links gets a new file under NAME, the
    // other name keeps the old one: it may be another user's plant).
    QTest::addColumn<QString>("setup"); // kind:owner[:madeup]
    QTest::addColumn<QString>("outcome");
    QTest::newRow("another user's link") << u"link:4321"_qs << u"refused"_qs;
    QTest::newRow("another user's link behind one of ours") << u"chain:4321"_qs << u"refused"_qs;
    QTest::newRow("another user's link standing for a folder of the path")
        << u"folder:4321"_qs << u"refused"_qs;
    QTest::newRow("the same under a made-up name") << u"folder:4321:madeup"_qs << u"refused"_qs;
    QTest::newRow("our own link") << u"link:self"_qs << u"written"_qs;
    QTest::newRow("our own link standing for a folder") << u"folder:self"_qs << u"written"_qs;
    QTest::newRow("the folder owner's link") << u"link:folder"_qs << u"written"_qs;
    QTest::newRow("another user's file") << u"file:4321"_qs << u"refused"_qs;
    QTest::newRow("another user's FIFO") << u"fifo:4321"_qs << u"refused"_qs;
    QTest::newRow("another user's file with two links") << u"linked:4321"_qs << u"refused"_qs;
    QTest::newRow("our own file with two links") << u"linked:self"_qs << u"replaced"_qs;
    QTest::newRow("our own file with two links, a made-up name")
        << u"linked:self:madeup"_qs << u"replaced"_qs;
}

void TestAtomicFile::sharedFolderRules()
{
    QFETCH(QString, setup);
    QFETCH(QString, outcome);
    const QString kind = setup.section(u':', 0, 0), who = setup.section(u':', 1, 1);
    const auto naming = setup.endsWith(u":madeup") ? TAtomicFile::TNaming::MadeUp
                                                   : TAtomicFile::TNaming::Given;
    if (who != u"self" && ::geteuid() != 0)
        QSKIP("files of other users need root to set up, which CI has");
    constexpr uid_t Other = 4321, FolderOwner = 4322;
    const QString shared = m_dir + u"/shared";
    QVERIFY(QDir().mkpath(shared));
    const QByteArray sharedPath = QFile::encodeName(shared);
    QCOMPARE(::chmod(sharedPath.constData(), 01777), 0);
    if (::geteuid() == 0)
        QCOMPARE(::chown(sharedPath.constData(), FolderOwner, FolderOwner), 0);
    const uid_t owner = who == u"self" ? ::geteuid() : who == u"folder" ? FolderOwner : Other;
    const auto chownTo = [&](const QString& p) {
        QCOMPARE(::lchown(QFile::encodeName(p).constData(), owner, owner), 0);
    };
    // What a planted link would point at: a file of ours elsewhere.
    const QString mine = m_dir + u"/mine.txt";
    WriteFile(mine, "mine");
    QString name = shared + u"/r.txt";
    const QString home = m_dir + u"/home";
    if (kind == u"folder") {
        // The link stands for a folder of ours: the name in it is a new file.
        QVERIFY(QDir().mkpath(home));
        QVERIFY(QFile::link(home, shared + u"/d"));
        if (owner != ::geteuid())
            chownTo(shared + u"/d");
        name = shared + u"/d/r.txt";
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0666), 0);
        chownTo(name);
    } else if (kind == u"link" || kind == u"chain") {
        const QString planted = kind == u"link" ? name : shared + u"/second";
        QVERIFY(QFile::link(mine, planted));
        if (owner != ::geteuid())
            chownTo(planted);
        if (kind == u"chain")
            QVERIFY(QFile::link(u"second"_qs, name)); // ours, leading to theirs
    } else {
        WriteFile(name, "theirs");
        QCOMPARE(::chmod(QFile::encodeName(name).constData(), 0666), 0);
        if (kind == u"linked")
            QCOMPARE(::link(QFile::encodeName(name).constData(),
                            QFile::encodeName(shared + u"/kept").constData()), 0);
        if (owner != ::geteuid())
            chownTo(name);
    }
    const QStringList before = FolderEntries(shared);
    const ino_t inode = statOf(name).st_ino;

    const QString message =
        InOutMessageOf([&] { TAtomicFile::writeWhole(name, "output", naming); });
    if (outcome == u"refused") {
        QVERIFY2(message.startsWith(name + u": ") && message.contains(u"共享文件夹"),
                 qPrintable(message));
        if (kind == u"chain")
            QVERIFY2(message.contains(shared + u"/second"), qPrintable(message));
        if (kind == u"folder")
            QVERIFY2(message.contains(u"路径中的 " + shared + u"/d"), qPrintable(message));
        QCOMPARE(FileBytes(mine), QByteArray("mine"));
        if (kind == u"file" || kind == u"linked")
            QCOMPARE(FileBytes(name), QByteArray("theirs"));
        if (kind == u"folder")
            QCOMPARE(FolderEntries(home), QStringList());
    } else {
        QCOMPARE(message, u"<no error>"_qs);
        QCOMPARE(FileBytes(kind == u"linked" ? name : kind == u"folder" ? home + u"/r.txt" : mine),
                 QByteArray("output"));
        if (kind == u"linked") {
            QVERIFY(statOf(name).st_ino != inode);
            QCOMPARE(FileBytes(shared + u"/kept"), QByteArray("theirs"));
        }
    }
    QCOMPARE(FolderEntries(shared), before);
}

void TestAtomicFile::madeUpNamesAreNeverLinks()
{
    // An output name the program made up: a link there, even our own, is
    // not followed (nothing appears where it points), and a free name is
    // taken only if it is still free when the file is complete.
    using N = TAtomicFile::TNaming;
    const QString link = m_dir + u"/a.s.txt";
    QVERIFY(QFile::link(m_dir + u"/elsewhere.txt", link));
    const QString message = InOutMessageOf([&] { TAtomicFile::writeWhole(link, "x", N::MadeUp); });
    QVERIFY2(message.startsWith(link + u": ") && message.contains(u"符号链接"), qPrintable(message));
    QVERIFY(!QFile::exists(m_dir + u"/elsewhere.txt"));

    const QString name = m_dir + u"/b.s.txt";
    {
        TAtomicFile out(name, N::MadeUp);
        out.write("ours");
        WriteFile(name, "appeared meanwhile");
        const QString taken = InOutMessageOf([&] { out.commit(); });
        QVERIFY2(taken.startsWith(name + u": ") && taken.contains(u"占用"), qPrintable(taken));
    }
    QCOMPARE(FileBytes(name), QByteArray("appeared meanwhile"));
    TAtomicFile::writeWhole(name, "again", N::MadeUp); // an existing file of ours is replaced
    QCOMPARE(FileBytes(name), QByteArray("again"));
    // A second name of another file there is not written through: it gets
    // a file of its own, and the other name keeps its content.
    QVERIFY(HardLink(name, m_dir + u"/c.txt"));
    TAtomicFile::writeWhole(name, "third", N::MadeUp);
    QCOMPARE(FileBytes(name), QByteArray("third"));
    QCOMPARE(FileBytes(m_dir + u"/c.txt"), QByteArray("again"));
    QCOMPARE(FolderEntries(m_dir), (QStringList{u"a.s.txt"_qs, u"b.s.txt"_qs, u"c.txt"_qs}));
}

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
