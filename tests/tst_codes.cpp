#include "Codes.h"
#include "Errors.h"
#include "Files.h"
#include "ReferenceSort.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>


#include <limits>
#include <memory>
#include <optional>
#include <vector>

using testkit::FileBytes;
using testkit::WriteFile;

namespace {

std::unique_ptr<TCodes> makeCodes(int type, const std::vector<TCodePair>& rows)
{
    auto codes = std::make_unique<TCodes>();
    codes->SchemeType = type;
    codes->Count = int(rows.size());
    std::copy(rows.begin(), rows.end(), codes->Entries.begin());
    return codes;
}

using testkit::InOutMessageOf;

} // namespace

class TestCodes : public QObject
{
    Q_OBJECT
private slots:
    void newRecordIsZero();
    void clearKeepsSchemeType();
    void sortOrder_data();
    void sortOrder();
    void sortMatchesExchangeSortOnRandomData();
    void sortLeavesEntriesBeyondCount();
    void sortRefusesCountBeyondRecord_data();
    void sortRefusesCountBeyondRecord();
    void savedBytes();
    void roundTrip();
    void loadLengths_data();
    void loadLengths();
    void loadMissingFile();
    void loadReadOnlyFile_data();
    void loadReadOnlyFile();
    void failedLoadKeepsRecord();
    void unreadableFileSaysWhyInChinese();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void saveOnFullDisk();

private:
    QTemporaryDir m_dir;
};

void TestCodes::newRecordIsZero()
{
    auto c = std::make_unique<TCodes>();
    QCOMPARE(c->SchemeType, 0);
    QCOMPARE(c->Count, 0);
    QVERIFY(std::all_of(c->Entries.begin(), c->Entries.end(),
                        [](const TCodePair& p) { return p == TCodePair{}; }));
}

void TestCodes::clearKeepsSchemeType()
{
    auto c = makeCodes(25, {{0xB0A1, 0x554A}, {0x2041, 0x0041}});
    c->Clear();
    QCOMPARE(c->SchemeType, 25);
    QCOMPARE(c->Count, 0);
    QCOMPARE(c->Entries[0], TCodePair{});
    QCOMPARE(c->Entries[1], TCodePair{});
}

void TestCodes::sortOrder_data()
{
    QTest::addColumn<std::vector<TCodePair>>("in");
    QTest::addColumn<std::vector<TCodePair>>("out");
    QTest::newRow("equal fronts reversed by the exchanges")
        << std::vector<TCodePair>{{0xB0A1, 1}, {0xB0A1, 2}, {0x2041, 3}}
        << std::vector<TCodePair>{{0x2041, 3}, {0xB0A1, 2}, {0xB0A1, 1}};
    QTest::newRow("empty cell before letter")
        << std::vector<TCodePair>{{0x2041, 1}, {0x2020, 2}}
        << std::vector<TCodePair>{{0x2020, 2}, {0x2041, 1}};
    QTest::newRow("unsigned compare") << std::vector<TCodePair>{{0x8140, 1}, {0x7FFF, 2}, {0x0041, 3}}
                                      << std::vector<TCodePair>{{0x0041, 3}, {0x7FFF, 2}, {0x8140, 1}};
    QTest::newRow("one entry") << std::vector<TCodePair>{{0xFFFF, 9}}
                               << std::vector<TCodePair>{{0xFFFF, 9}};
    QTest::newRow("none") << std::vector<TCodePair>{} << std::vector<TCodePair>{};
}

void TestCodes::sortOrder()
{
    QFETCH(std::vector<TCodePair>, in);
    QFETCH(std::vector<TCodePair>, out);
    auto c = makeCodes(11, in);
    c->SortByFront();
    QCOMPARE(c->Count, int(out.size()));
    for (size_t k = 0; k < out.size(); ++k)
        QCOMPARE(c->Entries[k], out[k]);
}

