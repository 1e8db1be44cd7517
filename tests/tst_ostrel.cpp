// Ostrel's window on the offscreen platform, driven as a user drives it:
// the scheme list with its sources and the 字码转换 menu made from it (the
// editor's own example end to end), the choice of scheme and what greys
// 转换, schemes from other folders, the questions, conversions with failing,
// skipped and cancelled files, the preview, and what other programs send to
// its window. The suite runs from a program folder of its own, whose user/
// the editor saves into.

#include "Batch.h"
#include "CodePage.h"
#include "Codes.h"
#include "Files.h"
#include "Global.h"
#include "GuiKit.h"
#include "OstrelWindow.h"
#include "PeerKit.h"
#include "PreviewPanel.h"
#include "RecordingShell.h"
#include "Schemes.h"
#include "ScriptedDialogs.h"
#include "StarterSchemes.h"
#include "Window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QThread>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

constexpr TCodePair AtoB{0x2041, 0x2042}; // 'A' -> 'B' in a double-byte column
// GBK codes of the editor's own example: 我→他, 男→女.
constexpr TCodePair WoTa{0xCED2, 0xCBFB};
constexpr TCodePair NanNv{0xC4D0, 0xC5AE};

// A scheme file of Type with Count rows (the first of them 'A' -> 'B').
void writeScheme(const QString& path, int type, int count)
{
    testkit::WriteScheme(path, type, {AtoB}, count);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    testkit::WriteFile(path, bytes);
}

QByteArray readFile(const QString& path)
{
    return testkit::FileBytes(path);
}

QByteArray gbk(const QString& text)
{
    return CodePage::fromUnicode(CodePage::GBK, text);
}

// Every file name in Folder, hidden ones (our temporaries) included.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

TSchemeSources userOnly(const QString& user)
{
    TSchemeSources s;
    s.UserFolder = user;
    return s;
}

template <typename T> T* part(const QObject& w, const QString& name)
{
    auto* found = w.findChild<T*>(name);
    if (!found)
        throw std::runtime_error("Ostrel has no " + name.toStdString());
    return found;
}

void showAndWait(TOstrelWindow& w)
{
    if (w.isVisible())
        return;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        throw std::runtime_error("Ostrel's window was not exposed");
}

// Drops local files on the window as a file manager does.
void dropFiles(TOstrelWindow& w, const QStringList& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.append(QUrl::fromLocalFile(p));
    data.setUrls(urls);
    const QPoint at = w.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    QVERIFY(drop.isAccepted());
}

// Chooses the scheme of that file name with a click on its row.
void chooseScheme(TOstrelWindow& w, const QString& fileName)
{
    showAndWait(w);
    auto* list = part<QTreeWidget>(w, u"List_Schemes"_s);
    const QList<QTreeWidgetItem*> rows = list->findItems(fileName, Qt::MatchExactly, 0);
    QVERIFY2(rows.size() == 1, qPrintable(fileName));
    list->scrollToItem(rows.first());
    const QRect r = list->visualItemRect(rows.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(list->selectedItems(), rows);
}

// Clicks a text of the file list (the preview shows it).
void chooseFile(TOstrelWindow& w, int row)
{
    showAndWait(w);
    auto* list = part<QListWidget>(w, u"List_Files"_s);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

// The items of the 字码转换 menu as it shows them ("-" a separator, a
// disabled one in brackets).
QStringList convertMenu(const TOstrelWindow& w)
{
    QStringList items;
    for (QAction* a : part<QMenu>(w, u"mn_Convert"_s)->actions())
        items << (a->isSeparator() ? u"-"_s : a->isEnabled() ? a->text() : u'[' + a->text() + u']');
    return items;
}

// Opens a menu of the menu bar and clicks its item, as a user does.
void chooseFromMenu(TOstrelWindow& w, const QString& menuName, const QString& item)
{
    showAndWait(w);
    auto* menu = part<QMenu>(w, menuName);
    QMenuBar* bar = w.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY(menu->isVisible());
    for (QAction* a : menu->actions()) {
        if (a->text() == item) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return;
        }
    }
    menu->close();
    QFAIL(qPrintable(u"no item "_s + item));
}

QString summaryOf(const TOstrelWindow& w)
{
    return part<QPlainTextEdit>(w, u"Memo_Summary"_s)->toPlainText();
}

// Clicks Convert and waits for the summary.
QString convertAndWait(TOstrelWindow& w)
{
    QSignalSpy done(&w, &TOstrelWindow::conversionFinished);
    auto* convert = part<QPushButton>(w, u"Button_Convert"_s);
    if (!convert->isEnabled())
        return u"<convert disabled>"_s;
    QTest::mouseClick(convert, Qt::LeftButton);
    if (!w.IsConverting())
        return u"<not started>"_s;
    if (!done.wait(60000))
        return u"<no end>"_s;
    return summaryOf(w);
}

// The characters of a preview pane on the mark's ground.
QString markedIn(const QPlainTextEdit* memo)
{
    QString marked;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().background().color() == TPreviewPanel::MarkColor())
                marked += it.fragment().text();
    return marked;
}

// Answers the real message box that the next step opens, as a person does:
// once it is on the screen, Meanwhile runs (from the box's own event loop),
// and once Settled says so, Button is clicked. A box still open after
// BoxWaitMs is answered all the same, so that a test fails and never hangs.
struct TRealBox
{
    QString Text;         // what the box said
    bool Clicked = false; // answered by the click (not taken away)
};
constexpr int BoxWaitMs = 20000;

void answerRealBox(
    QObject* owner, QMessageBox::StandardButton button, TRealBox& seen,
    std::function<void()> meanwhile = {}, std::function<bool()> settled = [] { return true; })
{
    auto* timer = new QTimer(owner);
    timer->setInterval(10);
    auto since = std::make_shared<QElapsedTimer>();
    QObject::connect(timer, &QTimer::timeout, timer, [=, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (!since->isValid()) {
            since->start();
            seen.Text = box->text();
            if (meanwhile)
                meanwhile();
            return;
        }
        if (!settled() && since->elapsed() < BoxWaitMs)
            return;
        timer->deleteLater();
        timer->stop();
        seen.Clicked = true;
        QTest::mouseClick(box->button(button), Qt::LeftButton);
    });
    timer->start();
}

} // namespace

class TestOstrel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void schemeListShowsEverySourceWithEncodingsRowsOrError();
    void firstLoadableIsChosenAndConvertSaysWhyItIsGreyed();
    void convertMenuFollowsTheList();
    void editorsOwnExampleEndToEnd();
    void schemeSavedWhileTheEditorStaysOpenIsListed();
    void schemeFromAnotherFolderConverts();
    void outputFolderNamedOrRefused_data();
    void outputFolderNamedOrRefused();
    void outputIsNeverWrittenOverAnInputAndSecondNamesAreSkipped();
    void existingOutputsAreReplacedOnlyOnYes_data();
    void existingOutputsAreReplacedOnlyOnYes();
    void replaceQuestionNamesTenAndCountsTheRest_data();
    void replaceQuestionNamesTenAndCountsTheRest();
    void listReadAgainWhileTheReplaceQuestionIsOpen_data();
    void listReadAgainWhileTheReplaceQuestionIsOpen();
    void outputNeverThroughALinkNorOverTheScheme();
    void textOfAnotherEncodingIsMarkedAndSkipped_data();
    void textOfAnotherEncodingIsMarkedAndSkipped();
    void failingFilesDoNotStopTheOthersAndSummaryCounts();
    void cancelledConversionLeavesNoPartialOutput();
    void cancelAsTheLastFileFinishesSaysItWasKept();
    void closingDuringARunAsks_data();
    void closingDuringARunAsks();
    void closeQuestionGoesWhenTheRunEnds();
    void runStartsByClearingLeftoversInItsOutputFolders();
    void previewShowsTheChosenTextBeforeAndAfter();
    void formsAndTranscodingFollowTheScheme();
    void commandLineAndSecondStartListAndChoose();
    void schemeThatCannotBeUsedIsSaidBesideTexts_data();
    void schemeThatCannotBeUsedIsSaidBesideTexts();
    void editorClosingNoticeIsAnsweredAndRereadsTheFolder();
    void floodOfClosingNoticesIsFewReadings();
    void helpAndAboutAnswer();

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_user;
    // In the system's own separators, as the program names files to the user.
    QString path(const QString& name) const
    {
        return QDir::toNativeSeparators(m_dir->filePath(name));
    }
};

void TestOstrel::initTestCase()
{
    // No window of the desktop's is ever found or told anything.
    m_runtime = PeerKit::isolateRuntimeFolder();
}

void TestOstrel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_user = path(u"user"_s);
    QVERIFY(QDir().mkpath(m_user));
}

