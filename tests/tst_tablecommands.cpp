// The Edit menu and the side buttons of the main window: the row commands and
// their questions, quick delete, blank rows, sorting through the scheme
// record, the column swap, and the two checks that walk the table.

#include "CodePage.h"
#include "TelvoraEvent.h"
#include "Window.h"

#include <QAction>
#include <QTest>

using namespace Qt::StringLiterals;
using TKind = TScriptedDialogs::TKind;

Q_DECLARE_METATYPE(TAnswer)

namespace {

// A character for the hidden grids that no visible cell holds and that
// differs from row to row: a check that read a hidden grid would see it.
QByteArray hiddenAnsi(int row)
{
    return QByteArray().append(char(0xFE)).append(char(0x40 + row % 64));
}

QString hiddenWide(int row)
{
    return QString(QChar(char16_t(0xAC00 + row)));
}

QByteArray gbk(const QString& text)
{
    return CodePage::fromUnicode(CodePage::GBK, text);
}

// The main window with a table of the given mode and visible cells; the
// hidden grids hold characters of their own. Row Current is current.
struct Form : TWindow
{
    TGridPanel* p = &table;

    Form(int mode, const QStringList& fronts, const QStringList& backs, int current = 1)
    {
        p->SetGridMode(mode);
        p->SetRowCount(int(std::max(fronts.size(), backs.size())));
        setCells(fronts, backs);
        p->SelectRow(current);
        // What start-up may have shown is not this suite's concern.
        dialogs.Shown.clear();
    }

    void setCells(const QStringList& fronts, const QStringList& backs)
    {
        auto fa = p->FrontAnsiGrid->Cols(1);
        auto ba = p->BackAnsiGrid->Cols(1);
        auto fw = p->FrontWideGrid->Cols(1);
        auto bw = p->BackWideGrid->Cols(1);
        const auto text = [](const QStringList& list, int r) {
            return r <= list.size() ? list[r - 1] : QString();
        };
        for (int r = 1; r <= p->RowCount(); ++r) {
            fa[r] = p->FrontIsWide() ? hiddenAnsi(r) : gbk(text(fronts, r));
            fw[r] = p->FrontIsWide() ? text(fronts, r) : hiddenWide(r);
            ba[r] = p->BackIsWide() ? hiddenAnsi(r + 64) : gbk(text(backs, r));
            bw[r] = p->BackIsWide() ? text(backs, r) : hiddenWide(r + 1000);
        }
        p->FrontAnsiGrid->SetCols(1, fa);
        p->BackAnsiGrid->SetCols(1, ba);
        p->FrontWideGrid->SetCols(1, fw);
        p->BackWideGrid->SetCols(1, bw);
    }

    // The visible cells of a column as text.
    QStringList column(int c) const
    {
        QStringList texts;
        const bool wide = GridModes::ColumnIsWide(c, p->GridMode());
        for (int r = 1; r <= p->RowCount(); ++r) {
            if (wide)
                texts << (c == 1 ? p->FrontWideGrid : p->BackWideGrid)->Cells(1, r);
            else
                texts << CodePage::toUnicode(
                    CodePage::GBK, (c == 1 ? p->FrontAnsiGrid : p->BackAnsiGrid)->Cells(1, r));
        }
        return texts;
    }

    // Every data cell of all four grids, and where the table stands.
    struct Snapshot
    {
        QList<QByteArray> fa, ba;
        QList<QString> fw, bw;
        int rows, current, mode, schemeType;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() const
    {
        return {p->FrontAnsiGrid->Cols(1),
                p->BackAnsiGrid->Cols(1),
                p->FrontWideGrid->Cols(1),
                p->BackWideGrid->Cols(1),
                p->RowCount(),
                p->CurrentRow(),
                p->GridMode(),
                p->SchemeType()};
    }

    // The current row as all of the table shows it.
    void verifyCurrentRow(int row) const
    {
        QCOMPARE(p->CurrentRow(), row);
        QCOMPARE(p->VisibleGrid(1)->Row(), row);
        QCOMPARE(p->VisibleGrid(2)->Row(), row);
        QCOMPARE(p->RowScrollBar->Position(), row);
    }

