// Saves on Windows when the system fails them on purpose (win32faults): every
// code ReplaceFileW may end with, a scanner that holds the file for one try
// or for a hundred, a full disk, refused access, security that cannot be
// read or given. Each ends with the whole old or the whole new content under
// the file's name, or with a message that names where each whole copy is;
// in the writer itself and through telvora-cli.exe, with its exit code and
// its message in Chinese. Besides: locks released before their handles
// close, paths of 400 characters in the long form, a symbolic link kept
// while its target is replaced, and our own files hidden while they exist.

#include "AtomicFile.h"
#include "Codes.h"
#include "Errors.h"
#include "FileRead.h"
#include "Files.h"
#include "Programs.h"
#include "Schemes.h"
#include "Win32Faults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <memory>

using namespace Qt::StringLiterals;
using Win32Faults::TCall;
using Win32Faults::TFault;
using TFaults = QList<TFault>;

Q_DECLARE_METATYPE(TFault)

namespace {

enum class TEnd {
    New,      // the new content under the name
    InPlace,  // the new content, written into the same file
    Old,      // the old content under the name, and the message says why
    Nothing,  // no file under the name, as before the save
    Stranded, // the message names where the whole old and the whole new copy are
};

const QByteArray OldContent = "the old content, whole";
const QByteArray NewContent = "the new content, whole and longer";

std::wstring wide(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

DWORD attributesOf(const QString& path)
{
    return ::GetFileAttributesW(wide(path).c_str());
}

// The file's volume and index: whether a save replaced it or wrote into it.
quint64 fileIndex(const QString& path)
{
    const HANDLE file = ::CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                      FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info{};
    ::GetFileInformationByHandle(file, &info);
    ::CloseHandle(file);
    return (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// A message of a program: UTF-8, or the console's code page.
QString messageText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    const UINT page = ::GetConsoleOutputCP() ? ::GetConsoleOutputCP() : CP_OEMCP;
    std::wstring wideText(std::size_t(bytes.size()), L'\0');
    const int n = ::MultiByteToWideChar(page, 0, bytes.constData(), int(bytes.size()),
                                        wideText.data(), int(wideText.size()));
    return QString::fromWCharArray(wideText.data(), n);
}

// Whether Message names the file Path, as given or with backslashes.
bool namesFile(const QString& message, const QString& path)
{
    return message.contains(path) || message.contains(QDir::toNativeSeparators(path));
}

// Installs faults for a scope.
class TInjected
{
public:
    explicit TInjected(const TFaults& faults)
        : FOk(Win32Faults::Install(std::vector<TFault>(faults.begin(), faults.end())))
    {
    }
    ~TInjected() { Win32Faults::Remove(); }
    bool ok() const { return FOk; }

private:
    bool FOk;
};

constexpr int Many = 100;

} // namespace

class TestSaveFaultsWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void writerUnderFaults_data();
    void writerUnderFaults();
    void cliUnderFaults_data();
    void cliUnderFaults();
    void locksGoBeforeTheirHandles();
    void longPaths();
    void symbolicLinkKeptTargetReplaced();
    void otherReparsePointsAreFiles();
    void ownFilesHidden();

private:
    QString path(const QString& name) const { return m_folder + u'/' + name; }
    QStringList entries() const { return testkit::FolderEntries(m_folder); }
    void checkEnd(TEnd end, const QString& target, const QString& message, const QString& reason);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
};

void TestSaveFaultsWindows::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_folder = m_dir->filePath(u"测试 文件夹"_s);
    QVERIFY(QDir().mkpath(m_folder));
}

