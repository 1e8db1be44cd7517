// New, Open and Save as the File menu runs them, with scripted dialogs: what
// reaches the table, the caption, the encoding menus and the file's bytes.

#include "Codes.h"
#include "Files.h"
#include "Global.h"
#include "GridMode.h"
#include "Schemes.h"
#include "TelvoraEvent.h"
#include "Window.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using B = QByteArray;
using TKind = TScriptedDialogs::TKind;

using testkit::FileBytes;

namespace {

const QString NewQuestion = u"将清空当前内容，是否继续?"_s;

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString pathIn(const QTemporaryDir& dir, const QString& name)
{
    return native(dir.filePath(name));
}

QString folderOf(const QTemporaryDir& dir, const QString& sub = {})
{
    return native(sub.isEmpty() ? dir.path() : dir.filePath(sub)) + PathDelim;
}

// Three rows whose codes read differently in every kind of column: 啊 and 中
// (GBK B0A1, Big5 A4A4), the letter A, 一 (U+4E00), 啊 as U+554A and an empty
// cell.
const QList<TCodePair> ThreeRows = {{0xB0A1, 0xA4A4}, {0x2041, 0x4E00}, {0x554A, 0x2020}};

// What the visible grid of a column shows of ThreeRows, as GetCellCode reads it.
const QList<B> FrontAnsi = {B("\xB0\xA1"), B("A"), B("UJ")};
const QList<B> FrontWide = {B("\xB0\xA1"), B("\x20\x41"), B("\x55\x4A")};
const QList<B> BackAnsi = {B("\xA4\xA4"), B("N"), B()};
const QList<B> BackWide = {B("\xA4\xA4"), B("\x4E\x00", 2), B("\x20\x20")};

QString writeScheme(const QString& path, int type, const QList<TCodePair>& pairs = ThreeRows,
                    std::optional<int> count = {})
{
    return testkit::WriteScheme(path, type, pairs, count);
}

bool quickDeleteOn(const TWindow& w)
{
    return w.child<QAction>(u"mn_GridDeleteFast")->isChecked() || w.table.QuickDelete();
}

QList<B> visibleColumn(const TGridPanel& t, int column)
{
    QList<B> codes;
    for (int r = 1; r <= t.RowCount(); ++r)
        codes << t.GetCellCode(column, r);
    return codes;
}

void open(TWindow& w, const QString& path)
{
    w.dialogs.ChoosePath(path);
    w.click(u"mn_OpenDxt");
}

void save(TWindow& w, const QString& path)
{
    w.dialogs.ChoosePath(path);
    w.click(u"mn_SaveDxt");
}

} // namespace

class TestFileCommands : public QObject
{
    Q_OBJECT
private slots:
    void startupState();
    void newScheme_data();
    void newScheme();
    void openShowsTheScheme_data();
    void openShowsTheScheme();
    void openUnknownTypeKeepsEncodings_data();
    void openUnknownTypeKeepsEncodings();
    void openRefusesBadFile_data();
    void openRefusesBadFile();
    void openWithoutFileDoesNothing_data();
    void openWithoutFileDoesNothing();
    void saveDropsBlankRowsAndSorts();
    void saveAllBlankTable_data();
    void saveAllBlankTable();
    void saveNameWithoutExtension();
    void failedSaveKeepsOldFileAndCaption_data();
    void failedSaveKeepsOldFileAndCaption();
    void dialogsProposeTheCurrentFolder();
    void saveProposesUserFolderWhereNoFileCanBeMade();

private:
    GridChangeEventScope notification;
};

