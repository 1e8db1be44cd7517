// Takes the README's pictures of Ostrel in a folder: ostrel.png (the window
// after converting three chapters with a built-in scheme, the preview of the
// first), ostrel-menu.png (the 字码转换 menu open) and ostrel-question.png
// (the question before replacing outputs), and ostrel-encoding.png (a UTF-8
// text among them, marked, skipped, its reason in the summary and the
// preview). The built-in schemes are the
// build's own (bin/custom/). Needs a real X display, for instance:
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bin/ostrel-screenshot docs

#include "CodePage.h"
#include "Codes.h"
#include "Dialogs.h"
#include "Global.h"
#include "OstrelWindow.h"
#include "QtTranslations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

void writeScheme(const QString& path, int type, const QList<TCodePair>& rows)
{
    auto codes = std::make_unique<TCodes>();
    codes->SchemeType = type;
    codes->Count = int(rows.size());
    std::copy(rows.begin(), rows.end(), codes->Entries.begin());
    codes->SaveToFile(path);
}

void writeGbk(const QString& path, const QString& text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(CodePage::fromUnicode(
        CodePage::GBK, QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))));
}

// The screen where Widget and whatever pops up over it are.
bool grab(const QRect& area, const QString& path)
{
    const QPixmap pixels = QGuiApplication::primaryScreen()->grabWindow(
        0, area.x(), area.y(), area.width(), area.height());
    if (pixels.save(path))
        return true;
    std::fprintf(stderr, "ostrel-screenshot: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ostrel-screenshot FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    InstallQtChineseTranslations();
    SetApplicationTitle(QStringLiteral("Ostrel"));
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ostrel-XXXXXX"));
    const QString user = dir.filePath(QStringLiteral("user"));
    const QString texts = dir.filePath(QStringLiteral("游记"));
    QDir().mkpath(user);
    QDir().mkpath(texts);
    // The editor's own example (我→他, 男→女) and one that does not load.
    writeScheme(user + QStringLiteral("/变化一.dtt"), 11, {{0xCED2, 0xCBFB}, {0xC4D0, 0xC5AE}});
    QFile old(user + QStringLiteral("/旧方案.dtt"));
    old.open(QIODevice::WriteOnly);
    old.write(QByteArray(512, '\0'));
    old.close();
    writeGbk(texts + QStringLiteral("/第一章.txt"),
             QStringLiteral("第一章 出发\n"
                            "这里的云很低，台风过后，后山的松树还在风里摇。\n"
                            "我们准备了干粮，系好鞋带，从村口出发。\n"
                            "为了赶在天黑前到达，大家尽量少说话，只顾着走路。\n"
                            "途中经过一座旧庙，庙里的钟已经不响了。\n"
                            "傍晚时分，远处的灯一盏一盏亮起来，像是在为我们指路。\n"));
    writeGbk(texts + QStringLiteral("/第二章.txt"),
             QStringLiteral("第二章 山里\n第二天，雾气很重，面前的路几乎看不见。\n"));
    writeGbk(texts + QStringLiteral("/附录.txt"), QStringLiteral("附录 地名对照\n"));

    TSchemeSources sources;
    sources.UserFolder = user;
    sources.ProgramCustomFolder = AppDir() + QStringLiteral("custom");
    TOstrelWindow window(sources);
    window.move(0, 0);
    window.resize(1000, 700);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.AddFiles({texts + QStringLiteral("/第一章.txt"), texts + QStringLiteral("/第二章.txt"),
                     texts + QStringLiteral("/附录.txt")});
    window.AddScheme(AppDir() + QStringLiteral("custom/简转繁（GBK→Big5）.dtt"));
    QSignalSpy done(&window, &TOstrelWindow::conversionFinished);
    if (!window.StartConversion() || !done.wait(30000))
        return 1;
    window.findChild<QListWidget*>(QStringLiteral("List_Files"))->item(0)->setSelected(true);
    QTest::qWait(300);
    if (!grab(window.geometry(), out.filePath(QStringLiteral("ostrel.png"))))
        return 1;

    // The menu as a user opens it.
    auto* menu = window.findChild<QMenu*>(QStringLiteral("mn_Convert"));
    window.menuBar()->setActiveAction(menu->menuAction());
    QTest::qWait(400);
    if (!grab(window.geometry(), out.filePath(QStringLiteral("ostrel-menu.png"))))
        return 1;
    menu->close();
    window.menuBar()->setActiveAction(nullptr);
    QTest::qWait(200);

    // Converting again: the outputs are there, and the question lists them.
    bool grabbed = false;
    QTimer::singleShot(600, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        grabbed = grab(window.geometry().united(box->frameGeometry()),
                       out.filePath(QStringLiteral("ostrel-question.png")));
        box->button(QMessageBox::No)->click();
    });
    window.StartConversion();
    if (window.IsConverting())
        done.wait(30000);
    if (!grabbed)
        return 1;

    // A UTF-8 text given to the GBK scheme with the chapters: marked in the
    // list, asked about once (skipped), said in the summary and the preview.
    QFile utf8(texts + QStringLiteral("/后记.txt"));
    utf8.open(QIODevice::WriteOnly);
    utf8.write(QStringLiteral("后记\r\n这次旅行的笔记是在手机上写的，存成了 UTF-8 文本。\r\n"
                              "回来以后，我们把每一章都整理了一遍，又补上了地名和路线。\r\n"
                              "感谢一路上帮助过我们的人，也感谢读到这里的你。\r\n")
                   .repeated(3)
                   .toUtf8());
    utf8.close();
    auto* list = window.findChild<QListWidget*>(QStringLiteral("List_Files"));
    window.findChild<QAbstractButton*>(QStringLiteral("Button_ClearFiles"))->click();
    window.AddFiles({texts + QStringLiteral("/第二章.txt"), texts + QStringLiteral("/后记.txt")});
    // Both questions answered as a user who keeps to the defaults.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
    answer.start(300);
    window.StartConversion();
    if (window.IsConverting())
        done.wait(30000);
    answer.stop();
    list->clearSelection();
    list->item(1)->setSelected(true);
    QTest::qWait(300);
    return grab(window.geometry(), out.filePath(QStringLiteral("ostrel-encoding.png"))) ? 0 : 1;
}
