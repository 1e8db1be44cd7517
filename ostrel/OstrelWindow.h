#pragma once

#include "AboutBoxLibrary.h"
#include "Batch.h"
#include "CommandLine.h"
#include "ConverterWindow.h"
#include "SchemeList.h"
#include "TextVerdict.h"
#include "WindowServices.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

// What Ostrel receives from other programs, for whoever needs to watch it
// (QT_LOGGING_RULES="telvora.ostrel.window.info=true"); silent otherwise.
Q_DECLARE_LOGGING_CATEGORY(lcOstrelWindow)

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QThread;
class QTreeWidget;
class TConversionTable;
class TPreviewPanel;
namespace Ui {
class TOstrelWindow;
}

// Ostrel's main window: the listed schemes applied to text files. Other
// programs find it as the window of class "TForm1" and caption "Ostrel",
// which it keeps for its whole life; progress is shown inside.
//
// The menu 字码转换 holds one item per listed scheme, named by its file name
// without ".dtt": choosing one converts the listed texts with it (asking for
// texts first when none are listed), as the editor's own description says.
//
// Components keep designer-style names: the menus mn_File (mn_AddFiles,
// mn_AddFolder, mn_AddScheme, mn_Exit), mn_Convert and mn_HelpMenu (mn_Help,
// mn_About); List_Schemes, Button_AddScheme, Button_Rescan, List_Files,
// Button_AddFiles, Button_AddFolder, Button_RemoveFiles, Button_ClearFiles,
// Radio_Beside, Radio_Folder, Edit_OutputDir, Button_ChooseDir,
// Check_Transcode, Combo_InputForm, Combo_OutputForm, Button_Convert,
// Button_Cancel, Label_ConvertHint, ProgressBar_Convert, Label_Status,
// Memo_Summary, and the preview (PreviewPanel.h).
class TOstrelWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The class and caption the editor finds this window by, and its notice
    // (ConverterWindow.h); on the notice the schemes are read again.
    static constexpr const char* WindowClass = ConverterWindow::ClassName;
    static constexpr const char* WindowCaption = ConverterWindow::Caption;
    static constexpr std::uint32_t EditorClosed = ConverterWindow::EditorClosed;
    // The progress bar moves at most this often: with the reset at the start
    // and the full bar at the end, never more than 30 times in any second.
    static constexpr int ProgressIntervalMs = 40;

    // Reads the schemes at once and chooses the first that loads.
    explicit TOstrelWindow(TSchemeSources sources, QWidget* parent = nullptr);
    ~TOstrelWindow() override;

    // Makes the window findable by other programs. False, with the reason,
    // when it cannot be; another running Ostrel is one reason.
    bool OpenWindowLink(std::string* error);

    // Reads the schemes again, keeping the chosen one when it is still there.
    // Also done on its own when a scheme file of a listed folder, or a listed
    // file, is written, renamed or removed (SchemeSettleMs after the last
    // change seen, so that a save's temporary and its rename are one change).
    void ReloadSchemes();
    static constexpr int SchemeSettleMs = 250;
    const std::vector<TSchemeEntry>& Schemes() const { return FSchemes; }
    // The chosen scheme; nullptr when none is.
    const TSchemeEntry* ChosenScheme() const;

    // Adds a scheme file from anywhere to the list for this run and chooses
    // it; the status line says what became of it. Returns why it cannot be
    // chosen (missing, or not a scheme that loads, which is listed all the
    // same with its error), empty when it is chosen.
    QString AddScheme(const QString& path);
    // Adds text files to the list; names already listed, folders and missing
    // files are left out (the status line says so). Returns how many were
    // added.
    int AddFiles(const QStringList& paths);
    // Adds the plain files of a folder (not its subfolders, hidden files or
    // schemes), by name.
    int AddFolder(const QString& folder);
    QStringList Files() const { return FFiles; }
    // The schemes, then the texts, of a command line or a second start;
    // Refused, what the command line left out, is said beside them.
    void Open(const TOpenRequest& request, const QString& refused = {});

    // Starts the conversion of the listed files with the chosen scheme;
    // false (with a message) when something needed is missing or the user
    // chose not to replace outputs.
    bool StartConversion();
    bool IsConverting() const { return FThread != nullptr; }
    void CancelConversion();

