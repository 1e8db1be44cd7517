// The Tools and Help menus: the converter Ostrel (start it, find it, tell it
// that we close), the scheme folder, the help pages and the about box.

#include "Form1.h"
#include "ui_Form1.h"

#include "Console.h"
#include "ConverterWindow.h"
#include "Errors.h"
#include "Global.h"
#include "MsgGo.h"
#include "Shell.h"

#include <QFileInfo>

#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// A converter that never answers must not keep this program from closing.
constexpr std::chrono::seconds ClosingNoticeBound{10};

QString converterProgram()
{
    return AppDir() + Console::ExecutableName(QStringLiteral("Ostrel"));
}

} // namespace

void TForm1::ConnectConverterCommands()
{
    ConnectCommand(ui->mn_OpenFilePath, &TForm1::mn_OpenFilePathClick);
    ConnectCommand(ui->mn_CallOstrel, &TForm1::mn_CallOstrelClick);
    ConnectCommand(ui->mn_Help, &TForm1::mn_HelpClick);
    ConnectCommand(ui->mn_About, &TForm1::mn_AboutClick);
}

TWindowHandle TForm1::RunOstrel()
{
    const QString notFound = QStringLiteral("出错！没有找到Ostrel程序！");
    try {
        // The program and no argument: a folder name with spaces or quotes
        // reaches the system as it stands.
        if (StartFailed(RunProgram(converterProgram()))) {
            ShowMessage(notFound);
            return 0;
        }
    } catch (const std::exception&) {
        ShowMessage(notFound);
        return 0;
    }
    // Looked up once, at once: a converter still starting is simply not
    // brought up.
    return FindConverterWindow();
}

void TForm1::CallEditWindow(bool Explicit)
{
    if (FindConverterWindow() != 0) {
        if (Explicit)
            ShowMessage(QStringLiteral("Ostrel已经在运行."));
        return;
    }
    if (!Explicit && AskYesNo(QStringLiteral("发现Ostrel并没有运行，是否运行它？")) != TAnswer::Yes)
        return;
    RestoreWindow(RunOstrel());
}

void TForm1::WakeEditWindow()
{
    const TWindowHandle converter = FindConverterWindow();
    if (converter == 0)
        return;
    const auto bound = std::chrono::duration_cast<WindowServices::TBound>(ClosingNoticeBound);
    if (!SendAtomMessage(converter, ConverterWindow::EditorClosed, 0, {}, bound))
        std::fprintf(stderr, "telvora: 关闭通知没有送到Ostrel（%s），照常关闭\n",
                     WindowServices::LastError().c_str());
}

void TForm1::mn_OpenFilePathClick(QObject*)
{
    const QString folder = UserDir();
    Shell().OpenFolder(folder, [folder](const QString&) {
        RunCommand([&] { ShowMessage(u"没有程序能打开方案文件夹 "_s + folder + u"。"_s); });
    });
}

void TForm1::mn_CallOstrelClick(QObject*)
{
    CallEditWindow(true);
}

void TForm1::mn_HelpClick(QObject*)
{
    // The compiled help file where the desktop can show it (Windows); the
    // same pages as plain HTML where nothing is registered for it, or where
    // its viewer gives up on it.
    const QString help = AppDir() + u"help" + PathDelim;
    const QString compiled = help + u"telvora.chm";
    const QString pages = help + u"index.html";
    const bool hasPages = QFileInfo(pages).isFile();
    const bool hasCompiled = QFileInfo(compiled).isFile();
    if (!hasPages && !hasCompiled) {
        ShowMessage(u"找不到帮助文件 "_s + compiled + u"。"_s);
        return;
    }
    const auto showPages = [pages] {
        ShowDocument(pages, u"没有程序能打开帮助页面 "_s + pages + u"。"_s);
    };
    if (!hasCompiled || (hasPages && !Shell().HasDefaultProgram(compiled))) {
        showPages();
        return;
    }
    OpenDocument(compiled, [=](const QString&) {
        RunCommand([&] {
            if (hasPages)
                showPages();
            else
                ShowMessage(u"没有程序能打开帮助文件 "_s + compiled + u"。"_s);
        });
    });
}

void TForm1::mn_AboutClick(QObject*)
{
    if (!AboutBox.ShowAboutForm())
        ShowMessage(AboutBox.Status());
}
