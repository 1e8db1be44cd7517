// telvora-cli export and import against the editor doing the same through its
// File menu: the editor is the reference, byte for byte.

#include "Codes.h"
#include "Files.h"
#include "Programs.h"
#include "RecordingShell.h"
#include "Schemes.h"
#include "Window.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using B = QByteArray;
using Rows = QList<TCodePair>;

using testkit::FileBytes;

namespace {

int runCli(const QStringList& args, B* err = nullptr)
{
    const testkit::TRun r = testkit::RunProgram(QStringLiteral(TELVORA_CLI), args);
    if (err)
        *err = r.Err;
    return r.Status();
}

// The editor's menus to a scheme type: "编码" for the front (both columns),
// then "特殊" for the back alone, with its warning answered Yes.
void chooseType(TWindow& w, int type)
{
    w.list1()[type / 10 - 1]->trigger();
    if (type % 10 != type / 10) {
        w.dialogs.Answer(TAnswer::Yes);
        w.list2()[type % 10 - 1]->trigger();
    }
    QCOMPARE(w.table.SchemeType(), type);
}

} // namespace

class TestCliEditor : public QObject
{
    Q_OBJECT
private slots:
    void import_data();
    void import();
    void exportLines_data();
    void exportLines();
    void sortIsOpenThenSave_data();
    void sortIsOpenThenSave();
    void utf8ImportRefusedLeavesTheTable();

private:
    QTemporaryDir m_dir;
    TRecordingShell m_shell;
    TShellOverride m_useShell{m_shell};
};

void TestCliEditor::import_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<B>("text");
    // Lines that take every path: GBK pairs, no comma, several commas, an
    // empty line, blank fields, a cell cut to two bytes when its row is left,
    // repeated fronts that the sort orders, a last line without a line end.
    const B mixed("\xB0\xA1,\xA4\xA4\r\n"
                  "A,B\r\n"
                  "only back\n"
                  "\r\n"
                  "x,y,z\r"
                  " ,\t\n"
                  "  A,  B\r\n"
                  "\xB0\xA1,second\r\n"
                  "AB,CD\r\n"
                  ",\xD6\xD0\r\n"
                  "\xB0\xA1,third\r\n"
                  "  Z,");
    for (int type : {11, 12, 15, 25, 51, 53, 55})
        QTest::addRow("type %d", type) << type << mixed;
    // A text with the UTF-8 mark is UTF-8 to both, for every kind of column.
    const B utf8("\xEF\xBB\xBF" "啊,中\r\nA,B\r\n中文,國\r\n,x\r\n一,\r\n  Z,國");
    for (int type : {11, 12, 15, 51, 55})
        QTest::addRow("UTF-8 with its mark, type %d", type) << type << utf8;
    QTest::newRow("last row blank only once cut") << 12 << B("A,B\r\n  Q,  R");
    QTest::newRow("every row blank") << 15 << B(" , \r\n\r\n\t,\r\n");
    QTest::newRow("every row blank, Unicode") << 55 << B(" , \r\n,");
    QTest::newRow("empty file") << 12 << B();
}

void TestCliEditor::import()
{
    QFETCH(int, type);
    QFETCH(B, text);
    const QString in = m_dir.filePath(u"rows.txt"_s);
    QFile f(in);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();

    // The editor: started (a new scheme), the type chosen, the file imported
    // and saved.
    const QString byEditor = m_dir.filePath(u"editor.dtt"_s);
    {
        TWindow w;
        chooseType(w, type);
        w.dialogs.ChoosePath(in);
        w.click(u"mn_OpenTxt");
        w.dialogs.ChoosePath(byEditor);
        w.click(u"mn_SaveDxt");
        QCOMPARE(w.dialogs.ShownOf(TScriptedDialogs::TKind::Error).size(), 0);
    }
    const QString byCli = m_dir.filePath(u"cli.dtt"_s);
    B err;
    QCOMPARE(runCli({u"import"_s, in, byCli, u"--type"_s, QString::number(type)}, &err), 0);
    QVERIFY2(err.isEmpty(), err.constData());
    QCOMPARE(FileBytes(byCli).toHex(' '), FileBytes(byEditor).toHex(' '));
}

void TestCliEditor::exportLines_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Rows>("rows");
    // Codes that read differently in every kind of column: GBK pairs, one
    // byte, 0x0041 (A without its space), the empty cell, U+4E00 whose low
    // byte is trimmed, a blank code, a comma.
    const Rows odd{{0xB0A1, 0xA4A4}, {0x2041, 0x0041}, {0x2020, 0x2020},
                   {0x4E00, 0x4E2D}, {0x0020, 0x2009}, {0x202C, 0x4142}};
    for (int type : {11, 12, 15, 51, 55})
        QTest::addRow("type %d", type) << type << odd;
    QTest::newRow("type 16 (none of the 25)") << 16 << odd;
}

