// Takes the README's picture of Ostrel: four schemes in the list (one that
// does not load, with its error), three texts converted beside themselves
// with one that failed, and the summary. Needs a real X display, for instance:
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bin/ostrel-screenshot docs/ostrel.png

#include "Codes.h"
#include "Dialogs.h"
#include "OstrelWindow.h"
#include "QtTranslations.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

namespace {

void writeScheme(const QString& path, int type, int count)
{
    // 啊→中, 中→國, A→B as the editor's own picture, repeated.
    const TCodePair three[] = {{0xB0A1, 0xA4A4}, {0xD6D0, 0xB0EA}, {0x2041, 0x2042}};
    auto codes = std::make_unique<TCodes>();
    codes->SchemeType = type;
    codes->Count = count;
    for (int i = 0; i < count; ++i)
        codes->Entries[size_t(i)] = three[i % 3];
    codes->SaveToFile(path);
}

void writeText(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ostrel-screenshot OUT.png\n");
        return 2;
    }
    InstallQtChineseTranslations();
    SetApplicationTitle(QStringLiteral("Ostrel"));
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ostrel-XXXXXX"));
    const QString user = dir.filePath(QStringLiteral("user"));
    const QString texts = dir.filePath(QStringLiteral("文本"));
    QDir().mkpath(user);
    QDir().mkpath(texts);
    writeScheme(user + QStringLiteral("/繁简.dtt"), 12, 60);
    writeScheme(user + QStringLiteral("/日韩.dtt"), 43, 1200);
    writeScheme(user + QStringLiteral("/统一码.dtt"), 55, 3);
    writeText(user + QStringLiteral("/旧方案.dtt"), QByteArray(512, '\0'));
    // GBK: 啊中A, 中文, and a third file that is gone by the time it is converted.
    writeText(texts + QStringLiteral("/第一章.txt"), QByteArray("\xB0\xA1\xD6\xD0" "A\r\n", 7).repeated(500));
    writeText(texts + QStringLiteral("/第二章.txt"), QByteArray("\xD6\xD0\xCE\xC4\r\n", 6).repeated(800));
    writeText(texts + QStringLiteral("/附录.txt"), "A");

    TOstrelWindow window(user);
    window.move(0, 0);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.AddFiles({texts + QStringLiteral("/第一章.txt"), texts + QStringLiteral("/第二章.txt"),
                     texts + QStringLiteral("/附录.txt")});
    QFile::remove(texts + QStringLiteral("/附录.txt"));
    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("List_Schemes"));
    const QList<QTreeWidgetItem*> scheme = list->findItems(QStringLiteral("繁简.dtt"), Qt::MatchExactly);
    if (scheme.isEmpty())
        return 1;
    scheme.first()->setSelected(true);
    QSignalSpy done(&window, &TOstrelWindow::conversionFinished);
    if (!window.StartConversion() || !done.wait(30000))
        return 1;
    QTest::qWait(300);

    const QRect shot = window.frameGeometry();
    const QPixmap pixels =
        window.screen()->grabWindow(0, shot.x(), shot.y(), shot.width(), shot.height());
    if (!pixels.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "ostrel-screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
