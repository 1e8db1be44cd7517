#pragma once

#include <QString>

// The maker's about-box library (dll/libKestrin.so, dll/Kestrin.dll), bound
// when the program starts. A missing or incomplete library must not stop the
// program: the About command then shows Status() instead of the box.
class TAboutBoxLibrary
{
public:
    // The library's file name on this platform.
    static QString FileName();

    // Binds InitAboutForm and ShowAboutForm from appDir + "dll" + separator +
    // FileName(). Returns whether both were found; otherwise nothing is bound
    // and Status() says why.
    bool Load(const QString& appDir);

    bool IsLoaded() const { return FInit && FShow; }
    // "" when loaded, otherwise "关于对话框不可用：" and the reason.
    QString Status() const { return FStatus; }

    // Window is the host's main window (a QWidget*), parent of the box; it
    // may be null. Does nothing when the library is not loaded.
    void InitAboutForm(void* window, const QString& programName, const QString& webPage) const;
    // The lines under the program's name; nothing happens when the library
    // is not loaded or does without them (SetAboutDetails is optional).
    void SetAboutDetails(const QString& details) const;
    // Shows the modal box and returns true; returns false when the library
    // is not loaded.
    bool ShowAboutForm() const;

private:
    using InitFn = void (*)(void*, const char*, const char*);
    using ShowFn = void (*)();
    using DetailsFn = void (*)(const char*);

    // The loaded library (a module handle on Windows), kept loaded for the
    // life of the process: the box may be up until the very end.
    void* FModule = nullptr;
    InitFn FInit = nullptr;
    ShowFn FShow = nullptr;
    DetailsFn FDetails = nullptr;
    QString FStatus = QStringLiteral("关于对话框不可用：尚未加载");
};
