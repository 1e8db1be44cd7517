#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the program asks of the desktop shell. The program reaches it only
// through Shell(), so a test installs its own services and no real program is
// ever started from a test. Each service is one virtual function with the
// desktop's behaviour as its default; a replacement overrides what it needs.
// The desktop's side differs by system: Shell_unix.cpp and Shell_win.cpp.
class TShellServices
{
public:
    // Told the path of a document that nothing took.
    using TOpenFailed = std::function<void(const QString& path)>;

    virtual ~TShellServices();

    // Hands Path to the desktop's default action for its type (the program
    // registered for it) and waits for nothing. When nothing takes it (no
    // program for its type, no way to hand it over at all, a process without
    // a desktop), Failed is called with Path, once: at once where the system
    // answers at once (Windows), or from the event loop when the desktop's
    // opener gives up (freedesktop: xdg-open ending with an error within
    // OpenerWatchMs). Never when something took it.
    virtual void OpenDocument(const QString& path, const TOpenFailed& failed);

    // Shows a folder in the desktop's file manager (Windows: Explorer.exe
    // with the folder; freedesktop: the folder handed over as a document),
    // with Failed as OpenDocument calls it.
    virtual void OpenFolder(const QString& path, const TOpenFailed& failed);

    // Starts Program with exactly these arguments, each passed as one
    // argument whatever spaces or quotes it holds: never through a shell or
    // a command line that could split or change them. Not waited for. The
    // classic result: 31 or less means the start failed (StartFailed).
    virtual int StartProgram(const QString& program, const QStringList& arguments);

    // Whether the desktop has a program registered for Path's type, so that
    // OpenDocument would show it. Read from the desktop's own records
    // (freedesktop: the applications' desktop entries and mimeapps.list),
    // starting no process, so that the GUI thread may ask; Windows: the file
    // associations).
    virtual bool HasDefaultProgram(const QString& path);

    // How long an opener that is still running may yet report that it found
    // nothing; one running longer has shown the document. xdg-open finds out
    // in a fraction of a second, but may then wait for the program it
    // started (a browser): that program's end, however it ends (closed, or
    // killed by the user), is no failure to open it.
    static constexpr int OpenerWatchMs = 3000;
};

// Whether a result of StartProgram means that the start failed.
inline bool StartFailed(int result)
{
    return result <= 31;
}

// The services in use: the desktop's, unless a replacement is installed.
TShellServices& Shell();

// Installs Services (not owned; it must outlive its use) in place of the
// desktop's; nullptr puts the desktop's back.
void SetShell(TShellServices* services);

// Installs a replacement for one scope and puts the previous services back.
class TShellOverride
{
public:
    explicit TShellOverride(TShellServices& services);
    ~TShellOverride();
    TShellOverride(const TShellOverride&) = delete;
    TShellOverride& operator=(const TShellOverride&) = delete;

private:
    TShellServices* FPrevious;
};