void TestOstrel::schemeListShowsEverySourceWithEncodingsRowsOrError()
{
#ifndef Q_OS_UNIX
    QSKIP("FIFOs, links to nothing and names that are not UTF-8 are POSIX things");
#else
    writeScheme(m_user + u"/繁简.dtt"_s, 12, 60);
    writeScheme(m_user + u"/韩日.DTT"_s, 34, 22001);
    writeScheme(m_user + u"/uni.dtt"_s, 55, 1);
    writeScheme(m_user + u"/zero.dtt"_s, 12, 0);
    writeScheme(m_user + u"/type66.dtt"_s, 66, 5);
    writeFile(m_user + u"/short.dtt"_s, QByteArray(100, '\0'));
    // Unreadable for everyone, root included: a FIFO and a link to nothing.
    QVERIFY(::mkfifo(QFile::encodeName(m_user + u"/fifo.dtt"_s).constData(), 0600) == 0);
    QVERIFY(QFile::link(m_user + u"/gone"_s, m_user + u"/gone.dtt"_s));
    QVERIFY(QDir().mkpath(m_user + u"/folder.dtt"_s));
    writeFile(m_user + u"/notes.txt"_s, "x");
    // A name that is not UTF-8: no QString can spell it, so it cannot be
    // opened, but it is listed with that error rather than left out.
    const QByteArray latin1Name = QFile::encodeName(m_user) + "/ab\xFF.dtt";
    const int fd = ::open(latin1Name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    // No QString can remove it either.
    const auto unlink = qScopeGuard([&] { ::unlink(latin1Name.constData()); });
    // The program's custom/: a starter scheme is built in, anything else there
    // is the user's own; and one added from elsewhere.
    const QString custom = path(u"custom"_s);
    QVERIFY(QDir().mkpath(custom) && QDir().mkpath(path(u"elsewhere"_s)));
    const QString starter = QString::fromUtf16(StarterSchemes::All[0].FileName);
    writeScheme(custom + u'/' + starter, 12, 2);
    writeScheme(custom + u"/mine.dtt"_s, 11, 4);
    writeScheme(path(u"elsewhere/far.dtt"_s), 21, 7);

    TSchemeSources sources = userOnly(m_user);
    sources.ProgramCustomFolder = custom;
    sources.Added = {path(u"elsewhere/far.dtt"_s), m_user + u"/uni.dtt"_s};
    TOstrelWindow w(sources);
    auto* list = part<QTreeWidget>(w, u"List_Schemes"_s);
    struct Row
    {
        QString file, front, back, rows, origin;
        bool ok;
        QString error;
        QString folder;
    };
    const QString user = u"用户方案"_s;
    const QList<Row> expected = {
        {u"ab\\xFF.dtt"_s, {}, {}, {}, user, false, u"文件名不是有效的 UTF-8"_s, m_user},
        {u"fifo.dtt"_s, {}, {}, {}, user, false, u"不是普通文件"_s, m_user},
        {u"gone.dtt"_s, {}, {}, {}, user, false, u"不存在"_s, m_user},
        {u"short.dtt"_s,
         {},
         {},
         {},
         user,
         false,
         u"文件只有 100 字节，方案文件应为 88012 字节"_s,
         m_user},
        {u"type66.dtt"_s, {}, {}, {}, user, false, u"方案类型 66 无效"_s, m_user},
        {u"uni.dtt"_s, u"Unicode"_s, u"Unicode"_s, u"1"_s, user, true, {}, m_user},
        {u"zero.dtt"_s, {}, {}, {}, user, false, u"0"_s, m_user},
        {u"繁简.dtt"_s, u"GBK"_s, u"Big5"_s, u"60"_s, user, true, {}, m_user},
        {u"韩日.DTT"_s, u"韩码"_s, u"日码"_s, u"22001"_s, user, true, {}, m_user},
        {u"mine.dtt"_s, u"GBK"_s, u"GBK"_s, u"4"_s, u"自定义"_s, true, {}, custom},
        {starter, u"GBK"_s, u"Big5"_s, u"2"_s, u"内置"_s, true, {}, custom},
        {u"far.dtt"_s, u"Big5"_s, u"GBK"_s, u"7"_s, u"添加"_s, true, {}, path(u"elsewhere"_s)},
    };
    QCOMPARE(list->topLevelItemCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        const Row& e = expected[i];
        QCOMPARE(item->text(0), e.file);
        QCOMPARE(item->text(1), e.front);
        QCOMPARE(item->text(2), e.back);
        QCOMPARE(item->text(3), e.rows);
        QCOMPARE(item->text(4), e.origin);
        QCOMPARE(item->text(5).isEmpty(), e.ok);
        QVERIFY2(item->text(5).contains(e.error), qPrintable(item->text(5)));
        QVERIFY2(!item->text(5).contains(u"Read beyond"_s), qPrintable(item->text(5)));
        // Each row says where its file is.
        QVERIFY2(item->toolTip(0).startsWith(QDir::toNativeSeparators(e.folder)),
                 qPrintable(item->toolTip(0)));
        // A scheme that does not load is shown but cannot be chosen.
        QCOMPARE(bool(item->flags() & Qt::ItemIsSelectable), e.ok);
        if (!e.ok)
            QVERIFY2(!item->text(5).contains(m_user), qPrintable(item->text(5)));
    }

    // Re-reading keeps the chosen scheme and shows what changed.
    chooseScheme(w, u"韩日.DTT"_s);
    QVERIFY(QFile::remove(m_user + u"/繁简.dtt"_s));
    writeScheme(m_user + u"/新.dtt"_s, 21, 3);
    QTest::mouseClick(part<QPushButton>(w, u"Button_Rescan"_s), Qt::LeftButton);
    QCOMPARE(list->topLevelItemCount(), expected.size());
    QVERIFY(list->findItems(u"繁简.dtt"_s, Qt::MatchExactly).isEmpty());
    const QList<QTreeWidgetItem*> added = list->findItems(u"新.dtt"_s, Qt::MatchExactly);
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first()->text(1), u"Big5"_s);
    QCOMPARE(list->selectedItems().size(), 1);
    QCOMPARE(list->selectedItems().first()->text(0), u"韩日.DTT"_s);
#endif
}

void TestOstrel::firstLoadableIsChosenAndConvertSaysWhyItIsGreyed()
{
    writeFile(m_user + u"/a-broken.dtt"_s, "x");
    writeScheme(m_user + u"/b.dtt"_s, 11, 1);
    writeScheme(m_user + u"/c.dtt"_s, 11, 1);
    writeFile(path(u"t.txt"_s), "A");
    TOstrelWindow w(userOnly(m_user));
    auto* convert = part<QPushButton>(w, u"Button_Convert"_s);
    auto* hint = part<QLabel>(w, u"Label_ConvertHint"_s);
    QCOMPARE(w.ChosenScheme()->FileName, u"b.dtt"_s);
    QVERIFY(!convert->isEnabled());
    QCOMPARE(hint->text(), u"请添加要转换的文本文件"_s);
    dropFiles(w, {path(u"t.txt"_s)});
    QVERIFY(convert->isEnabled());
    QCOMPARE(hint->text(), u"用“b”转换 1 个文件"_s);

    // Nothing chosen (the chosen one gone) chooses the first again; no
    // scheme at all says so.
    QVERIFY(QFile::remove(m_user + u"/b.dtt"_s));
    QTest::mouseClick(part<QPushButton>(w, u"Button_Rescan"_s), Qt::LeftButton);
    QCOMPARE(w.ChosenScheme()->FileName, u"c.dtt"_s);
    QVERIFY(QFile::remove(m_user + u"/c.dtt"_s));
    QTest::mouseClick(part<QPushButton>(w, u"Button_Rescan"_s), Qt::LeftButton);
    QCOMPARE(w.ChosenScheme(), nullptr);
    QVERIFY(!convert->isEnabled());
    QCOMPARE(hint->text(), u"没有可用的方案：请用“添加方案…”添加一个"_s);
    showAndWait(w);
    QVERIFY(hint->isVisible());
}

