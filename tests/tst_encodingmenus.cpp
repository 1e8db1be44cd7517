// The "编码" and "特殊" menus as a user clicks them: the table's mode and
// scheme type, the check marks, the warning, and that no cell changes.

#include "Codes.h"
#include "Encoding.h"
#include "GuiKit.h"
#include "TelvoraEvent.h"
#include "Window.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using B = QByteArray;
using TKind = TScriptedDialogs::TKind;

namespace {

const QString Warning =
    u"替换和被替换的字符采用不同的编码有可能导致转换后的文本出现大量乱码,确认继续吗?"_s;

// The table in the state that opening a scheme of this type gives, with rows
// whose two grids of each column hold different readings.
void showScheme(TWindow& w, int type)
{
    auto codes = std::make_unique<TCodes>();
    codes->SchemeType = type;
    codes->Count = 3;
    codes->Entries[0] = {0xB0A1, 0xA4A4};
    codes->Entries[1] = {0x2041, 0x4E00};
    codes->Entries[2] = {0x554A, 0x2020};
    codes->ToGridPanel(w.table);
    w.form.Update_mn_List1(type);
    w.form.Update_mn_List2(type);
}

// The cells of all four grids, the row count and the file name: what no
// encoding command may change.
QStringList contentOf(const TWindow& w)
{
    QStringList content{w.form.FileName, QString::number(w.table.RowCount())};
    for (const TStringGrid* grid : {w.table.FrontAnsiGrid, w.table.BackAnsiGrid})
        for (int r = 1; r <= w.table.RowCount(); ++r)
            content << QString::fromLatin1(grid->Cells(1, r).toHex());
    for (const TTntStringGrid* grid : {w.table.FrontWideGrid, w.table.BackWideGrid})
        for (int r = 1; r <= w.table.RowCount(); ++r)
            content << grid->Cells(1, r);
    return content;
}

// How a byte-string grid reads its bytes: font face, character set, header.
QStringList readingOf(const TStringGrid* grid)
{
    return {grid->FontName(), QString::number(grid->FontCharset()),
            QString::fromUtf8(grid->Cells(1, 0))};
}

QStringList readingOf(int encodingId)
{
    const EncodingInfo& e = Encoding(encodingId);
    return {e.fontFace, QString::number(e.fontCharset), QString::fromUtf8(e.columnHeader)};
}

} // namespace

class TestEncodingMenus : public QObject
{
    Q_OBJECT
private slots:
    void bothColumns_data();
    void bothColumns();
    void backColumn_data();
    void backColumn();
    void marksFollowSchemeType_data();
    void marksFollowSchemeType();
    void shownGridsStayInLine_data();
    void shownGridsStayInLine();

private:
    GridChangeEventScope notification;
};

void TestEncodingMenus::bothColumns_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("type");
    QTest::newRow("12 -> Big5") << 12 << 2 << 1 << 22;
    QTest::newRow("25 -> 韩码") << 25 << 3 << 1 << 33;
    QTest::newRow("53 -> 日码") << 53 << 4 << 1 << 44;
    QTest::newRow("55 -> GBK") << 55 << 1 << 1 << 11;
    QTest::newRow("11 -> Unicode") << 11 << 5 << 0 << 55;
    QTest::newRow("25 -> Unicode") << 25 << 5 << 0 << 55;
    QTest::newRow("34 -> Unicode") << 34 << 5 << 0 << 55;
    // A checked item stands for what the table already has.
    QTest::newRow("12 -> GBK (checked)") << 12 << 1 << 1 << 12;
    QTest::newRow("15 -> GBK (checked)") << 15 << 1 << 3 << 15;
    // The mark stands for the front column alone: a Unicode front keeps its
    // double-byte back.
    QTest::newRow("53 -> Unicode (checked)") << 53 << 5 << 2 << 53;
    QTest::newRow("55 -> Unicode (checked)") << 55 << 5 << 0 << 55;
}

