#include "PeerKit.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/stat.h>
#include <cerrno>

namespace PeerKit {

std::unique_ptr<QTemporaryDir> isolateRuntimeFolder()
{
    auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid())
        qFatal("no temporary folder for the runtime folder");
    ::chmod(QFile::encodeName(dir->path()).constData(), 0700);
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
    if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0)
        return;
    // Gone once the system has closed its files: no process, or a zombie
    // that nobody has reaped yet.
    const QString stat = u"/proc/" + QString::number(pid) + u"/stat";
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            return;
        QFile file(stat);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            const qsizetype end = text.lastIndexOf(')');
            if (end > 0 && text.mid(end + 2, 1) == "Z")
                return;
        }
        QThread::msleep(5);
    }
}

} // namespace PeerKit
