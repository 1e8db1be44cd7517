// Moving suspect rows out into temp/tmp_N.csv, and clearing the temporary
// files, as the side buttons and the Tools menu run them. The suite runs
// from a folder of its own, so its temp/ is its own too.

#include "Files.h"
#include "Global.h"
#include "GridPanel.h"
#include "HexEdit.h"
#include "RecordingShell.h"
#include "TelvoraEvent.h"
#include "Window.h"

#include <QDir>
#include <QFile>
#include <QTest>


using namespace Qt::StringLiterals;
using B = QByteArray;
using TKind = TScriptedDialogs::TKind;

using testkit::FileBytes;
using testkit::TImmutable;

namespace {

const QString NoNeighbours = u"找不到前列相同的相邻行."_s;
const QString NoFrontBack = u"找不到前后列相同的行."_s;

QString tempFolder()
{
    return TempDir();
}

// temp/ emptied (or removed, when Present is false).
void resetTemp(bool present = true)
{
    QDir(tempFolder()).removeRecursively();
    if (present && !QDir().mkpath(tempFolder()))
        qFatal("cannot create %s", qPrintable(tempFolder()));
}

QString tempFile(int n, const QString& ext = u"csv"_s)
{
    return tempFolder() + u"tmp_" + QString::number(n) + u'.' + ext;
}

void touch(const QString& path, const B& bytes = "x")
{
    testkit::WriteFile(path, bytes);
}

// A letter is a one-byte code, '.' an empty cell; byte-string columns.
void fill(TGridPanel& t, const B& fronts, const B& backs)
{
    t.SetRowCount(int(fronts.size()));
    for (int r = 1; r <= fronts.size(); ++r) {
        const char f = fronts[r - 1], b = backs[r - 1];
        t.SetCellCode(1, r, f == '.' ? B() : B(1, f));
        t.SetCellCode(2, r, b == '.' ? B() : B(1, b));
    }
}

B column(const TGridPanel& t, int col)
{
    B letters;
    for (int r = 1; r <= t.RowCount(); ++r) {
        const B code = t.GetCellCode(col, r);
        letters += code.isEmpty() ? '.' : code[0];
    }
    return letters;
}

// The file's lines for rows of Fronts/Backs (1-based).
B linesOf(const B& fronts, const B& backs, const QList<int>& rows)
{
    B text;
    for (int r : rows) {
        const char f = fronts[r - 1], b = backs[r - 1];
        text += (f == '.' ? B() : B(1, f)) + ',' + (b == '.' ? B() : B(1, b)) + "\r\n";
    }
    return text;
}

} // namespace

class TestExtraction : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        FShell.OpenedDocuments.clear();
        FShell.Unopenable.clear();
    }
    void cleanupTestCase() { resetTemp(); }

    void extract_data();
    void extract();
    void largeTableBlanksInPlace();
    void numberingFillsGaps();
    void nothingShowsTheFileSaysWhere();
    void missingTempFolder();
    void refusesWhatTheListCannotHold_data();
    void refusesWhatTheListCannotHold();
    void clearTemporaryFiles_data();
    void clearTemporaryFiles();
    void clearWithUndeletableFile();

private:
    GridChangeEventScope FEvent;
    TRecordingShell FShell;
    TShellOverride FUseShell{FShell};
};

void TestExtraction::extract_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<B>("fronts");
    QTest::addColumn<B>("backs");
    QTest::addColumn<QList<int>>("listed");
    QTest::addColumn<B>("frontsAfter");
    QTest::addColumn<QString>("message");
    const QString same = u"SB_FindSameToFile"_s, useless = u"SB_FindUselessToFile"_s;
    using R = QList<int>;
    QTest::newRow("runs of neighbours") << same << B("AABCCCD") << B("abcdefg") << R{1, 2, 4, 5, 6}
                                        << B("BD") << QString();
    QTest::newRow("equal, not neighbours") << same << B("ABA") << B("xyz") << R{} << B("ABA")
                                           << NoNeighbours;
    QTest::newRow("five equal: the last row stays") << same << B("AAAAA") << B("abcde")
                                                    << R{1, 2, 3, 4, 5} << B("A") << QString();
    QTest::newRow("empty fronts form a run") << same << B("..AB") << B("xyzw") << R{1, 2} << B("AB")
                                             << QString();
    QTest::newRow("one row: nothing at all") << same << B("A") << B("A") << R{} << B("A") << QString();
    QTest::newRow("front equals back") << useless << B("AbC.E") << B("aBC.e") << R{3, 4} << B("AbE")
                                       << QString();
    QTest::newRow("no front equals back") << useless << B("AB") << B("ab") << R{} << B("AB")
                                          << NoFrontBack;
    QTest::newRow("one row, front equals back") << useless << B("A") << B("A") << R{} << B("A")
                                                << QString();
}