void TestEncodingMenus::bothColumns()
{
    QFETCH(int, before);
    QFETCH(int, tag);
    QFETCH(int, mode);
    QFETCH(int, type);
    TWindow w;
    showScheme(w, before);
    const QStringList content = contentOf(w);
    const QStringList frontReading = readingOf(w.table.FrontAnsiGrid);
    const QStringList backReading = readingOf(w.table.BackAnsiGrid);

    w.list1()[tag - 1]->trigger();

    // Unicode leaves the hidden byte grids reading as they did, so that
    // going back shows the same characters; a double-byte item sets both.
    const bool changes = tag != 5 && type != before;
    QCOMPARE(readingOf(w.table.FrontAnsiGrid), changes ? readingOf(tag) : frontReading);
    QCOMPARE(readingOf(w.table.BackAnsiGrid), changes ? readingOf(tag) : backReading);

    QCOMPARE(w.table.GridMode(), mode);
    QCOMPARE(w.table.SchemeType(), type);
    QCOMPARE(checkedTags(w.list1()), QList<int>{type / 10});
    QCOMPARE(checkedTags(w.list2()), QList<int>{type % 10});
    QCOMPARE(contentOf(w), content);
    QCOMPARE(w.dialogs.Shown.size(), 0);
}

void TestEncodingMenus::backColumn_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("answer"); // a TAnswer; -1: no question may be asked
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("type");
    const int yes = int(TAnswer::Yes), no = int(TAnswer::No), closed = int(TAnswer::Closed);
    QTest::newRow("12 -> GBK") << 12 << 1 << yes << 1 << 11;
    QTest::newRow("12 -> GBK, declined") << 12 << 1 << no << 1 << 12;
    QTest::newRow("12 -> GBK, box closed") << 12 << 1 << closed << 1 << 11;
    QTest::newRow("21 -> Unicode") << 21 << 5 << yes << 3 << 25;
    QTest::newRow("21 -> Unicode, declined") << 21 << 5 << no << 1 << 21;
    QTest::newRow("55 -> 韩码") << 55 << 3 << yes << 2 << 53;
    QTest::newRow("15 -> 日码") << 15 << 4 << yes << 1 << 14;
    QTest::newRow("52 -> GBK") << 52 << 1 << yes << 2 << 51;
    QTest::newRow("53 -> Unicode") << 53 << 5 << yes << 0 << 55;
    QTest::newRow("11 -> GBK (checked)") << 11 << 1 << -1 << 1 << 11;
    QTest::newRow("25 -> Unicode (checked)") << 25 << 5 << -1 << 3 << 25;
}

void TestEncodingMenus::backColumn()
{
    QFETCH(int, before);
    QFETCH(int, tag);
    QFETCH(int, answer);
    QFETCH(int, mode);
    QFETCH(int, type);
    TWindow w;
    showScheme(w, before);
    const QStringList content = contentOf(w);
    if (answer >= 0)
        w.dialogs.Answer(TAnswer(answer));

    w.list2()[tag - 1]->trigger();

    if (answer >= 0) {
        QCOMPARE(w.dialogs.Shown.size(), 1);
        QCOMPARE(w.dialogs.Shown[0].Kind, TKind::Question);
        QCOMPARE(w.dialogs.Shown[0].Text, Warning);
    } else {
        QCOMPARE(w.dialogs.Shown.size(), 0);
    }
    QCOMPARE(w.table.GridMode(), mode);
    QCOMPARE(w.table.SchemeType(), type);
    // The front column has not changed, nor has its mark.
    QCOMPARE(checkedTags(w.list1()), QList<int>{before / 10});
    QCOMPARE(checkedTags(w.list2()), QList<int>{type % 10});
    QCOMPARE(contentOf(w), content);
}

void TestEncodingMenus::marksFollowSchemeType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("marks1");
    QTest::addColumn<QList<int>>("marks2");
    QTest::newRow("34") << 34 << QList<int>{3} << QList<int>{4};
    QTest::newRow("51") << 51 << QList<int>{5} << QList<int>{1};
    QTest::newRow("16: no back item") << 16 << QList<int>{1} << QList<int>{};
    QTest::newRow("60: no front item") << 60 << QList<int>{} << QList<int>{};
    QTest::newRow("0") << 0 << QList<int>{} << QList<int>{};
    QTest::newRow("-12") << -12 << QList<int>{} << QList<int>{};
}

