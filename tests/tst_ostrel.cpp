// Ostrel's window on the offscreen platform: the scheme list, the output
// names, conversions with failing and cancelled files, and what other
// programs send to its window.

#include "Batch.h"
#include "Codes.h"
#include "Files.h"
#include "OstrelWindow.h"
#include "Schemes.h"
#include "ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr TCodePair AtoB{0x2041, 0x2042}; // 'A' -> 'B' in a double-byte column

// A scheme file of Type with Count rows (the first of them 'A' -> 'B').
void writeScheme(const QString& path, int type, int count)
{
    testkit::WriteScheme(path, type, {AtoB}, count);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file name in Folder, hidden ones (our temporaries) included.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

template <typename T> T* part(const TOstrelWindow& w, const QString& name)
{
    auto* found = w.findChild<T*>(name);
    if (!found)
        throw std::runtime_error("Ostrel has no " + name.toStdString());
    return found;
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
    if (!w.isVisible()) {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    auto* list = part<QTreeWidget>(w, u"List_Schemes"_s);
    const QList<QTreeWidgetItem*> rows = list->findItems(fileName, Qt::MatchExactly, 0);
    QVERIFY2(rows.size() == 1, qPrintable(fileName));
    list->scrollToItem(rows.first());
    const QRect r = list->visualItemRect(rows.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(list->selectedItems(), rows);
}

// Clicks Convert and waits for the summary.
QString convertAndWait(TOstrelWindow& w)
{
    QSignalSpy done(&w, &TOstrelWindow::conversionFinished);
    auto* convert = part<QPushButton>(w, u"Button_Convert"_s);
    if (!convert->isEnabled())
        return u"<convert disabled>"_s;
    QTest::mouseClick(convert, Qt::LeftButton);
    if (!done.wait(60000))
        return u"<no end>"_s;
    return part<QPlainTextEdit>(w, u"Memo_Summary"_s)->toPlainText();
}

} // namespace

class TestOstrel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void schemeListShowsEveryFileWithItsEncodingsRowsOrError();
    void emptyFolderNoticeGoesWhenSchemesArrive();
    void outputFolderNamedOrRefused_data();
    void outputFolderNamedOrRefused();
    void outputNames_data();
    void outputNames();
    void outputIsNeverWrittenOverAnInput();
    void outputNeverThroughALinkNorOverTheScheme();
    void failingFilesDoNotStopTheOthersAndSummaryCounts();
    void cancelledConversionLeavesNoPartialOutput();
    void runStartsByClearingLeftoversInItsOutputFolders();
    void editorClosingNoticeIsAnsweredAndRereadsTheFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_user;
    QString path(const QString& name) const { return m_dir->filePath(name); }
};

void TestOstrel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_user = path(u"user"_s);
    QVERIFY(QDir().mkpath(m_user));
}

void TestOstrel::schemeListShowsEveryFileWithItsEncodingsRowsOrError()
{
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

    TOstrelWindow w(m_user);
    auto* list = part<QTreeWidget>(w, u"List_Schemes"_s);
    struct Row { QString file, front, back, rows; bool ok; QString error; };
    const QList<Row> expected = {
        {u"ab\\xFF.dtt"_s, {}, {}, {}, false, u"不是有效的 UTF-8"_s},
        {u"fifo.dtt"_s, {}, {}, {}, false, u"不是普通文件"_s},
        {u"gone.dtt"_s, {}, {}, {}, false, u"不存在"_s},
        {u"short.dtt"_s, {}, {}, {}, false, u"Read beyond end of file"_s},
        {u"type66.dtt"_s, {}, {}, {}, false, u"方案类型 66 无效"_s},
        {u"uni.dtt"_s, u"Unicode"_s, u"Unicode"_s, u"1"_s, true, {}},
        {u"zero.dtt"_s, {}, {}, {}, false, u"0"_s},
        {u"繁简.dtt"_s, u"GBK"_s, u"Big5"_s, u"60"_s, true, {}},
        {u"韩日.DTT"_s, u"韩码"_s, u"日码"_s, u"22001"_s, true, {}},
    };
    QCOMPARE(list->topLevelItemCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        const Row& e = expected[i];
        QCOMPARE(item->text(0), e.file);
        QCOMPARE(item->text(1), e.front);
        QCOMPARE(item->text(2), e.back);
        QCOMPARE(item->text(3), e.rows);
        QCOMPARE(item->text(4).isEmpty(), e.ok);
        QVERIFY2(item->text(4).contains(e.error), qPrintable(item->text(4)));
        // A scheme that does not load is shown but cannot be chosen.
        QCOMPARE(bool(item->flags() & Qt::ItemIsSelectable), e.ok);
        if (!e.ok)
            QVERIFY2(!item->text(4).contains(m_user), qPrintable(item->text(4)));
    }

    // Re-reading keeps the chosen scheme and shows what changed.
    chooseScheme(w, u"韩日.DTT"_s);
    QVERIFY(QFile::remove(m_user + u"/uni.dtt"_s));
    writeScheme(m_user + u"/新.dtt"_s, 21, 3);
    QTest::mouseClick(part<QPushButton>(w, u"Button_Rescan"_s), Qt::LeftButton);
    QCOMPARE(list->topLevelItemCount(), expected.size());
    QVERIFY(list->findItems(u"uni.dtt"_s, Qt::MatchExactly).isEmpty());
    const QList<QTreeWidgetItem*> added = list->findItems(u"新.dtt"_s, Qt::MatchExactly);
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first()->text(1), u"Big5"_s);
    QCOMPARE(list->selectedItems().size(), 1);
    QCOMPARE(list->selectedItems().first()->text(0), u"韩日.DTT"_s);
}

