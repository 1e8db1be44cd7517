#include "AboutBoxProbe.h"
#include "Errors.h"
#include "CodePage.h"
#include "Form1.h"
#include "Global.h"
#include "GridPanel.h"
#include "ScriptedDialogs.h"
#include "Window.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QMenu>
#include <QRegularExpression>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Qt::StringLiterals;
using TKind = TScriptedDialogs::TKind;

namespace {

// The entries of a menu or the menu bar: object names, submenus by the name
// of their menu, "-" for a separator.
QStringList entriesOf(const QWidget* menu)
{
    QStringList names;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator())
            names << u"-"_s;
        else if (a->menu())
            names << a->menu()->objectName();
        else
            names << a->objectName();
    }
    return names;
}

// A path written with '/' in the platform's separator, or in the other one.
QString native(QString path)
{
    return path.replace(u'/', PathDelim);
}
QString foreign(QString path)
{
    return path.replace(u'/', PathDelim == u'/' ? u'\\' : u'/');
}

} // namespace

class TestFormShell : public QObject
{
    Q_OBJECT
private slots:
    void startupState();
    void setCurrentFile_data();
    void setCurrentFile();
    void extractParts_data();
    void extractParts();
    void formResize_data();
    void formResize();
    void layoutFollowsWindowSize();
    void menuStructure_data();
    void menuStructure();
    void menuItems_data();
    void menuItems();
    void checkMarksAreSetOnlyByTheProgram();
    void speedButtons_data();
    void speedButtons();
    void captions_data();
    void captions();
    void dispatcherShowsFailureAndGoesOn_data();
    void dispatcherShowsFailureAndGoesOn();
    void connectedCommandGetsSenderAndFailsSafely();
    void exitClosesWindowOnce();
    void aboutBoxKnowsProgramFromStartup();
};

void TestFormShell::startupState()
{
    TScriptedDialogs dialogs;
    AnswerConverterQuestion(dialogs);
    TForm1 form;
    QCOMPARE(form.TitlePrefix, u"Telvora:"_s);
    QCOMPARE(form.FileName, u"new.dtt"_s);
    QCOMPARE(form.FileDir, UserDir());
    QVERIFY(form.FileDir.endsWith(PathDelim));
    QCOMPARE(form.OpenDialog.Settings.InitialDir, StarterDir());
    QVERIFY(form.SaveDialog.Settings.OverwritePrompt);
    QVERIFY(form.Codes);
    QCOMPARE(form.Codes->Count, 0);
    QVERIFY2(form.AboutBox.IsLoaded(), qPrintable(form.AboutBox.Status()));
    QCOMPARE(form.size(), QSize(634, 440));
    // With no converter running, the one thing start-up says is its question.
    QCOMPARE(dialogs.Shown.size(), 1);
    QCOMPARE(dialogs.Shown[0].Kind, TScriptedDialogs::TKind::Question);
    QCOMPARE(dialogs.Shown[0].Text, u"发现Ostrel并没有运行，是否运行它？"_s);
    QCOMPARE(dialogs.Pending(), 0);
}

void TestFormShell::setCurrentFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dir");
    QTest::newRow("full path") << native(u"/x/schemes/abc.dtt"_s) << u"abc.dtt"_s
                               << native(u"/x/schemes/"_s);
    QTest::newRow("no separator") << u"abc.dtt"_s << u"abc.dtt"_s << QString();
    QTest::newRow("other separator only")
        << foreign(u"D:/schemes/abc.dtt"_s) << foreign(u"D:/schemes/abc.dtt"_s) << QString();
}

void TestFormShell::setCurrentFile()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, dir);
    TScriptedDialogs dialogs;
    AnswerConverterQuestion(dialogs);
    TForm1 form;
    form.SetCurrentFile(path);
    QCOMPARE(form.FileName, name);
    QCOMPARE(form.FileDir, dir);
    QCOMPARE(form.windowTitle(), u"Telvora:[" + name + u']');
}