void TestCodes::sortMatchesExchangeSortOnRandomData()
{
    // Few distinct fronts, so that the order of equal fronts is tested hard;
    // runs, plateaus and descending stretches are all in there.
    QRandomGenerator rng(20261224);
    for (int round = 0; round < 60; ++round) {
        const int n = 1 + int(rng.bounded(round < 50 ? 300u : 3000u));
        const int distinct = 1 + int(rng.bounded(round % 3 == 0 ? 4u : 60u));
        std::vector<TCodePair> rows(n);
        for (int k = 0; k < n; ++k) {
            int f = int(rng.bounded(quint32(distinct)));
            if (round % 5 == 1)
                f = distinct - k % distinct; // saw teeth
            if (round % 7 == 2)
                f = n - k; // strictly descending
            rows[k] = {std::uint16_t(0x2000 + f), std::uint16_t(k)};
        }
        auto c = makeCodes(11, rows);
        testkit::ReferenceSortByFront(rows.data(), rows.size());
        c->SortByFront();
        for (int k = 0; k < n; ++k)
            QVERIFY2(c->Entries[k] == rows[k],
                     qPrintable(QStringLiteral("round %1, n %2, entry %3").arg(round).arg(n).arg(k)));
    }
}

void TestCodes::sortLeavesEntriesBeyondCount()
{
    auto c = makeCodes(11, {{3, 0}, {2, 0}, {1, 0}});
    c->Count = 2;
    c->SortByFront();
    QCOMPARE(c->Entries[0], (TCodePair{2, 0}));
    QCOMPARE(c->Entries[1], (TCodePair{3, 0}));
    QCOMPARE(c->Entries[2], (TCodePair{1, 0}));
}

void TestCodes::sortRefusesCountBeyondRecord_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one past the record") << TCodes::Capacity + 1;
    QTest::newRow("the largest") << std::numeric_limits<std::int32_t>::max();
}

void TestCodes::sortRefusesCountBeyondRecord()
{
    // A file's Count is loaded as it stands; the sort must not walk past
    // the record's 22001 entries for it (a read beyond the array otherwise).
    QFETCH(int, count);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"count.dtt"_qs);
    QByteArray bytes = makeCodes(11, {{3, 1}, {2, 2}, {1, 3}})->ToBytes();
    for (int k = 0; k < 4; ++k)
        bytes[4 + k] = char(std::uint32_t(count) >> (8 * k));
    WriteFile(path, bytes);
    auto c = std::make_unique<TCodes>();
    c->LoadFromFile(path);
    QCOMPARE(c->Count, count);
    QVERIFY_THROWS_EXCEPTION(RangeError, c->SortByFront());
    QCOMPARE(c->ToBytes(), bytes);
}

void TestCodes::savedBytes()
{
    const QString path = m_dir.filePath(QStringLiteral("three.dtt"));
    auto c = makeCodes(25, {{0xB0A1, 0x554A}, {0x2041, 0x0041}, {0x2020, 0x2020}});
    c->SaveToFile(path);
    const QByteArray bytes = FileBytes(path);
    QCOMPARE(bytes.size(), 88012);
    QCOMPARE(bytes.left(8), QByteArray("\x19\0\0\0\x03\0\0\0", 8));
    QCOMPARE(bytes.mid(8, 12), QByteArray("\xA1\xB0\x4A\x55" "A \x41\0" "    ", 12));
    QVERIFY(bytes.mid(20).count('\0') == 88012 - 20);
}

void TestCodes::roundTrip()
{
    const QString path = m_dir.filePath(QStringLiteral("full.dtt"));
    auto c = std::make_unique<TCodes>();
    c->SchemeType = 53;
    c->Count = TCodes::Capacity;
    for (int k = 0; k < TCodes::Capacity; ++k)
        c->Entries[k] = {std::uint16_t(k * 7), std::uint16_t(0xFFFF - k)};
    c->SaveToFile(path);
    auto d = std::make_unique<TCodes>();
    d->LoadFromFile(path);
    QCOMPARE(d->SchemeType, 53);
    QCOMPARE(d->Count, TCodes::Capacity);
    QVERIFY(d->Entries == c->Entries);
    // Negative and out-of-range values come back as they were written.
    c->SchemeType = -7;
    c->Count = 123456;
    c->SaveToFile(path);
    d->LoadFromFile(path);
    QCOMPARE(d->SchemeType, -7);
    QCOMPARE(d->Count, 123456);
}

void TestCodes::loadLengths_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("loads");
    QTest::newRow("one byte short") << 88011 << false;
    QTest::newRow("exact") << 88012 << true;
    QTest::newRow("one byte long") << 88013 << true;
    QTest::newRow("empty") << 0 << false;
}

