#pragma once

#include "Dialogs.h"

#include <QList>
#include <QString>

#include <deque>
#include <optional>
#include <variant>

// Dialogs for tests: installed for its lifetime (the one it replaced comes
// back afterwards), it answers questions and file dialogs from a queue, in the
// order they are asked, and records everything shown. A question or dialog
// with no answer queued, or with an answer of the wrong kind, throws
// std::logic_error naming it, so a test can never hang on a real box.
class TScriptedDialogs : public TDialogs
{
public:
    enum class TKind { Message, Question, Error, Open, Save, OpenFiles, Folder };

    struct TShown
    {
        TKind Kind;
        QString Text;    // message text; empty for file dialogs
        QString Caption; // caption; empty for file dialogs but the folder one
        TFileDialogSettings Settings;
    };

    TScriptedDialogs();
    ~TScriptedDialogs() override;
    TScriptedDialogs(const TScriptedDialogs&) = delete;
    TScriptedDialogs& operator=(const TScriptedDialogs&) = delete;

    void Answer(TAnswer answer) { FQueue.emplace_back(answer); }
    void ChoosePath(const QString& path) { FQueue.emplace_back(std::optional<QString>(path)); }
    // Also answers a folder dialog; several files answer OpenFiles.
    void ChooseFiles(const QStringList& paths)
    {
        FQueue.emplace_back(std::optional<QStringList>(paths));
    }
    // Cancels any file or folder dialog.
    void Cancel() { FQueue.emplace_back(std::optional<QString>()); }
    int Pending() const { return int(FQueue.size()); }

    QList<TShown> Shown;
    // The shown items of one kind, in order.
    QList<TShown> ShownOf(TKind kind) const;

    void Message(const QString& text, const QString& caption) override;
    TAnswer Question(const QString& text, const QString& caption) override;
    void Error(const QString& text, const QString& caption) override;
    std::optional<QString> Open(const TFileDialogSettings& settings) override;
    std::optional<QString> Save(const TFileDialogSettings& settings) override;
    std::optional<QStringList> OpenFiles(const TFileDialogSettings& settings) override;
    std::optional<QString> ChooseFolder(const QString& caption, const QString& initialDir) override;

private:
    std::optional<QString> Path(TKind kind, const TFileDialogSettings& settings);

    std::deque<std::variant<TAnswer, std::optional<QString>, std::optional<QStringList>>> FQueue;
    TDialogs* FPrevious = nullptr;
};