void TestFileCommands::startupState()
{
    TWindow w;
    QCOMPARE(w.form.windowTitle(), u"Telvora:[new.dtt]"_s);
    QCOMPARE(w.form.FileDir, UserDir());
    QCOMPARE(w.table.RowCount(), 100);
    QCOMPARE(w.table.CurrentRow(), 1);
    QCOMPARE(w.table.GridMode(), 1);
    QCOMPARE(w.table.SchemeType(), 11);
    QCOMPARE(w.table.FrontAnsiGrid->Cells(1, 0), B("ASCII-GBK"));
    QCOMPARE(w.table.BackAnsiGrid->Cells(1, 0), B("ASCII-GBK"));
    QCOMPARE(visibleColumn(w.table, 1), QList<B>(100));
    QCOMPARE(visibleColumn(w.table, 2), QList<B>(100));
    QCOMPARE(checkedTags(w.list1()), QList<int>{1});
    QCOMPARE(checkedTags(w.list2()), QList<int>{1});
    QVERIFY(!quickDeleteOn(w));
}

void TestFileCommands::newScheme_data()
{
    QTest::addColumn<TAnswer>("answer");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("Yes") << TAnswer::Yes << true;
    QTest::newRow("No") << TAnswer::No << false;
    QTest::newRow("box closed") << TAnswer::Closed << false;
}

void TestFileCommands::newScheme()
{
    QFETCH(TAnswer, answer);
    QFETCH(bool, cleared);
    QTemporaryDir dir;
    TWindow w;
    open(w, writeScheme(pathIn(dir, u"big5.dtt"_s), 25));
    w.form.SetQuickDeleteMode(true);
    const QStringList before = w.state();
    w.dialogs.Shown.clear();

    w.dialogs.Answer(answer);
    w.click(u"mn_NewDxt");

    QCOMPARE(w.dialogs.Shown.size(), 1);
    QCOMPARE(w.dialogs.Shown[0].Kind, TKind::Question);
    QCOMPARE(w.dialogs.Shown[0].Text, NewQuestion);
    if (!cleared) {
        QCOMPARE(w.state(), before);
        return;
    }
    QCOMPARE(w.form.windowTitle(), u"Telvora:[new.dtt]"_s);
    QCOMPARE(w.form.FileDir, folderOf(dir)); // the folder stays
    QCOMPARE(w.table.RowCount(), 100);
    QCOMPARE(w.table.CurrentRow(), 1);
    QCOMPARE(w.table.GridMode(), 1);
    QCOMPARE(w.table.SchemeType(), 11);
    QCOMPARE(w.table.FrontAnsiGrid->Cells(1, 0), B("ASCII-GBK"));
    QCOMPARE(w.table.BackAnsiGrid->Cells(1, 0), B("ASCII-GBK"));
    // Every grid is emptied, the hidden ones included.
    QCOMPARE(w.table.FrontAnsiGrid->Cols(1).mid(1), QList<B>(100));
    QCOMPARE(w.table.BackAnsiGrid->Cols(1).mid(1), QList<B>(100));
    QCOMPARE(w.table.FrontWideGrid->Cols(1).mid(1), QList<QString>(100));
    QCOMPARE(w.table.BackWideGrid->Cols(1).mid(1), QList<QString>(100));
    QCOMPARE(checkedTags(w.list1()), QList<int>{1});
    QCOMPARE(checkedTags(w.list2()), QList<int>{1});
    QVERIFY(!quickDeleteOn(w));
}

void TestFileCommands::openShowsTheScheme_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mode");
    QTest::addColumn<B>("frontHeader");
    QTest::addColumn<B>("backHeader");
    QTest::newRow("11 GBK/GBK") << 11 << 1 << B("ASCII-GBK") << B("ASCII-GBK");
    QTest::newRow("12 GBK/Big5") << 12 << 1 << B("ASCII-GBK") << B("ASCII-Big5");
    QTest::newRow("25 Big5/Unicode") << 25 << 3 << B("ASCII-Big5") << B("ASCII-GBK");
    QTest::newRow("55 Unicode/Unicode") << 55 << 0 << B("ASCII-GBK") << B("ASCII-GBK");
    QTest::newRow("53 Unicode/Korean") << 53 << 2 << B("ASCII-GBK") << B("ASCII-Korean");
}

