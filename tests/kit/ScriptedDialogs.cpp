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
