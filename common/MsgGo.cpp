#include "MsgGo.h"

#include "CodePage.h"
#include "ConverterWindow.h"

namespace {

// Class names and captions as the window services take them.
std::string windowText(const QString& text)
{
#ifdef Q_OS_WIN
    return CodePage::fromUnicode(CodePage::systemAnsiCodePage(), text).toStdString();
#else
    return text.toStdString();
#endif
}

} // namespace

TWindowHandle FindTopLevelWindow(const QString& className, const QString& caption)
{
    return WindowServices::FindTopWindow(windowText(className), windowText(caption));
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
