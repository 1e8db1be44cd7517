// Data export and import as the File menu runs them, with scripted dialogs and
// a shell that records what it is asked to open.

#include "CodePage.h"
#include "Files.h"
#include "Global.h"
#include "GridPanel.h"
#include "RecordingShell.h"
#include "ScrollBar.h"
#include "TelvoraEvent.h"
#include "Window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using B = QByteArray;
using TKind = TScriptedDialogs::TKind;

using testkit::FileBytes;

namespace {

B gbk(const QString& text)
{
    return CodePage::fromUnicode(CodePage::GBK, text);
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const B& bytes)
{
    const QString path = QDir::toNativeSeparators(dir.filePath(name));
    testkit::WriteFile(path, bytes);
    return path;
}

// Cells of the visible grid of a column: a Unicode grid takes the text, a
// byte-string grid the text in GBK. The hidden grid gets a marker that must
// never reach a file.
void setVisible(TGridPanel& t, int column, int row, const QString& text)
{
    const bool wide = column == 1 ? t.FrontIsWide() : t.BackIsWide();
    TStringGrid* ansi = column == 1 ? t.FrontAnsiGrid : t.BackAnsiGrid;
    TTntStringGrid* wideGrid = column == 1 ? t.FrontWideGrid : t.BackWideGrid;
    if (wide) {
        wideGrid->SetCells(1, row, text);
        ansi->SetCells(1, row, B("hidden"));
    } else {
        ansi->SetCells(1, row, gbk(text));
        wideGrid->SetCells(1, row, u"hidden"_s);
    }
}

// Import as the classic procedure does it, for comparison: per line, a row
// appended (and so selected) through the table's own operation, then the four
// cells written. The pause is off: it changes nothing but the time.
void importRowByRow(TGridPanel& t, const QList<B>& lines)
{
    TGridPanel::TSelectPauseOff fast(t);
    for (const B& line : lines) {
        t.AppendRow();
        const int r = t.RowCount();
        const qsizetype comma = line.indexOf(',');
        const B front = comma < 0 ? B() : line.left(comma);
        const B back = comma < 0 ? line : line.mid(comma + 1);
        t.FrontAnsiGrid->SetCells(1, r, front);
        t.FrontWideGrid->SetCells(1, r, CodePage::toUnicode(CodePage::GBK, front));
        t.BackAnsiGrid->SetCells(1, r, back);
        t.BackWideGrid->SetCells(1, r, CodePage::toUnicode(CodePage::GBK, back));
    }
}

// The real open dialog of the program; the other boxes are recorded.
class TRealOpenDialog : public TScriptedDialogs
{
public:
    std::optional<QString> Open(const TFileDialogSettings& settings) override
    {
        Shown << TShown{TKind::Open, {}, {}, settings};
        return TQtDialogs().Open(settings);
    }
};

// Types Name into the open dialog once it lists its folder, and accepts it.
void typeIntoOpenDialog(const QString& name, bool& typed)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, name, &typed] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        auto* nameEdit = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
        auto* files = dialog->findChild<QFileSystemModel*>();
        // The listing, when it arrives, would reset what was typed before.
        if (!nameEdit || !files || !QTest::qWaitFor([&] {
                return files->rowCount(files->index(dialog->directory().absolutePath())) > 0;
            })) {
            dialog->reject();
            return;
        }
        QTest::qWait(100);
        nameEdit->clear();
        QTest::keyClicks(nameEdit, name);
        typed = true;
        // A warning of the dialog's own would answer the name instead of the
        // command: close it, so the test fails instead of waiting.
        auto* warnings = new QTimer(dialog);
        QObject::connect(warnings, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->reject();
        });
        warnings->start(10);
        static_cast<QDialog*>(dialog)->accept();
        if (dialog->isVisible())
            dialog->reject(); // the dialog refused the name itself
    });
    timer->start();
}

} // namespace

class TestTextFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("TELVORA_ACP", "936"); }

    void dialogSettings_data();
    void dialogSettings();
    void exportLines_data();
    void exportLines();
    void exportNobodyOpensSaysWhere();
    void exportFailureOpensNothing();
    void importAppends_data();
    void importAppends();
    void importUnreadableChangesNothing_data();
    void importUnreadableChangesNothing();
    void importTypedMissingNameInTheRealDialog();
    void bulkImportEndsAsRowByRow_data();
    void bulkImportEndsAsRowByRow();
    void exportThenImport();

private:
    GridChangeEventScope FEvent;
    TRecordingShell FShell;
    TShellOverride FUseShell{FShell};
};