    // What was shown, as "kind: text", each captioned with the title.
    QStringList shown() const
    {
        QStringList list;
        for (const auto& s : dialogs.Shown) {
            const char* kind = s.Kind == TKind::Message    ? "message"
                               : s.Kind == TKind::Question ? "question"
                               : s.Kind == TKind::Error    ? "error"
                                                           : "dialog";
            list << QString::fromLatin1(kind) + u": " + s.Text;
            if (s.Kind != TKind::Open && s.Kind != TKind::Save && s.Caption != u"Telvora"_s)
                list << u"caption: "_s + s.Caption;
        }
        return list;
    }
};

QStringList letters(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QString(QChar(u'a' + i));
    return list;
}

const QString DeleteQuestion = u"question: 确认删除当前行?"_s;
const QString QuickDeleteQuestion = u"question: 快速删除会让鼠标点击的每一行变成空行，是否继续？"_s;
const QString NoSame = u"message: 找不到字首相同的相邻行."_s;
const QString NoSameAdvice = u"message: 找不到字首相同的相邻行.请尝试从头搜索。"_s;
const QString NoUseless = u"message: 找不到字首字尾相同的行."_s;
const QString NoUselessAdvice = u"message: 找不到字首字尾相同的行.请尝试从头搜索。"_s;

const char* const ModeNames[] = {"mode 0", "mode 1", "mode 2", "mode 3"};

} // namespace

class TestTableCommands : public QObject
{
    Q_OBJECT
private slots:
    void rowCommands_data();
    void rowCommands();
    void moveDownOnLastRowFails_data();
    void moveDownOnLastRowFails();
    void deleteQuestion_data();
    void deleteQuestion();
    void quickDeleteToggle();
    void deleteEmptyRows_data();
    void deleteEmptyRows();
    void sortThroughRecord_data();
    void sortThroughRecord();
    void sortRefusesTableBeyondRecord();
    void swapColumnsAsksNothing();
    void findSame_data();
    void findSame();
    void findUseless_data();
    void findUseless();

private:
    GridChangeEventScope notification;
};

void TestTableCommands::rowCommands_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("fronts"); // afterwards; the table was a to f, row 3 current
    QTest::addColumn<int>("after");
    const QStringList inserted{u"a"_s, u"b"_s, u" "_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s};
    const QStringList appended = letters(6) << QString();
    const QStringList up{u"a"_s, u"c"_s, u"b"_s, u"d"_s, u"e"_s, u"f"_s};
    const QStringList down{u"a"_s, u"b"_s, u"d"_s, u"c"_s, u"e"_s, u"f"_s};
    QTest::newRow("mn_GridInsert") << u"mn_GridInsert"_s << inserted << 3;
    QTest::newRow("SB_RowInsert") << u"SB_RowInsert"_s << inserted << 3;
    QTest::newRow("mn_GridNew") << u"mn_GridNew"_s << appended << 7;
    QTest::newRow("SB_RowNew") << u"SB_RowNew"_s << appended << 7;
    QTest::newRow("mn_GridMoveUp") << u"mn_GridMoveUp"_s << up << 2;
    QTest::newRow("SB_RowMoveup") << u"SB_RowMoveup"_s << up << 2;
    QTest::newRow("mn_GridMoveDown") << u"mn_GridMoveDown"_s << down << 4;
    QTest::newRow("SB_RowMovedown") << u"SB_RowMovedown"_s << down << 4;
}

void TestTableCommands::rowCommands()
{
    QFETCH(QString, source);
    QFETCH(QStringList, fronts);
    QFETCH(int, after);
    Form f(1, letters(6), letters(6), 3);
    f.click(source);
    QCOMPARE(f.column(1), fronts);
    f.verifyCurrentRow(after);
    QCOMPARE(f.shown(), QStringList());
}

void TestTableCommands::moveDownOnLastRowFails_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("mn_GridMoveDown") << u"mn_GridMoveDown"_s;
    QTest::newRow("SB_RowMovedown") << u"SB_RowMovedown"_s;
}

