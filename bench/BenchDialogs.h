#pragma once

// The dialogs of a benchmark that drives the table or the main window:
// nobody is there to answer them.

#include "Dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace bench {

// Messages are counted, never shown; every question gets Answer; both file
// dialogs choose Path (cancelled while it is empty). An error box ends the
// benchmark: its figures would time a command that failed.
class Dialogs : public TDialogs
{
public:
    QString Path;
    TAnswer Answer = TAnswer::No;
    int Messages = 0;

    void Message(const QString&, const QString&) override { ++Messages; }
    TAnswer Question(const QString&, const QString&) override { return Answer; }
    void Error(const QString& text, const QString&) override
    {
        std::fprintf(stderr, "error: %s\n", text.toUtf8().constData());
        std::exit(1);
    }
    std::optional<QString> Open(const TFileDialogSettings&) override { return chosen(); }
    std::optional<QString> Save(const TFileDialogSettings&) override { return chosen(); }

private:
    std::optional<QString> chosen() const
    {
        if (Path.isEmpty())
            return std::nullopt;
        return Path;
    }
};

} // namespace bench
