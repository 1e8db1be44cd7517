#include "Form1.h"

#include "Errors.h"
#include "Global.h"

#include <QAbstractButton>
#include <QAction>

#include <cstdio>
#include <stdexcept>

namespace {

void reportFailure(const QString& message)
{
    try {
        ShowErrorBox(message);
    } catch (...) {
        // The error box itself failed; the message must still go somewhere,
        // and nothing may leave the command.
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
}

} // namespace

void TForm1::RunCommand(const std::function<void()>& command)
{
    try {
        command();
    } catch (const TelvoraError& e) {
        reportFailure(e.message());
    } catch (const std::exception& e) {
        reportFailure(errorMessage(e));
    } catch (...) {
        reportFailure(QStringLiteral("未知错误"));
    }
}

void TForm1::ConnectCommand(QObject* Source, TCommand Handler)
{
    ConnectCommand(Source, [this, Handler](QObject* Sender) { (this->*Handler)(Sender); });
}

void TForm1::ConnectCommand(QObject* Source, std::function<void(QObject* Sender)> Command)
{
    auto run = [Source, Command = std::move(Command)] { RunCommand([&] { Command(Source); }); };
    if (auto* action = qobject_cast<QAction*>(Source))
        connect(action, &QAction::triggered, this, run);
    else if (auto* button = qobject_cast<QAbstractButton*>(Source))
        connect(button, &QAbstractButton::clicked, this, run);
    else
        throw std::invalid_argument("ConnectCommand：来源既不是菜单项也不是按钮");
}

void TForm1::ShowDocument(const QString& Path, const QString& Unshown)
{
    OpenDocument(Path, [Unshown](const QString&) { RunCommand([&] { ShowMessage(Unshown); }); });
}

int TForm1::TagOf(const QObject* Sender)
{
    return Sender ? Sender->property("tag").toInt() : 0;
}
