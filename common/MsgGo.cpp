#include "MsgGo.h"

#include "ConverterWindow.h"

TWindowHandle FindTopLevelWindow(const QString& className, const QString& caption)
{
    // The window services take UTF-8 on every system.
    return WindowServices::FindTopWindow(className.toStdString(), caption.toStdString());
}

TWindowHandle FindConverterWindow()
{
    return FindTopLevelWindow(QString::fromLatin1(ConverterWindow::ClassName),
                              QString::fromLatin1(ConverterWindow::Caption));
}

std::optional<std::intptr_t> SendAtomMessage(TWindowHandle Window, std::uint16_t Msg,
                                             std::uint16_t WParam, const QByteArray& Text,
                                             WindowServices::TBound Bound)
{
    std::intptr_t lParam = 0;
    if (!Text.isEmpty()) {
        if (Text.size() > 254)
            return std::nullopt;
        const WindowServices::TAtom atom = WindowServices::AddGlobalAtom(Text.toStdString());
        if (atom == 0)
            return std::nullopt;
        lParam = std::intptr_t(atom);
    }
    return WindowServices::SendWindowMessage(Window, {Msg, WParam, lParam}, Bound);
}

void RestoreWindow(TWindowHandle Window)
{
    if (Window != 0)
        WindowServices::RestoreTopWindow(Window);
}
