// Saving among other users: alice runs telvora-cli, bob has put links and
// files where she writes (a folder anyone may write to, as /tmp), or owns a
// file she may write through its group or an ACL. Two real accounts, made
// for the suite (it needs root, which CI has). A plant is refused with a
// message that names it, and alice's own files stay as they were; what she
// may write keeps its owner, group and ACL.
#include "Codes.h"
#include "Files.h"
#include "Programs.h"
#include "Schemes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;
using B = QByteArray;
using namespace testkit;

namespace {

struct TAccount
{
    QString Name;
    uid_t Uid = 0;
    gid_t Gid = 0;
    bool Made = false; // by this suite, which removes it at the end
};

bool lookUp(TAccount& account)
{
    const passwd* entry = ::getpwnam(QFile::encodeName(account.Name).constData());
    if (!entry)
        return false;
    account.Uid = entry->pw_uid;
    account.Gid = entry->pw_gid;
    return true;
}

bool makeAccount(TAccount& account)
{
    if (lookUp(account))
        return true;
    account.Made = QProcess::execute(u"useradd"_s, {u"--system"_s, u"--no-create-home"_s,
                                                    u"--user-group"_s, u"--shell"_s,
                                                    u"/usr/sbin/nologin"_s, account.Name}) == 0;
    return account.Made && lookUp(account);
}

struct Run
{
    int status = -1;
    QString err;
};

// Program with Args, run as that user: real and effective ids, no other
// groups than the user's own.
Run runAs(const TAccount& user, const QString& program, const QStringList& args,
          const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, home);
    env.remove(u"XDG_RUNTIME_DIR"_s);
    env.remove(u"XDG_DATA_HOME"_s); // the user's own, beneath HOME
    const uid_t uid = user.Uid;
    const gid_t gid = user.Gid;
    testkit::TRunOptions options;
    options.Prepare = [&](QProcess& p) {
        p.setProcessEnvironment(env);
        p.setChildProcessModifier([uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(126);
        });
    };
    const testkit::TRun r = testkit::RunProgram(program, args, options);
    return {r.Status(), QString::fromUtf8(r.Err)};
}

void own(const QString& path, const TAccount& user)
{
    if (::lchown(QFile::encodeName(path).constData(), user.Uid, user.Gid) != 0)
        throw std::runtime_error("cannot give a file to a user");
}

void setMode(const QString& path, mode_t mode)
{
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0)
        throw std::runtime_error("cannot set a mode");
}

// The access ACL "user::rw- user:UID:rw- group::r-- mask::rw- other::r--"
// as the kernel keeps it (version 2; tag, permissions, id per entry).
B aclGranting(uid_t uid)
{
    B acl;
    const auto put = [&](quint32 v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            acl.append(char(v >> (8 * k)));
    };
    put(2, 4);
    const struct { quint16 tag, perm; quint32 id; } entries[] = {
        {0x01, 6, 0xFFFFFFFF}, {0x02, 6, quint32(uid)}, {0x04, 4, 0xFFFFFFFF},
        {0x10, 6, 0xFFFFFFFF}, {0x20, 4, 0xFFFFFFFF}};
    for (const auto& e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return acl;
}

B aclOf(const QString& path)
{
    B value(256, '\0');
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), "system.posix_acl_access",
                                 value.data(), size_t(value.size()));
    return n < 0 ? B() : value.left(n);
}

} // namespace

class TestSharedFolders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void plantsAreRefused_data();
    void plantsAreRefused();
    void othersFilesKeepWhatTheyAre_data();
    void othersFilesKeepWhatTheyAre();
    void othersFileIsNoBackupOfOurs();
    void folderOneMayNotWrite();

private:
    TAccount m_alice{u"tvr-alice"_s}, m_bob{u"tvr-bob"_s};
    std::unique_ptr<QTemporaryDir> m_base;
    QString m_cli, m_scheme, m_text, m_home, m_shared, m_bobs;
    B m_converted;
    int m_round = 0;
    QString path(const QString& name) const { return m_base->filePath(name); }
};

