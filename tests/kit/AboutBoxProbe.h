#pragma once

// What the about box shows: Show runs the command that opens the modal box;
// the box is read as soon as it is up, and closed.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include <functional>

struct TAboutBoxSeen
{
    bool Shown = false;
    QString Name;  // the program's name
    QString Details; // the lines under it; empty when they are not shown
    QString Link;    // the maker's page, as the label's rich text; empty when not shown
    QString Title;
    QWidget* Parent = nullptr;
};

inline TAboutBoxSeen ReadAboutBox(const std::function<void()>& show)
{
    TAboutBoxSeen seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.Shown = true;
        seen.Name = box->findChild<QLabel*>(QStringLiteral("ProgramName"))->text();
        if (const auto* link = box->findChild<QLabel*>(QStringLiteral("WebPage"));
            link && link->isVisibleTo(box))
            seen.Link = link->text();
        const auto* details = box->findChild<QLabel*>(QStringLiteral("Details"));
        if (details && details->isVisibleTo(box))
            seen.Details = details->text();
        seen.Title = box->windowTitle();
        seen.Parent = box->parentWidget();
        box->accept();
    });
    show();
    return seen;
}