void TestEncodingMenus::marksFollowSchemeType()
{
    QFETCH(int, type);
    QFETCH(QList<int>, marks1);
    QFETCH(QList<int>, marks2);
    TWindow w;
    for (QAction* item : w.list1() + w.list2())
        item->setChecked(true);

    w.form.Update_mn_List1(type);
    w.form.Update_mn_List2(type);

    QCOMPARE(checkedTags(w.list1()), marks1);
    QCOMPARE(checkedTags(w.list2()), marks2);
}

namespace {

// Where the two visible grids stand: their current and top rows, beside the
// table's current row and the scroll bar. Both grids must say the same.
QString lineOf(const TWindow& w)
{
    const auto where = [](const TCustomGrid* g) {
        return QStringLiteral("row %1 top %2").arg(g->Row()).arg(g->TopRow());
    };
    return QStringLiteral("front %1 / back %2 / current %3, scroll bar %4")
        .arg(where(w.table.VisibleGrid(1)), where(w.table.VisibleGrid(2)))
        .arg(w.table.CurrentRow())
        .arg(w.table.RowScrollBar->Position());
}

QString inLine(const TWindow& w)
{
    const TCustomGrid* front = w.table.VisibleGrid(1);
    return QStringLiteral("front row %1 top %2 / back row %1 top %2 / current %1, scroll bar %1")
        .arg(front->Row())
        .arg(front->TopRow());
}

} // namespace

void TestEncodingMenus::shownGridsStayInLine_data()
{
    // Steps as a user takes them: U 编码 → Unicode, G 编码 → GBK, B 编码 →
    // Big5, sU and sG 特殊 → Unicode / GBK (answered 是), swap the side button
    // 前后列互换, open a GBK/Unicode scheme of 120 rows (type 25), new
    // 新建方案文件 (是). Before each, the user clicks a cell of the visible
    // back grid and presses Ctrl+End.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("Unicode, GBK, 特殊 Unicode") << QStringList{u"U"_s, u"G"_s, u"sU"_s};
    QTest::newRow("each mode to each") << QStringList{u"sU"_s, u"sG"_s, u"U"_s,   u"sG"_s,
                                                      u"swap"_s, u"swap"_s, u"sU"_s, u"G"_s,
                                                      u"sU"_s, u"U"_s,   u"sG"_s, u"G"_s,
                                                      u"B"_s};
    QTest::newRow("open") << QStringList{u"U"_s, u"open"_s, u"G"_s, u"open"_s};
    QTest::newRow("new") << QStringList{u"U"_s, u"sG"_s, u"new"_s, u"sU"_s, u"new"_s};
}

void TestEncodingMenus::shownGridsStayInLine()
{
    QFETCH(QStringList, steps);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString scheme = folder.filePath(u"gbk-unicode.dtt"_s);
    {
        auto codes = std::make_unique<TCodes>();
        codes->SchemeType = 25;
        codes->Count = 120;
        for (int i = 0; i < codes->Count; ++i)
            codes->Entries[size_t(i)] = {std::uint16_t(0xB0A1 + i), std::uint16_t(0x4E00 + i)};
        codes->SaveToFile(scheme);
    }
    TWindow w;
    w.showAndWait();

    for (const QString& step : steps) {
        TCustomGrid* back = w.table.VisibleGrid(2);
        GuiKit::clickCell(back, 1, 2);
        GuiKit::pressAndReleaseKey(back, Qt::Key_End, {}, Qt::ControlModifier);
        QCOMPARE(back->Row(), w.table.RowCount());

        if (step == u"U")
            w.click(u"mn_List1Un");
        else if (step == u"G")
            w.click(u"mn_List1GB");
        else if (step == u"B")
            w.click(u"mn_List1B5");
        else if (step == u"swap")
            w.click(u"SB_ChangeFB");
        else if (step == u"open") {
            w.dialogs.ChoosePath(scheme);
            w.click(u"mn_OpenDxt");
        } else {
            w.dialogs.Answer(TAnswer::Yes);
            w.click(step == u"new" ? u"mn_NewDxt"
                    : step == u"sU" ? u"mn_List2UN"
                                    : u"mn_List2GB");
        }
        QCOMPARE(w.dialogs.Pending(), 0);
        QVERIFY2(lineOf(w) == inLine(w), qPrintable(step + u": "_s + lineOf(w)));
    }
}

QTEST_MAIN(TestEncodingMenus)
#include "tst_encodingmenus.moc"
