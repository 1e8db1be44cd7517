#include "PeerKit.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "Files.h"

namespace PeerKit {

std::unique_ptr<QTemporaryDir> isolateRuntimeFolder()
{
    auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid())
        qFatal("no temporary folder for the runtime folder");
    QFile::setPermissions(dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir->path()));
    return dir;
}

QString peerProgram()
{
    return QStringLiteral(TELVORA_TEST_PEER);
}

Peer::Peer(const QString& folder, const QString& name) : LogPath(folder + u'/' + name + u".log")
{
}

Peer::~Peer()
{
    kill();
}

bool Peer::start(const QStringList& options)
{
    qint64 pid = 0;
    if (!QProcess::startDetached(peerProgram(), QStringList{QStringLiteral("--log"), LogPath} + options,
                                 QString(), &pid))
        return false;
    FPid = pid;
    return waitForLine("open ");
}

bool Peer::waitForLine(const QByteArray& prefix, int ms)
{
    QDeadlineTimer deadline(ms);
    do {
        for (const QByteArray& line : lines())
            if (line.startsWith(prefix))
                return true;
        QThread::msleep(10);
    } while (!deadline.hasExpired());
    return false;
}

QByteArrayList Peer::lines() const
{
    QFile file(LogPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList result = file.readAll().split('\n');
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

QByteArrayList Peer::messages() const
{
    QByteArrayList result;
    for (const QByteArray& line : lines())
        if (line.startsWith("message "))
            result << line;
    return result;
}

qint64 Peer::pid() const
{
    for (const QByteArray& line : lines())
        if (line.startsWith("open "))
            return line.split(' ').value(1).toLongLong();
    return 0;
}

void Peer::kill()
{
    const qint64 pid = FPid ? FPid : this->pid();
    FPid = 0;
    if (pid <= 0 || !testkit::KillProcess(pid))
        return;
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired() && !testkit::ProcessGone(pid))
        QThread::msleep(5);
}

} // namespace PeerKit
