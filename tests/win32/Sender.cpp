// The sending half of the Win32 pair, and the test: starts two receivers
// (captions "Ostrel" and "Ostrel - x.txt") through the window services, then
// checks finding by exact class and caption, that message 1045 with wParam 0
// and lParam 0 arrives once and is handled before the send returns, that an
// atom's text is read back by the receiver, that data handed over arrives
// whole, and restoring.
//   sender.exe RECEIVER.EXE FOLDER
// Prints one line per check and "N passed, M failed"; exit code 0 when all
// passed.

#include "WindowServices.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace WindowServices;

namespace {

int passed = 0;
int failed = 0;

void check(bool ok, const std::string& what)
{
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what.c_str());
    std::fflush(stdout);
    ok ? ++passed : ++failed;
}

std::vector<std::string> linesOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

THandle waitForWindow(const std::string& caption)
{
    for (int i = 0; i < 300; ++i) {
        if (const THandle window = FindTopWindow("TForm1", caption))
            return window;
        ::Sleep(50);
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: sender RECEIVER.EXE FOLDER\n");
        return 2;
    }
    const std::string receiver = argv[1];
    const std::string folder = argv[2];
    const std::string log = folder + "\\ostrel log.txt";
    const std::string otherLog = folder + "\\other log.txt";
    std::remove(log.c_str());
    std::remove(otherLog.c_str());

    check(StartProgram(receiver, {"Ostrel", log}) > StartFailedLimit, "receiver started");
    check(StartProgram(receiver, {"Ostrel - x.txt", otherLog}) > StartFailedLimit,
          "second receiver started (caption with spaces as one argument)");
    // Quotes, and backslashes before a quote and at the end, come through as
    // they were given.
    const std::string tricky = "say \"hi\" \\\"x\\ end\\";
    check(StartProgram(receiver, {tricky, folder + "\\tricky log.txt"}) > StartFailedLimit,
          "third receiver started");
    const THandle trickyWindow = waitForWindow(tricky);
    check(trickyWindow != 0, "a caption with quotes and backslashes arrives as it was given");
    check(StartProgram(folder + "\\no such program.exe", {}) <= StartFailedLimit,
          "a missing program is a failed start");
    const THandle window = waitForWindow("Ostrel");
    const THandle other = waitForWindow("Ostrel - x.txt");
    check(window != 0 && other != 0 && window != other, "both windows found by their own caption");
    check(FindTopWindow("TForm1", "Ostrel ") == 0, "a caption with a space added is not found");
    check(FindTopWindow("TForm2", "Ostrel") == 0, "another class is not found");

    const auto answer = SendWindowMessage(window, {1045, 0, 0});
    // Read at once: the line must already be there when the send returns.
    const std::vector<std::string> afterSend = linesOf(log);
    check(answer && *answer == 7, "the send returns the receiver's answer");
    check(afterSend == std::vector<std::string>{"message 1045 0 0"},
          "1045, 0, 0 delivered once and handled before the send returned");

    const std::string text = "C:\\schemes\\a b.dtt";
    const TAtom atom = AddGlobalAtom(text);
    check(atom >= 0xC000 && GlobalAtomText(atom) == text, "the atom holds its text");
    SendWindowMessage(window, {1046, 0, std::intptr_t(atom)});
    const std::vector<std::string> afterAtom = linesOf(log);
    check(afterAtom.size() == 2 &&
              afterAtom[1] == "message 1046 0 " + std::to_string(atom) + " atom " + text,
          "the receiver read the atom's text back");

    const auto handed = SendWindowData(window, 5, std::string("a\0b", 3));
    const std::vector<std::string> afterData = linesOf(log);
    check(handed && *handed == 9 && afterData.size() == 3 && afterData[2] == "data 5 3 a|b",
          "data handed over arrives whole, zero bytes included, before the send returns");
    check(!SendWindowData(window, 5, std::string(MaxWindowData + 1, 'x')),
          "data over the limit is not sent");

    check(RestoreTopWindow(window), "restore reaches the window");
    bool restored = false;
    for (int i = 0; i < 100 && !restored; ++i, ::Sleep(50))
        restored = linesOf(log).size() == 4 && linesOf(log)[3] == "restore";
    check(restored, "the restore is passed on to the program, once");
    check(!::IsWindowVisible(reinterpret_cast<HWND>(window)),
          "the stand-in window itself is never shown");
    check(linesOf(otherLog).empty(), "the other window received nothing");

    // A receiver that takes 3 s to answer: a bounded send gives up at its
    // bound, an unbounded one waits for the answer.
    const DWORD before = ::GetTickCount();
    const auto late = SendWindowMessage(window, {1048, 0, 0}, TBound(500));
    const DWORD waited = ::GetTickCount() - before;
    check(!late && waited >= 400 && waited < 2500,
          "a bounded send gives up at its bound (" + std::to_string(waited) + " ms)");
    check(SendWindowMessage(other, {1048, 0, 0}) == 7, "an unbounded send waits for the answer");

    SendWindowMessage(window, {1047, 0, 0});
    SendWindowMessage(other, {1047, 0, 0});
    SendWindowMessage(trickyWindow, {1047, 0, 0});
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
