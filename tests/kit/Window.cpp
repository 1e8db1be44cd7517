#include "Window.h"

#include "PeerKit.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QTest>

void AnswerConverterQuestion(TScriptedDialogs& dialogs)
{
    static const auto runtime = PeerKit::isolateRuntimeFolder();
    dialogs.Answer(TAnswer::No);
}

TWindow::TWindow()
{
    if (dialogs.Pending() != 0 || dialogs.Shown.size() != 1)
        throw std::runtime_error("start-up did not ask about the converter, or asked more");
    dialogs.Shown.clear();
}

void TWindow::showAndWait()
{
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowExposed(&form))
        throw std::runtime_error("the main window was not exposed");
}

void TWindow::click(QStringView name)
{
    if (auto* action = form.findChild<QAction*>(name.toString()))
        action->trigger();
    else
        QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton);
}

QString TWindow::currentRowText() const
{
    return child<QLabel>(u"Panel_index")->text();
}

QStringList TWindow::messages() const
{
    QStringList texts;
    for (const auto& shown : dialogs.ShownOf(TScriptedDialogs::TKind::Message))
        texts << shown.Text;
    return texts;
}

QList<QAction*> TWindow::list1() const
{
    return {child<QAction>(u"mn_List1GB"), child<QAction>(u"mn_List1B5"),
            child<QAction>(u"mn_List1KR"), child<QAction>(u"mn_List1JP"),
            child<QAction>(u"mn_List1Un")};
}

QList<QAction*> TWindow::list2() const
{
    return {child<QAction>(u"mn_List2GB"), child<QAction>(u"mn_List2B5"),
            child<QAction>(u"mn_List2KR"), child<QAction>(u"mn_List2JP"),
            child<QAction>(u"mn_List2UN")};
}

QList<int> checkedTags(const QList<QAction*>& items)
{
    QList<int> tags;
    for (const QAction* item : items)
        if (item->isChecked())
            tags << item->property("tag").toInt();
    return tags;
}