// What the save left: the target and the folder as End says, the reason in
// the message.
void TestSaveFaultsWindows::checkEnd(TEnd end, const QString& target, const QString& message,
                                     const QString& reason)
{
    const QString name = QFileInfo(target).fileName();
    switch (end) {
    case TEnd::New:
    case TEnd::InPlace:
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(testkit::FileBytes(target), NewContent);
        QCOMPARE(entries(), QStringList{name});
        // The new file is the user's to see.
        QCOMPARE(attributesOf(target) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY), 0u);
        return;
    case TEnd::Old:
    case TEnd::Nothing:
        QVERIFY2(namesFile(message, target) && message.contains(reason), qPrintable(message));
        if (end == TEnd::Old) {
            QCOMPARE(testkit::FileBytes(target), OldContent);
            QCOMPARE(entries(), QStringList{name});
        } else {
            QVERIFY(!QFileInfo::exists(target));
            QCOMPARE(entries(), QStringList{});
        }
        return;
    case TEnd::Stranded: {
        QVERIFY2(message.contains(reason), qPrintable(message));
        // Both copies whole, each where the message says.
        QStringList copies;
        for (const QString& entry : entries())
            copies << QDir::toNativeSeparators(QDir(m_folder).absoluteFilePath(entry));
        QCOMPARE(copies.size(), 2);
        for (const QString& copy : copies) {
            QVERIFY2(message.contains(copy), qPrintable(message + u" / " + copy));
            const QByteArray bytes = testkit::FileBytes(copy);
            QVERIFY2(bytes == OldContent || bytes == NewContent, bytes.constData());
        }
        QVERIFY(testkit::FileBytes(copies[0]) != testkit::FileBytes(copies[1]));
        return;
    }
    }
}

void TestSaveFaultsWindows::writerUnderFaults_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<TFaults>("faults");
    QTest::addColumn<TEnd>("end");
    QTest::addColumn<QString>("reason");
    const auto row = [](const char* name, bool existing, TFaults faults, TEnd end,
                        const char* reason = "") {
        QTest::newRow(name) << existing << faults << end << QString::fromUtf8(reason);
    };
    // ReplaceFileW's own codes (as the system leaves things for each).
    row("1175, once", true, {{TCall::Replace, ERROR_UNABLE_TO_REMOVE_REPLACED}}, TEnd::New);
    row("1175, 100 tries", true, {{TCall::Replace, ERROR_UNABLE_TO_REMOVE_REPLACED, 1, Many}},
        TEnd::Old, "无法移走被替换的文件");
    row("1176", true, {{TCall::Replace, ERROR_UNABLE_TO_MOVE_REPLACEMENT}}, TEnd::Old,
        "无法把新文件移到原文件的位置");
    row("1177: the new file moves in", true, {{TCall::Replace, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2}},
        TEnd::New);
    row("1177: the old file is put back", true,
        {{TCall::Replace, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2}, {TCall::Move, ERROR_WRITE_FAULT}},
        TEnd::Old, "无法把新文件移到原文件的位置，原文件已改名");
    row("1177: neither can move", true,
        {{TCall::Replace, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2}, {TCall::Move, ERROR_SHARING_VIOLATION, 1, 10 * Many}},
        TEnd::Stranded, "新内容完整地保存在");
    // Someone else holds the file for a moment, or for good.
    for (const auto& [error, reason] :
         {std::pair{DWORD(ERROR_SHARING_VIOLATION), "文件正由另一个程序使用"},
          std::pair{DWORD(ERROR_LOCK_VIOLATION), "文件的一部分被另一个程序锁定"},
          std::pair{DWORD(ERROR_ACCESS_DENIED), "拒绝访问"}}) {
        const QByteArray code = QByteArray::number(uint(error));
        QTest::addRow("replace refused %s, once", code.constData())
            << true << TFaults{{TCall::Replace, error}} << TEnd::New << QString();
        QTest::addRow("replace refused %s, 100 tries", code.constData())
            << true << TFaults{{TCall::Replace, error, 1, Many}} << TEnd::Old << QString::fromUtf8(reason);
        QTest::addRow("new file's move refused %s, once", code.constData())
            << false << TFaults{{TCall::Move, error}} << TEnd::New << QString();
        QTest::addRow("new file's move refused %s, 100 tries", code.constData())
            << false << TFaults{{TCall::Move, error, 1, Many}} << TEnd::Nothing << QString::fromUtf8(reason);
    }
    // The second CreateFileW of a save is the check that the file may be written.
    row("the file held for one look", true, {{TCall::CreateFile, ERROR_SHARING_VIOLATION, 2, 1}},
        TEnd::New);
    row("the file held for 100 looks", true, {{TCall::CreateFile, ERROR_SHARING_VIOLATION, 2, Many}},
        TEnd::Old, "文件正由另一个程序使用");
    // A path the system cannot follow (on Windows without the long form: too
    // long) is no missing file, to be created anew past what is there.
    row("path not found", true, {{TCall::CreateFile, ERROR_PATH_NOT_FOUND, 1, 1}}, TEnd::Old,
        "路径不存在");
    row("disk full while writing", true, {{TCall::Write, ERROR_DISK_FULL}}, TEnd::Old, "磁盘空间不足");
    row("disk full while flushing", true, {{TCall::Flush, ERROR_DISK_FULL}}, TEnd::Old,
        "磁盘空间不足");
    row("disk full, new file", false, {{TCall::Write, ERROR_DISK_FULL}}, TEnd::Nothing,
        "磁盘空间不足");
    // What the old file's security is cannot be read, or not given to the new
    // one: it is written in place, where it keeps all of it.
    row("security unreadable", true, {{TCall::GetSecurity, ERROR_ACCESS_DENIED}}, TEnd::InPlace);
    row("access list not given", true, {{TCall::SetSecurity, ERROR_ACCESS_DENIED}}, TEnd::InPlace);
}

