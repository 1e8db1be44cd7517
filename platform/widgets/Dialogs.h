#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Every message box and file dialog of the program goes through the active
// TDialogs. The Qt implementation is what users see; tests install one that
// answers from a script, so no command ever needs a person to click.

class QMessageBox;

// The answer to a Yes/No question. Closed stands for any way out of the box
// that is neither button; callers decide what it means for them.
enum class TAnswer { Yes, No, Closed };

// What one file dialog is given. Filter is the classic text of
// description|pattern pairs ("Dtt|*.dtt", "Text|*.txt;*.csv|All|*.*").
// FileName is the proposed name; it may carry a folder and may be a pattern
// ("/x/user/*.dtt"), in which case that folder is shown, the pattern stands
// in the name box and nothing is preselected. InitialDir is used when
// FileName names no folder. Both dialogs return any name typed, one that
// does not exist included. Places are folders the dialog offers beside the
// system's own (its side bar), for folders a user would not find alone.
struct TFileDialogSettings
{
    QString Filter;
    QString DefaultExt;
    QString InitialDir;
    QString FileName;
    bool OverwritePrompt = false;
    QStringList Places;

    friend bool operator==(const TFileDialogSettings&, const TFileDialogSettings&) = default;
};

class TDialogs
{
public:
    virtual ~TDialogs() = default;

    // A plain message with one OK button.
    virtual void Message(const QString& text, const QString& caption) = 0;
    // An information box with the buttons Yes and No.
    virtual TAnswer Question(const QString& text, const QString& caption) = 0;
    // Takes away the question on the screen now, whose subject has gone
    // meanwhile (a run that ended while the user was asked whether to cancel
    // it): it answers Closed. Nothing when no question is shown; an
    // implementation that answers at once never has one.
    virtual void WithdrawQuestion() {}
    // The standard error box.
    virtual void Error(const QString& text, const QString& caption) = 0;
    // The chosen path in native form, or nothing when cancelled.
    virtual std::optional<QString> Open(const TFileDialogSettings& settings) = 0;
    virtual std::optional<QString> Save(const TFileDialogSettings& settings) = 0;
    // Several existing files at once (native form), or nothing when
    // cancelled; an implementation without the dialog answers nothing.
    virtual std::optional<QStringList> OpenFiles(const TFileDialogSettings& settings);
    // An existing folder (native form), starting in InitialDir, or nothing.
    virtual std::optional<QString> ChooseFolder(const QString& caption, const QString& initialDir);
};

// QMessageBox and QFileDialog, modal to the active window.
class TQtDialogs : public TDialogs
{
public:
    // What a message box leaves beside its caption's width for the title
    // bar's icon, buttons and margins, in pixels.
    static constexpr int CaptionRoom = 160;

    void Message(const QString& text, const QString& caption) override;
    TAnswer Question(const QString& text, const QString& caption) override;
    void WithdrawQuestion() override;
    void Error(const QString& text, const QString& caption) override;
    std::optional<QString> Open(const TFileDialogSettings& settings) override;
    std::optional<QString> Save(const TFileDialogSettings& settings) override;
    std::optional<QStringList> OpenFiles(const TFileDialogSettings& settings) override;
    std::optional<QString> ChooseFolder(const QString& caption, const QString& initialDir) override;

private:
    // The question on the screen, innermost first when one asks over another.
    QList<QMessageBox*> FAsking;
};

// The active implementation, TQtDialogs unless replaced. SetDialogs does not
// take ownership; it returns the one it replaces, and nullptr restores the Qt
// implementation.
TDialogs& Dialogs();
TDialogs* SetDialogs(TDialogs* dialogs);

// The caption of plain messages, questions and the error box ("Telvora").
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// The calls the program makes, captioned with the application title.
void ShowMessage(const QString& text);
TAnswer AskYesNo(const QString& text);
void ShowErrorBox(const QString& text);

// An open or save dialog that keeps its settings between uses, as the
// program's two dialogs are shared by several commands and some rely on what
// an earlier command left there (Open keeps the last import's extension).
class TFileDialog
{
public:
    enum class TKind { Open, Save };

    explicit TFileDialog(TKind kind) : Kind(kind) {}

    const TKind Kind;
    TFileDialogSettings Settings;

    // Shows the dialog. On success FileName becomes the chosen path, given
    // DefaultExt when it was typed without an extension, and that path is
    // returned; on cancel nothing changes.
    std::optional<QString> Execute();
};

// Path with ".ext" added when its file name part has no extension; Ext may be
// given with or without its dot, and an empty Ext adds nothing.
QString WithDefaultExt(const QString& path, const QString& ext);

// The classic filter text as Qt name filters: "Dtt|*.dtt" gives
// "Dtt (*.dtt)", ";" between patterns becomes a space and "*.*" becomes "*".
// A description without a pattern at the end is dropped.
QStringList QtNameFilters(const QString& filter);