void TestFileCommands::openShowsTheScheme()
{
    QFETCH(int, type);
    QFETCH(int, mode);
    QFETCH(B, frontHeader);
    QFETCH(B, backHeader);
    QTemporaryDir dir;
    const QString path = writeScheme(pathIn(dir, u"方案%1.dtt"_s.arg(type)), type);
    TWindow w;
    w.form.SetQuickDeleteMode(true);
    // What the last text import left in the shared dialog stays there.
    w.form.OpenDialog.Settings.DefaultExt = u"csv"_s;

    open(w, path);

    QCOMPARE(w.dialogs.Shown.size(), 1);
    const TFileDialogSettings& shown = w.dialogs.Shown[0].Settings;
    QCOMPARE(w.dialogs.Shown[0].Kind, TKind::Open);
    QCOMPARE(shown.Filter, u"Dtt|*.dtt"_s);
    QCOMPARE(shown.FileName, UserDir() + u"*.dtt");
    QCOMPARE(shown.DefaultExt, u"csv"_s);

    QCOMPARE(w.table.RowCount(), 3);
    QCOMPARE(w.table.GridMode(), mode);
    QCOMPARE(w.table.SchemeType(), type);
    QCOMPARE(w.table.FrontAnsiGrid->Cells(1, 0), frontHeader);
    QCOMPARE(w.table.BackAnsiGrid->Cells(1, 0), backHeader);
    QCOMPARE(visibleColumn(w.table, 1), GridModes::FrontIsWide(mode) ? FrontWide : FrontAnsi);
    QCOMPARE(visibleColumn(w.table, 2), GridModes::BackIsWide(mode) ? BackWide : BackAnsi);
    QCOMPARE(checkedTags(w.list1()), QList<int>{type / 10});
    QCOMPARE(checkedTags(w.list2()), QList<int>{type % 10});
    QCOMPARE(w.form.windowTitle(), u"Telvora:[方案%1.dtt]"_s.arg(type));
    QCOMPARE(w.form.FileDir, folderOf(dir));
    QVERIFY(!quickDeleteOn(w));
}

void TestFileCommands::openUnknownTypeKeepsEncodings_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mode");
    QTest::newRow("0 after 21") << 21 << 0 << 1;
    QTest::newRow("16 after 25") << 25 << 16 << 3;
    QTest::newRow("56 after 53") << 53 << 56 << 2;
}

void TestFileCommands::openUnknownTypeKeepsEncodings()
{
    QFETCH(int, before);
    QFETCH(int, type);
    QFETCH(int, mode);
    QTemporaryDir dir;
    TWindow w;
    open(w, writeScheme(pathIn(dir, u"before.dtt"_s), before, {{0x2042, 0x2043}}));
    const B frontHeader = w.table.FrontAnsiGrid->Cells(1, 0);
    const B backHeader = w.table.BackAnsiGrid->Cells(1, 0);

    open(w, writeScheme(pathIn(dir, u"odd.dtt"_s), type));

    QCOMPARE(w.table.RowCount(), 3); // the rows come in all the same
    QCOMPARE(w.table.GridMode(), mode);
    QCOMPARE(w.table.SchemeType(), before);
    QCOMPARE(w.table.FrontAnsiGrid->Cells(1, 0), frontHeader);
    QCOMPARE(w.table.BackAnsiGrid->Cells(1, 0), backHeader);
    QCOMPARE(visibleColumn(w.table, 1), GridModes::FrontIsWide(mode) ? FrontWide : FrontAnsi);
    QCOMPARE(visibleColumn(w.table, 2), GridModes::BackIsWide(mode) ? BackWide : BackAnsi);
    QCOMPARE(checkedTags(w.list1()), QList<int>{before / 10});
    QCOMPARE(checkedTags(w.list2()), QList<int>{before % 10});
    QCOMPARE(w.form.windowTitle(), u"Telvora:[odd.dtt]"_s);
}