void TestOstrel::emptyFolderNoticeGoesWhenSchemesArrive()
{
    const QString none = u"方案文件夹里没有方案文件（*.dtt）。"_s;
    TOstrelWindow w(m_user);
    auto* status = part<QLabel>(w, u"Label_Status"_s);
    auto* rescan = part<QPushButton>(w, u"Button_Rescan"_s);
    QCOMPARE(status->text(), none);

    // The editor has saved a scheme; the folder is read again.
    writeScheme(m_user + u"/新.dtt"_s, 12, 3);
    QTest::mouseClick(rescan, Qt::LeftButton);
    QCOMPARE(part<QTreeWidget>(w, u"List_Schemes"_s)->topLevelItemCount(), 1);
    QVERIFY2(!status->text().contains(none), qPrintable(status->text()));

    QVERIFY(QFile::remove(m_user + u"/新.dtt"_s));
    QTest::mouseClick(rescan, Qt::LeftButton);
    QCOMPARE(status->text(), none);
}

void TestOstrel::outputFolderNamedOrRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing typed") << QString() << u"请先选择输出文件夹。"_s;
    QTest::newRow("spaces only") << u"   "_s << u"请先选择输出文件夹。"_s;
    QTest::newRow("missing folder") << u"/nonexistent/out"_s
                                    << u"输出文件夹不存在：/nonexistent/out"_s;
    QTest::newRow("a file") << u"/dev/null"_s << u"不是文件夹：/dev/null"_s;
}

void TestOstrel::outputFolderNamedOrRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    writeScheme(m_user + u"/ab.dtt"_s, 11, 1);
    writeFile(path(u"one.txt"_s), "A");
    TScriptedDialogs dialogs;
    TDialogs* previous = SetDialogs(&dialogs);
    const auto restore = qScopeGuard([previous] { SetDialogs(previous); });

    TOstrelWindow w(m_user);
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

void TestOstrel::outputNames_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("output");
    QTest::newRow("beside") << u"/t/a.txt"_s << QString() << u"/t/a.繁简.txt"_s;
    QTest::newRow("last extension") << u"/t/x.tar.gz"_s << QString() << u"/t/x.tar.繁简.gz"_s;
    QTest::newRow("no extension") << u"/t/README"_s << QString() << u"/t/README.繁简"_s;
    QTest::newRow("leading dot") << u"/t/.profile"_s << QString() << u"/t/.profile.繁简"_s;
    QTest::newRow("dot in folder") << u"/t.d/name"_s << QString() << u"/t.d/name.繁简"_s;
    QTest::newRow("folder") << u"/t/a.txt"_s << u"/out"_s << u"/out/a.繁简.txt"_s;
}

void TestOstrel::outputNames()
{
    QFETCH(QString, input);
    QFETCH(QString, folder);
    QFETCH(QString, output);
    QCOMPARE(QDir::fromNativeSeparators(OutputPathFor(input, u"繁简"_s, folder)), output);
}

