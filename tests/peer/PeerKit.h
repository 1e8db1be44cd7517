#pragma once

#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Running the window peer (WindowPeer.cpp) from a test as a separate process
// and reading what it received.
namespace PeerKit {

// Gives this test process its own runtime folder (XDG_RUNTIME_DIR, mode
// 0700) for as long as the returned folder lives, so that no window of
// the user's desktop or of another test is ever found, and none of ours
// leaks out. Call before the first window service is used.
std::unique_ptr<QTemporaryDir> isolateRuntimeFolder();

// The peer program built beside the tests.
QString peerProgram();

// One peer started by the test, or one that another program started and
// the test follows through its log file. Kills the process when it goes.
class Peer
{
public:
    // A log file in Folder, named after Name.
    Peer(const QString& folder, const QString& name);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    QString LogPath;

    // Starts the peer with these extra options and waits until its window
    // is open; false (with the log) when it is not within 10 s.
    bool start(const QStringList& options);
    // Waits until the log has a line starting with Prefix; false after Ms.
    bool waitForLine(const QByteArray& prefix, int ms = 10000);
    QByteArrayList lines() const;
    // The lines starting with "message ".
    QByteArrayList messages() const;
    // The process id from the "open" line, 0 before it.
    qint64 pid() const;
    // Ends the peer at once (SIGKILL), leaving whatever it had open behind.
    void kill();

private:
    qint64 FPid = 0;
};

} // namespace PeerKit
