#pragma once

#include <QString>
#include <QStringList>

// What the program asks of the desktop shell. The program reaches it only
// through Shell(), so a test installs its own services and no real program is
// ever started from a test. Each service is one virtual function with the
// desktop's behaviour as its default; a replacement overrides what it needs.
class TShellServices
{
public:
    virtual ~TShellServices();

    // Hands Path to the desktop's default action for its type (the program
    // registered for it; ShellExecuteW on Windows). Nothing is waited for and nothing is reported: when
    // no program is registered or the file cannot be opened, nothing happens.
    virtual void OpenDocument(const QString& path);

    // Starts Program with exactly these arguments, each passed as one
    // argument whatever spaces or quotes it holds: never through a shell or
    // a command line that could split or change them. Not waited for. The
    // classic result: 31 or less means the start failed (StartFailed).
    virtual int StartProgram(const QString& program, const QStringList& arguments);

    // Shows Folder in the desktop's file browser: Explorer on Windows (started
    // as a program with the folder as its argument), the desktop's file
    // manager elsewhere (OpenDocument of the folder). Through the two
    // services above, so a replacement sees what is asked.
    void OpenFolder(const QString& folder);

    // Whether the desktop has a program registered for Path's type, so that
    // OpenDocument would show it. Asks the desktop (on freedesktop systems
    // xdg-mime, for at most a few seconds; on Windows the file associations).
    virtual bool HasDefaultProgram(const QString& path);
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