void TestFormShell::extractParts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dir");
    QTest::newRow("folder and name") << native(u"/a/b/c.dtt"_s) << u"c.dtt"_s << native(u"/a/b/"_s);
    QTest::newRow("root") << native(u"/c.dtt"_s) << u"c.dtt"_s << native(u"/"_s);
    QTest::newRow("folder only") << native(u"/a/b/"_s) << QString() << native(u"/a/b/"_s);
    QTest::newRow("name only") << u"c.dtt"_s << u"c.dtt"_s << QString();
    QTest::newRow("empty") << QString() << QString() << QString();
    QTest::newRow("mixed: last own separator counts")
        << native(u"/a/"_s) + foreign(u"b/c.dtt"_s) << foreign(u"b/c.dtt"_s) << native(u"/a/"_s);
}

void TestFormShell::extractParts()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, dir);
    QCOMPARE(ExtractNamePart(path), name);
    QCOMPARE(ExtractDirPart(path), dir);
}

void TestFormShell::formResize_data()
{
    QTest::addColumn<int>("headWidth");
    QTest::addColumn<int>("frontWidth");
    QTest::newRow("design size") << 398 << 153;
    QTest::newRow("half rounds down to even") << 93 << 0;
    QTest::newRow("half rounds up to even") << 95 << 2;
    QTest::newRow("odd 399") << 399 << 154;
    QTest::newRow("narrower than the fixed part") << 60 << 0;
}

void TestFormShell::formResize()
{
    QFETCH(int, headWidth);
    QFETCH(int, frontWidth);
    TScriptedDialogs dialogs;
    AnswerConverterQuestion(dialogs);
    TForm1 form;
    designed<QWidget>(form, u"Panel_GPHead")->resize(headWidth, 16);
    form.FormResize();
    const QWidget* back = designed<QWidget>(form, u"PanelB");
    QCOMPARE(designed<QWidget>(form, u"PanelA")->geometry(), QRect(80, 0, frontWidth, 16));
    QCOMPARE(back->x(), 80 + frontWidth);
    QCOMPARE(back->width(), std::max(0, headWidth - 80 - frontWidth));
}

void TestFormShell::layoutFollowsWindowSize()
{
    TScriptedDialogs dialogs;
    AnswerConverterQuestion(dialogs);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QWidget* heading = designed<QWidget>(form, u"Panel_GPHead");
    const QWidget* gridArea = designed<QWidget>(form, u"GridArea");
    const QWidget* holder = designed<QWidget>(form, u"Panel7");
    // The headings' strip and the front heading, whose width is half of the
    // strip less 92, a half going to the even neighbour (581 / 2 -> 290).
    struct Expected
    {
        QSize window;
        int head, front;
    };
    for (const Expected& e : {Expected{{634, 440}, 406, 157}, Expected{{901, 600}, 673, 290}}) {
        form.resize(e.window);
        QTRY_COMPARE(form.size(), e.window);
        const int head = heading->width();
        QCOMPARE(head, e.head);
        QCOMPARE(designed<QWidget>(form, u"Panel2")->width(), 224);
        QCOMPARE(designed<QWidget>(form, u"PanelA")->width(), e.front);
        QCOMPARE(designed<QWidget>(form, u"PanelB")->geometry().right(), head - 1);
        // The mapping table fills the area right of the bar, below the headings.
        const QRect area = gridArea->geometry();
        QCOMPARE(area.left(), designed<QWidget>(form, u"Panel9")->geometry().right() + 1);
        QCOMPARE(area.top(), heading->geometry().bottom() + 1);
        QCOMPARE(area.right(), holder->width() - 1);
        QCOMPARE(area.bottom(), holder->height() - 1);
    }
    QTRY_COMPARE(form.GridPanel->size(), gridArea->size());
}