void TestCodes::loadLengths()
{
    QFETCH(int, size);
    QFETCH(bool, loads);
    QByteArray bytes(size, '\0');
    if (size >= 12) {
        bytes[0] = 12;           // SchemeType 12
        bytes[4] = 1;            // Count 1
        bytes[8] = char(0xA1);   // entry 0: front B0A1 ...
        bytes[9] = char(0xB0);
        bytes[10] = 'B';         // ... back 2042
        bytes[11] = ' ';
    }
    if (size > 88012)
        bytes[88012] = char(0x7F);
    const QString path = m_dir.filePath(QStringLiteral("len%1.dtt").arg(size));
    WriteFile(path, bytes);
    auto c = std::make_unique<TCodes>();
    if (loads) {
        c->LoadFromFile(path);
        QCOMPARE(c->SchemeType, 12);
        QCOMPARE(c->Count, 1);
        QCOMPARE(c->Entries[0], (TCodePair{0xB0A1, 0x2042}));
        QCOMPARE(c->Entries[TCodes::Capacity - 1], TCodePair{});
    } else {
        const QString message = InOutMessageOf([&] { c->LoadFromFile(path); });
        QVERIFY2(message.contains(u"Read beyond end of file"), qPrintable(message));
        QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
    }
}

void TestCodes::loadMissingFile()
{
    const QString path = m_dir.filePath(QStringLiteral("nothing.dtt"));
    auto c = makeCodes(21, {{1, 2}});
    QCOMPARE(InOutMessageOf([&] { c->LoadFromFile(path); }), QDir::toNativeSeparators(path) + u"不存在");
    QCOMPARE(c->SchemeType, 21);
    QCOMPARE(c->Count, 1);
    QCOMPARE(c->Entries[0], (TCodePair{1, 2}));
}

void TestCodes::loadReadOnlyFile_data()
{
    // Root may open a file read-write whatever its permissions, so the
    // immutable flag and the read-only mount are what hold under root.
    QTest::addColumn<QString>("kind");
    QTest::newRow("no write permission") << u"permissions"_qs;
    QTest::newRow("immutable file") << u"immutable"_qs;
    QTest::newRow("read-only mount") << u"readonly"_qs;
}

void TestCodes::loadReadOnlyFile()
{
    QFETCH(QString, kind);
    testkit::TScratchDisk disk;
    QString path = m_dir.filePath(u"readonly-"_qs + kind + u".dtt");
    if (kind == u"readonly") {
        if (!disk.Mounted())
            QSKIP("mounting a small tmpfs needs root, which CI has");
        path = disk.Path(u"readonly.dtt"_qs);
    }
    makeCodes(44, {{0x82A0, 0x82A2}})->SaveToFile(path);
    std::optional<testkit::TImmutable> immutable;
    if (kind == u"permissions") {
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    } else if (kind == u"immutable") {
        immutable.emplace(path);
        if (!immutable->ok())
            QSKIP("setting the immutable flag needs root and a file system that has it");
    } else {
        QVERIFY(disk.RemountReadOnly());
    }
    auto c = std::make_unique<TCodes>();
    c->LoadFromFile(path);
    QCOMPARE(c->SchemeType, 44);
    QCOMPARE(c->Entries[0], (TCodePair{0x82A0, 0x82A2}));
}

void TestCodes::unreadableFileSaysWhyInChinese()
{
    // Read errors name the reason as the write errors do, with its symbolic
    // name, not in the C library's English. Root reads anything: the load
    // runs as an unprivileged user then.
#ifdef Q_OS_WIN
    QSKIP("Windows has no POSIX mode bits to take the right to read away");
#endif
    QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ExeOther));
    const QString path = m_dir.filePath(u"secret.dtt"_qs);
    makeCodes(11, {{0x2041, 0x2042}})->SaveToFile(path);
    QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    auto c = makeCodes(15, {{0xB0A1, 0x0041}});
    QString message;
    {
        testkit::TUnprivileged nobody;
        message = InOutMessageOf([&] { c->LoadFromFile(path); });
    }
    QCOMPARE(message, QString(path + u": 没有权限（EACCES）"));
    QCOMPARE(c->SchemeType, 15);
}