void TestTableCommands::moveDownOnLastRowFails()
{
    QFETCH(QString, source);
    Form f(1, letters(5), letters(5), 5);
    const auto before = f.snapshot();
    f.click(source);
    QCOMPARE(f.dialogs.Shown.size(), 1);
    QCOMPARE(f.dialogs.Shown[0].Kind, TKind::Error);
    QCOMPARE(f.dialogs.Shown[0].Caption, u"Telvora"_s);
    QCOMPARE(f.dialogs.Shown[0].Text, u"行号超出范围：第 5 行不能下移，表格只有 5 行"_s);
    QVERIFY(f.snapshot() == before);
    f.verifyCurrentRow(5);

    // The program goes on: the row above still moves down.
    f.p->SelectRow(4);
    f.click(source);
    QCOMPARE(f.column(1), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"e"_s, u"d"_s}));
}

void TestTableCommands::deleteQuestion_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<TAnswer>("answer");
    QTest::addColumn<bool>("deletes");
    for (const char* source : {"mn_GridDelete", "SB_RowDelete"}) {
        QTest::addRow("%s, yes", source) << QString::fromLatin1(source) << TAnswer::Yes << true;
        QTest::addRow("%s, no", source) << QString::fromLatin1(source) << TAnswer::No << false;
        QTest::addRow("%s, closed", source)
            << QString::fromLatin1(source) << TAnswer::Closed << false;
    }
}

void TestTableCommands::deleteQuestion()
{
    QFETCH(QString, source);
    QFETCH(TAnswer, answer);
    QFETCH(bool, deletes);
    Form f(1, letters(6), letters(6), 3);
    const auto before = f.snapshot();
    f.dialogs.Answer(answer);
    f.click(source);
    QCOMPARE(f.shown(), QStringList{DeleteQuestion});
    if (deletes) {
        QCOMPARE(f.column(1), (QStringList{u"a"_s, u"b"_s, u"d"_s, u"e"_s, u"f"_s}));
        QCOMPARE(f.column(2), (QStringList{u"a"_s, u"b"_s, u"d"_s, u"e"_s, u"f"_s}));
        f.verifyCurrentRow(3);
    } else {
        QVERIFY(f.snapshot() == before);
        f.verifyCurrentRow(3);
    }
}

void TestTableCommands::quickDeleteToggle()
{
    Form f(1, letters(4), letters(4));
    const auto before = f.snapshot();
    struct Step
    {
        TAnswer answer;
        bool on;
    };
    const Step steps[] = {{TAnswer::No, false}, {TAnswer::Closed, false}, {TAnswer::Yes, true},
                          {TAnswer::No, true},  {TAnswer::Closed, true},  {TAnswer::Yes, false},
                          {TAnswer::Yes, true}};
    int asked = 0;
    for (const Step& step : steps) {
        f.dialogs.Answer(step.answer);
        f.click(u"mn_GridDeleteFast");
        ++asked;
        QCOMPARE(f.shown(), QStringList(asked, QuickDeleteQuestion));
        QCOMPARE(f.child<QAction>(u"mn_GridDeleteFast")->isChecked(), step.on);
        QCOMPARE(f.p->QuickDelete(), step.on);
    }
    // The toggle itself deletes nothing.
    QVERIFY(f.snapshot() == before);
}

void TestTableCommands::deleteEmptyRows_data()
{
    QTest::addColumn<QStringList>("fronts");
    QTest::addColumn<QStringList>("backs");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rowsAfter");

    QTest::newRow("none") << letters(5) << (QStringList{u""_s, u"b"_s, u""_s, u"d"_s, u"e"_s})
                          << u"message: 没有发现空行."_s << 5;
    // Twelve blank rows among eight kept ones, in several blank forms.
    QStringList fronts, backs;
    for (int r = 1; r <= 20; ++r) {
        const bool blank = r > 4 && r % 5 != 0;
        const QString blankText = r % 2 ? QString() : u" "_s;
        fronts << (blank ? blankText : QString(QChar(u'A' + r)));
        backs << (blank ? u"\t"_s : QString());
    }
    QTest::newRow("twelve") << fronts << backs << u"message: 删除12行."_s << 8;
    QTest::newRow("all blank: the count of all, one row kept")
        << QStringList(7, QString()) << QStringList(7, u" "_s) << u"message: 删除7行."_s << 1;
}