void TestTextFiles::dialogSettings_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<TKind>("kind");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("ext");
    QTest::newRow("export text") << u"mn_SaveTxt"_s << TKind::Save << u"文本文件|*.txt"_s << u"txt"_s;
    QTest::newRow("export CSV") << u"mn_SaveCsv"_s << TKind::Save << u"CSV文件|*.csv"_s << u"csv"_s;
    QTest::newRow("import text") << u"mn_OpenTxt"_s << TKind::Open << u"文本文件|*.txt"_s << u"txt"_s;
    QTest::newRow("import CSV") << u"mn_OpenCsv"_s << TKind::Open << u"CSV文件|*.csv"_s << u"csv"_s;
}

void TestTextFiles::dialogSettings()
{
    QFETCH(QString, item);
    QFETCH(TKind, kind);
    QFETCH(QString, filter);
    QFETCH(QString, ext);
    TWindow w;
    // A folder of the user's, where files can be made.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"方案"_s));
    w.form.FileDir = QDir::toNativeSeparators(dir.filePath(u"方案"_s)) + PathDelim;
    const QStringList before = w.state();
    FShell.OpenedDocuments.clear();

    w.dialogs.Cancel();
    w.click(item);

    QCOMPARE(w.dialogs.Shown.size(), 1);
    const auto& shown = w.dialogs.Shown[0];
    QCOMPARE(shown.Kind, kind);
    QCOMPARE(shown.Settings.Filter, filter);
    QCOMPARE(shown.Settings.DefaultExt, ext);
    QCOMPARE(shown.Settings.FileName, w.form.FileDir + u"*." + ext);
    if (kind == TKind::Save)
        QVERIFY(shown.Settings.OverwritePrompt);
    // Cancelled: nothing written, opened or changed.
    QCOMPARE(w.state(), before);
    QCOMPARE(FShell.OpenedDocuments, QStringList());
}

void TestTextFiles::exportLines_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("fronts");
    QTest::addColumn<QStringList>("backs");
    QTest::addColumn<B>("bytes");
    QTest::newRow("byte strings") << 1 << QStringList{u"我们"_s, u" a "_s, QString()}
                                  << QStringList{u"A,B"_s, QString(), u"中"_s}
                                  << B("\xCE\xD2\xC3\xC7,A,B\r\na, \r\n ,\xD6\xD0\r\n");
    QTest::newRow("Unicode") << 0 << QStringList{u"中"_s, u"一"_s, QString()}
                             << QStringList{u"中文"_s, u"A"_s, u" "_s}
                             << B("\x4E\x2D,\x4E\x2D\r\n\x4E,A\r\n , \r\n");
    QTest::newRow("front Unicode") << 2 << QStringList{u"中"_s} << QStringList{u"我"_s}
                                   << B("\x4E\x2D,\xCE\xD2\r\n");
    QTest::newRow("back Unicode") << 3 << QStringList{u"我"_s} << QStringList{u"一"_s}
                                  << B("\xCE\xD2,\x4E\r\n");
}

void TestTextFiles::exportLines()
{
    QFETCH(int, mode);
    QFETCH(QStringList, fronts);
    QFETCH(QStringList, backs);
    QFETCH(B, bytes);
    QTemporaryDir dir;
    TWindow w;
    w.table.SetGridMode(mode);
    w.table.SetRowCount(int(fronts.size()));
    for (int r = 1; r <= fronts.size(); ++r) {
        setVisible(w.table, 1, r, fronts[r - 1]);
        setVisible(w.table, 2, r, backs[r - 1]);
    }
    const QString path = writeFile(dir, u"导出.csv"_s, B("an older, longer file\r\n").repeated(9));
    const QStringList before = w.state();
    FShell.OpenedDocuments.clear();

    w.dialogs.ChoosePath(path);
    w.click(u"mn_SaveCsv");

    QCOMPARE(w.dialogs.ShownOf(TKind::Error).size(), 0);
    QCOMPARE(FileBytes(path), bytes);
    QCOMPARE(FShell.OpenedDocuments, QStringList{path});
    QCOMPARE(w.state(), before);
}

void TestTextFiles::exportNobodyOpensSaysWhere()
{
    QTemporaryDir dir;
    TWindow w;
    FShell.Unopenable = {u"txt"_s};
    const QString path = QDir::toNativeSeparators(dir.filePath(u"导出.txt"_s));
    w.dialogs.ChoosePath(path);
    w.click(u"mn_SaveTxt");
    FShell.Unopenable.clear();
    QCOMPARE(FileBytes(path).size(), 100 * 5);
    QCOMPARE(w.messages(), QStringList{u"数据已导出到 "_s + path + u"，但没有程序能打开它。"_s});
}