void TestCodes::failedLoadKeepsRecord()
{
    const QString shortPath = m_dir.filePath(QStringLiteral("short.dtt"));
    WriteFile(shortPath, QByteArray(100, '\x33'));
    auto c = makeCodes(15, {{0xB0A1, 0x0041}});
    QVERIFY(InOutMessageOf([&] { c->LoadFromFile(shortPath); }).contains(u"Read beyond end of file"));
    QCOMPARE(c->SchemeType, 15);
    QCOMPARE(c->Count, 1);
    QCOMPARE(c->Entries[0], (TCodePair{0xB0A1, 0x0041}));
    // A folder is no scheme file either: no file exists under its name.
    QCOMPARE(InOutMessageOf([&] { c->LoadFromFile(m_dir.path()); }), QDir::toNativeSeparators(m_dir.path()) + u"不存在");
    QCOMPARE(c->Entries[0], (TCodePair{0xB0A1, 0x0041}));
}

void TestCodes::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder without write permission") << QStringLiteral("nowrite");
    QTest::newRow("path is a directory") << QStringLiteral("directory");
    QTest::newRow("folder does not exist") << QStringLiteral("nofolder");
}

void TestCodes::failedSaveKeepsOldFile()
{
    QFETCH(QString, kind);
    auto c = makeCodes(11, {{0xD2BB, 0xB6FE}});
    QString path;
    QByteArray old;
    bool dropRights = false;
    if (kind == u"nowrite") {
        // Root may write into any folder: the save runs as an unprivileged
        // user then (effective ids only, taken back at once).
#ifdef Q_OS_WIN
        QSKIP("a folder's read-only attribute does not stop Windows from creating files in it");
#endif
        dropRights = testkit::IsRoot();
        const QString folder = m_dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(folder));
        path = folder + u"/old.dtt";
        makeCodes(22, {{1, 1}})->SaveToFile(path);
        old = FileBytes(path);
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    } else if (kind == u"directory") {
        path = m_dir.filePath(QStringLiteral("adir.dtt"));
        QVERIFY(QDir().mkpath(path));
    } else {
        path = m_dir.filePath(QStringLiteral("missing/sub/x.dtt"));
    }
    QString message;
    {
        std::optional<testkit::TUnprivileged> nobody;
        if (dropRights)
            nobody.emplace();
        message = InOutMessageOf([&] { c->SaveToFile(path); });
    }
    QVERIFY2(message.startsWith(QDir::toNativeSeparators(path)), qPrintable(message));
    if (kind == u"nowrite")
        QVERIFY2(message.contains(u"没有权限"), qPrintable(message));
    if (!old.isEmpty()) {
        QCOMPARE(FileBytes(path), old);
        QFile::setPermissions(QFileInfo(path).path(), QFileDevice::ReadOwner |
                                                          QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner);
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{u"old.dtt"_qs});
    }
}

void TestCodes::saveOnFullDisk()
{
    // A tiny file system that has room for the old file but not for a second
    // copy beside it: the new file cannot be written whole.
    testkit::TScratchDisk disk("size=128k");
    if (!disk.Mounted())
        QSKIP("mounting a small tmpfs is not allowed here (needs root)");
    const QString path = disk.Path(QStringLiteral("old.dtt"));
    makeCodes(33, {{0xB0A1, 0xB0A2}})->SaveToFile(path);
    const QByteArray old = FileBytes(path);
    QCOMPARE(old.size(), 88012);
    // Fill most of the rest, so that 88012 further bytes no longer fit.
    {
        QFile filler(disk.Path(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        filler.write(QByteArray(20 * 1024, 'x'));
    }
    auto c = makeCodes(11, {{0xD2BB, 0xB6FE}});
    const QString message = InOutMessageOf([&] { c->SaveToFile(path); });
    QVERIFY2(message.startsWith(QDir::toNativeSeparators(path)), qPrintable(message));
    QCOMPARE(FileBytes(path), old);
    QVERIFY2(message.contains(u"磁盘空间不足"), qPrintable(message));
    QCOMPARE(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"filler"_qs, u"old.dtt"_qs}));
}

QTEST_GUILESS_MAIN(TestCodes)
#include "tst_codes.moc"
