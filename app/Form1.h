#pragma once

#include "AboutBoxLibrary.h"
#include "Codes.h"
#include "Dialogs.h"
#include "ui_Form1.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

// The main window: the mapping table with its side bar of row buttons, the
// search and hex boxes on the right, and the menus. Its components keep their
// designer names and are reached through `ui` (ui->mn_OpenDxt,
// ui->Panel_index). The methods are implemented by feature, one source file
// each.
class TGridPanel;

class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    std::unique_ptr<Ui::TForm1> ui;

    // ---- Start-up, closing and the window (Form1.cpp, Startup.cpp) ---------

    // The start of the caption, before the file name in brackets.
    QString TitlePrefix;
    // The current scheme file without its folder ("new.dtt" for a new one).
    QString FileName;
    // The folder of the current scheme file, with its trailing PathDelim.
    QString FileDir;

    // The mapping table, the live data of the scheme; a child of the window.
    TGridPanel* GridPanel = nullptr;

    // The scheme record, the transfer buffer between table and file.
    std::unique_ptr<TCodes> Codes;

    // Shared by the commands that open or save a file; each sets what it
    // needs, and what it does not set stays from the last use.
    TFileDialog OpenDialog{TFileDialog::TKind::Open};
    TFileDialog SaveDialog{TFileDialog::TKind::Save};

    TAboutBoxLibrary AboutBox;

    // Run once by the constructor, through RunCommand.
    void FormCreate();
    // Run once when the window closes, through RunCommand.
    void FormClose();
    // Run whenever the heading strip above the table changes its size.
    void FormResize();

    // FormCreate step: the mapping table in its area, reset to a new scheme.
    void CreateGridPanel();
    // Resets the table to a new scheme: 100 empty rows, GBK in both columns,
    // the file name new.dtt in the current folder. Asks nothing.
    void NewFile();

    // The quick-delete mode lives in two places that always agree: the check
    // mark of mn_GridDeleteFast and QuickDelete of the table.
    void SetQuickDeleteMode(bool On);

    // FileName, FileDir and the caption from a full path.
    void SetCurrentFile(const QString& Path);

    // Exit: closes the window, as its close button does.
    void N4Click(QObject* Sender);

    // ---- Running commands (Commands.cpp) -----------------------------------

    using TCommand = void (TForm1::*)(QObject* Sender);

    // Runs a command so that no exception leaves it: a failure is shown in
    // the standard error box and the program goes on.
    static void RunCommand(const std::function<void()>& command);

    // Runs Handler through RunCommand whenever Source (a QAction or a
    // button) is triggered, with Source as its Sender.
    void ConnectCommand(QObject* Source, TCommand Handler);
    void ConnectCommand(QObject* Source, std::function<void(QObject* Sender)> Command);

    // ---- Feature files connect their own menu items and buttons -----------
    void ConnectFileCommands();    // FileCommands.cpp
    void ConnectEncodingMenus();   // EncodingMenus.cpp
    void ConnectHexEditing();      // HexEditing.cpp
    void ConnectSearch();          // Search.cpp
    void ConnectTableCommands();   // TableCommands.cpp

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetupComponents();
    void ConnectHandlers();
    void InitAboutBox();

    bool FClosed = false;
};

// Half of N rounded to the nearest integer, halves to the even neighbour.
int HalfRoundedToEven(int n);
