// The window services on the system's own windows, messages and atom table.
// Class names, captions, programs and arguments come as UTF-8 and reach the
// system as UTF-16 (the W functions); an atom's text is the bytes given, as
// the A functions have always kept it for any program that reads it.
// No Qt here: this file builds on its own with any Windows C++ compiler (the
// tests build it with MinGW and run it under Wine).

#include "../WindowServices.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>

namespace WindowServices {

namespace {

thread_local std::string lastError;

// Texts reach the system as UTF-16, the system's own form: a caption, a
// program or a folder outside the ANSI code page is passed as it stands.
std::wstring wide(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const wchar_t* text, int size)
{
    if (size <= 0)
        return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text, size, out.data(), n, nullptr, nullptr);
    return out;
}

void setSystemError(const char* what, DWORD code = ::GetLastError())
{
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    lastError = std::string(what) + ": " +
                (n && text ? narrow(text, int(n)) : std::string()) + " (" + std::to_string(code) + ")";
    if (text)
        ::LocalFree(text);
    while (!lastError.empty() && (lastError.back() == '\n' || lastError.back() == '\r'))
        lastError.pop_back();
}

HWND toWindow(THandle window)
{
    return reinterpret_cast<HWND>(window);
}

// One argument as the C runtime's command-line parsing gives it back
// unchanged: quoted when it holds a space, a tab or a quote, with the
// backslashes before a quote (and before the closing quote) doubled.
void appendArgument(std::wstring& line, const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// How long a start waits for the started program to be ready for input.
constexpr DWORD InputIdleBound = 5000;

} // namespace

// The top-level window whose class and caption are exactly these, letter
// case included: FindWindowW compares without case, so each window it finds
// is read back and compared again.
HWND findExactly(const std::wstring& className, const std::wstring& caption)
{
    HWND window = nullptr;
    while ((window = ::FindWindowExW(nullptr, window, className.c_str(), caption.c_str()))) {
        wchar_t foundClass[257] = {};
        const int classLength = ::GetClassNameW(window, foundClass, 257);
        std::wstring foundCaption(caption.size() + 2, L'\0');
        const int captionLength =
            ::GetWindowTextW(window, foundCaption.data(), int(foundCaption.size()));
        if (std::wstring(foundClass, std::size_t(std::max(classLength, 0))) == className &&
            foundCaption.substr(0, std::size_t(std::max(captionLength, 0))) == caption)
            return window;
    }
    return nullptr;
}

THandle FindTopWindow(const std::string& className, const std::string& caption)
{
    const HWND window = findExactly(wide(className), wide(caption));
    if (!window)
        lastError = "no window of that class and caption";
    return reinterpret_cast<THandle>(window);
}

bool RestoreTopWindow(THandle window)
{
    if (window == 0 || !::IsWindow(toWindow(window))) {
        lastError = "no such window";
        return false;
    }
    // The window's program may bring its own window to the front: the
    // foreground is ours to give while we have it.
    DWORD process = 0;
    ::GetWindowThreadProcessId(toWindow(window), &process);
    if (process != 0)
        ::AllowSetForegroundWindow(process);
    ::ShowWindow(toWindow(window), SW_RESTORE);
    return true;
}

namespace {

// Sends and returns the receiver's answer once its window procedure has
// returned; with a bound, gives up after it (and also when the window goes).
std::optional<std::intptr_t> send(THandle window, UINT msg, WPARAM wParam, LPARAM lParam,
                                  TBound bound)
{
    if (bound < TBound::zero())
        return std::intptr_t(::SendMessageW(toWindow(window), msg, wParam, lParam));
    DWORD_PTR answer = 0;
    const auto milliseconds = UINT(std::min<TBound::rep>(bound.count(), 0x7FFFFFFF));
    if (!::SendMessageTimeoutW(toWindow(window), msg, wParam, lParam, SMTO_NORMAL, milliseconds,
                               &answer)) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_TIMEOUT || code == 0)
            lastError = "no answer within " + std::to_string(bound.count()) + " ms";
        else
            setSystemError("SendMessageTimeoutW", code);
        return std::nullopt;
    }
    return std::intptr_t(answer);
}

} // namespace

