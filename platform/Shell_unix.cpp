// The desktop's shell services on freedesktop systems: documents go to
// xdg-open, which is watched for a while so that "nothing could open it" is
// heard; the registered programs are read from the desktop's own records.

#include "Shell.h"

#include "SystemText.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

std::string SystemText(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

namespace {

// xdg-open as a child of ours, so that its exit status can be heard, but
// one that this program never waits on or kills: whatever it starts lives on.
pid_t spawnOpener(const QString& opener, const QString& document)
{
    const std::string program = SystemText(opener);
    const std::string argument = SystemText(document);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()),
                    nullptr};
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    // A text-mode browser that xdg-open may fall back on must not take the
    // terminal this program was started from.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Listens for the opener's end: an error within OpenerWatchMs is reported
// (xdg-open: 2 no such file, 3 no program for it, 4 the program failed);
// later the child is only reaped.
class TOpenerWatch : public QObject
{
public:
    TOpenerWatch(pid_t pid, QString path, TShellServices::TOpenFailed failed)
        : QObject(QCoreApplication::instance()), FPid(pid), FPath(std::move(path)),
          FFailed(std::move(failed))
    {
        FSince.start();
        connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
        FTimer.start(50);
    }

private:
    void Poll()
    {
        int status = 0;
        const pid_t done = waitpid(FPid, &status, WNOHANG);
        if (done == 0) {
            if (FSince.elapsed() > TShellServices::OpenerWatchMs)
                FTimer.setInterval(1000); // it shows the document: only reap it
            return;
        }
        FTimer.stop();
        const bool ok = done == FPid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done == FPid && !ok && FSince.elapsed() <= TShellServices::OpenerWatchMs && FFailed)
            FFailed(FPath);
        deleteLater();
    }

    pid_t FPid;
    QString FPath;
    TShellServices::TOpenFailed FFailed;
    QElapsedTimer FSince;
    QTimer FTimer;
};

// ---- The desktop's records of which program takes which type -----------------

QStringList xdgDirs(const char* homeVariable, const QString& homeDefault, const char* dirsVariable,
                    const QString& dirsDefault)
{
    QString home = qEnvironmentVariable(homeVariable);
    if (home.isEmpty())
        home = QDir::homePath() + homeDefault;
    QString dirs = qEnvironmentVariable(dirsVariable);
    if (dirs.isEmpty())
        dirs = dirsDefault;
    return QStringList{home} + dirs.split(u':', Qt::SkipEmptyParts);
}

// The entries of one group of a desktop-entry-style file, in file order.
QList<QPair<QString, QString>> groupEntries(const QString& path, QStringView group)
{
    QList<QPair<QString, QString>> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == u'[' + group + u']';
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (inGroup && equals > 0 && !line.startsWith(u'#'))
            entries.append({line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
    }
    return entries;
}

QString valueOf(const QList<QPair<QString, QString>>& entries, QStringView key)
{
    for (const auto& [k, v] : entries)
        if (k == key)
            return v;
    return {};
}

QStringList listOf(const QString& value)
{
    return value.split(u';', Qt::SkipEmptyParts);
}

} // namespace

void TShellServices::OpenDocument(const QString& path, const TOpenFailed& failed)
{
    const auto nothing = [&] {
        if (failed)
            failed(path);
    };
    // A process without a desktop (a tool, a test) has nobody to hand it to.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nothing();
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // Qt knows the launchers of a few desktops besides xdg-open.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            nothing();
        return;
    }
    // Absolute, so that no name is taken for an option or a URL.
    const pid_t pid = spawnOpener(opener, QFileInfo(path).absoluteFilePath());
    if (pid < 0)
        return nothing();
    new TOpenerWatch(pid, path, failed);
}

void TShellServices::OpenFolder(const QString& path, const TOpenFailed& failed)
{
    OpenDocument(path, failed);
}

bool TShellServices::HasDefaultProgram(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    const QStringList names = QStringList{type.name()} + type.aliases();
    const auto forType = [&](const QString& key) { return names.contains(key); };

    const QStringList data = xdgDirs("XDG_DATA_HOME", QStringLiteral("/.local/share"),
                                     "XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    const QStringList config = xdgDirs("XDG_CONFIG_HOME", QStringLiteral("/.config"),
                                       "XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    QStringList desktops;
    for (const QString& d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        desktops << d.toLower() + u'-';
    desktops << QString();

    // The choices made in mimeapps.list: programs named for the type, and
    // programs taken away from it.
    QStringList named;
    QSet<QString> removed;
    QStringList lists;
    for (const QString& dir : config)
        for (const QString& prefix : desktops)
            lists << dir + u'/' + prefix + u"mimeapps.list";
    for (const QString& dir : data)
        for (const QString& prefix : desktops)
            lists << dir + u"/applications/" + prefix + u"mimeapps.list";
    for (const QString& list : lists) {
        for (QStringView group : {u"Default Applications", u"Added Associations"})
            for (const auto& [key, value] : groupEntries(list, group))
                if (forType(key))
                    named << listOf(value);
        for (const auto& [key, value] : groupEntries(list, u"Removed Associations"))
            if (forType(key))
                for (const QString& id : listOf(value))
                    removed.insert(id);
    }

    // The applications installed: an id is the entry's path below its
    // applications folder with '-' for '/'; the first folder that has it wins.
    QSet<QString> seen;
    for (const QString& dir : data) {
        const QString apps = dir + u"/applications/";
        QDirIterator it(apps, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString id = file.mid(apps.size()).replace(u'/', u'-');
            if (seen.contains(id))
                continue;
            seen.insert(id);
            const auto entry = groupEntries(file, u"Desktop Entry");
            if (valueOf(entry, u"Hidden") == u"true" || removed.contains(id))
                continue;
            if (named.contains(id))
                return true;
            for (const QString& listed : listOf(valueOf(entry, u"MimeType")))
                if (forType(listed))
                    return true;
        }
    }
    return false;
}