void TestExtraction::extract()
{
    QFETCH(QString, button);
    QFETCH(B, fronts);
    QFETCH(B, backs);
    QFETCH(QList<int>, listed);
    QFETCH(B, frontsAfter);
    QFETCH(QString, message);
    resetTemp();
    TWindow w;
    fill(w.table, fronts, backs);

    w.click(button);

    QCOMPARE(w.dialogs.ShownOf(TKind::Error).size(), 0);
    QCOMPARE(w.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(column(w.table, 1), frontsAfter);
    if (listed.isEmpty()) {
        QCOMPARE(QDir(tempFolder()).entryList(QDir::Files), QStringList());
        QCOMPARE(FShell.OpenedDocuments, QStringList());
        return;
    }
    QCOMPARE(FileBytes(tempFile(1)), linesOf(fronts, backs, listed));
    QCOMPARE(FShell.OpenedDocuments, QStringList{tempFile(1)});
}

void TestExtraction::largeTableBlanksInPlace()
{
    // Above 200 rows a deleted row is blanked, so the table keeps its rows,
    // and a second run finds the blanked rows again, now as a lone comma.
    resetTemp();
    TWindow w;
    B fronts(201, 'A'), backs(201, 'b');
    for (int r : {7, 100, 201})
        backs[r - 1] = 'A';
    fill(w.table, fronts, backs);
    // Row 7 current, its codes in the hex boxes.
    w.table.SelectRow(8);
    w.table.SelectRow(7);
    QCOMPARE(w.form.FrontHexEdit->text(), u"00 41"_s);

    w.click(u"SB_FindUselessToFile");
    QCOMPARE(FileBytes(tempFile(1)), B("A,A\r\nA,A\r\nA,A\r\n"));
    QCOMPARE(w.table.RowCount(), 201);
    // The current row was emptied where it stands: the boxes show it, and
    // 确认修改 leaves it empty.
    QCOMPARE(w.table.CurrentRow(), 7);
    QCOMPARE(w.form.FrontHexEdit->text(), u"00 00"_s);
    QCOMPARE(w.form.BackHexEdit->text(), u"00 00"_s);
    w.click(u"Button_HexDo");
    QCOMPARE(w.table.GetCellCode(1, 7), B());
    for (int r : {7, 100, 201}) {
        QCOMPARE(w.table.GetCellCode(1, r), B());
        QCOMPARE(w.table.GetCellCode(2, r), B());
    }
    QCOMPARE(w.table.GetCellCode(1, 8), B("A"));

    w.click(u"SB_FindUselessToFile");
    QCOMPARE(FileBytes(tempFile(2)), B(",\r\n,\r\n,\r\n"));
    QCOMPARE(FShell.OpenedDocuments, (QStringList{tempFile(1), tempFile(2)}));
}

void TestExtraction::numberingFillsGaps()
{
    resetTemp();
    touch(tempFile(1), "keep 1");
    touch(tempFile(3), "keep 3");
    TWindow w;
    fill(w.table, B("AA"), B("xy"));
    w.click(u"SB_FindSameToFile");
    QCOMPARE(FileBytes(tempFile(2)), B("A,x\r\nA,y\r\n"));
    QCOMPARE(FileBytes(tempFile(1)), B("keep 1"));
    QCOMPARE(FileBytes(tempFile(3)), B("keep 3"));
}

void TestExtraction::nothingShowsTheFileSaysWhere()
{
    // With no program for CSV files the rows still leave the table: the user
    // is told the file they went to.
    resetTemp();
    FShell.Unopenable = {u"csv"_s};
    TWindow w;
    fill(w.table, B("AAB"), B("xyz"));
    w.click(u"SB_FindSameToFile");
    QCOMPARE(column(w.table, 1), B("B"));
    QCOMPARE(FileBytes(tempFile(1)), B("A,x\r\nA,y\r\n"));
    QCOMPARE(w.messages(), QStringList{u"抽出的行已存入 "_s + tempFile(1) + u"，但没有程序能打开它。"_s});
}

void TestExtraction::missingTempFolder()
{
    resetTemp(false);
    TWindow w;
    fill(w.table, B("AAB"), B("xAB"));
    for (const QString& button : {u"SB_FindSameToFile"_s, u"SB_FindUselessToFile"_s}) {
        w.dialogs.Shown.clear();
        w.click(button);
        const auto errors = w.dialogs.ShownOf(TKind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].Text.contains(tempFile(1)), qPrintable(errors[0].Text));
        QCOMPARE(column(w.table, 1), B("AAB"));
        QCOMPARE(column(w.table, 2), B("xAB"));
    }
    QCOMPARE(FShell.OpenedDocuments, QStringList());
    QVERIFY(!QFileInfo::exists(tempFolder()));
}

