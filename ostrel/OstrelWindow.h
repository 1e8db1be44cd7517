#pragma once

#include "Batch.h"
#include "ConverterWindow.h"
#include "SchemeList.h"
#include "WindowServices.h"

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

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QThread;
class QTreeWidget;

// Ostrel's main window: a scheme of the scheme folder applied to text files.
// Other programs find it as the window of class "TForm1" and caption
// "Ostrel", which it keeps for its whole life; progress is shown inside.
//
// Components keep designer-style names: List_Schemes, Button_Rescan,
// List_Files, Button_AddFiles, Button_RemoveFiles, Button_ClearFiles,
// Radio_Beside, Radio_Folder, Edit_OutputDir, Button_ChooseDir,
// Check_Transcode, Button_Convert, Button_Cancel, ProgressBar_Convert,
// Label_Status, Memo_Summary.
class TOstrelWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The class and caption the editor finds this window by, and its notice
    // (ConverterWindow.h); on the notice the folder is read again.
    static constexpr const char* WindowClass = ConverterWindow::ClassName;
    static constexpr const char* WindowCaption = ConverterWindow::Caption;
    static constexpr std::uint32_t EditorClosed = ConverterWindow::EditorClosed;
    // The progress bar moves at most this often: with the reset at the start
    // and the full bar at the end, never more than 30 times in any second.
    static constexpr int ProgressIntervalMs = 40;

    // Reads the scheme folder at once.
    explicit TOstrelWindow(QString schemeFolder, QWidget* parent = nullptr);
    ~TOstrelWindow() override;

    // Makes the window findable by other programs. False, with the reason,
    // when it cannot be; another running Ostrel is one reason.
    bool OpenWindowLink(std::string* error);

    // Reads the scheme folder again, keeping the chosen scheme when it is
    // still there.
    void ReloadSchemes();
    const std::vector<TSchemeEntry>& Schemes() const { return FSchemes; }

    // Adds text files to the list: folders and files already listed are left
    // out. Returns how many were added.
    int AddFiles(const QStringList& paths);
    QStringList Files() const { return FFiles; }

    // Starts the conversion of the listed files with the chosen scheme;
    // false (with a message) when something needed is missing.
    bool StartConversion();
    bool IsConverting() const { return FThread != nullptr; }
    void CancelConversion();

signals:
    // The run has ended and the summary is shown.
    void conversionFinished();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildComponents();
    void connectHandlers();
    void updateCommands();
    void updateProgress();
    void finishConversion();
    void restoreFromOtherProgram();
    const TSchemeEntry* chosenScheme() const;
    void Button_AddFilesClick();
    void Button_RemoveFilesClick();
    void Button_ChooseDirClick();

    QString FSchemeFolder;
    std::vector<TSchemeEntry> FSchemes;
    QStringList FFiles;
    QString FLastFolder;

    WindowServices::TWindow FWindowLink;
    std::unique_ptr<TBatchRun> FRun;
    QThread* FThread = nullptr;
    QTimer FProgressTimer;

    QTreeWidget* List_Schemes = nullptr;
    QPushButton* Button_Rescan = nullptr;
    QLabel* Label_SchemeFolder = nullptr;
    QListWidget* List_Files = nullptr;
    QPushButton* Button_AddFiles = nullptr;
    QPushButton* Button_RemoveFiles = nullptr;
    QPushButton* Button_ClearFiles = nullptr;
    QRadioButton* Radio_Beside = nullptr;
    QRadioButton* Radio_Folder = nullptr;
    QLineEdit* Edit_OutputDir = nullptr;
    QPushButton* Button_ChooseDir = nullptr;
    QCheckBox* Check_Transcode = nullptr;
    QPushButton* Button_Convert = nullptr;
    QPushButton* Button_Cancel = nullptr;
    QProgressBar* ProgressBar_Convert = nullptr;
    QLabel* Label_Status = nullptr;
    QPlainTextEdit* Memo_Summary = nullptr;
};
