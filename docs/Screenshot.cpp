// Takes the README's screenshot: the main window on a GBK/Big5 scheme with
// the "编码" menu and its "特殊" submenu open, their check marks showing the
// two columns' encodings. Needs a real X display (menus are separate windows
// that only the screen holds together), for instance:
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bin/telvora-screenshot docs/screenshot.png

#include "Codes.h"
#include "Dialogs.h"
#include "Form1.h"
#include "GridPanel.h"
#include "QtTranslations.h"
#include "TelvoraEvent.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

// Answers every question with No and every file dialog with one path.
class TFixedDialogs : public TDialogs
{
public:
    QString Path;
    void Message(const QString&, const QString&) override {}
    TAnswer Question(const QString&, const QString&) override { return TAnswer::No; }
    void Error(const QString& text, const QString&) override
    {
        std::fprintf(stderr, "telvora-screenshot: %s\n", text.toLocal8Bit().constData());
    }
    std::optional<QString> Open(const TFileDialogSettings&) override { return Path; }
    std::optional<QString> Save(const TFileDialogSettings&) override { return Path; }
};

// 啊→中, 中→國, A→B, 国→國, 文→文, 字→字, repeated: GBK in front, Big5 at the back.
QString writeScheme(const QString& path)
{
    const TCodePair six[] = {{0xB0A1, 0xA4A4}, {0xD6D0, 0xB0EA}, {0x2041, 0x2042},
                             {0xB9FA, 0xB0EA}, {0xCEC4, 0xA4E5}, {0xD7D6, 0xA672}};
    auto codes = std::make_unique<TCodes>();
    codes->SchemeType = 12;
    codes->Count = 60;
    for (int i = 0; i < codes->Count; ++i)
        codes->Entries[size_t(i)] = six[i % 6];
    codes->SaveToFile(path);
    return path;
}

QAction* menuAction(QWidget* in, const QString& menuName)
{
    for (QAction* action : in->actions())
        if (action->menu() && action->menu()->objectName() == menuName)
            return action;
    return nullptr;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: telvora-screenshot OUT.png\n");
        return 2;
    }
    InstallQtChineseTranslations();
    QTemporaryDir dir;
    TFixedDialogs dialogs;
    dialogs.Path = writeScheme(QDir::toNativeSeparators(dir.filePath(QStringLiteral("繁简.dtt"))));
    SetDialogs(&dialogs);
    GridChangeEventScope gridChangeEvent;
    SetApplicationTitle(QStringLiteral("Telvora"));

    TForm1 form;
    form.move(0, 0);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    form.findChild<QAction*>(QStringLiteral("mn_OpenDxt"))->trigger();
    form.GridPanel->SelectRow(2);
    QTest::qWait(200);

    // The menus open as a user opens them: the menu bar's item, then the
    // submenu's item and the key that unfolds it.
    auto* bar = form.findChild<QMenuBar*>();
    QAction* encoding = menuAction(bar, QStringLiteral("mn_List1Code"));
    if (!encoding)
        return 1;
    bar->setActiveAction(encoding);
    QTest::qWait(200);
    QMenu* list1 = encoding->menu();
    QAction* special = menuAction(list1, QStringLiteral("mn_List2Code"));
    if (!special)
        return 1;
    list1->setActiveAction(special);
    QTest::keyClick(list1, Qt::Key_Right);
    QTest::qWait(200);
    // The key highlights the submenu's first item, which would read as chosen.
    if (QMenu* list2 = special->menu())
        list2->setActiveAction(nullptr);
    QTest::qWait(200);

    // The window's frame and the two menus, wherever they reach.
    QRect shot = form.frameGeometry();
    for (QMenu* menu : {list1, special->menu()})
        if (menu->isVisible())
            shot |= menu->geometry();
    const QPixmap pixels = form.screen()->grabWindow(0, shot.x(), shot.y(), shot.width(),
                                                     shot.height());
    if (!pixels.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "telvora-screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return special->menu()->isVisible() ? 0 : 1;
}