void TestSharedFolders::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("two real users are made for this suite, which needs root (CI has it)");
    QVERIFY2(makeAccount(m_alice) && makeAccount(m_bob), "useradd could not make the two users");
    m_base = std::make_unique<QTemporaryDir>();
    setMode(m_base->path(), 0755);
    // telvora-cli where both may run it, whatever the build folder's rights.
    QVERIFY(QDir().mkpath(path(u"bin"_s)));
    m_cli = path(u"bin/telvora-cli"_s);
    QVERIFY(QFile::copy(QStringLiteral(TELVORA_CLI), m_cli));
    setMode(m_cli, 0755);
    m_scheme = WriteScheme(path(u"ab.dtt"_s), 11, {{0x2041, 0x2042}});
    m_text = path(u"in.txt"_s);
    WriteFile(m_text, "AAA");
    m_converted = "BBB";
    setMode(m_scheme, 0644);
    setMode(m_text, 0644);
}

void TestSharedFolders::cleanupTestCase()
{
    m_base.reset();
    for (const TAccount* a : {&m_alice, &m_bob})
        if (a->Made)
            QProcess::execute(u"userdel"_s, {a->Name});
}

void TestSharedFolders::plantsAreRefused_data()
{
    // In S (sticky, anyone may write), what bob put there, what alice asks
    // for, and what she gets: "refused" (her files untouched), or "written"
    // where the kernel's own rules would let her write.
    QTest::addColumn<QString>("plant");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("bob's link to alice's .bashrc") << u"link"_s << u"refused"_s;
    QTest::newRow("bob's link behind a link of alice's") << u"chain"_s << u"refused"_s;
    QTest::newRow("bob's dangling link to where alice would create a file") << u"dangling"_s << u"refused"_s;
    QTest::newRow("bob's file with a second name, open to all") << u"hardlinked"_s << u"refused"_s;
    QTest::newRow("bob's file open to all") << u"file"_s << u"refused"_s;
    QTest::newRow("bob's link under a made-up output name") << u"madeup"_s << u"refused"_s;
    // A link of bob's standing for alice's home, as a folder of the path, for
    // every command that writes a file.
    for (const char* command : {"convert", "convert --out-dir", "export", "import", "sort"})
        QTest::addRow("bob's link to alice's home as a folder, %s", command)
            << u"folder link: "_s + QLatin1StringView(command) << u"refused"_s;
    QTest::newRow("alice's own link") << u"own link"_s << u"written"_s;
    // A second name in the shared folder gets a new file: the first name,
    // perhaps one that bob gave her file, keeps what it had.
    QTest::newRow("alice's own file with a second name") << u"own hardlinked"_s << u"replaced"_s;
    QTest::newRow("bob's second name for alice's group-shared file") << u"team"_s << u"replaced"_s;
    QTest::newRow("bob's link in bob's own folder") << u"bob's folder"_s << u"written"_s;
}

