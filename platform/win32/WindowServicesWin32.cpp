// The window services on the system's own windows, messages and atom table.
// No Qt here: this file builds on its own with any Windows C++ compiler (the
// tests build it with MinGW and run it under Wine).

#include "../WindowServices.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

namespace WindowServices {

namespace {

thread_local std::string lastError;

void setSystemError(const char* what)
{
    const DWORD code = ::GetLastError();
    char* text = nullptr;
    ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    lastError = std::string(what) + ": " + (text ? text : "error " + std::to_string(code));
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
void appendArgument(std::string& line, const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        line += argument;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"')
            line.append(backslashes * 2 + 1, '\\');
        else
            line.append(backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

// How long a start waits for the started program to be ready for input.
constexpr DWORD InputIdleBound = 5000;

} // namespace

THandle FindTopWindow(const std::string& className, const std::string& caption)
{
    const HWND window = ::FindWindowA(className.c_str(), caption.c_str());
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
    ::ShowWindow(toWindow(window), SW_RESTORE);
    return true;
}

std::optional<std::intptr_t> SendWindowMessage(THandle window, const TMessage& message, TBound)
{
    if (window == 0 || !::IsWindow(toWindow(window))) {
        lastError = "no such window";
        return std::nullopt;
    }
    // SendMessageA returns once the receiving window procedure has returned.
    return std::intptr_t(::SendMessageA(toWindow(window), UINT(message.Msg), WPARAM(message.WParam),
                                        LPARAM(message.LParam)));
}

std::optional<std::intptr_t> SendWindowData(THandle window, std::uint32_t kind,
                                            const std::string& data, TBound)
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
    return std::intptr_t(
        ::SendMessageA(toWindow(window), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)));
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
    std::string line;
    appendArgument(line, program);
    for (const std::string& a : arguments) {
        line += ' ';
        appendArgument(line, a);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        const DWORD code = ::GetLastError();
        setSystemError("CreateProcessA");
        return code <= 31 ? int(code) : 0;
    }
    ::WaitForInputIdle(process.hProcess, InputIdleBound);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return 33;
}

int ShellOpen(const std::string& document)
{
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteA(nullptr, "open", document.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32)
        lastError = "ShellExecuteA failed with " + std::to_string(result);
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

    static LRESULT CALLBACK Procedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
            ::SetWindowLongPtrA(window, GWLP_USERDATA, LONG_PTR(create->lpCreateParams));
        }
        auto* impl = reinterpret_cast<TImpl*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
        if (impl && msg == WM_COPYDATA && impl->Owner->OnData) {
            const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (!copy || copy->cbData > MaxWindowData || (copy->cbData > 0 && !copy->lpData))
                return 0;
            return LRESULT(impl->Owner->OnData(
                std::uint32_t(copy->dwData),
                std::string(static_cast<const char*>(copy->lpData), copy->cbData)));
        }
        // The program's own messages; the system's go their usual way.
        if (impl && msg >= WM_USER && impl->Owner->OnMessage)
            return LRESULT(impl->Owner->OnMessage({std::uint32_t(msg), std::uintptr_t(wParam),
                                                   std::intptr_t(lParam)}));
        return ::DefWindowProcA(window, msg, wParam, lParam);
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
    if (::FindWindowA(FImpl->ClassName.c_str(), FImpl->Caption.c_str()))
        return fail("a window of that class and caption is open already");
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    if (!::GetClassInfoA(instance, FImpl->ClassName.c_str(), &windowClass)) {
        windowClass.lpfnWndProc = &TImpl::Procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowClass.lpszClassName = FImpl->ClassName.c_str();
        if (!::RegisterClassA(&windowClass)) {
            setSystemError("RegisterClassA");
            return fail(lastError);
        }
    }
    FImpl->Window = ::CreateWindowExA(0, FImpl->ClassName.c_str(), FImpl->Caption.c_str(),
                                      WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 400, 300,
                                      nullptr, nullptr, instance, FImpl.get());
    if (!FImpl->Window) {
        setSystemError("CreateWindowExA");
        return fail(lastError);
    }
    return true;
}

void TWindow::Close()
{
    if (FImpl->Window) {
        ::SetWindowLongPtrA(FImpl->Window, GWLP_USERDATA, 0);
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
    if (FImpl->Window && !::SetWindowTextA(FImpl->Window, caption.c_str())) {
        setSystemError("SetWindowTextA");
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