void TestOstrel::convertMenuFollowsTheList()
{
    writeScheme(m_user + u"/变化一.dtt"_s, 11, 1);
    writeScheme(m_user + u"/A&B.dtt"_s, 11, 1);
    writeFile(m_user + u"/坏.dtt"_s, "x");
    writeScheme(path(u"other.dtt"_s), 11, 1);
    TScriptedDialogs dialogs;
    TOstrelWindow w(userOnly(m_user));
    QCOMPARE(convertMenu(w), (QStringList{u"A&&B"_s, u"变化一"_s, u"[坏]"_s}));
    // The chosen scheme carries the mark.
    const auto checked = [&] {
        QStringList names;
        for (QAction* a : part<QMenu>(w, u"mn_Convert"_s)->actions())
            if (a->isChecked())
                names << a->text();
        return names;
    };
    QCOMPARE(checked(), QStringList{u"A&&B"_s});

    // Read again after the editor saved, and after 添加方案….
    QVERIFY(QFile::remove(m_user + u"/A&B.dtt"_s));
    QTest::mouseClick(part<QPushButton>(w, u"Button_Rescan"_s), Qt::LeftButton);
    QCOMPARE(convertMenu(w), (QStringList{u"变化一"_s, u"[坏]"_s}));
    dialogs.ChoosePath(path(u"other.dtt"_s));
    chooseFromMenu(w, u"mn_File"_s, u"添加方案…"_s);
    QCOMPARE(convertMenu(w), (QStringList{u"变化一"_s, u"[坏]"_s, u"-"_s, u"other"_s}));
    QCOMPARE(checked(), QStringList{u"other"_s});

    // With no text listed an item first asks for texts; cancelled, nothing
    // happens but the choice of scheme.
    dialogs.Cancel();
    chooseFromMenu(w, u"mn_Convert"_s, u"变化一"_s);
    const auto asked = dialogs.ShownOf(TScriptedDialogs::TKind::OpenFiles);
    QCOMPARE(asked.size(), 1);
    // Each entry shows its patterns once.
    QCOMPARE(
        QtNameFilters(asked[0].Settings.Filter),
        (QStringList{u"文本文件 (*.txt *.csv *.htm *.html *.xml *.ini)"_s, u"所有文件 (*)"_s}));
    QCOMPARE(QtNameFilters(dialogs.ShownOf(TScriptedDialogs::TKind::Open)[0].Settings.Filter),
             (QStringList{u"方案文件 (*.dtt)"_s, u"所有文件 (*)"_s}));
    QVERIFY(!w.IsConverting());
    QCOMPARE(w.ChosenScheme()->Name, u"变化一"_s);
    QCOMPARE(dialogs.Pending(), 0);

    // Two schemes of one name (a copy saved elsewhere) are told apart by
    // where they come from, and within one origin by their folder; the
    // item chosen converts with its own scheme.
    QVERIFY(QDir().mkpath(path(u"x"_s)) && QDir().mkpath(path(u"y"_s)));
    writeScheme(path(u"x/变化一.dtt"_s), 11, 1);
    writeScheme(path(u"y/变化一.dtt"_s), 11, 1);
    for (const char* folder : {"x", "y"}) {
        dialogs.ChoosePath(path(QString::fromLatin1(folder) + u"/变化一.dtt"_s));
        chooseFromMenu(w, u"mn_File"_s, u"添加方案…"_s);
    }
    const QString x = QDir::toNativeSeparators(path(u"x"_s)), y = QDir::toNativeSeparators(path(u"y"_s));
    QCOMPARE(convertMenu(w), (QStringList{u"变化一（用户方案）"_s, u"[坏]"_s, u"-"_s, u"other"_s,
                                          u"变化一（"_s + x + u"）"_s, u"变化一（"_s + y + u"）"_s}));
    dialogs.Cancel();
    chooseFromMenu(w, u"mn_Convert"_s, u"变化一（用户方案）"_s);
    QCOMPARE(w.ChosenScheme()->Path, QDir::toNativeSeparators(m_user + u"/变化一.dtt"_s));
}

void TestOstrel::editorsOwnExampleEndToEnd()
{
    // The editor's description: make a scheme whose first row is 我 and
    // 他 and whose second is 男 and 女, save it as 变化一.dtt, then run
    // 字码转换 → 变化一 in Ostrel. This suite's program folder is the
    // editor's too, so user/ is where it saves.
    const QString user = UserDir();
    QVERIFY(QDir(user).removeRecursively() && QDir().mkpath(user));
    writeFile(path(u"日记.txt"_s), gbk(u"我是男生。\r\n我们\r\n"_s));

    TWindow editor;
    TOstrelWindow ostrel(DefaultSchemeSources());
    std::string error;
    QVERIFY2(ostrel.OpenWindowLink(&error), error.c_str());
    QVERIFY(!convertMenu(ostrel).contains(u"变化一"_s));

    editor.showAndWait();
    const auto type = [&](int column, int row, const QString& text) {
        TCustomGrid* grid = editor.table.VisibleGrid(column);
        GuiKit::clickCell(grid, 1, row);
        GuiKit::typeText(grid, text);
    };
    type(1, 1, u"我"_s);
    type(2, 1, u"他"_s);
    type(1, 2, u"男"_s);
    type(2, 2, u"女"_s);
    GuiKit::clickCell(editor.table.VisibleGrid(1), 1, 3);
    editor.dialogs.ChoosePath(user + u"变化一.dtt"_s);
    editor.click(u"mn_SaveDxt");
    QCOMPARE(readFile(user + u"变化一.dtt"_s).size(), TCodes::FileSize);
    // Closing tells Ostrel, which reads its schemes again.
    showAndWait(ostrel);
    editor.form.close();
    QTRY_VERIFY(convertMenu(ostrel).contains(u"变化一"_s));

    editor.dialogs.ChooseFiles({path(u"日记.txt"_s)});
    QSignalSpy done(&ostrel, &TOstrelWindow::conversionFinished);
    chooseFromMenu(ostrel, u"mn_Convert"_s, u"变化一"_s);
    QVERIFY(done.wait(30000));
    QCOMPARE(CodePage::toUnicode(CodePage::GBK, readFile(path(u"日记.变化一.txt"_s))),
             u"他是女生。\r\n他们\r\n"_s);
    QVERIFY2(summaryOf(ostrel).contains(u"已转换 1 个文件，共替换 3 个字符"_s),
             qPrintable(summaryOf(ostrel)));
    QCOMPARE(editor.dialogs.Pending(), 0);
}

void TestOstrel::schemeSavedWhileTheEditorStaysOpenIsListed()
{
    // The editor's description: save, then run 字码转换 → 变化一, while the
    // editor stays open. The folders listed are watched; a save (its
    // temporary, then the rename) is one change.
    const QString user = UserDir();
    QVERIFY(QDir(user).removeRecursively() && QDir().mkpath(user));
    writeFile(path(u"日记.txt"_s), gbk(u"我是男生。"_s));
    QVERIFY(QDir().mkpath(path(u"方案库"_s)));
    testkit::WriteScheme(path(u"方案库/far.dtt"_s), 11, {AtoB});

    TWindow editor;
    TSchemeSources sources = DefaultSchemeSources();
    sources.Added = {path(u"方案库/far.dtt"_s)};
    TOstrelWindow ostrel(sources);
    showAndWait(ostrel);
    QSignalSpy read(&ostrel, &TOstrelWindow::schemesRead);

    editor.showAndWait();
    TCustomGrid* front = editor.table.VisibleGrid(1);
    TCustomGrid* back = editor.table.VisibleGrid(2);
    GuiKit::clickCell(front, 1, 1);
    GuiKit::typeText(front, u"我"_s);
    GuiKit::clickCell(back, 1, 1);
    GuiKit::typeText(back, u"他"_s);
    GuiKit::clickCell(front, 1, 2);
    editor.dialogs.ChoosePath(user + u"变化一.dtt"_s);
    editor.click(u"mn_SaveDxt");
    QTRY_VERIFY(convertMenu(ostrel).contains(u"变化一"_s));
    QTest::qWait(ostrel.SchemeSettleMs * 4);
    QCOMPARE(read.size(), 1);

    editor.dialogs.ChooseFiles({path(u"日记.txt"_s)});
    QSignalSpy done(&ostrel, &TOstrelWindow::conversionFinished);
    chooseFromMenu(ostrel, u"mn_Convert"_s, u"变化一"_s);
    QVERIFY(done.wait(30000));
    QCOMPARE(CodePage::toUnicode(CodePage::GBK, readFile(path(u"日记.变化一.txt"_s))),
             u"他是男生。"_s);

    // Renamed, then removed, in the file manager.
    QVERIFY(QFile::rename(user + u"变化一.dtt"_s, user + u"变化二.dtt"_s));
    QTRY_VERIFY(convertMenu(ostrel).contains(u"变化二"_s));
    QVERIFY(!convertMenu(ostrel).contains(u"变化一"_s));
    QVERIFY(QFile::remove(user + u"变化二.dtt"_s));
    QTRY_VERIFY(!convertMenu(ostrel).contains(u"变化二"_s));

    // An added scheme's own file written in place (a scheme with several
    // links is saved so), in its own folder.
    auto* list = part<QTreeWidget>(ostrel, u"List_Schemes"_s);
    const auto frontOf = [&](const QString& file) {
        const auto rows = list->findItems(file, Qt::MatchExactly, 0);
        return rows.size() == 1 ? rows.first()->text(1) : QString();
    };
    QCOMPARE(frontOf(u"far.dtt"_s), u"GBK"_s);
    const QString big5 = testkit::WriteScheme(path(u"big5.dtt"_s), 22, {AtoB});
    writeFile(path(u"方案库/far.dtt"_s), readFile(big5));
    QTRY_COMPARE(frontOf(u"far.dtt"_s), u"Big5"_s);

    // Our own temporaries and other files coming and going are no change.
    read.clear();
    writeFile(user + u".tvrabcdefgh.tmp"_s, "x");
    writeFile(path(u"方案库/notes.txt"_s), "x");
    QVERIFY(QFile::remove(user + u".tvrabcdefgh.tmp"_s));
    QTest::qWait(ostrel.SchemeSettleMs * 4);
    QCOMPARE(read.size(), 0);
    QCOMPARE(editor.dialogs.Pending(), 0);
}

