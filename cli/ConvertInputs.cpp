// telvora-cli convert: the inputs of a run and where their outputs go.

#include "AtomicFile.h"
#include "CliSupport.h"
#include "ConvertRun.h"
#include "FileIdentity.h"
#include "FileSystem.h"
#include "StatusLine.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <limits>

namespace Cli {

namespace {

// What 添加文件夹… leaves out of a folder: hidden entries (our own
// temporaries and backups among them) and schemes.
bool leftOut(const QFileInfo& entry)
{
    const QString name = entry.fileName();
    return name.startsWith(u'.') || TAtomicFile::isOwnTemporaryName(name) ||
           TAtomicFile::isOwnBackupName(name) ||
           (entry.isFile() && name.endsWith(u".dtt", Qt::CaseInsensitive));
}

bool within(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

// The files of Folder and its subfolders, in name order, each folder's
// files before its subfolders.
void walk(const QString& folder, const QString& canonicalRoot, const QString& outDir,
          QStringList& found, TStatusLine& status, int& worst)
{
    const QDir dir(folder);
    // A name that is not UTF-8 would reach the system as another name: it
    // is said, as such a name on the command line is.
    const QStringList unspellable = FileSystem::UnspellableNames(folder);
    for (const QString& name : unspellable) {
        if (name.startsWith(u'.'))
            continue;
        status.say(QStringLiteral("telvora-cli: ") + dir.filePath(name) +
                   QStringLiteral("：文件名不是有效的 UTF-8，不能转换；请给它改名\n"));
        worst = std::max(worst, ExitTrouble);
    }
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList subfolders;
    for (const QFileInfo& entry : entries) {
        if (leftOut(entry))
            continue;
        // The same names as Qt decoded them, which open nothing.
        if (!unspellable.isEmpty() && entry.fileName().contains(QChar::ReplacementCharacter) &&
            !entry.exists() && !entry.isSymLink())
            continue;
        const QString path = dir.filePath(entry.fileName());
        if (entry.isSymLink()) {
            // Within the tree a link to a file is that file under another
            // name; anything else would take the walk out of it, or round
            // in a circle.
            const QString target = entry.canonicalFilePath();
            if (entry.isFile() && !target.isEmpty() && within(target, canonicalRoot)) {
                found << path;
            } else {
                status.say(QStringLiteral("telvora-cli: ") + path +
                           (entry.isDir() ? QStringLiteral("：是指向文件夹的符号链接，不进入\n")
                                          : QStringLiteral("：符号链接指向的不是这个文件夹里的文件，跳过\n")));
            }
            continue;
        }
        if (entry.isDir()) {
            // The outputs are not inputs again.
            if (!outDir.isEmpty() && SameFile(path, outDir))
                continue;
            subfolders << path;
        } else {
            found << path;
        }
    }
    for (const QString& sub : subfolders)
        walk(sub, canonicalRoot, outDir, found, status, worst);
}

} // namespace

QStringList namesFrom(const QString& list, bool nul)
{
    qint64 total = 0;
    // Read whole: the list is names, never the texts themselves.
    const QByteArray bytes = readStart(list, std::numeric_limits<qint64>::max(), total);
    QStringList names;
    for (const QByteArray& name : bytes.split(nul ? '\0' : '\n')) {
        if (name.isEmpty())
            continue;
        const QString decoded = QString::fromUtf8(name);
        // A name that is not UTF-8 would reach the system as another name.
        if (decoded.toUtf8() != name)
            throw InOutError(inputName(list),
                             QStringLiteral("名单中有一个名字不是有效的 UTF-8：%1")
                                 .arg(QString::fromLatin1(name.toPercentEncoding("/ "))));
        names << decoded;
    }
    return names;
}

QStringList walkInputs(const QStringList& inputs, bool recursive, const QString& outDir,
                       QStringList& roots, TStatusLine& status, int& worst)
{
    QStringList found;
    roots.clear();
    for (const QString& in : inputs) {
        if (recursive && !isStdStream(in) && QFileInfo(in).isDir()) {
            walk(in, QFileInfo(in).canonicalFilePath(), outDir, found, status, worst);
            while (roots.size() < found.size())
                roots << in;
        } else {
            found << in;
            roots << QString();
        }
    }
    return found;
}

QString outputIn(const QString& outDir, const QString& in, const QString& base, const QString& root)
{
    const QString from = !base.isEmpty() ? base : root;
    if (from.isEmpty())
        return QDir(outDir).filePath(QFileInfo(in).fileName());
    const QString relative = QDir(QFileInfo(from).absoluteFilePath())
                                 .relativeFilePath(QFileInfo(in).absoluteFilePath());
    if (relative.isEmpty() || relative == u"." || relative.startsWith(u"../") ||
        relative == u".." || QDir::isAbsolutePath(relative))
        throw InOutError(in, QStringLiteral("不在 --base 给出的文件夹 %1 之中，不知道输出放在哪里")
                                 .arg(from));
    return QDir(outDir).filePath(relative);
}

qint64 inputBytes(const QStringList& inputs)
{
    qint64 total = 0;
    for (const QString& in : inputs)
        if (!isStdStream(in))
            total += QFileInfo(in).size();
    return total;
}

} // namespace Cli