void TestSharedFolders::plantsAreRefused()
{
    QFETCH(QString, plant);
    QFETCH(QString, outcome);
    const QString round = path(QString::number(++m_round));
    const QString home = round + u"/alice", shared = round + u"/S", bobs = round + u"/bob";
    for (const QString& d : {home, shared, bobs})
        QVERIFY(QDir().mkpath(d));
    setMode(round, 0755);
    setMode(shared, 01777);
    own(home, m_alice);
    own(bobs, m_bob);
    const QString bashrc = home + u"/.bashrc";
    WriteFile(bashrc, "alias ls='ls --color'\n");
    own(bashrc, m_alice);
    const B bashrcBefore = FileBytes(bashrc);

    QString out = shared + u"/r.txt";
    QStringList args{u"convert"_s, m_scheme, m_text, u"-o"_s, out};
    QString named = out; // what the refusal names
    QString written;     // where the output lands when it is written
    const auto link = [](const QString& to, const QString& at, const TAccount& by) {
        if (!QFile::link(to, at))
            throw std::runtime_error("cannot make a link");
        own(at, by);
    };
    if (plant == u"link") {
        link(bashrc, out, m_bob);
    } else if (plant == u"chain") {
        link(bashrc, shared + u"/b.txt", m_bob);
        link(shared + u"/b.txt", out, m_alice);
        named = shared + u"/b.txt";
    } else if (plant == u"dangling") {
        link(home + u"/new.txt", out, m_bob);
    } else if (plant == u"hardlinked" || plant == u"file" || plant == u"own hardlinked") {
        const TAccount& owner = plant == u"own hardlinked" ? m_alice : m_bob;
        WriteFile(out, "bob's");
        setMode(out, 0666);
        own(out, owner);
        if (plant != u"file")
            QCOMPARE(::link(QFile::encodeName(out).constData(),
                            QFile::encodeName(shared + u"/kept.txt").constData()), 0);
        written = out;
    } else if (plant == u"madeup") {
        link(bashrc, shared + u"/in.txt", m_bob); // what --out-dir names the output
        args = QStringList{u"convert"_s, m_scheme, m_text, u"--out-dir"_s, shared};
        named = shared + u"/in.txt";
    } else if (plant.startsWith(u"folder link")) {
        link(home, shared + u"/d", m_bob);
        named = shared + u"/d";
        const QString command = plant.section(u' ', 2);
        const QString table = round + u"/table.txt";
        WriteFile(table, "A,B\r\n");
        setMode(table, 0644);
        if (command == u"convert")
            args = QStringList{u"convert"_s, m_scheme, m_text, u"-o"_s, shared + u"/d/notes.txt"};
        else if (command == u"convert --out-dir")
            args = QStringList{u"convert"_s, m_scheme, m_text, u"--out-dir"_s, shared + u"/d"};
        else if (command == u"export")
            args = QStringList{u"export"_s, m_scheme, shared + u"/d/notes.txt"};
        else if (command == u"import")
            args = QStringList{u"import"_s, table, shared + u"/d/notes.dtt", u"--type"_s, u"11"_s};
        else
            args = QStringList{u"sort"_s, m_scheme, shared + u"/d/notes.dtt"};
    } else if (plant == u"team") {
        // Alice's file in a folder of her team; bob, who may write it, gave
        // it a second name where alice writes her output.
        const QString team = round + u"/team.txt";
        WriteFile(team, "the team's");
        own(team, m_alice);
        setMode(team, 0664);
        QCOMPARE(::link(QFile::encodeName(team).constData(), QFile::encodeName(out).constData()), 0);
        written = out;
    } else if (plant == u"own link") {
        link(home + u"/out.txt", out, m_alice);
        written = home + u"/out.txt";
    } else if (plant == u"bob's folder") {
        out = bobs + u"/r.txt";
        link(home + u"/out.txt", out, m_bob);
        args = QStringList{u"convert"_s, m_scheme, m_text, u"-o"_s, out};
        written = home + u"/out.txt";
    }
    const QStringList sharedBefore = FolderEntries(shared);
    const QStringList homeBefore = FolderEntries(home);
    const B plantedBefore = FileBytes(out);

    const Run r = runAs(m_alice, m_cli, args, home);
    QCOMPARE(FileBytes(bashrc), bashrcBefore);
    if (outcome == u"refused") {
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(named) && (r.err.contains(u"共享文件夹") ||
                                           (plant == u"madeup" && r.err.contains(u"符号链接"))),
                 qPrintable(r.err));
        if (plant == u"link" || plant == u"chain" || plant == u"dangling" ||
            plant.startsWith(u"folder link"))
            QVERIFY2(r.err.contains(m_bob.Name), qPrintable(r.err));
        QCOMPARE(FolderEntries(shared), sharedBefore);
        QCOMPARE(FileBytes(out), plantedBefore);
        QCOMPARE(FolderEntries(home), homeBefore);
        return;
    }
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    QCOMPARE(FileBytes(written), m_converted);
    if (outcome == u"replaced") {
        // The other name is another file now, as it was.
        QCOMPARE(FileBytes(plant == u"team" ? round + u"/team.txt" : shared + u"/kept.txt"),
                 plant == u"team" ? B("the team's") : B("bob's"));
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(written).constData(), &st), 0);
        QCOMPARE(st.st_uid, m_alice.Uid);
        QCOMPARE(int(st.st_nlink), 1);
    }
}

void TestSharedFolders::othersFilesKeepWhatTheyAre_data()
{
    QTest::addColumn<QString>("grant");
    QTest::newRow("bob's file, alice in its group") << u"group"_s;
    QTest::newRow("bob's file, alice named in its ACL") << u"acl"_s;
}