void TestTableCommands::deleteEmptyRows()
{
    QFETCH(QStringList, fronts);
    QFETCH(QStringList, backs);
    QFETCH(QString, message);
    QFETCH(int, rowsAfter);
    Form f(1, fronts, backs, 4);
    f.click(u"SB_DelEmptyRow");
    QCOMPARE(f.shown(), QStringList{message});
    QCOMPARE(f.p->RowCount(), rowsAfter);
    f.verifyCurrentRow(rowsAfter == fronts.size() ? 4 : 1);
}

void TestTableCommands::sortThroughRecord_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("fronts");
    QTest::addColumn<QStringList>("backs");
    QTest::addColumn<QStringList>("sortedFronts");
    QTest::addColumn<QStringList>("sortedBacks");

    // The record's exchange sort: equal fronts come out in its own order.
    QTest::newRow("GBK, equal fronts")
        << 1 << QStringList{u"啊"_s, u"啊"_s, u"A"_s} << QStringList{u"1"_s, u"2"_s, u"3"_s}
        << QStringList{u"A"_s, u"啊"_s, u"啊"_s} << QStringList{u"3"_s, u"2"_s, u"1"_s};
    // An empty byte-string cell is stored as 0x2020: before a letter, back empty.
    QTest::newRow("GBK, empty cell")
        << 1 << QStringList{u"B"_s, u""_s, u"啊"_s} << QStringList{u"b"_s, u""_s, u"x"_s}
        << QStringList{u""_s, u"B"_s, u"啊"_s} << QStringList{u""_s, u"b"_s, u"x"_s};
    // An empty Unicode cell is stored as 0x2020 too and reads back as U+2020.
    QTest::newRow("Unicode, empty cells become daggers")
        << 0 << QStringList{u"一"_s, u"A"_s, u""_s, u"€"_s}
        << QStringList{u"x"_s, u"y"_s, u""_s, u" "_s}
        << QStringList{u"A"_s, u"†"_s, u"€"_s, u"一"_s}
        << QStringList{u"y"_s, u"†"_s, u""_s, u"x"_s};
    QTest::newRow("front Unicode, back GBK")
        << 2 << QStringList{u"b"_s, u"a"_s} << QStringList{u"啊"_s, u""_s}
        << QStringList{u"a"_s, u"b"_s} << QStringList{u""_s, u"啊"_s};
}

void TestTableCommands::sortThroughRecord()
{
    QFETCH(int, mode);
    QFETCH(QStringList, fronts);
    QFETCH(QStringList, backs);
    QFETCH(QStringList, sortedFronts);
    QFETCH(QStringList, sortedBacks);
    Form f(mode, fronts, backs, 2);
    const int schemeType = f.p->SchemeType();
    f.click(u"SB_Sort");
    QCOMPARE(f.shown(), QStringList());
    QCOMPARE(f.column(1), sortedFronts);
    QCOMPARE(f.column(2), sortedBacks);
    QCOMPARE(f.p->GridMode(), mode);
    QCOMPARE(f.p->SchemeType(), schemeType);
    QCOMPARE(f.form.Codes->Count, int(fronts.size()));
    QCOMPARE(f.form.Codes->SchemeType, schemeType);
}

void TestTableCommands::sortRefusesTableBeyondRecord()
{
    Form f(1, {u"b"_s, u"a"_s}, {u"1"_s, u"2"_s});
    f.p->SetRowCount(TCodes::Capacity + 1);
    f.p->FrontAnsiGrid->SetCells(1, TCodes::Capacity + 1, QByteArrayLiteral("0"));
    f.form.Codes->Count = 1;
    f.form.Codes->Entries[0] = {0x4142, 0x4344};
    const auto before = f.snapshot();
    f.click(u"SB_Sort");
    const auto errors = f.dialogs.ShownOf(TKind::Error);
    QCOMPARE(f.dialogs.Shown.size(), 1);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].Text.contains(u"22002"_s) && errors[0].Text.contains(u"22001"_s),
             qPrintable(errors[0].Text));
    // Nothing is lost: neither the table nor the record has changed.
    QVERIFY(f.snapshot() == before);
    QCOMPARE(f.form.Codes->Count, 1);
    QCOMPARE(f.form.Codes->Entries[0], (TCodePair{0x4142, 0x4344}));
}