void TestOstrel::schemeFromAnotherFolderConverts()
{
    QVERIFY(QDir().mkpath(path(u"方案库"_s)) && QDir().mkpath(path(u"texts"_s)));
    testkit::WriteScheme(path(u"方案库/ab.dtt"_s), 11, {AtoB});
    testkit::WriteScheme(path(u"方案库/ba.dtt"_s), 11, {{0x2042, 0x2041}});
    writeFile(path(u"texts/t.txt"_s), "AB");
    TScriptedDialogs dialogs;
    TOstrelWindow w(userOnly(m_user));
    QCOMPARE(w.ChosenScheme(), nullptr);

    // 添加方案… chooses it; the list says where it is.
    dialogs.ChoosePath(path(u"方案库/ab.dtt"_s));
    QTest::mouseClick(part<QPushButton>(w, u"Button_AddScheme"_s), Qt::LeftButton);
    QCOMPARE(w.ChosenScheme()->Path, QDir::toNativeSeparators(path(u"方案库/ab.dtt"_s)));
    auto* list = part<QTreeWidget>(w, u"List_Schemes"_s);
    QCOMPARE(list->selectedItems().first()->toolTip(0),
             QDir::toNativeSeparators(path(u"方案库"_s)));
    dropFiles(w, {path(u"texts/t.txt"_s)});
    QVERIFY(convertAndWait(w).contains(u"已转换 1 个文件"_s));
    QCOMPARE(readFile(path(u"texts/t.ab.txt"_s)), QByteArray("BB"));

    // A dropped scheme is added and chosen; a text dropped with it is listed.
    writeFile(path(u"texts/u.txt"_s), "AB");
    QTest::mouseClick(part<QPushButton>(w, u"Button_ClearFiles"_s), Qt::LeftButton);
    dropFiles(w, {path(u"方案库/ba.dtt"_s), path(u"texts/u.txt"_s)});
    QCOMPARE(w.ChosenScheme()->Name, u"ba"_s);
    QCOMPARE(w.Files(), QStringList{QDir::toNativeSeparators(path(u"texts/u.txt"_s))});
    QVERIFY(convertAndWait(w).contains(u"已转换 1 个文件"_s));
    QCOMPARE(readFile(path(u"texts/u.ba.txt"_s)), QByteArray("AA"));
    QCOMPARE(w.Schemes().size(), size_t(2));
    QCOMPARE(dialogs.Pending(), 0);
}

void TestOstrel::outputFolderNamedOrRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing typed") << QString() << u"请先选择输出文件夹。"_s;
    QTest::newRow("spaces only") << u"   "_s << u"请先选择输出文件夹。"_s;
    QTest::newRow("missing folder")
        << u"/nonexistent/out"_s << u"输出文件夹不存在：/nonexistent/out"_s;
#ifdef Q_OS_WIN
    // A file of the system's own, as /dev/null is elsewhere.
    const QString file =
        QDir::toNativeSeparators(QString::fromLocal8Bit(qgetenv("SystemRoot")) + u"\\win.ini"_s);
    QTest::newRow("a file") << file << u"不是文件夹："_s + file;
#else
    QTest::newRow("a file") << u"/dev/null"_s << u"不是文件夹：/dev/null"_s;
#endif
}

void TestOstrel::outputFolderNamedOrRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    writeScheme(m_user + u"/ab.dtt"_s, 11, 1);
    writeFile(path(u"one.txt"_s), "A");
    TScriptedDialogs dialogs;

    TOstrelWindow w(userOnly(m_user));
    chooseScheme(w, u"ab.dtt"_s);
    dropFiles(w, {path(u"one.txt"_s)});
    QTest::mouseClick(part<QRadioButton>(w, u"Radio_Folder"_s), Qt::LeftButton);
    QTest::keyClicks(part<QLineEdit>(w, u"Edit_OutputDir"_s), typed);
    QTest::mouseClick(part<QPushButton>(w, u"Button_Convert"_s), Qt::LeftButton);

    QCOMPARE(dialogs.Shown.size(), 1);
    QCOMPARE(dialogs.Shown[0].Text, message);
    QVERIFY(!w.IsConverting());
    QCOMPARE(namesIn(m_dir->path()), QStringList{u"one.txt"_s});
}

void TestOstrel::outputIsNeverWrittenOverAnInputAndSecondNamesAreSkipped()
{
    writeScheme(m_user + u"/s.dtt"_s, 11, 1);
    QVERIFY(QDir().mkpath(path(u"in"_s)) && QDir().mkpath(path(u"in2"_s)));
    // a.txt's output would be a.s.txt, which is an input itself.
    writeFile(path(u"in/a.txt"_s), "AAA");
    writeFile(path(u"in/a.s.txt"_s), "A input");
    // h2.txt is a second name (a hard link) of h.txt.
    writeFile(path(u"in/h.txt"_s), "hA");
    QVERIFY(testkit::HardLink(path(u"in/h.txt"_s), path(u"in/h2.txt"_s)));

    TOstrelWindow w(userOnly(m_user));
    chooseScheme(w, u"s.dtt"_s);
    dropFiles(w, {path(u"in/a.txt"_s), path(u"in/a.s.txt"_s), path(u"in/h.txt"_s),
                  path(u"in/h2.txt"_s), path(u"in/h.txt"_s)});
    // The same name once; the second name is listed, and skipped.
    QCOMPARE(w.Files().size(), 4);
    const QString summary = convertAndWait(w);
    QVERIFY2(summary.contains(u"已转换 2 个文件"_s), qPrintable(summary));
    QVERIFY2(summary.contains(u"失败 1 个文件：\n  "_s + path(u"in/a.txt"_s) + u"：输出文件 "_s +
                              path(u"in/a.s.txt"_s) + u" 就是输入文件，不能覆盖输入\n"_s),
             qPrintable(summary));
    QVERIFY2(summary.contains(u"跳过 1 个文件：\n  "_s + path(u"in/h2.txt"_s) + u"：与 "_s +
                              path(u"in/h.txt"_s) + u" 是同一个文件（另一个名字），跳过\n"_s),
             qPrintable(summary));
    QCOMPARE(readFile(path(u"in/a.s.txt"_s)), QByteArray("A input"));
    QCOMPARE(readFile(path(u"in/a.s.s.txt"_s)), QByteArray("B input"));
    QCOMPARE(readFile(path(u"in/h.s.txt"_s)), QByteArray("hB"));
    QVERIFY(!QFile::exists(path(u"in/h2.s.txt"_s)));

    // Two inputs of one name, into one output folder: the second is refused.
    writeFile(path(u"in2/a.txt"_s), "AA");
    QVERIFY(QDir().mkpath(path(u"out"_s)));
    QTest::mouseClick(part<QPushButton>(w, u"Button_ClearFiles"_s), Qt::LeftButton);
    dropFiles(w, {path(u"in/a.txt"_s), path(u"in2/a.txt"_s)});
    QTest::mouseClick(part<QRadioButton>(w, u"Radio_Folder"_s), Qt::LeftButton);
    QTest::keyClicks(part<QLineEdit>(w, u"Edit_OutputDir"_s), path(u"out"_s));
    const QString second = convertAndWait(w);
    QVERIFY2(second.contains(u"已转换 1 个文件"_s) && second.contains(u"同名"_s),
             qPrintable(second));
    QCOMPARE(readFile(path(u"out/a.s.txt"_s)), QByteArray("BBB"));
    QCOMPARE(namesIn(path(u"out"_s)), QStringList{u"a.s.txt"_s});
}

void TestOstrel::existingOutputsAreReplacedOnlyOnYes_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("oldOutput");
    QTest::addColumn<bool>("converted");
    QTest::newRow("yes replaces") << int(TAnswer::Yes) << QByteArray("BB") << true;
    QTest::newRow("no keeps them, converts the rest")
        << int(TAnswer::No) << QByteArray("old") << true;
    QTest::newRow("closed converts nothing") << int(TAnswer::Closed) << QByteArray("old") << false;
}

void TestOstrel::existingOutputsAreReplacedOnlyOnYes()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, oldOutput);
    QFETCH(bool, converted);
    writeScheme(m_user + u"/s.dtt"_s, 11, 1);
    writeFile(path(u"new.txt"_s), "AA");
    writeFile(path(u"old.txt"_s), "AA");
    writeFile(path(u"old.s.txt"_s), "old");
    TScriptedDialogs dialogs;
    TOstrelWindow w(userOnly(m_user));
    dropFiles(w, {path(u"new.txt"_s), path(u"old.txt"_s)});
    dialogs.Answer(TAnswer(answer));
    QSignalSpy done(&w, &TOstrelWindow::conversionFinished);
    QTest::mouseClick(part<QPushButton>(w, u"Button_Convert"_s), Qt::LeftButton);
    // One question, naming how many and which.
    const auto asked = dialogs.ShownOf(TScriptedDialogs::TKind::Question);
    QCOMPARE(asked.size(), 1);
    QVERIFY2(
        asked[0].Text.startsWith(u"有 1 个输出文件已经存在：\n  "_s + path(u"old.s.txt"_s) + u'\n'),
        qPrintable(asked[0].Text));
    QCOMPARE(w.IsConverting(), converted);
    if (converted)
        QVERIFY(done.wait(30000));
    QCOMPARE(readFile(path(u"old.s.txt"_s)), oldOutput);
    QCOMPARE(readFile(path(u"new.s.txt"_s)),
             converted ? QByteArray("BB") : QByteArray("<unreadable>"));
    if (answer == int(TAnswer::No))
        QVERIFY2(summaryOf(w).contains(u"跳过 1 个文件：\n  "_s + path(u"old.txt"_s) +
                                       u"：输出文件 "_s + path(u"old.s.txt"_s) +
                                       u" 已经存在，按选择保留，没有转换"_s),
                 qPrintable(summaryOf(w)));
}

void TestOstrel::replaceQuestionNamesTenAndCountsTheRest_data()
{
    QTest::addColumn<int>("existing");
    QTest::newRow("ten, all named") << 10;
    QTest::newRow("eleven, one counted") << 11;
}

