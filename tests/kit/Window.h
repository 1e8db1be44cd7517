#pragma once

#include "Form1.h"
#include "GridPanel.h"
#include "ScriptedDialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

class QAction;

// The component of the main window with that designer name; a missing one
// throws std::runtime_error, which QtTest reports as a failure.
template <typename T = QObject> T* designed(const TForm1& form, QStringView name)
{
    if (auto* found = form.findChild<T*>(name.toString()))
        return found;
    throw std::runtime_error("the main window has no " + name.toString().toStdString());
}

// Start-up asks whether to start the converter when none is running. Queues
// the answer No for that question, and gives the test process a runtime
// folder of its own first (once), so that no converter of the desktop is
// found or told anything when the window closes.
void AnswerConverterQuestion(TScriptedDialogs& dialogs);

// The main window as start-up leaves it, with dialogs that answer from a
// script, for the suites that drive the window's commands. Components are
// reached by their designer names, as a user finds them by their captions.
// The converter question of start-up is answered No and not kept in Shown.
struct TWindow
{
    TScriptedDialogs dialogs;
    struct TStartup
    {
        explicit TStartup(TScriptedDialogs& dialogs) { AnswerConverterQuestion(dialogs); }
    } startup{dialogs};
    TForm1 form;
    TGridPanel& table = *form.GridPanel;

    TWindow();
    // The same start, which may also have shown messages (what it found
    // left by an interrupted save): they are kept in StartMessages.
    struct KeepStartMessages {};
    explicit TWindow(KeepStartMessages);
    QList<TScriptedDialogs::TShown> StartMessages;

    // Shows the window, activates it and waits until it is exposed.
    void showAndWait();

    template <typename T = QObject> T* child(QStringView name) const
    {
        return designed<T>(form, name);
    }

    // Triggers the menu item or clicks the button of that designer name.
    void click(QStringView name);

    // What Panel_index shows: the current row's number.
    QString currentRowText() const;

    // The texts of the message boxes shown, in order.
    QStringList messages() const;

    // Everything a user can see of the scheme, its file and the window, one
    // line per part, so that a comparison names the part that differs: the
    // caption, folder and name, the rows (count, current, last left), mode and
    // type, quick delete, the menu marks, the grids' current rows, the scroll
    // bar, the hex boxes and the four grids' cells. What a refused or failed
    // command must leave as it was.
    QStringList state() const;

    // The items of the "编码" menu (both columns) and of its "特殊" submenu
    // (the back column alone), in the order of their tags 1 to 5.
    QList<QAction*> list1() const;
    QList<QAction*> list2() const;
};

// The tags of the checked items, in the order given.
QList<int> checkedTags(const QList<QAction*>& items);

// TWindow::state() of any main window.
QStringList WindowState(const TForm1& form);