void TestExtraction::refusesWhatTheListCannotHold_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("message");
    // Every row of an empty table is in one run of equal fronts and has its
    // front equal to its back.
    QTest::newRow("22002 rows listed") << u"SB_FindSameToFile"_s << 22002
                                       << u"找到22002行，超过22001行，无法提取到临时文件."_s;
    QTest::newRow("22001 rows listed") << u"SB_FindUselessToFile"_s << 22001 << QString();
    QTest::newRow("65536 rows") << u"SB_FindUselessToFile"_s << 65536
                                << u"表格有65536行，超过65535行，无法提取到临时文件."_s;
}

void TestExtraction::refusesWhatTheListCannotHold()
{
    QFETCH(QString, button);
    QFETCH(int, rows);
    QFETCH(QString, message);
    resetTemp();
    TWindow w;
    w.table.SetRowCount(rows);
    w.click(button);
    if (message.isEmpty()) {
        QCOMPARE(w.messages(), QStringList());
        QCOMPARE(FileBytes(tempFile(1)), B(",\r\n").repeated(rows));
        return;
    }
    QCOMPARE(w.messages(), QStringList{message});
    QCOMPARE(QDir(tempFolder()).entryList(QDir::Files), QStringList());
    QCOMPARE(w.table.RowCount(), rows);
}

void TestExtraction::clearTemporaryFiles_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QString>("message");
    QTest::newRow("no folder") << false << QStringList() << QStringList() << u"没有发现临时文件"_s;
    QTest::newRow("nothing matching") << true << QStringList{u"a.dat"_s, u"sub.csv/"_s}
                                      << QStringList{u"a.dat"_s, u"sub.csv"_s}
                                      << u"没有发现临时文件"_s;
    QTest::newRow("some") << true
                          << QStringList{u"tmp_1.csv"_s, u"mine.txt"_s, u"tmp_2.csv"_s, u"b.dat"_s,
                                         u"tmp_3.csv/"_s}
                          << QStringList{u"b.dat"_s, u"tmp_3.csv"_s} << u"已删除临时文件3个"_s;
}

void TestExtraction::clearTemporaryFiles()
{
    QFETCH(bool, folder);
    QFETCH(QStringList, files);
    QFETCH(QStringList, kept);
    QFETCH(QString, message);
    resetTemp(folder);
    for (const QString& name : files) {
        if (name.endsWith(u'/')) {
            QVERIFY(QDir(tempFolder()).mkdir(name.chopped(1)));
            touch(tempFolder() + name + u"inner.csv");
        } else {
            touch(tempFolder() + name);
        }
    }
    TWindow w;
    w.click(u"mn_DeleteTempFile");
    QCOMPARE(w.messages(), QStringList{message});
    QStringList left = QDir(tempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.sort();
    QCOMPARE(left, kept);
    // A folder named like a temporary file keeps what it holds.
    for (const QString& name : kept)
        if (QFileInfo(tempFolder() + name).isDir())
            QVERIFY(QFileInfo::exists(tempFolder() + name + u"/inner.csv"));
}

void TestExtraction::clearWithUndeletableFile()
{
    resetTemp();
    touch(tempFile(1));
    touch(tempFile(2, u"txt"_s));
    touch(tempFile(3));
    // An immutable file cannot be deleted, by root neither; only root (or a
    // holder of the right to set the flag) can make one.
    TImmutable locked(tempFile(3));
    QString expected = u"已删除临时文件2个,1个文件未能删除."_s;
    QStringList left{u"tmp_3.csv"_s};
    if (!locked.ok()) {
        if (testkit::IsRoot())
            QSKIP("this file system cannot make a file immutable (FS_IOC_SETFLAGS)");
        // Any other user: a folder that user may not write keeps all three.
        QVERIFY(QFile::setPermissions(tempFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        expected = u"已删除临时文件0个,3个文件未能删除."_s;
        left = QStringList{u"tmp_1.csv"_s, u"tmp_2.txt"_s, u"tmp_3.csv"_s};
    }
    TWindow w;
    w.click(u"mn_DeleteTempFile");
    QFile::setPermissions(tempFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
    QCOMPARE(w.messages(), QStringList{expected});
    QStringList found = QDir(tempFolder()).entryList(QDir::Files);
    found.sort();
    QCOMPARE(found, left);
}

QTEST_MAIN(TestExtraction)
#include "tst_extraction.moc"