void TestSaveFaultsWindows::writerUnderFaults()
{
    QFETCH(bool, existing);
    QFETCH(TFaults, faults);
    QFETCH(TEnd, end);
    QFETCH(QString, reason);
    const QString target = path(u"方案.dtt"_s);
    if (existing)
        testkit::WriteFile(target, OldContent);
    const quint64 before = fileIndex(target);

    QString message;
    {
        TInjected injected(faults);
        QVERIFY(injected.ok());
        message = testkit::InOutMessageOf([&] { TAtomicFile::writeWhole(target, NewContent); });
        for (const TFault& fault : faults)
            QVERIFY2(Win32Faults::Failed(fault.Call) > 0, Win32Faults::CallName(fault.Call));
        // A fault of many tries is tried again, for a bounded time.
        for (const TFault& fault : faults)
            if (fault.Count == Many)
                QVERIFY2(Win32Faults::Calls(fault.Call) > 2 &&
                             Win32Faults::Calls(fault.Call) < Many,
                         qPrintable(QString::number(Win32Faults::Calls(fault.Call))));
    }
    if (message == u"<no error>")
        message.clear();
    checkEnd(end, target, message, reason);
    if (QTest::currentTestFailed())
        return;
    if (end == TEnd::InPlace)
        QCOMPARE(fileIndex(target), before);
    if (end == TEnd::New && existing)
        QVERIFY(fileIndex(target) != before);
}

void TestSaveFaultsWindows::cliUnderFaults_data()
{
    QTest::addColumn<TFaults>("faults");
    QTest::addColumn<TEnd>("end");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason");
    QTest::newRow("1176") << TFaults{{TCall::Replace, ERROR_UNABLE_TO_MOVE_REPLACEMENT}} << TEnd::Old
                          << 2 << u"无法把新文件移到原文件的位置"_s;
    QTest::newRow("1177") << TFaults{{TCall::Replace, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2}}
                          << TEnd::New << 0 << QString();
    QTest::newRow("1177, neither can move")
        << TFaults{{TCall::Replace, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2},
                   {TCall::Move, ERROR_ACCESS_DENIED, 1, 10 * Many}}
        << TEnd::Stranded << 2 << u"原来的内容完整地保存在"_s;
    QTest::newRow("sharing violation, once")
        << TFaults{{TCall::Replace, ERROR_SHARING_VIOLATION}} << TEnd::New << 0 << QString();
    QTest::newRow("sharing violation, 100 tries")
        << TFaults{{TCall::Replace, ERROR_SHARING_VIOLATION, 1, Many}} << TEnd::Old << 2
        << u"文件正由另一个程序使用"_s;
    QTest::newRow("disk full") << TFaults{{TCall::Write, ERROR_DISK_FULL}} << TEnd::Old << 2
                               << u"磁盘空间不足"_s;
}