void TestFileCommands::openRefusesBadFile_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("truncated");
    QTest::addColumn<QString>("reason");
    QTest::newRow("one byte short") << 3 << true << u"Read beyond end of file"_s;
    QTest::newRow("count 0") << 0 << false << u"方案的条目数 0 不在 1 到 22001 之间"_s;
    QTest::newRow("count -1") << -1 << false << u"方案的条目数 -1 不在 1 到 22001 之间"_s;
    QTest::newRow("count 22002") << 22002 << false
                                 << u"方案的条目数 22002 不在 1 到 22001 之间"_s;
}

void TestFileCommands::openRefusesBadFile()
{
    QFETCH(int, count);
    QFETCH(bool, truncated);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    TWindow w;
    open(w, writeScheme(pathIn(dir, u"good.dtt"_s), 12));
    w.form.SetQuickDeleteMode(true);
    const QStringList before = w.state();

    const QString bad = writeScheme(pathIn(dir, u"bad.dtt"_s), 55, ThreeRows, count);
    if (truncated)
        QVERIFY(QFile::resize(bad, TCodes::FileSize - 1));
    w.dialogs.Shown.clear();
    open(w, bad);

    const auto errors = w.dialogs.ShownOf(TKind::Error);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0].Text, bad + u": " + reason);
    QCOMPARE(w.state(), before);
}

void TestFileCommands::openWithoutFileDoesNothing_data()
{
    QTest::addColumn<QString>("chosen"); // relative to the folder; empty: cancelled
    QTest::newRow("cancelled") << QString();
    QTest::newRow("name that does not exist") << u"nowhere.dtt"_s;
    QTest::newRow("a folder") << u"folder.dtt"_s;
}

void TestFileCommands::openWithoutFileDoesNothing()
{
    QFETCH(QString, chosen);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"folder.dtt"_s));
    TWindow w;
    w.table.SetCellCode(1, 5, B("\xB0\xA1"));
    w.form.SetQuickDeleteMode(true);
    const QStringList before = w.state();

    if (chosen.isEmpty())
        w.dialogs.Cancel();
    else
        w.dialogs.ChoosePath(pathIn(dir, chosen));
    w.click(u"mn_OpenDxt");

    QCOMPARE(w.dialogs.Shown.size(), 1); // the dialog, and nothing said after it
    QCOMPARE(w.dialogs.Pending(), 0);
    QCOMPARE(w.state(), before);
}

void TestFileCommands::saveDropsBlankRowsAndSorts()
{
    QTemporaryDir dir;
    TWindow w;
    w.table.SetCellCode(1, 1, B("\xD2\xBB")); // 一
    w.table.SetCellCode(2, 1, B("\xB6\xFE")); // 二
    w.table.SetCellCode(1, 3, B("\xB0\xA1")); // 啊
    w.table.SetCellCode(2, 3, B("A"));
    w.form.SetQuickDeleteMode(true);
    const QString path = pathIn(dir, u"example.dtt"_s);

    save(w, path);

    QCOMPARE(w.dialogs.Shown.size(), 1);
    const TFileDialogSettings& shown = w.dialogs.Shown[0].Settings;
    QCOMPARE(w.dialogs.Shown[0].Kind, TKind::Save);
    QCOMPARE(shown.Filter, u"Dxt文件|*.dtt"_s);
    QCOMPARE(shown.DefaultExt, u"dtt"_s);
    QCOMPARE(shown.FileName, UserDir() + u"new.dtt");
    QVERIFY(shown.OverwritePrompt);

    B expected(TCodes::FileSize, '\0');
    expected[0] = 11;
    expected[4] = 2;
    expected.replace(8, 8, B("\xA1\xB0\x41\x20\xBB\xD2\xFE\xB6"));
    QCOMPARE(FileBytes(path), expected);

    QCOMPARE(w.table.RowCount(), 2);
    QCOMPARE(visibleColumn(w.table, 1), (QList<B>{B("\xB0\xA1"), B("\xD2\xBB")}));
    QCOMPARE(visibleColumn(w.table, 2), (QList<B>{B("A"), B("\xB6\xFE")}));
    QCOMPARE(w.form.windowTitle(), u"Telvora:[example.dtt]"_s);
    QCOMPARE(w.form.FileDir, folderOf(dir));
    QVERIFY(!quickDeleteOn(w));
}