void TestFormShell::menuStructure_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("MainMenu1") << u"MainMenu1"_s
                               << QStringList{u"N1"_s, u"N5"_s, u"N6"_s, u"mn_List1Code"_s,
                                              u"N7"_s};
    QTest::newRow("N1") << u"N1"_s
                        << QStringList{u"mn_NewDxt"_s, u"mn_OpenDxt"_s, u"mn_SaveDxt"_s, u"-"_s,
                                       u"N12"_s,       u"N11"_s,        u"-"_s,          u"N4"_s};
    QTest::newRow("N12") << u"N12"_s << QStringList{u"mn_SaveTxt"_s, u"mn_SaveCsv"_s};
    QTest::newRow("N11") << u"N11"_s << QStringList{u"mn_OpenTxt"_s, u"mn_OpenCsv"_s};
    QTest::newRow("N5") << u"N5"_s
                        << QStringList{u"mn_GridInsert"_s,    u"mn_GridNew"_s, u"mn_GridMoveUp"_s,
                                       u"mn_GridMoveDown"_s,  u"-"_s,          u"mn_GridDelete"_s,
                                       u"mn_GridDeleteFast"_s};
    QTest::newRow("N6") << u"N6"_s
                        << QStringList{u"mn_OpenFilePath"_s, u"mn_CallOstrel"_s,
                                       u"mn_DeleteTempFile"_s};
    QTest::newRow("mn_List1Code") << u"mn_List1Code"_s
                                  << QStringList{u"mn_List1GB"_s, u"mn_List1B5"_s,  u"mn_List1KR"_s,
                                                 u"mn_List1JP"_s, u"-"_s,           u"mn_List1Un"_s,
                                                 u"-"_s,          u"mn_List2Code"_s};
    QTest::newRow("mn_List2Code") << u"mn_List2Code"_s
                                  << QStringList{u"mn_List2Title"_s, u"mn_List2GB"_s,
                                                 u"mn_List2B5"_s,    u"mn_List2KR"_s,
                                                 u"mn_List2JP"_s,    u"mn_List2UN"_s};
    QTest::newRow("N7") << u"N7"_s << QStringList{u"mn_Help"_s, u"mn_About"_s};
}

void TestFormShell::menuStructure()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, entries);
    TScriptedDialogs dialogs;
    AnswerConverterQuestion(dialogs);
    TForm1 form;
    const auto* widget = form.findChild<QWidget*>(menu);
    QVERIFY2(widget, qPrintable(menu));
    QCOMPARE(entriesOf(widget), entries);
    if (menu == u"MainMenu1")
        QCOMPARE(form.menuBar(), widget);
}

void TestFormShell::menuItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("tag"); // 0: none
    QTest::addColumn<bool>("checkable");
    auto row = [](const char16_t* name, const char16_t* caption, int tag = 0, bool check = false) {
        QTest::newRow(QString::fromUtf16(name).toUtf8().constData())
            << QString::fromUtf16(name) << QString::fromUtf16(caption) << tag << check;
    };
    row(u"N1", u"文件");
    row(u"mn_NewDxt", u"新建方案文件");
    row(u"mn_OpenDxt", u"打开方案文件");
    row(u"mn_SaveDxt", u"保存方案文件");
    row(u"N12", u"数据导出");
    row(u"mn_SaveTxt", u"导出文本文件(*.txt)", 1);
    row(u"mn_SaveCsv", u"导出CSV文件(*.csv)", 2);
    row(u"N11", u"数据导入");
    row(u"mn_OpenTxt", u"导入文本文件(*.txt)", 1);
    row(u"mn_OpenCsv", u"导入CSV文件(*.csv)", 2);
    row(u"N4", u"退出");
    row(u"N5", u"编辑");
    row(u"mn_GridInsert", u"在当前位置插入行");
    row(u"mn_GridNew", u"添加新行");
    row(u"mn_GridMoveUp", u"上移当前行");
    row(u"mn_GridMoveDown", u"下移当前行");
    row(u"mn_GridDelete", u"删除行");
    row(u"mn_GridDeleteFast", u"快速删除行", 0, true);
    row(u"N6", u"工具");
    row(u"mn_OpenFilePath", u"打开方案文件夹");
    row(u"mn_CallOstrel", u"运行\"Ostrel\"");
    row(u"mn_DeleteTempFile", u"清除临时文件");
    row(u"mn_List1Code", u"编码");
    row(u"mn_List1GB", u"GBK", 1, true);
    row(u"mn_List1B5", u"Big5", 2, true);
    row(u"mn_List1KR", u"韩码", 3, true);
    row(u"mn_List1JP", u"日码", 4, true);
    row(u"mn_List1Un", u"Unicode", 5, true);
    row(u"mn_List2Code", u"特殊");
    row(u"mn_List2Title", u"修改后列编码为...");
    row(u"mn_List2GB", u"GBK", 1, true);
    row(u"mn_List2B5", u"Big5", 2, true);
    row(u"mn_List2KR", u"韩码", 3, true);
    row(u"mn_List2JP", u"日码", 4, true);
    row(u"mn_List2UN", u"Unicode", 5, true);
    row(u"N7", u"说明");
    row(u"mn_Help", u"帮助");
    row(u"mn_About", u"关于");
}