// telvora-cli.exe sorts a scheme from its standard input into an existing
// file; the faults are put into it while it waits for that input.
void TestSaveFaultsWindows::cliUnderFaults()
{
    QFETCH(TFaults, faults);
    QFETCH(TEnd, end);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);
    const QString scratch = m_dir->filePath(u"scheme.dtt"_s);
    testkit::WriteScheme(scratch, 11, {{0xB0A1, 0xA4A4}, {0x2041, 0x2042}});
    const QByteArray scheme = testkit::FileBytes(scratch);
    const QString target = path(u"方案.dtt"_s);
    testkit::WriteFile(target, OldContent);
    const QString log = m_dir->filePath(u"calls.log"_s);
    // What the sort writes when nothing fails.
    const QString expected = m_dir->filePath(u"sorted.dtt"_s);
    testkit::TRunOptions plain;
    plain.Input = scheme;
    QCOMPARE(testkit::RunProgram(QStringLiteral(TELVORA_CLI), {u"sort"_s, u"-"_s, expected}, plain)
                 .Status(),
             0);
    const QByteArray sorted = testkit::FileBytes(expected);

    testkit::TRunOptions options;
    options.Input = scheme;
    options.Prepare = [&](QProcess& p) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TELVORA_WIN32_FAULTS"_s, QString::fromStdWString(Win32Faults::FaultsText(
                                                   std::vector<TFault>(faults.begin(), faults.end()))));
        env.insert(u"TELVORA_WIN32_FAULTS_LOG"_s, QDir::toNativeSeparators(log));
        p.setProcessEnvironment(env);
    };
    bool injected = false;
    options.Started = [&](QProcess& p) {
        const HANDLE process = ::OpenProcess(PROCESS_ALL_ACCESS, FALSE, DWORD(p.processId()));
        injected = process && Win32Faults::Inject(process);
        if (process)
            ::CloseHandle(process);
    };
    const testkit::TRun run =
        testkit::RunProgram(QStringLiteral(TELVORA_CLI), {u"sort"_s, u"-"_s, target}, options);
    QVERIFY(injected);
    const QByteArray calls = testkit::FileBytes(log);
    QVERIFY2(calls.startsWith("installed\n"), calls.constData());
    QVERIFY2(calls.contains("\tfailed "), calls.constData());
    const QString message = messageText(run.Err);
    QCOMPARE(run.Status(), exitCode);

    if (end == TEnd::New) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(testkit::FileBytes(target), sorted);
        QCOMPARE(entries(), QStringList{u"方案.dtt"_s});
        return;
    }
    QVERIFY2(message.startsWith(u"telvora-cli: ") && message.contains(reason), qPrintable(message));
    if (end == TEnd::Old) {
        QVERIFY2(namesFile(message, target), qPrintable(message));
        QCOMPARE(testkit::FileBytes(target), OldContent);
        QCOMPARE(entries(), QStringList{u"方案.dtt"_s});
        return;
    }
    QCOMPARE(entries().size(), 2);
    for (const QString& entry : entries()) {
        const QString copy = QDir::toNativeSeparators(QDir(m_folder).absoluteFilePath(entry));
        QVERIFY2(message.contains(copy), qPrintable(message));
        const QByteArray bytes = testkit::FileBytes(copy);
        QVERIFY(bytes == OldContent || bytes == sorted);
    }
}

// A lock is given up before its handle is closed: the system frees one that
// is left to CloseHandle only when it gets round to it, and a reader that
// comes right after finds the file still locked.
void TestSaveFaultsWindows::locksGoBeforeTheirHandles()
{
    const QString target = path(u"a.dtt"_s);
    testkit::WriteScheme(target, 11, {{0xB0A1, 0xA4A4}});
    QVERIFY(testkit::HardLink(target, path(u"b.dtt"_s)));
    {
        TInjected injected({});
        QVERIFY(injected.ok());
        ReadFileStart(target, 16);           // a reader's shared lock
        TAtomicFile::writeWhole(target, NewContent); // in place: an exclusive lock
        QVERIFY(Win32Faults::Calls(TCall::Lock) >= 2);
    }
    std::vector<HANDLE> locked;
    for (const auto& [call, handle] : Win32Faults::HandleCalls()) {
        if (call == TCall::Lock)
            locked.push_back(handle);
        else if (call == TCall::Unlock)
            std::erase(locked, handle);
        else
            QVERIFY2(std::find(locked.begin(), locked.end(), handle) == locked.end(),
                     "a locked handle closed without UnlockFileEx");
    }
    QVERIFY(locked.empty());
    QCOMPARE(testkit::FileBytes(path(u"b.dtt"_s)), NewContent);
}

