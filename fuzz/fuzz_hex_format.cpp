// The formatting of a hex box after a change: any text (UTF-8) and caret.
// The result is the text itself while the first pair is being typed, or at
// most five characters with the space third; formatting again changes
// nothing, and the caret stays inside the text.
#include "FuzzCheck.h"
#include "HexEdit.h"

#include <QApplication>

#include <memory>

namespace {
QApplication* g_app = nullptr;
THexEdit* g_box = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_app = new QApplication(*argc, *argv);
    g_box = new THexEdit;
    QObject::connect(g_box, &QLineEdit::textChanged, g_box, [] { FormatHexText(g_box); });
    return 0;
}

extern "C" void TelvoraFuzzFinish()
{
    delete g_box;
    delete g_app;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int caret = data[0] % 8;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    THexEdit& box = *g_box;
    {
        const QSignalBlocker quiet(box);
        box.setText(QString());
    }
    box.setText(text); // formats through textChanged, as the window does
    box.setCursorPosition(caret);
    const QString once = box.text();
    const int n = int(text.size());
    const bool typingFirstPair = n <= 2 || (n == 3 && text[0] == u' ') ||
                                 ((n == 3 || n == 4) && text[1] == u' ');
    if (typingFirstPair) {
        FUZZ_CHECK(once == text);
    } else {
        FUZZ_CHECK(once.size() <= 5 && once.size() >= 3);
        FUZZ_CHECK(once[2] == u' ');
        FUZZ_CHECK(once.left(2) == text.left(2));
    }
    FormatHexText(&box);
    FUZZ_CHECK(box.text() == once);
    FUZZ_CHECK(box.cursorPosition() <= once.size());
    return 0;
}