void TestTableCommands::swapColumnsAsksNothing()
{
    Form f(1, {u"A"_s, u"B"_s, u"啊"_s}, {u"a"_s, u""_s, u"b"_s}, 2);
    f.p->SetColumnEncoding(2, 1);
    QCOMPARE(f.p->SchemeType(), 12);
    f.click(u"SB_ChangeFB");
    QCOMPARE(f.shown(), QStringList());
    QCOMPARE(f.column(1), (QStringList{u"a"_s, u""_s, u"b"_s}));
    QCOMPARE(f.column(2), (QStringList{u"A"_s, u"B"_s, u"啊"_s}));
    QCOMPARE(f.p->SchemeType(), 21);
    f.verifyCurrentRow(2);
}

// The adjacent-rows check. Ten rows whose only equal neighbours are 3 and 4.
void TestTableCommands::findSame_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("fronts");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("message"); // once per click; empty: none

    const QStringList ten{u"A"_s, u"B"_s, u"我"_s, u"我"_s, u"C"_s,
                          u"D"_s, u"E"_s, u"F"_s,  u"G"_s,  u"H"_s};
    for (int mode = 0; mode < 4; ++mode) {
        const char* m = ModeNames[mode];
        QTest::addRow("%s: one row", m) << mode << QStringList{u"A"_s} << 1 << 1 << 1 << QString();
        QTest::addRow("%s: two rows, row 2 current", m)
            << mode << QStringList{u"A"_s, u"B"_s} << 2 << 1 << 2 << NoSame;
        QTest::addRow("%s: ten rows from row 1", m) << mode << ten << 1 << 1 << 3 << QString();
        QTest::addRow("%s: ten rows from row 3, the pair itself", m)
            << mode << ten << 3 << 1 << 3 << QString();
        QTest::addRow("%s: ten rows from row 4, below the pair", m)
            << mode << ten << 4 << 1 << 4 << NoSameAdvice;
        QTest::addRow("%s: ten rows from row 5", m) << mode << ten << 5 << 1 << 5 << NoSameAdvice;
        QTest::addRow("%s: ten rows from the last row restarts", m)
            << mode << ten << 10 << 1 << 3 << QString();
        QTest::addRow("%s: twice from row 1", m) << mode << ten << 1 << 2 << 3 << QString();
        QTest::addRow("%s: empty fronts are a pair", m)
            << mode << QStringList{u"A"_s, u""_s, u""_s, u"B"_s} << 1 << 1 << 2 << QString();
        QTest::addRow("%s: a space is not an empty cell", m)
            << mode << QStringList{u"A"_s, u" "_s, u""_s, u"B"_s} << 1 << 1 << 1 << NoSame;
    }
    // A Unicode cell's code is its first unit; a byte-string cell's all its bytes.
    QTest::newRow("mode 0: first units equal")
        << 0 << QStringList{u"AB"_s, u"AC"_s} << 1 << 1 << 1 << QString();
    QTest::newRow("mode 1: all bytes count")
        << 1 << QStringList{u"AB"_s, u"AC"_s} << 1 << 1 << 1 << NoSame;
}

void TestTableCommands::findSame()
{
    QFETCH(int, mode);
    QFETCH(QStringList, fronts);
    QFETCH(int, current);
    QFETCH(int, clicks);
    QFETCH(int, after);
    QFETCH(QString, message);
    // The backs all alike, so that a check reading the wrong column would find them.
    Form f(mode, fronts, QStringList(fronts.size(), u"X"_s), current);
    const auto before = f.snapshot();
    for (int i = 0; i < clicks; ++i)
        f.click(u"SB_FindSame");
    QCOMPARE(f.shown(), message.isEmpty() ? QStringList() : QStringList(clicks, message));
    f.verifyCurrentRow(after);
    auto now = f.snapshot();
    now.current = before.current;
    QVERIFY2(now == before, "the check changed a cell");
}