void TestCliEditor::exportLines()
{
    QFETCH(int, type);
    QFETCH(Rows, rows);
    const QString scheme = testkit::WriteScheme(m_dir.filePath(u"export.dtt"_s), type, rows);

    const QString byEditor = m_dir.filePath(u"editor.txt"_s);
    {
        TWindow w;
        w.dialogs.ChoosePath(scheme);
        w.click(u"mn_OpenDxt");
        w.dialogs.ChoosePath(byEditor);
        w.click(u"mn_SaveTxt");
        QCOMPARE(w.dialogs.ShownOf(TScriptedDialogs::TKind::Error).size(), 0);
    }
    const QString byCli = m_dir.filePath(u"cli.txt"_s);
    QCOMPARE(runCli({u"export"_s, scheme, byCli}), 0);
    QCOMPARE(FileBytes(byCli), FileBytes(byEditor));
    // Without OUT, beside the scheme; --csv only changes the name.
    QFile::remove(m_dir.filePath(u"export.csv"_s));
    QCOMPARE(runCli({u"export"_s, scheme, u"--csv"_s}), 0);
    QCOMPARE(FileBytes(m_dir.filePath(u"export.csv"_s)), FileBytes(byEditor));
}

void TestCliEditor::sortIsOpenThenSave_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Rows>("rows"); // those after Count are junk the editor drops
    QTest::addColumn<int>("count");
    // Unnormalised codes (0x0041 and 0x4120 are the A of 0x2041 in a
    // byte-string column), blank rows of every kind, an empty Unicode cell
    // that becomes a space once blank rows go, equal fronts.
    const Rows odd{{0xB0A1, 0x0041}, {0x2020, 0x2020}, {0x4120, 0x2042}, {0x0000, 0x0009},
                   {0x2041, 0x0000}, {0x2009, 0x0920}, {0xB0A1, 0x4E2D}, {0x0020, 0x2020},
                   {0x4E00, 0x4142}, {0x0041, 0x2020}};
    for (int type : {11, 12, 15, 25, 51, 55})
        QTest::addRow("type %d", type) << type << odd << int(odd.size());
    QTest::newRow("junk after Count") << 12 << odd << 4;
    // No blank row: an empty Unicode cell stays empty (0x2020), not a space.
    QTest::newRow("no blank row, Unicode")
        << 55 << Rows{{0x0042, 0x0000}, {0x0041, 0x0043}, {0x0000, 0x0044}} << 3;
    QTest::newRow("no blank row, GBK") << 11 << Rows{{0x0042, 0x0000}, {0x4120, 0x0043}} << 2;
    QTest::newRow("every row blank, GBK to Unicode")
        << 15 << Rows{{0x2020, 0x0000}, {0x0020, 0x2020}} << 2;
    QTest::newRow("the only row blank, Unicode") << 55 << Rows{{0x2020, 0x2020}} << 1;
}

void TestCliEditor::sortIsOpenThenSave()
{
    QFETCH(int, type);
    QFETCH(Rows, rows);
    QFETCH(int, count);
    const QString scheme = testkit::WriteScheme(m_dir.filePath(u"sort.dtt"_s), type, rows, count);

    const QString byEditor = m_dir.filePath(u"editor.dtt"_s);
    {
        TWindow w;
        w.dialogs.ChoosePath(scheme);
        w.click(u"mn_OpenDxt");
        w.dialogs.ChoosePath(byEditor);
        w.click(u"mn_SaveDxt");
        QCOMPARE(w.dialogs.ShownOf(TScriptedDialogs::TKind::Error).size(), 0);
    }
    const QString byCli = m_dir.filePath(u"cli.dtt"_s);
    B err;
    QCOMPARE(runCli({u"sort"_s, scheme, byCli}, &err), 0);
    QVERIFY2(err.isEmpty(), err.constData());
    QCOMPARE(FileBytes(byCli).toHex(' '), FileBytes(byEditor).toHex(' '));
}

void TestCliEditor::utf8ImportRefusedLeavesTheTable()
{
    // 한 is no GBK character: the editor says so and keeps its table, as the
    // command line refuses the same file.
    const QString in = m_dir.filePath(u"hangul.txt"_s);
    QFile f(in);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("\xEF\xBB\xBF" "A,B\r\n中,한\r\n");
    f.close();
    {
        TWindow w;
        chooseType(w, 15); // the back column is Unicode: 한 fits there
        w.dialogs.ChoosePath(in);
        w.click(u"mn_OpenTxt");
        QCOMPARE(w.dialogs.ShownOf(TScriptedDialogs::TKind::Error).size(), 0);
        QCOMPARE(w.table.RowCount(), 102);
    }
    TWindow w;
    const QStringList before = WindowState(w.form);
    w.dialogs.ChoosePath(in);
    w.click(u"mn_OpenTxt");
    const auto errors = w.dialogs.ShownOf(TScriptedDialogs::TKind::Error);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0].Text, in + u": 第 2 行：“한”（U+D55C）不是 GBK 中的字符"_s);
    QCOMPARE(WindowState(w.form), before);
    QCOMPARE(runCli({u"import"_s, in, m_dir.filePath(u"hangul.dtt"_s), u"--type=11"_s}), 1);
}

QTEST_MAIN(TestCliEditor)
#include "tst_cli_editor.moc"
