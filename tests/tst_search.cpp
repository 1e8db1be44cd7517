#include "CodePage.h"
#include "HexEdit.h"
#include "TelvoraEvent.h"
#include "Window.h"

#include <QLineEdit>
#include <QTest>

#include <tuple>

using namespace Qt::StringLiterals;
using TKind = TScriptedDialogs::TKind;

namespace {

constexpr int Rows = 100;

// The main window on screen, with scripted message boxes.
struct Window : TWindow
{
    Window() { showAndWait(); }

    // Shows the grids of Mode and fills their data column: every cell holds
    // Filler (nothing when it is empty), except those named in Cells as
    // "F7:text" or "B30:text" (front or back column, row, text). A Unicode
    // cell holds the text itself, a byte-string cell its GBK bytes.
    void fill(int mode, const QString& filler, const QStringList& cells)
    {
        table.SetGridMode(mode);
        QList<QString> texts[2];
        for (auto& column : texts)
            column = QList<QString>(Rows + 1, filler);
        for (const QString& cell : cells) {
            const qsizetype colon = cell.indexOf(u':');
            texts[cell[0] == u'F' ? 0 : 1][cell.mid(1, colon - 1).toInt()] = cell.mid(colon + 1);
        }
        const bool wide[2] = {table.FrontIsWide(), table.BackIsWide()};
        TTntStringGrid* wideGrids[2] = {table.FrontWideGrid, table.BackWideGrid};
        TStringGrid* ansiGrids[2] = {table.FrontAnsiGrid, table.BackAnsiGrid};
        for (int c = 0; c < 2; ++c) {
            for (int r = 1; r <= Rows; ++r) {
                if (wide[c])
                    wideGrids[c]->SetCells(1, r, texts[c][r]);
                else
                    ansiGrids[c]->SetCells(1, r, CodePage::fromUnicode(CodePage::GBK, texts[c][r]));
            }
        }
    }

    // A click on the button, as the user searches.
    void search(int tag) { click(tag == 1 ? u"Button_SearchStr" : u"Button_SearchHex"); }
    QLineEdit* searchBox() const { return child<QLineEdit>(u"TntEdit_Search"); }
    void searchFor(int tag, const QString& input)
    {
        if (tag == 1) {
            searchBox()->setText(input);
        } else {
            form.SearchHexEdit->clear();
            form.SearchHexEdit->setFocus();
            QTest::keyClicks(form.SearchHexEdit, input);
        }
        search(tag);
    }
};

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The code page of the character search's text form.
        qputenv("TELVORA_ACP", QByteArrayLiteral("936"));
    }

    void search_data();
    void search();
    void pressingAgainFindsTheNext();
    void refusals_data();
    void refusals();

private:
    GridChangeEventScope notification;
};

void TestSearch::search_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("filler");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("tag"); // 1 character, 2 code
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("found"); // 0: not found

    const QString hash = u"#"_s;
    // Where the search starts and wraps.
    QTest::newRow("the next row below")
        << 1 << hash << QStringList{u"F7:中"_s, u"F30:中"_s} << 1 << 1 << u"中"_s << 7;
    QTest::newRow("the current row itself is skipped first")
        << 1 << hash << QStringList{u"F7:中"_s, u"F30:中"_s} << 7 << 1 << u"中"_s << 30;
    QTest::newRow("wraps to the top")
        << 1 << hash << QStringList{u"F7:中"_s} << 20 << 1 << u"中"_s << 7;
    QTest::newRow("the current row last")
        << 1 << hash << QStringList{u"B20:中"_s} << 20 << 1 << u"中"_s << 20;
    QTest::newRow("from the last row, row 1 first")
        << 1 << hash << QStringList{u"B1:中"_s, u"F100:中"_s} << Rows << 1 << u"中"_s << 1;
    QTest::newRow("found in the last row")
        << 1 << hash << QStringList{u"B100:中"_s} << 1 << 1 << u"中"_s << 100;
    QTest::newRow("only the first character counts")
        << 1 << hash << QStringList{u"B9:中"_s} << 1 << 1 << u"中文"_s << 9;

    // Byte-string cells match as a whole, Unicode cells by their first unit.
    QTest::newRow("byte cell AB is not A")
        << 1 << hash << QStringList{u"F5:AB"_s, u"B8:A"_s} << 1 << 1 << u"A"_s << 8;
    QTest::newRow("Unicode cell 中文 is 中")
        << 0 << hash << QStringList{u"F6:中文"_s} << 1 << 1 << u"中"_s << 6;
    QTest::newRow("byte cell N- has the code of 中")
        << 1 << hash << QStringList{u"F4:N-"_s} << 1 << 1 << u"中"_s << 4;
    QTest::newRow("front byte-string, back Unicode")
        << 3 << hash << QStringList{u"B5:中"_s, u"F40:中"_s} << 1 << 1 << u"中"_s << 5;
    QTest::newRow("front Unicode, back byte-string")
        << 2 << hash << QStringList{u"B50:中"_s} << 1 << 1 << u"中"_s << 50;
    QTest::newRow("Unicode cell U+D6D0 has the GBK code of 中")
        << 0 << hash << QStringList{u"F3:\uD6D0"_s, u"F11:中"_s} << 1 << 1 << u"中"_s << 3;

    // What the code page cannot hold is searched as "?" too.
    QTest::newRow("Hangul finds ? in a byte cell")
        << 1 << hash << QStringList{u"B9:?"_s} << 1 << 1 << u"가"_s << 9;
    QTest::newRow("Hangul finds itself in a Unicode cell")
        << 2 << hash << QStringList{u"F12:가"_s} << 1 << 1 << u"가"_s << 12;

    // A character search never finds an empty cell.
    QTest::newRow("character in an empty table")
        << 1 << QString() << QStringList() << 1 << 1 << u"A"_s << 0;
    QTest::newRow("character in an empty Unicode table")
        << 0 << QString() << QStringList() << 1 << 1 << u"A"_s << 0;

    // Code search: the trimmed and the full form.
    QTest::newRow("00 41: byte cell A")
        << 1 << hash << QStringList{u"B5:A"_s} << 1 << 2 << u"0041"_s << 5;
    QTest::newRow("00 41: Unicode cell A")
        << 0 << hash << QStringList{u"F5:A"_s} << 1 << 2 << u"0041"_s << 5;
    QTest::newRow("4E 00: Unicode cell 一")
        << 0 << hash << QStringList{u"B5:一"_s} << 1 << 2 << u"4e00"_s << 5;
    QTest::newRow("4E 00: byte cell N")
        << 1 << hash << QStringList{u"F6:N"_s} << 1 << 2 << u"4E00"_s << 6;
    QTest::newRow("D6 D0: GBK 中")
        << 3 << hash << QStringList{u"F60:中"_s} << 1 << 2 << u"D6D0"_s << 60;
    QTest::newRow("00 00: next empty byte cell")
        << 1 << hash << QStringList{u"B2:"_s, u"F12:"_s} << 3 << 2 << u"0000"_s << 12;
    QTest::newRow("00 00: next empty Unicode cell")
        << 0 << hash << QStringList{u"B40:"_s} << 3 << 2 << u"0000"_s << 40;
    QTest::newRow("00 20: trimmed to empty as well")
        << 2 << hash << QStringList{u"B33:"_s} << 1 << 2 << u"0020"_s << 33;
    QTest::newRow("no such code") << 1 << hash << QStringList{u"F5:A"_s} << 1 << 2 << u"0042"_s
                                  << 0;
}