// A scheme 400 characters deep is written, read and listed, by the writer and
// by telvora-cli.exe; every path our layer gives the system is in the long form.
void TestSaveFaultsWindows::longPaths()
{
    QString deep = m_folder;
    while (QDir::toNativeSeparators(QDir(deep).absolutePath()).size() < 400)
        deep += u"/很长的文件夹名字_一层又一层_"_s + QString::number(deep.size());
    QVERIFY(QDir().mkpath(deep));
    const QString scheme = deep + u"/方案.dtt"_s;
    QVERIFY(QDir::toNativeSeparators(QFileInfo(scheme).absoluteFilePath()).size() > 400);
    {
        TInjected injected({});
        QVERIFY(injected.ok());
        testkit::WriteScheme(scheme, 11, {{0xB0A1, 0xA4A4}, {0x2041, 0x2042}});
        TAtomicFile::writeWhole(scheme, testkit::FileBytes(scheme)); // replaced
        QCOMPARE(ReadFileStart(scheme, 4).size(), 4);
        const std::vector<std::wstring> paths = Win32Faults::Paths();
        QVERIFY(!paths.empty());
        for (const std::wstring& given : paths)
            QVERIFY2(given.starts_with(L"\\\\?\\"), qPrintable(QString::fromStdWString(given)));
    }
    const QString sorted = deep + u"/排序.dtt"_s;
    const testkit::TRun sort =
        testkit::RunProgram(QStringLiteral(TELVORA_CLI), {u"sort"_s, scheme, sorted});
    QVERIFY2(sort.Status() == 0, sort.Err.constData());
    const testkit::TRun dump = testkit::RunProgram(QStringLiteral(TELVORA_CLI), {u"dump"_s, sorted});
    QVERIFY2(dump.Status() == 0 && dump.Out.startsWith("type=11 count=2"), dump.Out.constData());
    QCOMPARE(testkit::FolderEntries(deep), (QStringList{u"排序.dtt"_s, u"方案.dtt"_s}));
}

// The name the system gives the file open under Path (through every link).
QString finalName(const QString& path)
{
    const HANDLE file = ::CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                      FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    wchar_t name[32768];
    const DWORD n = ::GetFinalPathNameByHandleW(file, name, 32768, 0);
    ::CloseHandle(file);
    return n > 0 && n < 32768 ? QFileInfo(QString::fromWCharArray(name, int(n))).fileName() : QString();
}