void TestFormShell::menuItems()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(int, tag);
    QFETCH(bool, checkable);
    TScriptedDialogs dialogs;
    AnswerConverterQuestion(dialogs);
    TForm1 form;
    const QAction* action = nullptr;
    if (const auto* menu = form.findChild<QMenu*>(name))
        action = menu->menuAction();
    else
        action = form.findChild<QAction*>(name);
    QVERIFY2(action, qPrintable(name));
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->property("tag").toInt(), tag);
    QCOMPARE(action->isCheckable(), checkable);
    // A new scheme is GBK in both columns.
    QCOMPARE(action->isChecked(), name == u"mn_List1GB" || name == u"mn_List2GB");
    // F1 opens the help, as in Ostrel; nothing else has a key.
    QCOMPARE(action->shortcut(), name == u"mn_Help" ? QKeySequence(Qt::Key_F1) : QKeySequence());
    QCOMPARE(action->isEnabled(), name != u"mn_List2Title");
}

void TestFormShell::checkMarksAreSetOnlyByTheProgram()
{
    TScriptedDialogs dialogs;
    AnswerConverterQuestion(dialogs);
    TForm1 form;
    QAction* gbk = designed<QAction>(form, u"mn_List1GB");
    QAction* quickDelete = designed<QAction>(form, u"mn_GridDeleteFast");
    QAction* big5 = designed<QAction>(form, u"mn_List2B5");
    // Clicks that the program answers by changing nothing leave the marks.
    gbk->trigger();
    QVERIFY(gbk->isChecked());
    dialogs.Answer(TAnswer::No);
    quickDelete->trigger();
    QVERIFY(!quickDelete->isChecked());
    QCOMPARE(dialogs.Pending(), 0);

    // A handler sees the mark as it stood before the click.
    bool seen = false;
    form.ConnectCommand(
        big5, [&](QObject* sender) { seen = qobject_cast<QAction*>(sender)->isChecked(); });
    big5->setChecked(true);
    big5->trigger();
    QVERIFY(seen);
    QVERIFY(big5->isChecked());
}

void TestFormShell::speedButtons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("top");
    const char16_t* rows[][2] = {
        {u"SB_RowDelete", u"删除1行"},
        {u"SB_RowInsert", u"插入1行"},
        {u"SB_RowNew", u"添加1行"},
        {u"SB_RowMoveup", u"上移1行"},
        {u"SB_RowMovedown", u"下移1行"},
        {u"SB_Sort", u"行排序"},
        {u"SB_DelEmptyRow", u"清除所有空行"},
        {u"SB_ChangeFB", u"前后列互换"},
        {u"SB_FindSame", u"查找前列相同的相邻行"},
        {u"SB_FindUseless", u"查找前列与后列相同的行"},
        {u"SB_FindSameToFile", u"把前列相同的相邻行抽出到csv文件中"},
        {u"SB_FindUselessToFile", u"把前后列相同的行抽出到csv文件中"},
    };
    int top = 2;
    for (const auto& r : rows) {
        const QString name = QString::fromUtf16(r[0]);
        QTest::newRow(name.toUtf8().constData()) << name << QString::fromUtf16(r[1]) << top;
        top += 26;
    }
}