void TestFileCommands::saveAllBlankTable_data()
{
    QTest::addColumn<bool>("unicode");
    QTest::addColumn<B>("entry");
    // The one row kept holds a space in every cell: a byte-string space is
    // stored as an empty cell, a Unicode one as the unit U+0020.
    QTest::newRow("GBK") << false << B("\x20\x20\x20\x20");
    QTest::newRow("Unicode") << true << B("\x20\x00\x20\x00", 4);
}

void TestFileCommands::saveAllBlankTable()
{
    QFETCH(bool, unicode);
    QFETCH(B, entry);
    QTemporaryDir dir;
    TWindow w;
    if (unicode)
        w.table.SetGridMode(0);
    const QString path = pathIn(dir, u"blank.dtt"_s);

    save(w, path);

    const B bytes = FileBytes(path);
    QCOMPARE(bytes.size(), TCodes::FileSize);
    QCOMPARE(bytes.left(4), B(unicode ? "\x37\0\0\0" : "\x0B\0\0\0", 4));
    QCOMPARE(bytes.mid(4, 4), B("\x01\0\0\0", 4));
    QCOMPARE(bytes.mid(8, 4), entry);
    QCOMPARE(bytes.mid(12), B(TCodes::FileSize - 12, '\0'));
    QCOMPARE(w.table.RowCount(), 1);
}

void TestFileCommands::saveNameWithoutExtension()
{
    QTemporaryDir dir;
    TWindow w;
    save(w, pathIn(dir, u"name"_s));

    QCOMPARE(QFileInfo(pathIn(dir, u"name.dtt"_s)).size(), TCodes::FileSize);
    QVERIFY(!QFileInfo::exists(pathIn(dir, u"name"_s)));
    QCOMPARE(w.form.windowTitle(), u"Telvora:[name.dtt]"_s);
    QCOMPARE(w.form.FileName, u"name.dtt"_s);
}

void TestFileCommands::failedSaveKeepsOldFileAndCaption_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("onto a folder") << u"folder.dtt"_s;
    QTest::newRow("into a missing folder") << u"missing/new.dtt"_s;
}

void TestFileCommands::failedSaveKeepsOldFileAndCaption()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"folder.dtt"_s));
    TWindow w;
    w.table.SetCellCode(1, 1, B("\xB0\xA1"));
    const QString old = pathIn(dir, u"old.dtt"_s);
    save(w, old);
    const B oldBytes = FileBytes(old);
    QCOMPARE(oldBytes.size(), TCodes::FileSize);

    w.table.SetCellCode(1, 1, B("\xD2\xBB"));
    w.form.SetQuickDeleteMode(true);
    w.dialogs.Shown.clear();
    const QString bad = pathIn(dir, target);
    save(w, bad);

    const auto errors = w.dialogs.ShownOf(TKind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].Text.startsWith(bad), qPrintable(errors[0].Text));
    QCOMPARE(FileBytes(old), oldBytes);
    QCOMPARE(QDir(pathIn(dir, u"folder.dtt"_s)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
    QCOMPARE(w.form.windowTitle(), u"Telvora:[old.dtt]"_s);
    QCOMPARE(w.form.FileDir, folderOf(dir));
    QVERIFY(w.child<QAction>(u"mn_GridDeleteFast")->isChecked());
    QVERIFY(w.table.QuickDelete());
}

void TestFileCommands::dialogsProposeTheCurrentFolder()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(u"a"_s) && QDir(dir.path()).mkpath(u"b"_s));
    TWindow w;
    auto proposed = [&w] { return w.dialogs.Shown.last().Settings.FileName; };

    open(w, writeScheme(pathIn(dir, u"a/one.dtt"_s), 11));
    w.dialogs.Cancel();
    w.click(u"mn_OpenDxt");
    QCOMPARE(proposed(), folderOf(dir, u"a"_s) + u"*.dtt");
    // Wherever it starts, the user's schemes and the program's own are a
    // click away.
    QCOMPARE(w.dialogs.Shown.last().Settings.Places, (QStringList{UserDir(), StarterDir()}));
    w.dialogs.Cancel();
    w.click(u"mn_SaveDxt");
    QCOMPARE(proposed(), folderOf(dir, u"a"_s) + u"one.dtt");

    save(w, pathIn(dir, u"b/two.dtt"_s));
    w.dialogs.Cancel();
    w.click(u"mn_OpenDxt");
    QCOMPARE(proposed(), folderOf(dir, u"b"_s) + u"*.dtt");

    w.dialogs.Answer(TAnswer::Yes);
    w.click(u"mn_NewDxt");
    QCOMPARE(w.form.FileDir, folderOf(dir, u"b"_s));
    w.dialogs.Cancel();
    w.click(u"mn_SaveDxt");
    QCOMPARE(proposed(), folderOf(dir, u"b"_s) + u"new.dtt");
    QCOMPARE(w.dialogs.ShownOf(TKind::Error).size(), 0);
}

