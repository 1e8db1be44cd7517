#include "Window.h"

#include "PeerKit.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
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

TWindow::TWindow(KeepStartMessages)
{
    using TKind = TScriptedDialogs::TKind;
    StartMessages = dialogs.ShownOf(TKind::Message);
    if (dialogs.Pending() != 0 || dialogs.ShownOf(TKind::Question).size() != 1 ||
        dialogs.Shown.size() != 1 + StartMessages.size())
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

namespace {

QString joined(const QList<int>& numbers)
{
    QStringList text;
    for (int n : numbers)
        text << QString::number(n);
    return text.join(u',');
}

QList<QAction*> bothColumnsItems(const TForm1& form)
{
    return {designed<QAction>(form, u"mn_List1GB"), designed<QAction>(form, u"mn_List1B5"),
            designed<QAction>(form, u"mn_List1KR"), designed<QAction>(form, u"mn_List1JP"),
            designed<QAction>(form, u"mn_List1Un")};
}

QList<QAction*> backColumnItems(const TForm1& form)
{
    return {designed<QAction>(form, u"mn_List2GB"), designed<QAction>(form, u"mn_List2B5"),
            designed<QAction>(form, u"mn_List2KR"), designed<QAction>(form, u"mn_List2JP"),
            designed<QAction>(form, u"mn_List2UN")};
}

QString hexJoined(const QList<QByteArray>& cells)
{
    QStringList hex;
    for (const QByteArray& c : cells)
        hex << QString::fromLatin1(c.toHex());
    return hex.join(u',');
}

} // namespace

QStringList WindowState(const TForm1& form)
{
    const TGridPanel& t = *form.GridPanel;
    const auto n = [](int v) { return QString::number(v); };
    const auto hexBox = [&](QStringView panel) {
        return designed<QWidget>(form, panel)->findChild<QLineEdit*>()->text();
    };
    return {u"caption " + form.windowTitle(),
            u"dir " + form.FileDir,
            u"name " + form.FileName,
            u"rows " + n(t.RowCount()) + u" current " + n(t.CurrentRow()) + u" left " +
                n(t.LastSelectedRow()),
            u"mode " + n(t.GridMode()) + u" type " + n(t.SchemeType()),
            u"quick delete " + n(designed<QAction>(form, u"mn_GridDeleteFast")->isChecked()) +
                n(t.QuickDelete()),
            u"marks " + joined(checkedTags(bothColumnsItems(form))) + u'/' +
                joined(checkedTags(backColumnItems(form))),
            u"grid rows " + joined({t.FrontAnsiGrid->Row(), t.FrontWideGrid->Row(),
                                    t.BackAnsiGrid->Row(), t.BackWideGrid->Row()}),
            u"scroll bar " + n(t.RowScrollBar->Position()) + u'/' + n(t.RowScrollBar->Max()) +
                u' ' + t.RowScrollBar->Hint(),
            u"hex boxes " + designed<QLabel>(form, u"Panel_index")->text() + u' ' +
                hexBox(u"Panel_1") + u' ' + hexBox(u"Panel_2"),
            u"front ansi " + hexJoined(t.FrontAnsiGrid->Cols(1)),
            u"back ansi " + hexJoined(t.BackAnsiGrid->Cols(1)),
            u"front wide " + t.FrontWideGrid->Cols(1).join(u','),
            u"back wide " + t.BackWideGrid->Cols(1).join(u',')};
}

QStringList TWindow::state() const
{
    return WindowState(form);
}

QList<QAction*> TWindow::list1() const
{
    return bothColumnsItems(form);
}

QList<QAction*> TWindow::list2() const
{
    return backColumnItems(form);
}

QList<int> checkedTags(const QList<QAction*>& items)
{
    QList<int> tags;
    for (const QAction* item : items)
        if (item->isChecked())
            tags << item->property("tag").toInt();
    return tags;
}