void TestTextFiles::exportFailureOpensNothing()
{
    QTemporaryDir dir;
    TWindow w;
    FShell.OpenedDocuments.clear();
    const QString missingFolder = QDir::toNativeSeparators(dir.filePath(u"无/a.txt"_s));
    QVERIFY(QDir(dir.path()).mkdir(u"folder.txt"_s));
    const QString aFolder = QDir::toNativeSeparators(dir.filePath(u"folder.txt"_s));
    for (const QString& path : {missingFolder, aFolder}) {
        w.dialogs.Shown.clear();
        w.dialogs.ChoosePath(path);
        w.click(u"mn_SaveTxt");
        const auto errors = w.dialogs.ShownOf(TKind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].Text.contains(path), qPrintable(errors[0].Text));
    }
    QVERIFY(!QFile::exists(missingFolder));
    QCOMPARE(FShell.OpenedDocuments, QStringList());
}

void TestTextFiles::importAppends_data()
{
    QTest::addColumn<B>("text");
    QTest::addColumn<QList<B>>("fronts");
    QTest::addColumn<QList<B>>("backs");
    using L = QList<B>;
    QTest::newRow("CR LF") << B("\xCE\xD2,\xCB\xFB\r\na,b\r\n") << L{"\xCE\xD2", "a"}
                           << L{"\xCB\xFB", "b"};
    QTest::newRow("CR") << B("a,b\rc,d\r") << L{"a", "c"} << L{"b", "d"};
    QTest::newRow("LF, last line without an end") << B("a,b\nc,d") << L{"a", "c"} << L{"b", "d"};
    QTest::newRow("empty lines") << B("\r\n\nx,y\r\n\r\n") << L{"", "", "x", ""} << L{"", "", "y", ""};
    QTest::newRow("no comma, several commas") << B("abc\r\na,b,c,\r\n") << L{"", "a"}
                                              << L{"abc", "b,c,"};
    QTest::newRow("one space") << B(" , \r\n") << L{" "} << L{" "};
    QTest::newRow("empty file") << B() << L{} << L{};
}

void TestTextFiles::importAppends()
{
    QFETCH(B, text);
    QFETCH(QList<B>, fronts);
    QFETCH(QList<B>, backs);
    QTemporaryDir dir;
    const QString path = writeFile(dir, u"导入.txt"_s, text);
    TWindow w;
    const QStringList before = w.state();

    w.dialogs.ChoosePath(path);
    w.click(u"mn_OpenTxt");

    QCOMPARE(w.dialogs.ShownOf(TKind::Error).size(), 0);
    const TGridPanel& t = w.table;
    const int n = int(fronts.size());
    QCOMPARE(t.RowCount(), 100 + n);
    // The new scheme's rows stay; encodings, type, file and caption too.
    const auto kept = [](const QStringList& state) {
        QStringList parts;
        for (const QString& line : state)
            for (QStringView part : {u"caption ", u"dir ", u"name ", u"mode ", u"marks "})
                if (line.startsWith(part))
                    parts << line;
        return parts;
    };
    QCOMPARE(kept(w.state()), kept(before));
    QCOMPARE(t.FrontAnsiGrid->Cols(1).mid(1, 100), QList<B>(100));
    QCOMPARE(t.CurrentRow(), n == 0 ? 1 : 100 + n);
    for (int k = 0; k < n; ++k) {
        const int r = 101 + k;
        // Rows left are cut in the visible grids (here the byte-string ones);
        // the hidden grids keep the whole text.
        const qsizetype keep = r == t.RowCount() ? 1000 : 2;
        QCOMPARE(t.FrontAnsiGrid->Cells(1, r), fronts[k].left(keep));
        QCOMPARE(t.BackAnsiGrid->Cells(1, r), backs[k].left(keep));
        QCOMPARE(t.FrontWideGrid->Cells(1, r), CodePage::toUnicode(CodePage::GBK, fronts[k]));
        QCOMPARE(t.BackWideGrid->Cells(1, r), CodePage::toUnicode(CodePage::GBK, backs[k]));
    }
}

void TestTextFiles::importUnreadableChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << u"不存在.txt"_s;
    QTest::newRow("a folder") << u"folder.txt"_s;
}