std::optional<std::intptr_t> SendWindowMessage(THandle window, const TMessage& message,
                                               TBound bound)
{
    if (window == 0 || !::IsWindow(toWindow(window))) {
        lastError = "no such window";
        return std::nullopt;
    }
    return send(window, UINT(message.Msg), WPARAM(message.WParam), LPARAM(message.LParam), bound);
}

std::optional<std::intptr_t> SendWindowData(THandle window, std::uint32_t kind,
                                            const std::string& data, TBound bound)
{
    if (data.size() > MaxWindowData) {
        lastError = "too much data for one window";
        return std::nullopt;
    }
    if (window == 0 || !::IsWindow(toWindow(window))) {
        lastError = "no such window";
        return std::nullopt;
    }
    // The system copies the bytes into the receiver for the time it
    // handles the message.
    COPYDATASTRUCT copy{};
    copy.dwData = ULONG_PTR(kind);
    copy.cbData = DWORD(data.size());
    copy.lpData = const_cast<char*>(data.data());
    return send(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), bound);
}

TAtom AddGlobalAtom(const std::string& text)
{
    if (text.empty() || text.size() > 255 || text.find('\0') != std::string::npos) {
        lastError = "an atom's text is 1 to 255 bytes without a zero byte";
        return 0;
    }
    const ATOM atom = ::GlobalAddAtomA(text.c_str());
    if (atom == 0)
        setSystemError("GlobalAddAtomA");
    return TAtom(atom);
}

std::optional<std::string> GlobalAtomText(TAtom atom)
{
    char buffer[256];
    const UINT length = ::GlobalGetAtomNameA(ATOM(atom), buffer, sizeof buffer);
    if (length == 0) {
        setSystemError("GlobalGetAtomNameA");
        return std::nullopt;
    }
    return std::string(buffer, length);
}

int StartProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    if (program.empty()) {
        lastError = "no program given";
        return ERROR_FILE_NOT_FOUND;
    }
    // The program is quoted too, so a space in its folder cannot make the
    // system try "C:\Program" first.
    std::wstring line;
    appendArgument(line, wide(program));
    for (const std::string& a : arguments) {
        line += L' ';
        appendArgument(line, wide(a));
    }
    const std::wstring application = wide(program);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    // A program named by a path is started from that file alone; a bare name
    // (explorer.exe) is looked up as the system looks up commands.
    const bool bare = program.find_first_of("\\/:") == std::string::npos;
    if (!::CreateProcessW(bare ? nullptr : application.c_str(), line.data(), nullptr, nullptr,
                          FALSE, 0, nullptr, nullptr, &startup, &process)) {
        const DWORD code = ::GetLastError();
        setSystemError("CreateProcessW", code);
        return code <= 31 ? int(code) : 0;
    }
    ::WaitForInputIdle(process.hProcess, InputIdleBound);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return 33;
}

int ShellOpen(const std::string& document)
{
    const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(
        nullptr, L"open", wide(document).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32)
        lastError = "ShellExecuteW failed with " + std::to_string(result);
    return int(result);
}

std::string LastError()
{
    return lastError;
}

// ---- The receiving side --------------------------------------------------------

struct TWindow::TImpl
{
    TWindow* Owner = nullptr;
    std::string ClassName;
    std::string Caption;
    HWND Window = nullptr;