void TestFileCommands::saveProposesUserFolderWhereNoFileCanBeMade()
{
#ifndef Q_OS_UNIX
    QSKIP("a folder this user cannot write is made with POSIX rights or a read-only medium here");
#else
    // A starter scheme opened from a folder that nobody may write (an
    // installed program's custom/; here a read-only medium, which holds
    // for root too): New keeps that folder, as always, but Save proposes
    // the user's scheme folder and says why. Nothing is left in either.
    testkit::TScratchDisk disk;
    QTemporaryDir plain;
    QString folder;
    if (disk.Mounted()) {
        writeScheme(disk.Path(u"starter.dtt"_s), 12);
        QVERIFY(disk.RemountReadOnly());
        folder = disk.Folder();
    } else {
        QVERIFY(!testkit::IsRoot());
        writeScheme(plain.filePath(u"starter.dtt"_s), 12);
        QVERIFY(::chmod(QFile::encodeName(plain.path()).constData(), 0555) == 0);
        folder = plain.path();
    }
    const auto writable =
        qScopeGuard([&] { ::chmod(QFile::encodeName(plain.path()).constData(), 0755); });
    TWindow w;
    open(w, native(folder + u"/starter.dtt"_s));
    w.dialogs.Answer(TAnswer::Yes);
    w.click(u"mn_NewDxt");
    QCOMPARE(w.form.FileDir, native(folder) + PathDelim);
    w.dialogs.Shown.clear();
    w.dialogs.Cancel();
    w.click(u"mn_SaveDxt");
    QCOMPARE(w.dialogs.ShownOf(TKind::Save).size(), 1);
    QCOMPARE(w.dialogs.ShownOf(TKind::Save)[0].Settings.FileName, UserDir() + u"new.dtt"_s);
    QCOMPARE(w.messages(), QStringList{u"文件夹 "_s + native(folder) + PathDelim +
                                       u" 不能写入，不能在那里保存。请保存到用户方案文件夹 "_s +
                                       UserDir() + u"。"_s});
    // The export, too.
    w.dialogs.Cancel();
    w.click(u"mn_SaveCsv");
    QCOMPARE(w.dialogs.ShownOf(TKind::Save).last().Settings.FileName, UserDir() + u"*.csv"_s);
    QCOMPARE(w.messages().size(), 2);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"starter.dtt"_s});

    // Saved there, the next Save proposes that folder without a word.
    save(w, UserDir() + u"mine.dtt"_s);
    w.dialogs.Shown.clear();
    w.dialogs.Cancel();
    w.click(u"mn_SaveDxt");
    QCOMPARE(w.dialogs.Shown.size(), 1);
    QCOMPARE(w.dialogs.Shown[0].Settings.FileName, UserDir() + u"mine.dtt"_s);
    QVERIFY(QFile::remove(UserDir() + u"mine.dtt"_s));
#endif
}

QTEST_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