void TestOstrel::replaceQuestionNamesTenAndCountsTheRest()
{
    QFETCH(int, existing);
    writeScheme(m_user + u"/s.dtt"_s, 11, 1);
    QStringList texts, outputs;
    for (int i = 1; i <= existing; ++i) {
        texts << path(u"t%1.txt"_s.arg(i, 2, 10, QChar(u'0')));
        outputs << path(u"t%1.s.txt"_s.arg(i, 2, 10, QChar(u'0')));
        writeFile(texts.last(), "A");
        writeFile(outputs.last(), "old");
    }
    TScriptedDialogs dialogs;
    TOstrelWindow w(userOnly(m_user));
    dropFiles(w, texts);
    dialogs.Answer(TAnswer::Closed);
    QTest::mouseClick(part<QPushButton>(w, u"Button_Convert"_s), Qt::LeftButton);
    const auto asked = dialogs.ShownOf(TScriptedDialogs::TKind::Question);
    QCOMPARE(asked.size(), 1);
    QString names;
    for (int i = 0; i < std::min(existing, 10); ++i)
        names += u"  "_s + outputs[i] + u'\n';
    if (existing > 10)
        names += u"  ……还有 %1 个\n"_s.arg(existing - 10);
    QCOMPARE(asked[0].Text, u"有 %1 个输出文件已经存在：\n"_s.arg(existing) + names +
                                u"要替换它们吗？\n选“否”保留这些文件，只转换其余的文件。"_s);
}

void TestOstrel::listReadAgainWhileTheReplaceQuestionIsOpen_data()
{
    // What reads the list again while the question waits for the user.
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("a second start hands over a scheme") << u"handover"_s;
    QTest::newRow("the editor's closing notice") << u"notice"_s;
    QTest::newRow("a scheme saved into user/") << u"saved"_s;
}

void TestOstrel::listReadAgainWhileTheReplaceQuestionIsOpen()
{
    // `Ostrel --scheme s.dtt a.txt`, 转换, 转换 again: the real question is
    // on the screen when the list is read again; 是 then converts with the
    // scheme it asked about.
    QFETCH(QString, meanwhile);
    writeScheme(m_user + u"/first.dtt"_s, 11, 1);
    testkit::WriteScheme(path(u"s.dtt"_s), 11, {AtoB});
    testkit::WriteScheme(path(u"t.dtt"_s), 11, {{0x2041, 0x2043}});
    writeFile(path(u"a.txt"_s), "AA");
    TOstrelWindow w(userOnly(m_user));
    std::string error;
    QVERIFY2(w.OpenWindowLink(&error), error.c_str());
    w.Open(ParseOstrelCommandLine({u"--scheme"_s, u"s.dtt"_s, u"a.txt"_s}, m_dir->path()).Open);
    showAndWait(w);
    QCOMPARE(convertAndWait(w).contains(u"已转换 1 个文件"_s), true);
    writeFile(path(u"a.s.txt"_s), "old");

    const auto window = WindowServices::FindTopWindow("TForm1", "Ostrel");
    QVERIFY(window != 0);
    const size_t before = w.Schemes().size();
    std::atomic<bool> sent{false};
    std::thread sender;
    const auto send = [&] {
        // From another program: the send waits for this window's answer.
        sender = std::thread([&, meanwhile, window] {
            if (meanwhile == u"handover"_s)
                WindowServices::SendWindowData(
                    window, OpenRequestKind,
                    EncodeOpenRequest(TOpenRequest{{path(u"t.dtt"_s)}, {}}));
            else
                WindowServices::SendWindowMessage(window, {1045, 0, 0});
            sent = true;
        });
    };
    QSignalSpy read(&w, &TOstrelWindow::schemesRead);
    TRealBox box;
    answerRealBox(
        &w, QMessageBox::Yes, box,
        [&] {
            if (meanwhile == u"saved"_s)
                writeScheme(m_user + u"/new.dtt"_s, 11, 1);
            else
                send();
        },
        [&] {
            return !read.isEmpty() && (meanwhile == u"saved"_s || sent) &&
                   (meanwhile == u"notice"_s || w.Schemes().size() > before);
        });
    QSignalSpy done(&w, &TOstrelWindow::conversionFinished);
    QTest::mouseClick(part<QPushButton>(w, u"Button_Convert"_s), Qt::LeftButton);
    if (sender.joinable())
        sender.join();
    QVERIFY2(box.Text.startsWith(u"有 1 个输出文件已经存在"_s), qPrintable(box.Text));
    QVERIFY(box.Clicked);
    QVERIFY(!read.isEmpty());
    QVERIFY(w.IsConverting());
    QVERIFY(done.wait(30000));
    QCOMPARE(readFile(path(u"a.s.txt"_s)), QByteArray("BB"));
    QVERIFY(!QFile::exists(path(u"a.t.txt"_s)));
}

void TestOstrel::textOfAnotherEncodingIsMarkedAndSkipped_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes skips it") << int(TAnswer::Yes);
    QTest::newRow("no converts it all the same") << int(TAnswer::No);
}

void TestOstrel::textOfAnotherEncodingIsMarkedAndSkipped()
{
    // The commonest mistake: a UTF-8 text given to a GBK scheme.
    QFETCH(int, answer);
    const QString schemeName = u"简转繁（GBK→Big5）"_s;
    testkit::WriteScheme(m_user + u'/' + schemeName + u".dtt"_s, 12, {{0xD5E2, 0xB36F}}); // 这→這
    const QString text = u"这是一个用来转换文字的程序，用户每天都要处理很多不同编码的文本文件。\n"_s.repeated(20);
    const QString utf8 = QDir::toNativeSeparators(path(u"utf8.txt"_s));
    const QString inGbk = QDir::toNativeSeparators(path(u"gbk.txt"_s));
    writeFile(utf8, text.toUtf8());
    writeFile(inGbk, gbk(text));
    TScriptedDialogs dialogs;
    TOstrelWindow w(userOnly(m_user));
    chooseScheme(w, schemeName + u".dtt"_s);
    dropFiles(w, {utf8, inGbk});

    // Marked in the list before anything is converted, its reason and the
    // scheme that fits it in the tool tip.
    auto* list = part<QListWidget>(w, u"List_Files"_s);
    const QString reason =
        u"看起来是 UTF-8 文本，方案的前列是 GBK；适合它的内置方案：简转繁（Unicode）"_s;
    QVERIFY(!list->item(0)->icon().isNull());
    QVERIFY2(list->item(0)->toolTip().contains(reason), qPrintable(list->item(0)->toolTip()));
    // The mouse resting on it shows that tool tip.
    const QPoint on = list->visualItemRect(list->item(0)).center();
    QHelpEvent rest(QEvent::ToolTip, on, list->viewport()->mapToGlobal(on));
    QApplication::sendEvent(list->viewport(), &rest);
    QTRY_COMPARE(QToolTip::text(), list->item(0)->toolTip());
    QToolTip::hideText();
    QVERIFY(list->item(1)->icon().isNull());
    QVERIFY2(list->item(1)->toolTip().contains(u"GBK 文本，可以用“"_s + schemeName + u"”转换"_s),
             qPrintable(list->item(1)->toolTip()));
    // The preview says it at the top, in words.
    chooseFile(w, 0);
    const QString said = part<QLabel>(w, u"Label_Preview"_s)->text();
    QVERIFY2(said.startsWith(u"这个文本看起来是 UTF-8 文本，方案的前列是 GBK：转换出来会是乱码，转换时跳过。"
                             u"适合它的内置方案：简转繁（Unicode）。\n"_s),
             qPrintable(said));

    dialogs.Answer(TAnswer(answer));
    const QString summary = convertAndWait(w);
    const auto asked = dialogs.ShownOf(TScriptedDialogs::TKind::Question);
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].Text.contains(u"  "_s + utf8 + u"："_s + reason + u'\n'), qPrintable(asked[0].Text));
    QVERIFY2(!asked[0].Text.contains(inGbk), qPrintable(asked[0].Text));
    const QString utf8Out = path(u"utf8."_s + schemeName + u".txt"_s);
    // The GBK text is converted: its first character by the row (這 in Big5).
    QVERIFY(readFile(path(u"gbk."_s + schemeName + u".txt"_s)).startsWith("\xB3\x6F"));
    if (answer == int(TAnswer::Yes)) {
        QVERIFY2(summary.contains(u"跳过 1 个文件：\n  "_s + utf8 + u"："_s + reason + u"，跳过"_s),
                 qPrintable(summary));
        QVERIFY(!QFileInfo::exists(utf8Out));
    } else {
        QVERIFY2(summary.contains(u"已转换 2 个文件"_s), qPrintable(summary));
        QVERIFY(QFileInfo::exists(utf8Out));
    }
}