void TestTextFiles::importUnreadableChangesNothing()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"folder.txt"_s));
    const QString path = QDir::toNativeSeparators(dir.filePath(name));
    TWindow w;
    const QStringList before = w.state();

    w.dialogs.ChoosePath(path);
    w.click(u"mn_OpenCsv");

    const auto errors = w.dialogs.ShownOf(TKind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].Text.contains(path), qPrintable(errors[0].Text));
    QCOMPARE(w.state(), before);
}

void TestTextFiles::importTypedMissingNameInTheRealDialog()
{
    // The dialog hands a typed name that does not exist to the command, which
    // says so in the error box; the table stays as it was.
    QTemporaryDir dir;
    writeFile(dir, u"有.txt"_s, B("a,b\r\n"));
    TWindow w;
    w.form.FileDir = QDir::toNativeSeparators(dir.path()) + PathDelim;
    const QStringList before = w.state();
    TRealOpenDialog real;
    bool typed = false;
    typeIntoOpenDialog(u"missing.txt"_s, typed);

    w.click(u"mn_OpenTxt");

    QVERIFY(typed);
    const auto errors = real.ShownOf(TKind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].Text.contains(QDir::toNativeSeparators(dir.filePath(u"missing.txt"_s))),
             qPrintable(errors[0].Text));
    QCOMPARE(w.state(), before);
}

void TestTextFiles::bulkImportEndsAsRowByRow_data()
{
    QTest::addColumn<int>("mode");
    for (int mode = 0; mode <= 3; ++mode)
        QTest::addRow("mode %d", mode) << mode;
}

void TestTextFiles::bulkImportEndsAsRowByRow()
{
    QFETCH(int, mode);
    // Lines of every shape: several characters, one, none, no comma, one
    // space, single-byte letters mixed with double-byte characters.
    const QList<B> shapes{gbk(u"我们,他们的"_s), B("a,b"), B(","), B("abc"), B(" , "),
                          gbk(u"x中,文y"_s), B(""), gbk(u"一,"_s)};
    QList<B> lines;
    for (int i = 0; i < 300; ++i)
        lines << shapes[i % shapes.size()] + (i % 5 == 0 ? B("z") : B());
    static const char* const ends[] = {"\r\n", "\n", "\r"};
    B text;
    for (int i = 0; i < lines.size(); ++i)
        text += lines[i] + ends[i % 3];
    QTemporaryDir dir;
    const QString path = writeFile(dir, u"行.txt"_s, text);

    // The table before: row 5 current with long cells in all four grids, so
    // the cut of the row left shows.
    const auto prepare = [mode](TWindow& w) {
        w.table.SetGridMode(mode);
        w.table.SelectRow(5);
        w.table.FrontAnsiGrid->SetCells(1, 5, gbk(u"长长的"_s));
        w.table.BackAnsiGrid->SetCells(1, 5, B("abc"));
        w.table.FrontWideGrid->SetCells(1, 5, u"长长的"_s);
        w.table.BackWideGrid->SetCells(1, 5, u"abc"_s);
    };

    QStringList bulk;
    {
        TWindow w;
        prepare(w);
        w.dialogs.ChoosePath(path);
        w.click(u"mn_OpenTxt");
        QCOMPARE(w.dialogs.ShownOf(TKind::Error).size(), 0);
        bulk = w.state();
    }
    QStringList reference;
    {
        TWindow w;
        prepare(w);
        importRowByRow(w.table, lines);
        // The command then shows the codes of the last row, filled after it
        // became current.
        w.form.ShowCurrentCodes();
        reference = w.state();
    }
    QCOMPARE(bulk.size(), reference.size());
    for (int i = 0; i < bulk.size(); ++i)
        QCOMPARE(bulk[i], reference[i]);
}

void TestTextFiles::exportThenImport()
{
    // Empty cells come back as cells of one space.
    QTemporaryDir dir;
    const QString path = QDir::toNativeSeparators(dir.filePath(u"往返.txt"_s));
    TWindow w;
    w.table.SetRowCount(2);
    w.table.FrontAnsiGrid->SetCells(1, 1, gbk(u"我"_s));
    w.dialogs.ChoosePath(path);
    w.click(u"mn_SaveTxt");
    w.dialogs.ChoosePath(path);
    w.click(u"mn_OpenTxt");
    QCOMPARE(w.table.RowCount(), 4);
    QCOMPARE(w.table.GetCellCode(1, 3), gbk(u"我"_s));
    QCOMPARE(w.table.GetCellCode(2, 3), B(" "));
    QCOMPARE(w.table.GetCellCode(1, 4), B(" "));
    QCOMPARE(w.table.GetCellCode(2, 4), B(" "));
}

QTEST_MAIN(TestTextFiles)
#include "tst_textfiles.moc"