void TestSearch::search()
{
    QFETCH(int, mode);
    QFETCH(QString, filler);
    QFETCH(QStringList, cells);
    QFETCH(int, current);
    QFETCH(int, tag);
    QFETCH(QString, input);
    QFETCH(int, found);

    Window w;
    TGridPanel* table = w.form.GridPanel;
    w.fill(mode, filler, cells);
    table->SelectRow(current);
    const auto columns = [table] {
        return std::tuple(table->FrontAnsiGrid->Cols(1), table->FrontWideGrid->Cols(1),
                          table->BackAnsiGrid->Cols(1), table->BackWideGrid->Cols(1));
    };
    const auto before = columns();

    w.searchFor(tag, input);

    const int row = found ? found : current;
    QCOMPARE(table->CurrentRow(), row);
    QCOMPARE(table->FrontAnsiGrid->Row(), row);
    QCOMPARE(table->FrontWideGrid->Row(), row);
    QCOMPARE(w.currentRowText(), QString::number(row));
    QCOMPARE(w.messages(), found ? QStringList() : QStringList{u"找不到指定字符。"_s});
    // The search changes nothing but the row.
    QVERIFY(columns() == before);
}

void TestSearch::pressingAgainFindsTheNext()
{
    Window w;
    w.fill(1, u"#"_s, {u"F7:中"_s, u"B30:中"_s, u"F30:中"_s, u"B99:中"_s});
    w.searchBox()->setText(u"中"_s);
    for (const int expected : {7, 30, 99, 7}) {
        w.search(1);
        QCOMPARE(w.form.GridPanel->CurrentRow(), expected);
        // The table's notification shows where the search went.
        QCOMPARE(w.currentRowText(), QString::number(expected));
    }
    QCOMPARE(w.form.FrontHexEdit->text(), u"D6 D0"_s);
    QCOMPARE(w.form.BackHexEdit->text(), u"00 23"_s);
    QVERIFY(w.messages().isEmpty());
    QCOMPARE(w.searchBox()->text(), u"中"_s);
}

void TestSearch::refusals_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty character box") << 1 << QString() << u"未输入搜索字符."_s;
    QTest::newRow("empty code box") << 2 << QString() << u"格式错误"_s;
    QTest::newRow("short code") << 2 << u"4E0"_s << u"格式错误"_s;
    QTest::newRow("one pair only") << 2 << u"4E"_s << u"格式错误"_s;
}

void TestSearch::refusals()
{
    QFETCH(int, tag);
    QFETCH(QString, input);
    QFETCH(QString, message);

    Window w;
    // An empty cell would match an empty code, were the box read as one.
    w.fill(1, QString(), {});
    w.form.GridPanel->SelectRow(5);
    w.searchFor(tag, input);
    QCOMPARE(w.messages(), QStringList{message});
    QCOMPARE(w.form.GridPanel->CurrentRow(), 5);
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