void TestOstrel::outputIsNeverWrittenOverAnInput()
{
    writeScheme(m_user + u"/s.dtt"_s, 11, 1);
    QVERIFY(QDir().mkpath(path(u"in"_s)) && QDir().mkpath(path(u"in2"_s)));
    // a.txt's output would be a.s.txt, which is an input itself.
    writeFile(path(u"in/a.txt"_s), "AAA");
    writeFile(path(u"in/a.s.txt"_s), "A input");
    // h.s.txt exists as a second name of the input h.txt.
    writeFile(path(u"in/h.txt"_s), "hA");
    QVERIFY(::link(QFile::encodeName(path(u"in/h.txt"_s)).constData(),
                   QFile::encodeName(path(u"in/h.s.txt"_s)).constData()) == 0);

    TOstrelWindow w(m_user);
    chooseScheme(w, u"s.dtt"_s);
    dropFiles(w, {path(u"in/a.txt"_s), path(u"in/a.s.txt"_s), path(u"in/h.txt"_s)});
    QCOMPARE(w.Files().size(), 3);
    const QString summary = convertAndWait(w);
    QVERIFY2(summary.contains(u"已转换 1 个文件"_s), qPrintable(summary));
    QVERIFY2(summary.contains(u"失败 2 个文件"_s), qPrintable(summary));
    QVERIFY2(summary.count(u"不能覆盖输入"_s) == 2, qPrintable(summary));
    QCOMPARE(readFile(path(u"in/a.s.txt"_s)), QByteArray("A input"));
    QCOMPARE(readFile(path(u"in/h.txt"_s)), QByteArray("hA"));
    QCOMPARE(readFile(path(u"in/a.s.s.txt"_s)), QByteArray("B input"));

    // Two inputs of one name, into one output folder: the second is refused.
    writeFile(path(u"in2/a.txt"_s), "AA");
    QVERIFY(QDir().mkpath(path(u"out"_s)));
    QTest::mouseClick(part<QPushButton>(w, u"Button_ClearFiles"_s), Qt::LeftButton);
    dropFiles(w, {path(u"in/a.txt"_s), path(u"in2/a.txt"_s)});
    QTest::mouseClick(part<QRadioButton>(w, u"Radio_Folder"_s), Qt::LeftButton);
    QTest::keyClicks(part<QLineEdit>(w, u"Edit_OutputDir"_s), path(u"out"_s));
    const QString second = convertAndWait(w);
    QVERIFY2(second.contains(u"已转换 1 个文件"_s) && second.contains(u"同名"_s), qPrintable(second));
    QCOMPARE(readFile(path(u"out/a.s.txt"_s)), QByteArray("BBB"));
    QCOMPARE(namesIn(path(u"out"_s)), QStringList{u"a.s.txt"_s});
}

void TestOstrel::outputNeverThroughALinkNorOverTheScheme()
{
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

    TOstrelWindow w(m_user);
    chooseScheme(w, u"s.dtt"_s);
    dropFiles(w, {path(u"in/a.txt"_s), path(u"in/b.txt"_s)});
    const QString summary = convertAndWait(w);
    QVERIFY2(summary.contains(u"失败 2 个文件"_s), qPrintable(summary));
    QVERIFY2(summary.contains(u"符号链接"_s), qPrintable(summary));
    QVERIFY2(summary.contains(u"方案文件"_s), qPrintable(summary));
    QCOMPARE(readFile(path(u"elsewhere.txt"_s)), QByteArray("mine"));
    QCOMPARE(readFile(m_user + u"/s.dtt"_s), scheme);
}