    // The window others find is a stand-in that is never shown: the program's
    // real main window is another (Qt's). Another program's restore
    // (ShowWindow with SW_RESTORE) would show the stand-in, so its showing is
    // refused and the request passed on to OnRestore, once the sender's call
    // has returned.
    static UINT RestoreRequest()
    {
        static const UINT message = ::RegisterWindowMessageW(L"Telvora.RestoreRequest");
        return message;
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(create->lpCreateParams));
        }
        auto* impl = reinterpret_cast<TImpl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (impl && msg == WM_WINDOWPOSCHANGING) {
            auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
            if (position->flags & SWP_SHOWWINDOW) {
                position->flags &= ~UINT(SWP_SHOWWINDOW);
                ::PostMessageW(window, RestoreRequest(), 0, 0);
            }
            return 0;
        }
        if (impl && msg == RestoreRequest() && msg != 0) {
            if (impl->Owner->OnRestore)
                impl->Owner->OnRestore();
            return 0;
        }
        if (impl && msg == WM_COPYDATA && impl->Owner->OnData) {
            const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (!copy || copy->cbData > MaxWindowData || (copy->cbData > 0 && !copy->lpData))
                return 0;
            return LRESULT(impl->Owner->OnData(
                std::uint32_t(copy->dwData),
                std::string(static_cast<const char*>(copy->lpData), copy->cbData)));
        }
        // The program's own messages; the system's go their usual way.
        if (impl && msg >= WM_USER && msg < 0xC000 && impl->Owner->OnMessage)
            return LRESULT(impl->Owner->OnMessage({std::uint32_t(msg), std::uintptr_t(wParam),
                                                   std::intptr_t(lParam)}));
        return ::DefWindowProcW(window, msg, wParam, lParam);
    }
};

TWindow::TWindow(std::string className, std::string caption) : FImpl(std::make_unique<TImpl>())
{
    FImpl->Owner = this;
    FImpl->ClassName = std::move(className);
    FImpl->Caption = std::move(caption);
}

TWindow::~TWindow()
{
    Close();
}

bool TWindow::Open(std::string* error)
{
    if (FImpl->Window)
        return true;
    auto fail = [&](const std::string& reason) {
        lastError = reason;
        if (error)
            *error = reason;
        return false;
    };
    const std::wstring className = wide(FImpl->ClassName);
    const std::wstring caption = wide(FImpl->Caption);
    if (findExactly(className, caption))
        return fail("a window of that class and caption is open already");
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    if (!::GetClassInfoW(instance, className.c_str(), &windowClass)) {
        windowClass.lpfnWndProc = &TImpl::Procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowClass.lpszClassName = className.c_str();
        if (!::RegisterClassW(&windowClass)) {
            setSystemError("RegisterClassW");
            return fail(lastError);
        }
    }
    // A tool window, so that it never gets a taskbar button of its own.
    FImpl->Window = ::CreateWindowExW(WS_EX_TOOLWINDOW, className.c_str(), caption.c_str(),
                                      WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 400, 300,
                                      nullptr, nullptr, instance, FImpl.get());
    if (!FImpl->Window) {
        setSystemError("CreateWindowExW");
        return fail(lastError);
    }
    return true;
}

void TWindow::Close()
{
    if (FImpl->Window) {
        ::SetWindowLongPtrW(FImpl->Window, GWLP_USERDATA, 0);
        ::DestroyWindow(FImpl->Window);
        FImpl->Window = nullptr;
    }
}

bool TWindow::IsOpen() const
{
    return FImpl->Window != nullptr;
}

bool TWindow::SetCaption(const std::string& caption, std::string* error)
{
    if (FImpl->Window && !::SetWindowTextW(FImpl->Window, wide(caption).c_str())) {
        setSystemError("SetWindowTextW");
        if (error)
            *error = lastError;
        return false;
    }
    FImpl->Caption = caption;
    return true;
}

const std::string& TWindow::ClassName() const
{
    return FImpl->ClassName;
}

const std::string& TWindow::Caption() const
{
    return FImpl->Caption;
}

THandle TWindow::Handle() const
{
    return reinterpret_cast<THandle>(FImpl->Window);
}

} // namespace WindowServices