// The front-equals-back check.
void TestTableCommands::findUseless_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("fronts");
    QTest::addColumn<QStringList>("backs");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("message");

    // Row 3 holds the same code in both columns: 我 is CE D2 in GBK, and a
    // Unicode cell has the code of its unit.
    const QString gbkCode = QString(QChar(char16_t(0xCED2)));
    for (int mode = 0; mode < 4; ++mode) {
        const char* m = ModeNames[mode];
        const QStringList fronts{
            u"A"_s, u"B"_s, mode == GridModes::FrontUnicode ? gbkCode : u"我"_s, u"C"_s, u"D"_s};
        const QStringList backs{u"B"_s, u"C"_s, mode == GridModes::BackUnicode ? gbkCode : u"我"_s,
                                u"D"_s, u"A"_s};
        QTest::addRow("%s: the only row, differing", m)
            << mode << QStringList{u"A"_s} << QStringList{u"B"_s} << 1 << 1 << 1 << NoUseless;
        QTest::addRow("%s: from row 1", m) << mode << fronts << backs << 1 << 1 << 3 << QString();
        QTest::addRow("%s: from the row itself", m)
            << mode << fronts << backs << 3 << 1 << 3 << QString();
        QTest::addRow("%s: twice", m) << mode << fronts << backs << 2 << 2 << 3 << QString();
        QTest::addRow("%s: started below the match", m)
            << mode << fronts << backs << 4 << 1 << 4 << NoUselessAdvice;
        QTest::addRow("%s: the last row does not restart", m)
            << mode << fronts << backs << 5 << 1 << 5 << NoUselessAdvice;
        QTest::addRow("%s: both cells empty", m)
            << mode << QStringList{u"A"_s, u""_s, u"C"_s} << QStringList{u"B"_s, u""_s, u"C"_s} << 1
            << 1 << 2 << QString();
    }
    // Codes compare, not characters: the Unicode unit B0A1 is the GBK code of 啊.
    QTest::newRow("mode 2: Unicode front, GBK back, same code")
        << 2 << QStringList{u"啊"_s, QString(QChar(0xB0A1))} << QStringList{u"啊"_s, u"啊"_s} << 1
        << 1 << 2 << QString();
    QTest::newRow("mode 3: GBK front, Unicode back, same code")
        << 3 << QStringList{u"啊"_s, u"啊"_s} << QStringList{u"啊"_s, QString(QChar(0xB0A1))} << 1
        << 1 << 2 << QString();
    QTest::newRow("mode 1: none from row 2")
        << 1 << QStringList{u"A"_s, u"B"_s, u"C"_s} << QStringList{u"B"_s, u"C"_s, u"A"_s} << 2 << 1
        << 2 << NoUselessAdvice;
    // A typed cell not yet cut back has the code of all its bytes.
    QTest::newRow("mode 2: a longer byte-string cell differs")
        << 2 << QStringList{QString(QChar(char16_t(0xCED2)))} << QStringList{u"我A"_s} << 1 << 1
        << 1 << NoUseless;
    // A byte-string space is 20, a Unicode one 00 20.
    QTest::newRow("mode 3: spaces in both cells differ")
        << 3 << QStringList{u" "_s} << QStringList{u" "_s} << 1 << 1 << 1 << NoUseless;
}

void TestTableCommands::findUseless()
{
    QFETCH(int, mode);
    QFETCH(QStringList, fronts);
    QFETCH(QStringList, backs);
    QFETCH(int, current);
    QFETCH(int, clicks);
    QFETCH(int, after);
    QFETCH(QString, message);
    Form f(mode, fronts, backs, current);
    const auto before = f.snapshot();
    for (int i = 0; i < clicks; ++i)
        f.click(u"SB_FindUseless");
    QCOMPARE(f.shown(), message.isEmpty() ? QStringList() : QStringList(clicks, message));
    f.verifyCurrentRow(after);
    auto now = f.snapshot();
    now.current = before.current;
    QVERIFY2(now == before, "the check changed a cell");
}

QTEST_MAIN(TestTableCommands)
#include "tst_tablecommands.moc"