void TestSharedFolders::othersFilesKeepWhatTheyAre()
{
    // In alice's own folder, a file of bob's that she may write. A new file
    // would be hers: bob would lose it. It is written in place instead.
    QFETCH(QString, grant);
    const QString round = path(QString::number(++m_round));
    QVERIFY(QDir().mkpath(round));
    setMode(round, 0755);
    own(round, m_alice);
    const QString target = round + u"/shared-notes.txt";
    WriteFile(target, "bob's old notes, longer than what comes");
    B acl;
    if (grant == u"group") {
        QCOMPARE(::chown(QFile::encodeName(target).constData(), m_bob.Uid, m_alice.Gid), 0);
        setMode(target, 0664);
    } else {
        own(target, m_bob);
        setMode(target, 0644);
        acl = aclGranting(m_alice.Uid);
        if (::setxattr(QFile::encodeName(target).constData(), "system.posix_acl_access",
                       acl.constData(), size_t(acl.size()), 0) != 0)
            QSKIP("this file system keeps no ACLs");
    }
    struct stat before{};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &before), 0);

    const Run r = runAs(m_alice, m_cli, {u"convert"_s, m_scheme, m_text, u"-o"_s, target}, round);
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    struct stat after{};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &after), 0);
    QCOMPARE(FileBytes(target), m_converted);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, m_bob.Uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    if (!acl.isEmpty())
        QCOMPARE(aclOf(target), acl);
    QCOMPARE(FolderEntries(round), QStringList{u"shared-notes.txt"_s});
}

void TestSharedFolders::othersFileIsNoBackupOfOurs()
{
    // A folder of alice's that bob may write through its group; her file
    // there has a second name, so it is written in place behind a backup.
    // Bob has put a file of his under the backup's name: it is not taken for
    // one (nor said to be "its old content"), the save is refused naming it
    // for what it is, and nothing of either changes.
    const QString round = path(QString::number(++m_round));
    QVERIFY(QDir().mkpath(round));
    QCOMPARE(::chown(QFile::encodeName(round).constData(), m_alice.Uid, m_bob.Gid), 0);
    setMode(round, 0775);
    const QString target = round + u"/out.txt", planted = round + u"/.out.txt.telvora-backup";
    WriteFile(target, "alice's old");
    own(target, m_alice);
    QCOMPARE(::link(QFile::encodeName(target).constData(),
                    QFile::encodeName(round + u"/second.txt").constData()), 0);
    WriteFile(planted, "bob's idea of her old content");
    own(planted, m_bob);
    setMode(planted, 0644);

    const Run r = runAs(m_alice, m_cli, {u"convert"_s, m_scheme, m_text, u"-o"_s, target}, round);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(planted + u"，它属于用户 "_s + m_bob.Name), qPrintable(r.err));
    QVERIFY2(!r.err.contains(u"中断"_s), qPrintable(r.err));
    QCOMPARE(FileBytes(target), B("alice's old"));
    QCOMPARE(FileBytes(planted), B("bob's idea of her old content"));
    QCOMPARE(FolderEntries(round),
             (QStringList{u".out.txt.telvora-backup"_s, u"out.txt"_s, u"second.txt"_s}));
}

void TestSharedFolders::folderOneMayNotWrite()
{
    // Bob's folder, which alice may not write, and his file in it that she
    // may (as cp would write it): written in place, bob's still, behind a
    // backup in alice's own data folder, gone once the new text is whole.
    const QString round = path(QString::number(++m_round));
    const QString home = round + u"/alice", bobs = round + u"/bob";
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(bobs));
    setMode(round, 0755);
    own(home, m_alice);
    own(bobs, m_bob);
    setMode(bobs, 0755);
    const QString target = bobs + u"/open.txt";
    WriteFile(target, "bob's old text, longer than what comes");
    own(target, m_bob);
    setMode(target, 0666);
    struct stat before{};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &before), 0);

    const Run r = runAs(m_alice, m_cli, {u"convert"_s, m_scheme, m_text, u"-o"_s, target}, home);
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    struct stat after{};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &after), 0);
    QCOMPARE(FileBytes(target), m_converted);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, m_bob.Uid);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(FolderEntries(bobs), QStringList{u"open.txt"_s});
    // Her data folder (the program's folder is not hers to write) holds nothing.
    const QString data = home + u"/.local/share/telvora/temp"_s;
    QVERIFY(QFileInfo(data).isDir());
    QCOMPARE(FolderEntries(data), QStringList());
}

QTEST_GUILESS_MAIN(TestSharedFolders)
#include "tst_sharedfolders.moc"