void TestOstrel::outputNeverThroughALinkNorOverTheScheme()
{
#ifndef Q_OS_UNIX
    QSKIP("symbolic links need rights that Windows gives only to administrators");
#else
    // The output names are predictable: someone may have put a link under
    // one (to a file of ours elsewhere), or a second name of the scheme.
    writeScheme(m_user + u"/s.dtt"_s, 11, 1);
    const QByteArray scheme = readFile(m_user + u"/s.dtt"_s);
    QVERIFY(QDir().mkpath(path(u"in"_s)));
    writeFile(path(u"in/a.txt"_s), "AA");
    writeFile(path(u"in/b.txt"_s), "AA");
    writeFile(path(u"elsewhere.txt"_s), "mine");
    QVERIFY(QFile::link(path(u"elsewhere.txt"_s), path(u"in/a.s.txt"_s)));
    QVERIFY(::link(QFile::encodeName(m_user + u"/s.dtt"_s).constData(),
                   QFile::encodeName(path(u"in/b.s.txt"_s)).constData()) == 0);

    TScriptedDialogs dialogs;
    // Both names are taken: the question comes first.
    dialogs.Answer(TAnswer::Yes);
    TOstrelWindow w(userOnly(m_user));
    chooseScheme(w, u"s.dtt"_s);
    dropFiles(w, {path(u"in/a.txt"_s), path(u"in/b.txt"_s)});
    const QString summary = convertAndWait(w);
    QVERIFY2(summary.contains(u"失败 2 个文件"_s), qPrintable(summary));
    QVERIFY2(summary.contains(u"符号链接"_s), qPrintable(summary));
    QVERIFY2(summary.contains(u"方案文件"_s), qPrintable(summary));
    QCOMPARE(readFile(path(u"elsewhere.txt"_s)), QByteArray("mine"));
    QCOMPARE(readFile(m_user + u"/s.dtt"_s), scheme);
#endif
}

void TestOstrel::failingFilesDoNotStopTheOthersAndSummaryCounts()
{
#ifndef Q_OS_UNIX
    QSKIP("a FIFO among the texts is a POSIX thing");
#else
    writeScheme(m_user + u"/ab.dtt"_s, 11, 1);
    writeFile(path(u"one.txt"_s), "AxA");
    writeFile(path(u"gone.txt"_s), "A");
    QVERIFY(::mkfifo(QFile::encodeName(path(u"pipe.txt"_s)).constData(), 0600) == 0);
    writeFile(path(u"two.txt"_s), QByteArray(1000, 'A') + "\r\n");

    TOstrelWindow w(userOnly(m_user));
    chooseScheme(w, u"ab.dtt"_s);
    dropFiles(w,
              {path(u"one.txt"_s), path(u"gone.txt"_s), path(u"pipe.txt"_s), path(u"two.txt"_s)});
    QVERIFY(QFile::remove(path(u"gone.txt"_s)));
    const QString summary = convertAndWait(w);
    QVERIFY2(summary.contains(u"已转换 2 个文件，共替换 1002 个字符"_s), qPrintable(summary));
    // Every failure line is the file, then its reason; in the list's order.
    QVERIFY2(summary.contains(u"失败 2 个文件：\n  "_s + path(u"gone.txt"_s) + u"：不存在\n  "_s +
                              path(u"pipe.txt"_s) + u"：不是普通文件，不能转换\n"_s),
             qPrintable(summary));
    QCOMPARE(readFile(path(u"one.ab.txt"_s)), QByteArray("BxB"));
    QCOMPARE(readFile(path(u"two.ab.txt"_s)), QByteArray(1000, 'B') + "\r\n");
    QVERIFY(!QFile::exists(path(u"gone.ab.txt"_s)));
    QVERIFY(!QFile::exists(path(u"pipe.ab.txt"_s)));
    QCOMPARE(w.windowTitle(), u"Ostrel"_s);
    QCOMPARE(part<QProgressBar>(w, u"ProgressBar_Convert"_s)->value(), 1000);
#endif
}

void TestOstrel::cancelledConversionLeavesNoPartialOutput()
{
    writeScheme(m_user + u"/ab.dtt"_s, 11, 1);
    QVERIFY(QDir().mkpath(path(u"in"_s)));
    // Long enough that the cancel comes in the middle: a sparse file reads
    // fast but converts at the converter's own speed.
    {
        QFile big(path(u"in/big.txt"_s));
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64(4) << 30));
    }
    writeFile(path(u"in/after.txt"_s), "AAA");

    TOstrelWindow w(userOnly(m_user));
    chooseScheme(w, u"ab.dtt"_s);
    dropFiles(w, {path(u"in/big.txt"_s), path(u"in/after.txt"_s)});
    auto* bar = part<QProgressBar>(w, u"ProgressBar_Convert"_s);
    QSignalSpy moves(bar, &QProgressBar::valueChanged);
    QSignalSpy done(&w, &TOstrelWindow::conversionFinished);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(part<QPushButton>(w, u"Button_Convert"_s), Qt::LeftButton);
    QVERIFY(!part<QPushButton>(w, u"Button_Convert"_s)->isEnabled());
    // The window keeps working while the conversion runs: the bar moves.
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, 30000);
    QCOMPARE(w.windowTitle(), u"Ostrel"_s);
    QTest::mouseClick(part<QPushButton>(w, u"Button_Cancel"_s), Qt::LeftButton);
    QVERIFY(done.wait(30000));
    const qint64 ms = clock.elapsed();

    // after.txt is converted whole beside big.txt, or not started at all,
    // as the cores allow; big.txt leaves nothing.
    const QString summary = summaryOf(w);
    const bool afterDone = QFile::exists(path(u"in/after.ab.txt"_s));
    QVERIFY2(summary.startsWith(u"转换已取消。\n"_s), qPrintable(summary));
    QVERIFY2(summary.contains(afterDone ? u"已转换 1 个文件"_s : u"已转换 0 个文件"_s) &&
                 summary.contains(afterDone ? u"未转换 1 个文件"_s : u"未转换 2 个文件"_s),
             qPrintable(summary));
    const QStringList left = afterDone
                                 ? QStringList{u"after.ab.txt"_s, u"after.txt"_s, u"big.txt"_s}
                                 : QStringList{u"after.txt"_s, u"big.txt"_s};
    QCOMPARE(namesIn(path(u"in"_s)), left);
    if (afterDone)
        QCOMPARE(readFile(path(u"in/after.ab.txt"_s)), QByteArray("BBB"));
    QCOMPARE(w.windowTitle(), u"Ostrel"_s);
    QVERIFY(part<QPushButton>(w, u"Button_Convert"_s)->isEnabled());
    // At most 30 moves a second, the reset at the start and the end included.
    QVERIFY2(moves.size() <= 2 + ms * 30 / 1000, qPrintable(QString::number(moves.size())));
}

void TestOstrel::cancelAsTheLastFileFinishesSaysItWasKept()
{
    writeScheme(m_user + u"/ab.dtt"_s, 11, 1);
    writeFile(path(u"last.txt"_s), "AA");
    TOstrelWindow w(userOnly(m_user));
    dropFiles(w, {path(u"last.txt"_s)});
    QSignalSpy done(&w, &TOstrelWindow::conversionFinished);
    QTest::mouseClick(part<QPushButton>(w, u"Button_Convert"_s), Qt::LeftButton);
    // The file is written before the window hears that the run ended: the
    // cancel pressed now comes too late for it.
    QDeadlineTimer deadline(30000);
    while (!QFile::exists(path(u"last.ab.txt"_s)) && !deadline.hasExpired())
        QThread::msleep(2);
    QThread::msleep(100);
    QVERIFY(w.IsConverting());
    QTest::mouseClick(part<QPushButton>(w, u"Button_Cancel"_s), Qt::LeftButton);
    QVERIFY(done.wait(30000));
    QCOMPARE(readFile(path(u"last.ab.txt"_s)), QByteArray("BB"));
    const QString summary = summaryOf(w);
    QVERIFY2(summary.startsWith(u"转换完成：按下取消时，文件都已转换完毕。\n已转换 1 个文件"_s),
             qPrintable(summary));
    QVERIFY2(!summary.contains(u"已取消"_s), qPrintable(summary));
    QVERIFY2(part<QLabel>(w, u"Label_Status"_s)->text().contains(u"取消来得太晚"_s),
             qPrintable(part<QLabel>(w, u"Label_Status"_s)->text()));
}

void TestOstrel::closingDuringARunAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes closes and cancels") << int(TAnswer::Yes);
    QTest::newRow("no goes on") << int(TAnswer::No);
}

void TestOstrel::closingDuringARunAsks()
{
    QFETCH(int, answer);
    writeScheme(m_user + u"/ab.dtt"_s, 11, 1);
    {
        QFile big(path(u"big.txt"_s));
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64(4) << 30));
    }
    TScriptedDialogs dialogs;
    TOstrelWindow w(userOnly(m_user));
    dropFiles(w, {path(u"big.txt"_s)});
    QSignalSpy done(&w, &TOstrelWindow::conversionFinished);
    QTest::mouseClick(part<QPushButton>(w, u"Button_Convert"_s), Qt::LeftButton);
    QVERIFY(w.IsConverting());
    dialogs.Answer(TAnswer(answer));
    chooseFromMenu(w, u"mn_File"_s, u"退出"_s);
    const auto asked = dialogs.ShownOf(TScriptedDialogs::TKind::Question);
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].Text.startsWith(u"正在转换。关闭窗口会取消转换"_s),
             qPrintable(asked[0].Text));
    if (answer == int(TAnswer::Yes)) {
        QVERIFY(!w.isVisible());
        QVERIFY(done.wait(30000));
        QVERIFY(summaryOf(w).startsWith(u"转换已取消。"_s));
    } else {
        QVERIFY(w.isVisible());
        QVERIFY(w.IsConverting());
        QTest::mouseClick(part<QPushButton>(w, u"Button_Cancel"_s), Qt::LeftButton);
        QVERIFY(done.wait(30000));
    }
    QCOMPARE(namesIn(m_dir->path()), QStringList{u"big.txt"_s});
}

