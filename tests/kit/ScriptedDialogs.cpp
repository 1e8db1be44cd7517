#include "ScriptedDialogs.h"

#include <stdexcept>
#include <string>

TScriptedDialogs::TScriptedDialogs() : FPrevious(SetDialogs(this)) {}

TScriptedDialogs::~TScriptedDialogs()
{
    SetDialogs(FPrevious);
}

QList<TScriptedDialogs::TShown> TScriptedDialogs::ShownOf(TKind kind) const
{
    QList<TShown> result;
    for (const TShown& s : Shown)
        if (s.Kind == kind)
            result << s;
    return result;
}

void TScriptedDialogs::Message(const QString& text, const QString& caption)
{
    Shown << TShown{TKind::Message, text, caption, {}};
}

TAnswer TScriptedDialogs::Question(const QString& text, const QString& caption)
{
    Shown << TShown{TKind::Question, text, caption, {}};
    if (FQueue.empty() || !std::holds_alternative<TAnswer>(FQueue.front()))
        throw std::logic_error("no answer queued for the question \"" + text.toStdString() + '"');
    const TAnswer answer = std::get<TAnswer>(FQueue.front());
    FQueue.pop_front();
    return answer;
}

void TScriptedDialogs::Error(const QString& text, const QString& caption)
{
    Shown << TShown{TKind::Error, text, caption, {}};
}

std::optional<QString> TScriptedDialogs::Open(const TFileDialogSettings& settings)
{
    return Path(TKind::Open, settings);
}

std::optional<QString> TScriptedDialogs::Save(const TFileDialogSettings& settings)
{
    return Path(TKind::Save, settings);
}

std::optional<QString> TScriptedDialogs::Path(TKind kind, const TFileDialogSettings& settings)
{
    Shown << TShown{kind, {}, {}, settings};
    if (FQueue.empty() || !std::holds_alternative<std::optional<QString>>(FQueue.front()))
        throw std::logic_error(std::string("no path or cancel queued for the ") +
                               (kind == TKind::Open ? "open" : "save") + " dialog (filter \"" +
                               settings.Filter.toStdString() + "\")");
    std::optional<QString> path = std::get<std::optional<QString>>(FQueue.front());
    FQueue.pop_front();
    return path;
}

std::optional<QStringList> TScriptedDialogs::OpenFiles(const TFileDialogSettings& settings)
{
    Shown << TShown{TKind::OpenFiles, {}, {}, settings};
    if (!FQueue.empty()) {
        if (const auto* queued = std::get_if<std::optional<QStringList>>(&FQueue.front())) {
            const bool chosen = queued->has_value();
            const QStringList paths = chosen ? **queued : QStringList();
            FQueue.pop_front();
            if (chosen)
                return paths;
            return std::nullopt;
        }
    }
    // A cancel queued as for any file dialog.
    if (!FQueue.empty() && std::holds_alternative<std::optional<QString>>(FQueue.front()) &&
        !std::get<std::optional<QString>>(FQueue.front())) {
        FQueue.pop_front();
        return std::nullopt;
    }
    throw std::logic_error(
        "no files or cancel queued for the dialog that opens several files (filter \"" +
        settings.Filter.toStdString() + "\")");
}

std::optional<QString> TScriptedDialogs::ChooseFolder(const QString& caption,
                                                      const QString& initialDir)
{
    TFileDialogSettings settings;
    settings.InitialDir = initialDir;
    Shown << TShown{TKind::Folder, {}, caption, settings};
    if (FQueue.empty() || !std::holds_alternative<std::optional<QString>>(FQueue.front()))
        throw std::logic_error("no folder or cancel queued for the folder dialog \"" +
                               caption.toStdString() + '"');
    std::optional<QString> path = std::get<std::optional<QString>>(FQueue.front());
    FQueue.pop_front();
    return path;
}
