#pragma once

// Window services: find another program's top-level window by its class and
// caption, bring it up, send it a message and wait until it has handled it,
// global atoms, starting a program; and the receiving side, a top-level window
// of this program that others can find and send messages to.
//
// Two implementations share this header: the Win32 one (win32/, on the
// system's own windows, messages and atom table) and the portable one (a
// window is a local-socket endpoint of the same user, PortableWire.h). The
// header uses no Qt, so the Win32 implementation builds on its own.
//
// Class names, captions, programs and arguments are UTF-8 on every system; an
// atom's text is bytes as given (on Windows, in the ANSI code page, as any
// other program reads it back).
// Everything runs on the calling thread; the receiving side is served by the
// thread's event loop (Qt's, or the Win32 message loop).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace WindowServices {

// A window of another program, or of this one; 0 stands for none. A handle
// stays valid as a name: once its window has gone, calls on it do nothing.
using THandle = std::uintptr_t;
// A global atom; 0 stands for none.
using TAtom = std::uint16_t;

struct TMessage
{
    std::uint32_t Msg = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;

    friend bool operator==(const TMessage&, const TMessage&) = default;
};

// How long a call may wait for the receiver; Forever waits as long as the
// receiver lives.
using TBound = std::chrono::milliseconds;
inline constexpr TBound Forever{-1};

// The top-level window whose class and caption are both exactly these, or 0.
THandle FindTopWindow(const std::string& className, const std::string& caption);

// Shows the window normally (restored from minimised or maximised) and
// activates it. False when the window could not be reached.
bool RestoreTopWindow(THandle window);

// Delivers the message and returns the receiver's answer once it has handled
// it; nothing when the window is gone, the message could not be delivered, or
// no answer came within Bound (SendMessageTimeout on Windows; Forever is
// SendMessage, which waits as long as the receiver lives).
std::optional<std::intptr_t> SendWindowMessage(THandle window, const TMessage& message,
                                               TBound bound = Forever);

// The most bytes one SendWindowData hands over.
inline constexpr std::size_t MaxWindowData = std::size_t(1) << 20;

// Hands Data (at most MaxWindowData bytes, any bytes) to the window, tagged
// with Kind, and returns the receiver's answer once it has handled it
// (WM_COPYDATA on Windows); nothing as for SendWindowMessage, and for data
// too large.
std::optional<std::intptr_t> SendWindowData(THandle window, std::uint32_t kind,
                                            const std::string& data, TBound bound = Forever);

// Adds Text (at most 255 bytes, no zero byte) to the global atom table and
// returns its atom, which any program of this user can turn back into the
// text; 0 on failure. The same text gives the same atom.
TAtom AddGlobalAtom(const std::string& text);
// The text of an atom; nothing when there is no such atom.
std::optional<std::string> GlobalAtomText(TAtom atom);

// The classic result of starting a program: 32 or more is success, 31 or
// less a failure.
inline constexpr int StartFailedLimit = 31;
// Starts Program with exactly these arguments (each one argument, whatever
// spaces or quotes it holds; no shell, no splitting) as a separate process
// that is not waited for, except that on Windows the call returns once the
// program is ready for input (at most a few seconds), as WinExec did.
// Returns the classic result.
int StartProgram(const std::string& program, const std::vector<std::string>& arguments);

#ifdef _WIN32
// Hands Document to the system's default action for its type (ShellExecuteW,
// "open"), not waited for. The classic result: 32 or more is success.
int ShellOpen(const std::string& document);
#endif

// The reason the last failed call of this thread gave, or "".
std::string LastError();

// A top-level window of this program that others find by its class and
// caption. Messages and restore requests are handled on the thread that
// opened it, from its event loop.
class TWindow
{
public:
    // Called for every message received; its result is the answer that
    // the sender's SendWindowMessage returns. The sender waits until it
    // returns.
    using TMessageHandler = std::function<std::intptr_t(const TMessage&)>;
    // Called when another program asks the window to come up; it should show
    // its real main window normally and raise it. (On Windows the window
    // others find is a stand-in that is never shown; a restore of it comes
    // here.)
    using TRestoreHandler = std::function<void()>;
    // Called for data another program hands over with SendWindowData; its
    // result is the sender's answer.
    using TDataHandler = std::function<std::intptr_t(std::uint32_t kind, const std::string& data)>;

    TWindow(std::string className, std::string caption);
    ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    // Makes the window findable. False, with the reason in Error, when it
    // cannot be (an unsafe runtime folder, another live window of the same
    // class and caption, a system failure).
    bool Open(std::string* error = nullptr);
    // No longer findable; messages on their way are not answered.
    void Close();
    bool IsOpen() const;

    // The window is found under its new caption from now on, and no longer
    // under the old one. When the window is open and the new name cannot be
    // taken, the caption is left as it was and false is returned.
    bool SetCaption(const std::string& caption, std::string* error = nullptr);

    const std::string& ClassName() const;
    const std::string& Caption() const;
    // This window as other programs' calls name it (0 when not open).
    THandle Handle() const;

    TMessageHandler OnMessage;
    TRestoreHandler OnRestore;
    TDataHandler OnData;

    struct TImpl;

private:
    std::unique_ptr<TImpl> FImpl;
};

} // namespace WindowServices