void TestOstrel::closeQuestionGoesWhenTheRunEnds()
{
    // The real question is on the screen when the run it asks about ends:
    // it goes away by itself, and the window stays with the summary.
    writeScheme(m_user + u"/ab.dtt"_s, 11, 1);
    {
        QFile big(path(u"big.txt"_s));
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64(4) << 30));
    }
    TOstrelWindow w(userOnly(m_user));
    dropFiles(w, {path(u"big.txt"_s)});
    auto* bar = part<QProgressBar>(w, u"ProgressBar_Convert"_s);
    QTest::mouseClick(part<QPushButton>(w, u"Button_Convert"_s), Qt::LeftButton);
    QVERIFY(w.IsConverting());
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, 30000);
    TRealBox box;
    // The run ends (here by its cancel) while the user reads the question.
    answerRealBox(
        &w, QMessageBox::No, box, [&] { w.CancelConversion(); }, [] { return false; });
    chooseFromMenu(w, u"mn_File"_s, u"退出"_s);
    QVERIFY2(box.Text.startsWith(u"正在转换。关闭窗口会取消转换"_s), qPrintable(box.Text));
    QVERIFY(!box.Clicked);
    QVERIFY(!w.IsConverting());
    QVERIFY(w.isVisible());
    QVERIFY(summaryOf(w).startsWith(u"转换已取消。"_s));
    // A cancelled run leaves no bar that looks half-way.
    QCOMPARE(bar->value(), 0);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // 清空 takes the summary of those files away too.
    QTest::mouseClick(part<QPushButton>(w, u"Button_ClearFiles"_s), Qt::LeftButton);
    QCOMPARE(summaryOf(w), QString());
}

void TestOstrel::runStartsByClearingLeftoversInItsOutputFolders()
{
    // What a killed run left beside its inputs and in its output folder:
    // temporaries of ours, nobody writing them any more. They go when the
    // next run starts, also when it then converts nothing (its input gone).
    // A backup of a file written in place is the only whole copy of it: it
    // stays, and the summary says where; one in the scheme folder is told
    // when Ostrel starts.
    writeScheme(m_user + u"/ab.dtt"_s, 11, 1);
    writeFile(m_user + u"/.old.dtt.telvora-backup"_s, "a scheme's old content");
    QVERIFY(QDir().mkpath(path(u"in"_s)) && QDir().mkpath(path(u"out"_s)));
    const QStringList leftovers = {path(u"in/.tvrkilled1a.tmp"_s), path(u"out/.tvrkilled2b.tmp"_s)};
    // Of a while ago: on Windows a temporary written in the last minute may be
    // a live save's, closed just before it gets its name.
    for (const QString& leftover : leftovers) {
        writeFile(leftover, QByteArray(5000, 'x'));
        testkit::MakeOld(leftover, 120);
    }
    const QString backup = path(u"in/.a.ab.txt.telvora-backup"_s);
    writeFile(backup, "only copy"); // never ours to remove

    TOstrelWindow w(userOnly(m_user));
    const QString start = part<QPlainTextEdit>(w, u"Memo_Summary"_s)->toPlainText();
    QVERIFY2(start.contains(QDir::toNativeSeparators(m_user + u"/old.dtt（备份："_s)), qPrintable(start));
    chooseScheme(w, u"ab.dtt"_s);
    for (const bool toFolder : {false, true}) {
        writeFile(path(u"in/a.txt"_s), "AA");
        QTest::mouseClick(part<QPushButton>(w, u"Button_ClearFiles"_s), Qt::LeftButton);
        dropFiles(w, {path(u"in/a.txt"_s)});
        if (toFolder) {
            QTest::mouseClick(part<QRadioButton>(w, u"Radio_Folder"_s), Qt::LeftButton);
            QTest::keyClicks(part<QLineEdit>(w, u"Edit_OutputDir"_s), path(u"out"_s));
        }
        QVERIFY(QFile::remove(path(u"in/a.txt"_s)));
        const QString summary = convertAndWait(w);
        QVERIFY(summary.contains(u"失败 1 个文件"_s));
        QCOMPARE(summary.contains(QDir::toNativeSeparators(backup)), !toFolder);
    }
    QCOMPARE(namesIn(path(u"in"_s)), QStringList{u".a.ab.txt.telvora-backup"_s});
    QCOMPARE(namesIn(path(u"out"_s)), QStringList{});
}

void TestOstrel::previewShowsTheChosenTextBeforeAndAfter()
{
    testkit::WriteScheme(m_user + u"/变化一.dtt"_s, 11, {WoTa, NanNv});
    testkit::WriteScheme(m_user + u"/变化二.dtt"_s, 11, {NanNv});
    writeFile(path(u"a.txt"_s), gbk(u"我是男生\r\n你好\r\n"_s));
    writeFile(path(u"b.txt"_s), gbk(u"男"_s));
    TOstrelWindow w(userOnly(m_user));
    auto* before = part<QPlainTextEdit>(w, u"Memo_PreviewBefore"_s);
    auto* after = part<QPlainTextEdit>(w, u"Memo_PreviewAfter"_s);
    auto* label = part<QLabel>(w, u"Label_Preview"_s);
    // (The list's order is the system's collation: pinyin puts 二 before 一
    // on Windows.)
    chooseScheme(w, u"变化一.dtt"_s);
    dropFiles(w, {path(u"a.txt"_s), path(u"b.txt"_s)});
    // The first text added is shown at once, with the chosen scheme.
    QCOMPARE(before->toPlainText(), u"我是男生\n你好\n"_s);
    QCOMPARE(after->toPlainText(), u"他是女生\n你好\n"_s);
    QCOMPARE(markedIn(before), u"我男"_s);
    QCOMPARE(markedIn(after), u"他女"_s);
    QVERIFY2(label->text().contains(u"a.txt 用“变化一”转换"_s) &&
                 label->text().contains(u"替换了 2 个字符"_s),
             qPrintable(label->text()));

    // It follows the scheme chosen and the text chosen; nothing is written.
    chooseScheme(w, u"变化二.dtt"_s);
    QCOMPARE(after->toPlainText(), u"我是女生\n你好\n"_s);
    QCOMPARE(markedIn(before), u"男"_s);
    chooseFile(w, 1);
    QCOMPARE(before->toPlainText(), u"男"_s);
    QCOMPARE(after->toPlainText(), u"女"_s);
    QCOMPARE(namesIn(m_dir->path()), (QStringList{u"a.txt"_s, u"b.txt"_s}));

    // A text that cannot be read says why.
    QVERIFY(QFile::remove(path(u"b.txt"_s)));
    chooseFile(w, 0);
    chooseFile(w, 1);
    QVERIFY2(label->text().startsWith(u"无法预览："_s) && label->text().contains(u"不存在"_s),
             qPrintable(label->text()));
    QVERIFY(before->toPlainText().isEmpty());
}

void TestOstrel::formsAndTranscodingFollowTheScheme()
{
    // 我 U+6211 → 他 U+4ED6; a UTF-16LE text without its mark.
    testkit::WriteScheme(m_user + u"/u.dtt"_s, 55, {{0x6211, 0x4ED6}});
    testkit::WriteScheme(m_user + u"/gb.dtt"_s, 12, {WoTa});
    const QString text = u"我a"_s;
    writeFile(path(u"u16.txt"_s), QByteArray(reinterpret_cast<const char*>(text.utf16()), 4));
    TOstrelWindow w(userOnly(m_user));
    auto* input = part<QComboBox>(w, u"Combo_InputForm"_s);
    auto* output = part<QComboBox>(w, u"Combo_OutputForm"_s);
    auto* transcode = part<QCheckBox>(w, u"Check_Transcode"_s);

    // GBK to Big5: what no row replaces goes to Big5 too, unless unticked;
    // the Unicode forms mean nothing here.
    chooseScheme(w, u"gb.dtt"_s);
    QVERIFY(transcode->isEnabled() && transcode->isChecked());
    QVERIFY(!input->isEnabled() && !output->isEnabled());

    chooseScheme(w, u"u.dtt"_s);
    QVERIFY(!transcode->isEnabled());
    QVERIFY(input->isEnabled() && output->isEnabled());
    QCOMPARE(input->currentData().toInt(), int(TUnicodeForm::Auto));
    QCOMPARE(output->currentData().toInt(), int(TUnicodeForm::Auto));
    dropFiles(w, {path(u"u16.txt"_s)});
    // Read as it is without a mark (UTF-8), nothing matches.
    QVERIFY(markedIn(part<QPlainTextEdit>(w, u"Memo_PreviewBefore"_s)).isEmpty());
    input->setCurrentIndex(input->findData(int(TUnicodeForm::Utf16LE)));
    QCOMPARE(part<QPlainTextEdit>(w, u"Memo_PreviewAfter"_s)->toPlainText(), u"他a"_s);
    output->setCurrentIndex(output->findData(int(TUnicodeForm::Utf16BE)));
    QVERIFY(convertAndWait(w).contains(u"共替换 1 个字符"_s));
    QCOMPARE(readFile(path(u"u16.u.txt"_s)), QByteArray("\x4E\xD6\x00\x61", 4));
}