// Saved through a symbolic link, the file it names is replaced and the link
// stays a link; a name the program made up is never written through one. The
// link is the system's own where it makes them, else (wine) one that the
// Linux side made (TELVORA_LINK_FIXTURE: 链接.dtt -> 真的.dtt).
void TestSaveFaultsWindows::symbolicLinkKeptTargetReplaced()
{
    QString folder = m_folder;
    const QString fixture = QStringLiteral(TELVORA_LINK_FIXTURE);
    if (QFileInfo::exists(fixture + u"/链接.dtt"_s))
        folder = fixture;
    const QString target = folder + u"/真的.dtt"_s, link = folder + u"/链接.dtt"_s;
    testkit::WriteFile(target, OldContent);
    if (folder == m_folder &&
        (!::CreateSymbolicLinkW(wide(link).c_str(), wide(target).c_str(),
                                SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
         attributesOf(link) == INVALID_FILE_ATTRIBUTES))
        QSKIP("no symbolic link: the system made none, and no fixture from the Linux side");
    QCOMPARE(finalName(link), u"真的.dtt"_s);

    TAtomicFile::writeWhole(link, NewContent);
    QCOMPARE(testkit::FileBytes(target), NewContent);
    QCOMPARE(finalName(link), u"真的.dtt"_s); // still a link to it
    QCOMPARE(testkit::FolderEntries(folder), (QStringList{u"真的.dtt"_s, u"链接.dtt"_s}));

    const QString refused = testkit::InOutMessageOf(
        [&] { TAtomicFile::writeWhole(link, OldContent, TAtomicFile::TNaming::MadeUp); });
    QVERIFY2(refused.contains(u"符号链接"), qPrintable(refused));
    QCOMPARE(testkit::FileBytes(target), NewContent);
}

// A reparse point that is no symbolic link (a sync client's placeholder, a
// deduplicated file) is the file it stands for: written, also under a name
// the program made up, and cleaned up when it is a leftover of ours.
void TestSaveFaultsWindows::otherReparsePointsAreFiles()
{
    constexpr DWORD CloudPlaceholder = 0x9000001A; // IO_REPARSE_TAG_CLOUD
    const QString target = path(u"cloud.dtt"_s), leftover = path(u".tvrcloud001.tmp"_s);
    testkit::WriteFile(target, OldContent);
    testkit::WriteFile(leftover, "x");
    testkit::MakeOld(leftover, 120);
    TInjected injected({});
    QVERIFY(injected.ok());
    Win32Faults::ShowAsReparsePoint(L"cloud", CloudPlaceholder);
    QCOMPARE(testkit::InOutMessageOf([&] {
                 TAtomicFile::writeWhole(target, NewContent, TAtomicFile::TNaming::MadeUp);
             }),
             u"<no error>"_s);
    QCOMPARE(testkit::FileBytes(target), NewContent);
    QVERIFY(!QFileInfo::exists(leftover)); // the save's own clean-up took it
    // The same file seen as a symbolic link is one.
    Win32Faults::ShowAsReparsePoint(L"cloud", IO_REPARSE_TAG_SYMLINK);
    const QString refused = testkit::InOutMessageOf(
        [&] { TAtomicFile::writeWhole(target, OldContent, TAtomicFile::TNaming::MadeUp); });
    QVERIFY2(refused.contains(u"符号链接"), qPrintable(refused));
    QCOMPARE(testkit::FileBytes(target), NewContent);
}

// Our temporaries and backups are hidden while they exist (the temporaries
// marked temporary too), so that Explorer and a listing of the folder pass
// them over; what they become is not.
void TestSaveFaultsWindows::ownFilesHidden()
{
    const QString target = path(u"方案.dtt"_s);
    testkit::WriteFile(target, OldContent);
    {
        TAtomicFile save(target);
        save.write(NewContent);
        const QStringList temporaries = testkit::OwnTemporaries(m_folder);
        QCOMPARE(temporaries.size(), 1);
        const DWORD attributes = attributesOf(path(temporaries[0]));
        QVERIFY(attributes & FILE_ATTRIBUTE_HIDDEN);
        if (testkit::UnderWine())
            QEXPECT_FAIL("", "wine keeps no FILE_ATTRIBUTE_TEMPORARY", Continue);
        QVERIFY(attributes & FILE_ATTRIBUTE_TEMPORARY);
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList{u"方案.dtt"_s});
        save.commit();
    }
    QCOMPARE(attributesOf(target) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY), 0u);

    // A file with a second name is written in place behind a hidden backup.
    const QString other = path(u"另一个名字.dtt"_s);
    QVERIFY(testkit::HardLink(target, other));
    {
        TAtomicFile save(target);
        const QString backup = TAtomicFile::BackupPathFor(target);
        QVERIFY(QFileInfo::exists(backup));
        QVERIFY(attributesOf(backup) & FILE_ATTRIBUTE_HIDDEN);
        QCOMPARE(QDir(m_folder).entryList(QDir::Files, QDir::Name),
                 (QStringList{u"另一个名字.dtt"_s, u"方案.dtt"_s}));
        save.write(OldContent);
        save.commit();
    }
    QCOMPARE(testkit::FileBytes(other), OldContent);
    QCOMPARE(entries(), (QStringList{u"另一个名字.dtt"_s, u"方案.dtt"_s}));
}

QTEST_APPLESS_MAIN(TestSaveFaultsWindows)
#include "tst_savefaults_windows.moc"
