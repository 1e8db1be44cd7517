// The receiving half of the Win32 pair: a top-level window of class "TForm1"
// with the caption given, through the window services. Every message of the
// program's own range is written to the log file (one line, flushed before
// the handler returns): "message <number> <wParam> <lParam>[ atom <text>]".
// Message 1047 ends it; 1048 is answered only after 3 s. A restore request
// from another program is logged as "restore".
//   receiver.exe CAPTION LOGFILE

#include "WindowServices.h"

#include <windows.h>

#include <cstdio>
#include <string>

using namespace WindowServices;

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: receiver CAPTION LOGFILE\n");
        return 2;
    }
    std::FILE* log = std::fopen(argv[2], "ab");
    if (!log)
        return 3;
    TWindow window("TForm1", argv[1]);
    window.OnMessage = [&](const TMessage& m) -> std::intptr_t {
        std::string line = "message " + std::to_string(m.Msg) + ' ' + std::to_string(m.WParam) +
                           ' ' + std::to_string(m.LParam);
        if (m.LParam >= 0xC000 && m.LParam <= 0xFFFF)
            if (const auto text = GlobalAtomText(TAtom(m.LParam)))
                line += " atom " + *text;
        line += '\n';
        std::fputs(line.c_str(), log);
        std::fflush(log);
        if (m.Msg == 1047)
            ::PostQuitMessage(0);
        if (m.Msg == 1048)
            ::Sleep(3000);
        return 7;
    };
    window.OnRestore = [&] {
        std::fputs("restore\n", log);
        std::fflush(log);
    };
    // Data handed over: "data <kind> <size> <bytes, a zero byte as |>".
    window.OnData = [&](std::uint32_t kind, const std::string& data) -> std::intptr_t {
        std::string shown = data;
        for (char& c : shown)
            if (c == '\0')
                c = '|';
        const std::string line =
            "data " + std::to_string(kind) + ' ' + std::to_string(data.size()) + ' ' + shown + '\n';
        std::fputs(line.c_str(), log);
        std::fflush(log);
        return 9;
    };
    std::string error;
    if (!window.Open(&error)) {
        std::fprintf(stderr, "receiver: %s\n", error.c_str());
        return 4;
    }
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    std::fclose(log);
    return 0;
}