void TestOstrel::failingFilesDoNotStopTheOthersAndSummaryCounts()
{
    writeScheme(m_user + u"/ab.dtt"_s, 11, 1);
    writeFile(path(u"one.txt"_s), "AxA");
    writeFile(path(u"gone.txt"_s), "A");
    QVERIFY(::mkfifo(QFile::encodeName(path(u"pipe.txt"_s)).constData(), 0600) == 0);
    writeFile(path(u"two.txt"_s), QByteArray(1000, 'A') + "\r\n");

    TOstrelWindow w(m_user);
    chooseScheme(w, u"ab.dtt"_s);
    dropFiles(w, {path(u"one.txt"_s), path(u"gone.txt"_s), path(u"pipe.txt"_s), path(u"two.txt"_s)});
    QVERIFY(QFile::remove(path(u"gone.txt"_s)));
    const QString summary = convertAndWait(w);
    QVERIFY2(summary.contains(u"已转换 2 个文件，共替换 1002 个字符"_s), qPrintable(summary));
    QVERIFY2(summary.contains(u"失败 2 个文件"_s), qPrintable(summary));
    QVERIFY2(summary.contains(u"\n  " + QDir::toNativeSeparators(path(u"gone.txt"_s)) + u"不存在\n"),
             qPrintable(summary));
    QVERIFY2(summary.contains(u"不是普通文件"_s), qPrintable(summary));
    QCOMPARE(readFile(path(u"one.ab.txt"_s)), QByteArray("BxB"));
    QCOMPARE(readFile(path(u"two.ab.txt"_s)), QByteArray(1000, 'B') + "\r\n");
    QVERIFY(!QFile::exists(path(u"gone.ab.txt"_s)));
    QVERIFY(!QFile::exists(path(u"pipe.ab.txt"_s)));
    QCOMPARE(w.windowTitle(), u"Ostrel"_s);
    QCOMPARE(part<QProgressBar>(w, u"ProgressBar_Convert"_s)->value(), 1000);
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

    TOstrelWindow w(m_user);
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

    const QString summary = part<QPlainTextEdit>(w, u"Memo_Summary"_s)->toPlainText();
    QVERIFY2(summary.contains(u"已取消"_s) && summary.contains(u"已转换 0 个文件"_s) &&
                 summary.contains(u"未转换 2 个文件"_s),
             qPrintable(summary));
    QCOMPARE(namesIn(path(u"in"_s)), (QStringList{u"after.txt"_s, u"big.txt"_s}));
    QCOMPARE(w.windowTitle(), u"Ostrel"_s);
    QVERIFY(part<QPushButton>(w, u"Button_Convert"_s)->isEnabled());
    // At most 30 moves a second, the reset at the start and the end included.
    QVERIFY2(moves.size() <= 2 + ms * 30 / 1000, qPrintable(QString::number(moves.size())));
}

void TestOstrel::runStartsByClearingLeftoversInItsOutputFolders()
{
    // What a killed run left beside its inputs and in its output folder:
    // temporaries of ours, nobody writing them any more. They go when the
    // next run starts, also when it then converts nothing (its input gone).
    writeScheme(m_user + u"/ab.dtt"_s, 11, 1);
    QVERIFY(QDir().mkpath(path(u"in"_s)) && QDir().mkpath(path(u"out"_s)));
    const QStringList leftovers = {path(u"in/.tvrkilled1a.tmp"_s), path(u"out/.tvrkilled2b.tmp"_s)};
    for (const QString& leftover : leftovers) {
        writeFile(leftover, QByteArray(5000, 'x'));
        testkit::MakeOld(leftover, 120);
    }
    writeFile(path(u"in/.tvrkilled3c.bak"_s), "only copy"); // never ours to remove

    TOstrelWindow w(m_user);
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
        QVERIFY(convertAndWait(w).contains(u"失败 1 个文件"_s));
    }
    QCOMPARE(namesIn(path(u"in"_s)), QStringList{u".tvrkilled3c.bak"_s});
    QCOMPARE(namesIn(path(u"out"_s)), QStringList{});
}

void TestOstrel::editorClosingNoticeIsAnsweredAndRereadsTheFolder()
{
    QTemporaryDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    writeScheme(m_user + u"/one.dtt"_s, 11, 1);

    TOstrelWindow w(m_user);
    std::string error;
    QVERIFY2(w.OpenWindowLink(&error), error.c_str());
    const auto window = WindowServices::FindTopWindow("TForm1", "Ostrel");
    QVERIFY(window != 0);
    QCOMPARE(WindowServices::FindTopWindow("TForm1", "Ostrel - one.txt"), WindowServices::THandle(0));

    writeScheme(m_user + u"/two.dtt"_s, 11, 1);
    // Another message, or 1045 with other parameters, is answered and ignored.
    QCOMPARE(WindowServices::SendWindowMessage(window, {1045, 1, 0}), std::optional<std::intptr_t>(0));
    QCOMPARE(WindowServices::SendWindowMessage(window, {1046, 0, 0}), std::optional<std::intptr_t>(0));
    QCoreApplication::processEvents();
    QCOMPARE(w.Schemes().size(), size_t(1));
    // Answered at once, and the folder is read once the sender has its answer.
    QCOMPARE(WindowServices::SendWindowMessage(window, {1045, 0, 0}), std::optional<std::intptr_t>(0));
    QTRY_COMPARE(w.Schemes().size(), size_t(2));

    // Restoring shows the window normally.
    w.showMinimized();
    QVERIFY(WindowServices::RestoreTopWindow(window));
    QTRY_VERIFY(w.isVisible() && !w.isMinimized());

    // A second window of the same name cannot open while this one lives.
    TOstrelWindow second(m_user);
    QVERIFY(!second.OpenWindowLink(&error));
    qunsetenv("XDG_RUNTIME_DIR");
}

QTEST_MAIN(TestOstrel)
#include "tst_ostrel.moc"