void TestOstrel::commandLineAndSecondStartListAndChoose()
{
    writeScheme(m_user + u"/first.dtt"_s, 11, 1);
    writeScheme(path(u"s.dtt"_s), 11, 1);
    writeFile(path(u"a.txt"_s), "A");
    writeFile(path(u"b.txt"_s), "A");
    TOstrelWindow w(userOnly(m_user));
    // `Ostrel --scheme s.dtt a.txt` in the folder of both.
    w.Open(ParseOstrelCommandLine({u"--scheme"_s, u"s.dtt"_s, u"a.txt"_s}, m_dir->path()).Open);
    QCOMPARE(w.ChosenScheme()->Path, path(u"s.dtt"_s));
    QCOMPARE(w.Files(), QStringList{path(u"a.txt"_s)});

    // What a second start hands over: taken once answered, the list's
    // names kept, the scheme chosen.
    std::string error;
    QVERIFY2(w.OpenWindowLink(&error), error.c_str());
    const TOpenRequest request{{m_user + u"/first.dtt"_s}, {path(u"a.txt"_s), path(u"b.txt"_s)}};
    const auto window = WindowServices::FindTopWindow("TForm1", "Ostrel");
    QCOMPARE(WindowServices::SendWindowData(window, OpenRequestKind, EncodeOpenRequest(request)),
             std::optional<std::intptr_t>(OpenRequestTaken));
    QTRY_COMPARE(w.Files(), (QStringList{path(u"a.txt"_s), path(u"b.txt"_s)}));
    QCOMPARE(w.ChosenScheme()->FileName, u"first.dtt"_s);
    // Anything else is refused and changes nothing.
    QCOMPARE(WindowServices::SendWindowData(window, OpenRequestKind, "garbage"),
             std::optional<std::intptr_t>(0));
    QCOMPARE(
        WindowServices::SendWindowData(window, OpenRequestKind + 1, EncodeOpenRequest(request)),
        std::optional<std::intptr_t>(0));
    QCoreApplication::processEvents();
    QCOMPARE(w.Files().size(), 2);
}

void TestOstrel::schemeThatCannotBeUsedIsSaidBesideTexts_data()
{
    QTest::addColumn<QByteArray>("scheme"); // s.dtt's bytes; empty: no such file
    QTest::addColumn<QString>("said");
    QTest::newRow("missing") << QByteArray() << u"方案文件不存在："_s;
    QTest::newRow("too short") << QByteArray(100, '\x0B') << u"方案 s.dtt 不能用：文件只有 100 字节"_s;
}

void TestOstrel::schemeThatCannotBeUsedIsSaidBesideTexts()
{
    // `Ostrel --scheme s.dtt a.txt`, or a drop of both, with a scheme that
    // cannot be used: the status says so beside the texts' own note, which
    // would otherwise replace it, and the scheme chosen before stays chosen.
    QFETCH(QByteArray, scheme);
    QFETCH(QString, said);
    writeScheme(m_user + u"/first.dtt"_s, 11, 1);
    QFile::remove(path(u"s.dtt"_s));
    if (!scheme.isEmpty())
        writeFile(path(u"s.dtt"_s), scheme);
    writeFile(path(u"a.txt"_s), "A");
    TOstrelWindow w(userOnly(m_user));
    w.Open(ParseOstrelCommandLine({u"--scheme"_s, u"s.dtt"_s, u"a.txt"_s}, m_dir->path()).Open);
    QCOMPARE(w.Files(), QStringList{path(u"a.txt"_s)});
    QCOMPARE(w.ChosenScheme()->FileName, u"first.dtt"_s);
    const QString status = part<QLabel>(w, u"Label_Status"_s)->text();
    QVERIFY2(status.contains(said), qPrintable(status));
    QVERIFY2(status.contains(u"添加了 1 个文件"_s), qPrintable(status));

    // A second start naming the same text, which is listed already: the
    // scheme's trouble is said once, and nothing else.
    w.Open(ParseOstrelCommandLine({u"--scheme"_s, u"s.dtt"_s, u"a.txt"_s}, m_dir->path()).Open);
    const QString again = part<QLabel>(w, u"Label_Status"_s)->text();
    QCOMPARE(again.count(said), 1);
    QVERIFY2(!again.contains(u'；'), qPrintable(again));

    // The scheme dropped on the window with a text: said the same way.
    writeFile(path(u"b.txt"_s), "B");
    dropFiles(w, {path(u"s.dtt"_s), path(u"b.txt"_s)});
    QCOMPARE(w.Files().size(), 2);
    QCOMPARE(w.ChosenScheme()->FileName, u"first.dtt"_s);
    const QString dropped = part<QLabel>(w, u"Label_Status"_s)->text();
    QVERIFY2(dropped.contains(said), qPrintable(dropped));
    QVERIFY2(dropped.contains(u"添加了 1 个文件"_s), qPrintable(dropped));
}

void TestOstrel::editorClosingNoticeIsAnsweredAndRereadsTheFolder()
{
    writeScheme(m_user + u"/one.dtt"_s, 11, 1);

    TOstrelWindow w(userOnly(m_user));
    std::string error;
    QVERIFY2(w.OpenWindowLink(&error), error.c_str());
    const auto window = WindowServices::FindTopWindow("TForm1", "Ostrel");
    QVERIFY(window != 0);
    QCOMPARE(WindowServices::FindTopWindow("TForm1", "Ostrel - one.txt"),
             WindowServices::THandle(0));

    writeScheme(m_user + u"/two.dtt"_s, 11, 1);
    // Another message, or 1045 with other parameters, is answered and ignored.
    QCOMPARE(WindowServices::SendWindowMessage(window, {1045, 1, 0}),
             std::optional<std::intptr_t>(0));
    QCOMPARE(WindowServices::SendWindowMessage(window, {1046, 0, 0}),
             std::optional<std::intptr_t>(0));
    QCoreApplication::processEvents();
    QCOMPARE(w.Schemes().size(), size_t(1));
    // Answered at once, and the folder is read once the sender has its answer.
    QCOMPARE(WindowServices::SendWindowMessage(window, {1045, 0, 0}),
             std::optional<std::intptr_t>(0));
    QTRY_COMPARE(w.Schemes().size(), size_t(2));

    // Restoring shows the window normally.
    w.showMinimized();
    QVERIFY(WindowServices::RestoreTopWindow(window));
    QTRY_VERIFY(w.isVisible() && !w.isMinimized());

    // A second window of the same name cannot open while this one lives.
    TOstrelWindow second(userOnly(m_user));
    QVERIFY(!second.OpenWindowLink(&error));
}

namespace {

// How often the window read its schemes: its "schemes N" lines.
std::atomic<int> g_readings{0};
QtMessageHandler g_previousHandler = nullptr;

void countReadings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (context.category && qstrcmp(context.category, "telvora.ostrel.window") == 0) {
        if (text.startsWith(u"schemes "))
            ++g_readings;
        return;
    }
    g_previousHandler(type, context, text);
}

} // namespace

void TestOstrel::floodOfClosingNoticesIsFewReadings()
{
    // Each notice is answered at once; those that come while a reading is
    // due are that reading (a flood once read the folder for every one).
    writeScheme(m_user + u"/one.dtt"_s, 11, 1);
    TOstrelWindow w(userOnly(m_user));
    std::string error;
    QVERIFY2(w.OpenWindowLink(&error), error.c_str());
    const auto window = WindowServices::FindTopWindow("TForm1", "Ostrel");
    QVERIFY(window != 0);
    QLoggingCategory::setFilterRules(u"telvora.ostrel.window.info=true"_s);
    g_readings = 0;
    g_previousHandler = qInstallMessageHandler(countReadings);
    const auto restore = qScopeGuard([] {
        qInstallMessageHandler(g_previousHandler);
        QLoggingCategory::setFilterRules(QString());
    });
    writeScheme(m_user + u"/two.dtt"_s, 11, 1);

    constexpr int Notices = 1000;
    std::atomic<int> answered{0};
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (int k = 0; k < Notices; ++k)
            if (WindowServices::SendWindowMessage(window, {1045, 0, 0}) == std::intptr_t(0))
                ++answered;
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 120000);
    sender.join();
    QCOMPARE(answered.load(), Notices);
    QTRY_COMPARE(w.Schemes().size(), size_t(2));
    QTest::qWait(200);
    const int readings = g_readings.load();
    QVERIFY2(readings >= 1 && readings <= Notices / 10,
             qPrintable(QString::number(readings) + u" readings"_s));
}

void TestOstrel::helpAndAboutAnswer()
{
    TScriptedDialogs dialogs;
    TRecordingShell shell;
    const TShellOverride useShell(shell);
    const QString page = QDir::toNativeSeparators(AppDir() + u"help/converter.html"_s);
    QVERIFY(QDir().mkpath(AppDir() + u"help"_s));
    writeFile(page, "<html></html>");
    TOstrelWindow w(userOnly(m_user));
    chooseFromMenu(w, u"mn_HelpMenu"_s, u"帮助"_s);
    QCOMPARE(shell.OpenedDocuments, QStringList{page});
    // This folder has no about-box library: the command says so.
    chooseFromMenu(w, u"mn_HelpMenu"_s, u"关于"_s);
    QCOMPARE(dialogs.Shown.size(), 1);
    QVERIFY2(dialogs.Shown[0].Text.startsWith(u"关于对话框不可用"_s),
             qPrintable(dialogs.Shown[0].Text));
    QVERIFY(QFile::remove(page));
    chooseFromMenu(w, u"mn_HelpMenu"_s, u"帮助"_s);
    QCOMPARE(dialogs.Shown.last().Text, u"找不到帮助页面 "_s + page + u"。"_s);
}

QTEST_MAIN(TestOstrel)
#include "tst_ostrel.moc"