signals:
    // The run has ended and the summary is shown.
    void conversionFinished();
    // The list and the 字码转换 menu were made again from the files.
    void schemesRead();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // OstrelWindow.cpp: the components (laid out in OstrelWindow.ui), menus
    // and their wiring.
    void takeComponents();
    void finishComponents();
    void connectHandlers();
    void restoreFromOtherProgram();
    std::intptr_t takeOpenRequest(std::uint32_t kind, const std::string& data);
    // What Open and a drop add: the schemes, the texts, then the folders'
    // texts; the status line says every note of theirs (Refused first).
    void openAll(const QStringList& schemes, const QStringList& files,
                 const QStringList& folders, const QString& refused);
    void mn_HelpClick();
    void mn_AboutClick();

    // OstrelSchemes.cpp: the scheme list, the 字码转换 menu, the choice.
    void fillSchemeList();
    void fillConvertMenu();
    void chooseScheme(const QString& path);
    void chooseFirstLoadable();
    void schemeChosen();
    void convertWithScheme(const QString& path);
    void Button_AddSchemeClick();
    // What the list is read from, watched; a change read again once it settles.
    void watchSchemeSources();
    void schemeSourcesChanged();
    QString schemeSourcesState() const;

    // OstrelFiles.cpp: the text list and the preview.
    void Button_AddFilesClick();
    void Button_AddFolderClick();
    void Button_RemoveFilesClick();
    void Button_ChooseDirClick();
    void updatePreview();
    // Each listed text's encoding verdict, marked on its item against the
    // chosen scheme: a warning sign where the scheme reads another encoding.
    void markVerdicts();
    // Why the chosen scheme does not fit the text Path; empty when it does.
    QString mismatchOf(const QString& path) const;
    TConvertOptions chosenOptions() const;
    bool chosenTranscode() const;

    // OstrelRun.cpp: a run and what it shows.
    void updateCommands();
    void updateProgress();
    void finishConversion();

    TSchemeSources FSources;
    std::vector<TSchemeEntry> FSchemes;
    QFileSystemWatcher FSchemeWatcher;
    QTimer FSchemeSettle;
    // What the files looked like when the list was last read.
    QString FSchemeState;
    QString FChosenPath;
    QStringList FFiles;
    // The verdicts of the listed texts, read when they were added.
    QHash<QString, TTextVerdict> FVerdicts;
    QString FLastFolder;
    TAboutBoxLibrary FAboutBox;

    // The table the preview uses, kept while scheme file and options stay.
    std::unique_ptr<TConversionTable> FPreviewTable;
    QString FPreviewTableKey;

    WindowServices::TWindow FWindowLink;
    std::unique_ptr<TBatchRun> FRun;
    QThread* FThread = nullptr;
    QTimer FProgressTimer;
    // The close question is on the screen (it goes when the run ends).
    bool FAskingToClose = false;

    // The form, and a pointer to each of its components for the feature files.
    std::unique_ptr<Ui::TOstrelWindow> ui;
    QMenu* mn_File = nullptr;
    QAction* mn_AddFiles = nullptr;
    QAction* mn_AddFolder = nullptr;
    QAction* mn_AddScheme = nullptr;
    QAction* mn_Exit = nullptr;
    QMenu* mn_Convert = nullptr;
    QActionGroup* FConvertItems = nullptr;
    QMenu* mn_HelpMenu = nullptr;
    QAction* mn_Help = nullptr;
    QAction* mn_About = nullptr;

    QTreeWidget* List_Schemes = nullptr;
    QPushButton* Button_AddScheme = nullptr;
    QPushButton* Button_Rescan = nullptr;
    QLabel* Label_SchemeFolder = nullptr;
    QListWidget* List_Files = nullptr;
    QPushButton* Button_AddFiles = nullptr;
    QPushButton* Button_AddFolder = nullptr;
    QPushButton* Button_RemoveFiles = nullptr;
    QPushButton* Button_ClearFiles = nullptr;
    QRadioButton* Radio_Beside = nullptr;
    QRadioButton* Radio_Folder = nullptr;
    QLineEdit* Edit_OutputDir = nullptr;
    QPushButton* Button_ChooseDir = nullptr;
    QCheckBox* Check_Transcode = nullptr;
    QComboBox* Combo_InputForm = nullptr;
    QComboBox* Combo_OutputForm = nullptr;
    TPreviewPanel* PreviewPanel = nullptr;
    QPushButton* Button_Convert = nullptr;
    QPushButton* Button_Cancel = nullptr;
    QLabel* Label_ConvertHint = nullptr;
    QProgressBar* ProgressBar_Convert = nullptr;
    QLabel* Label_Status = nullptr;
    QPlainTextEdit* Memo_Summary = nullptr;
};
