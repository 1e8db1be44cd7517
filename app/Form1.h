#pragma once

#include "AboutBoxLibrary.h"
#include "Codes.h"
#include "Dialogs.h"
#include "MsgGo.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

// The main window: the mapping table with its side bar of row buttons, the
// search and hex boxes on the right, and the menus. Its components keep their
// designer names; its own code reaches them through `ui` (ui->mn_OpenDxt,
// ui->Panel_index), everybody else by those names (findChild). The methods are
// implemented by feature, one source file each.
class TGridPanel;
class THexEdit;
namespace Ui {
class TForm1;
}

class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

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
    // The tag of a Sender (the "tag" property of the menu item or button), by
    // which the handler of a family tells its members apart; 0 for none.
    static int TagOf(const QObject* Sender);

    // Hands a file or folder to the desktop to be shown. When nothing can
    // show it, the user is told Unshown (which names it), at once or later
    // from the event loop; nothing of the window is kept for that.
    static void ShowDocument(const QString& Path, const QString& Unshown);

    // ---- Feature files connect their own menu items and buttons -----------
    void ConnectFileCommands();    // FileCommands.cpp
    void ConnectEncodingMenus();   // EncodingMenus.cpp
    void ConnectHexEditing();      // HexEditing.cpp
    void ConnectSearch();          // Search.cpp
    void ConnectTableCommands();   // TableCommands.cpp
    void ConnectTextFiles();       // TextFiles.cpp
    void ConnectExtraction();      // Extraction.cpp
    void ConnectConverterCommands(); // Converter.cpp

    // ---- The converter, help, scheme folder, about box (Converter.cpp) -----
    // The converter Ostrel lives beside this program; its main window is the
    // top-level window of class "TForm1" captioned exactly "Ostrel". Nothing
    // about it is kept: every command looks for its window afresh.

    // Starts the converter; its window when it is there at once, else 0.
    // A failed start says "出错！没有找到Ostrel程序！" and gives 0.
    TWindowHandle RunOstrel();
    // Explicit (the Tools command): a running converter is reported, one not
    // running is started. Not explicit (start-up): a running converter is
    // left alone, for one not running the user is asked first.
    void CallEditWindow(bool Explicit);
    // Tells a running converter that this program closes (message 1045),
    // waiting until it has handled it, but at most ClosingNoticeBound.
    void WakeEditWindow();
    void mn_OpenFilePathClick(QObject* Sender);
    void mn_CallOstrelClick(QObject* Sender);
    void mn_HelpClick(QObject* Sender);
    void mn_AboutClick(QObject* Sender);

    // ---- Table editing commands and checks (TableCommands.cpp) -------------
    // Menu item and side button of one command share its handler.
    void mn_GridInsertClick(QObject* Sender);
    void mn_GridNewClick(QObject* Sender);
    void mn_GridMoveUpClick(QObject* Sender);
    void mn_GridMoveDownClick(QObject* Sender);
    void mn_GridDeleteClick(QObject* Sender);
    void mn_GridDeleteFastClick(QObject* Sender);
    // The table sorted by front code through the scheme record.
    void SB_SortClick(QObject* Sender);
    void SB_DelEmptyRowClick(QObject* Sender);
    void SB_ChangeFBClick(QObject* Sender);
    // From the current row on: the first pair of neighbours with equal front
    // codes (restarting at the top from the last row), and the first row whose
    // front code equals its back code. A row found becomes current.
    void SB_FindSameClick(QObject* Sender);
    void SB_FindUselessClick(QObject* Sender);

    // ---- Hex code editing and search (HexEditing.cpp, Search.cpp) ---------

    // The current row's front and back codes, and the code to search for, as
    // hex code text. Children of their panels from CreateHexEdits until
    // FormClose frees them.
    THexEdit* FrontHexEdit = nullptr;
    THexEdit* BackHexEdit = nullptr;
    THexEdit* SearchHexEdit = nullptr;

    // FormCreate step: every change notification of the table from now on
    // shows the current row's codes.
    void ListenToGridChanges();
    // FormCreate step: the three boxes on their panels, each formatting its
    // text on every change.
    void CreateHexEdits();
    // Part of FormClose: the boxes go, and the table's notifications no
    // longer reach this window.
    void FreeHexEdits();
    // The change handler of the three boxes: formats Sender's text.
    void HexEditChange(QObject* Sender);
    // Panel_index and the two row boxes from the current row.
    void ShowCurrentCodes();
    // Applies the two row boxes to the current row.
    void Button_HexDoClick(QObject* Sender);
    // The next row below the current one, wrapping, whose front or back code
    // is the character (tag 1) or the code (any other tag) searched for.
    void Button_SearchStrClick(QObject* Sender);

    // GridChangeEvent outlives the window; its handler reaches this window
    // only while this lives (reset when the window closes or goes).
    std::shared_ptr<bool> FListeningToGrid;

    // ---- Scheme files and encodings (FileCommands.cpp, EncodingMenus.cpp) --

    // New, Open and Save of the File menu; all three end with the quick-delete
    // mode off. None asks about unsaved changes: there is no such state.
    void mn_NewDxtClick(QObject* Sender);
    void mn_OpenDxtClick(QObject* Sender);
    void mn_SaveDxtClick(QObject* Sender);
    // What Open does with the chosen file (Path in native form): the table,
    // the caption and the menus take the scheme; a failure leaves all three
    // as they were.
    void OpenSchemeFile(const QString& Path);
    // The folder Save and the export propose: the current file's, unless no
    // file can be made there (a starter scheme opened from an installed
    // program's folder); then the user's scheme folder, and the user hears why.
    QString SaveFolder() const;

    // The "编码" items (both columns) and the "特殊" items (the back column
    // alone); Sender is the clicked item, its "tag" the EncodingId.
    void mn_List1GBClick(QObject* Sender);
    void mn_List2GBClick(QObject* Sender);
    // Check marks from a scheme type: "编码" shows its tens digit, "特殊"
    // its units digit; a digit with no item leaves the menu unchecked.
    void Update_mn_List1(int SchemeType);
    void Update_mn_List2(int SchemeType);

    // ---- Text export and import, extraction (TextFiles.cpp, Extraction.cpp)

    // Export (tag 1 text file, 2 CSV file): every row as a line, then the
    // written file opened with its program. Import: one row appended per
    // line of the chosen file.
    void mn_SaveTxtClick(QObject* Sender);
    void mn_OpenTxtClick(QObject* Sender);
    // The rows of every run of neighbouring equal fronts, or the rows whose
    // front equals their back, written to a new temp/tmp_N.csv, which is
    // opened, and then deleted from the table, last first.
    void SB_FindSameToFileClick(QObject* Sender);
    void SB_FindUselessToFileClick(QObject* Sender);
    // Writes the listed rows to a new numbered file with extension Ext in
    // temp/ and opens it; returns its path. Throws before any row is deleted.
    QString SavetoTempFile(const QString& Ext, const QList<int>& Rows);
    // Deletes the listed rows from the last to the first, stopping as soon
    // as the table has fewer than 2 rows.
    void GP_RowDelete(const QList<int>& Rows);
    // Deletes the .txt and .csv files of temp/ and says how many.
    void mn_DeleteTempFileClick(QObject* Sender);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TForm1> ui;

    void SetupComponents();
    void ConnectHandlers();
    void InitAboutBox();

    bool FClosed = false;
};