void TestFormShell::speedButtons()
{
    QFETCH(QString, name);
    QFETCH(QString, hint);
    QFETCH(int, top);
    TScriptedDialogs dialogs;
    AnswerConverterQuestion(dialogs);
    TForm1 form;
    const auto* button = form.findChild<QToolButton*>(name);
    QVERIFY2(button, qPrintable(name));
    QCOMPARE(button->parentWidget(), designed<QWidget>(form, u"Panel9"));
    QCOMPARE(button->geometry(), QRect(4, top, 26, 26));
    QCOMPARE(button->toolTip(), hint);
    // The picture is drawn, not merely named: the resource and the SVG support are there.
    const QImage picture = button->icon().pixmap(16, 16).toImage();
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.size(), QSize(16, 16));
    bool drawn = false;
    for (int y = 0; y < 16 && !drawn; ++y)
        for (int x = 0; x < 16 && !drawn; ++x)
            drawn = qAlpha(picture.pixel(x, y)) > 0;
    QVERIFY(drawn);
}

void TestFormShell::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("tag");
    auto row = [](const char16_t* name, const char16_t* caption, int tag = 0) {
        QTest::newRow(QString::fromUtf16(name).toUtf8().constData())
            << QString::fromUtf16(name) << QString::fromUtf16(caption) << tag;
    };
    row(u"GroupBox_Hex", u"查找");
    row(u"Label2", u"输入字符:");
    row(u"Button_SearchStr", u"字符查找", 1);
    row(u"Label4", u"输入内码:");
    row(u"Button_SearchHex", u"内码查找", 2);
    row(u"GroupBox1", u"16进制编辑 ( 只允许输入0～9，A～F )");
    row(u"Label3", u"序号              前列                 后列");
    row(u"Panel_index", u"1");
    row(u"Button_HexDo", u"确认修改");
    row(u"GroupBox2", u"其他");
    row(u"Label6", u"简单说明：Telvora用于编辑【Ostrel】的字码转换方案文件。字码转换方案，就是把原"
                   u"来文本文件中的每一个字符"
                   u"与方案表中第一列的字符进行内码比较，发现内码相同的，就替换成方案表第二列中字符"
                   u"的内码。例如想把文本中的[我]"
                   u"都变为[他]，[男]变成[女]，则建立一个方案文件，然后第一行第一列为[我]"
                   u"，第一行第二列为[他]，第二行第一列为[男]，"
                   u"第二行第二列为[女]，存盘后（假设文件名为[变化一.dtt]）,在【Ostrel】中执行菜单["
                   u"字码转换]下的[变化一]。");
    row(u"Label5", u"    编辑框");
    row(u"PanelA", u"前列");
    row(u"PanelB", u"后列");
}

void TestFormShell::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(int, tag);
    TScriptedDialogs dialogs;
    AnswerConverterQuestion(dialogs);
    TForm1 form;
    const QObject* object = form.findChild<QObject*>(name);
    QVERIFY2(object, qPrintable(name));
    const char* property = qobject_cast<const QGroupBox*>(object) ? "title" : "text";
    QCOMPARE(object->property(property).toString(), caption);
    QCOMPARE(object->property("tag").toInt(), tag);
}

void TestFormShell::dispatcherShowsFailureAndGoesOn_data()
{
    QTest::addColumn<std::function<void()>>("fail");
    QTest::addColumn<QString>("message");
    QTest::newRow("InOutError") << std::function<void()>([] {
        throw InOutError(u"/x/a.dtt"_s, u"磁盘已满"_s);
    }) << QDir::toNativeSeparators(u"/x/a.dtt"_s) + u": 磁盘已满"_s;
    QTest::newRow("missing file") << std::function<void()>([] {
        throw InOutError::fileNotFound(u"/x/b.dtt"_s);
    }) << QDir::toNativeSeparators(u"/x/b.dtt"_s) + u"不存在"_s;
    QTest::newRow("RangeError") << std::function<void()>([] { throw RangeError(u"行号超出"_s); })
                                << u"行号超出"_s;
    QTest::newRow("std::exception")
        << std::function<void()>([] { throw std::runtime_error("Read beyond end of file"); })
        << u"Read beyond end of file"_s;
    QTest::newRow("anything else") << std::function<void()>([] { throw 42; }) << u"未知错误"_s;
}

void TestFormShell::dispatcherShowsFailureAndGoesOn()
{
    QFETCH(std::function<void()>, fail);
    QFETCH(QString, message);
    TScriptedDialogs dialogs;
    TForm1::RunCommand(fail);
    QCOMPARE(dialogs.Shown.size(), 1);
    QCOMPARE(dialogs.Shown[0].Kind, TKind::Error);
    QCOMPARE(dialogs.Shown[0].Text, message);
    QCOMPARE(dialogs.Shown[0].Caption, u"Telvora"_s);

    bool ran = false;
    TForm1::RunCommand([&] { ran = true; });
    QVERIFY(ran);
    QCOMPARE(dialogs.Shown.size(), 1);
}

void TestFormShell::connectedCommandGetsSenderAndFailsSafely()
{
    TScriptedDialogs dialogs;
    AnswerConverterQuestion(dialogs);
    TForm1 form;
    dialogs.Shown.clear();
    QList<QObject*> senders;
    auto failing = [&](QObject* sender) {
        senders << sender;
        throw InOutError(u"/x/a.dtt"_s, u"拒绝访问"_s);
    };
    QAction* save = designed<QAction>(form, u"mn_SaveDxt");
    QToolButton* sort = designed<QToolButton>(form, u"SB_Sort");
    form.ConnectCommand(save, failing);
    form.ConnectCommand(sort, failing);
    dialogs.Cancel(); // for Save's own handler, which runs first
    save->trigger();
    QTest::mouseClick(sort, Qt::LeftButton);

    QCOMPARE(senders, (QList<QObject*>{save, sort}));
    QCOMPARE(dialogs.ShownOf(TKind::Error).size(), 2);
    QCOMPARE(dialogs.Shown[1].Text, QDir::toNativeSeparators(u"/x/a.dtt"_s) + u": 拒绝访问"_s);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             form.ConnectCommand(designed<QWidget>(form, u"Panel9"), failing));
}

void TestFormShell::exitClosesWindowOnce()
{
    TScriptedDialogs dialogs;
    AnswerConverterQuestion(dialogs);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    designed<QAction>(form, u"N4")->trigger();
    QVERIFY(!form.isVisible());
    QVERIFY(!form.Codes); // the window has freed what it created
    form.Codes = std::make_unique<TCodes>();
    form.close();
    QVERIFY(form.Codes); // closing runs only once
    QCOMPARE(dialogs.Shown.size(), 1); // the converter question of start-up
}

void TestFormShell::aboutBoxKnowsProgramFromStartup()
{
    // Start-up hands the about box the program's name, the maker's page and
    // the window; About itself only shows it.
    TWindow w;
    const TAboutBoxSeen seen = ReadAboutBox([&] { w.click(u"mn_About"); });
    QVERIFY(seen.Shown);
    QCOMPARE(seen.Name, ProgramName);
    // No page is set: the box shows no address, placeholder or other.
    QVERIFY(MakerWebPage().isEmpty());
    QCOMPARE(seen.Link, QString());
    // The version --version prints, and what the program was built with.
    const QStringList details = seen.Details.split(u'\n');
    QCOMPARE(details.size(), 2);
    QCOMPARE(details[0], u"版本 " TELVORA_VERSION ""_s);
    // The code pages' library: ICU's version, or the system's own on Windows.
    QVERIFY2(QRegularExpression(u"^构建于 Qt " QT_VERSION_STR "(（运行于 Qt [0-9.]+）)?、"_s +
                                QRegularExpression::escape(CodePage::libraryVersion()) + u"$"_s)
                 .match(details[1])
                 .hasMatch(),
             qPrintable(details[1]));
    QCOMPARE(seen.Parent, &w.form);
}

QTEST_MAIN(TestFormShell)
#include "tst_form_shell.moc"
