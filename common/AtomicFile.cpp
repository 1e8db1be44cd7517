#include "AtomicFile.h"

#include "Errors.h"
#include "FileSystem.h"
#include "OwnNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

using namespace FileSystem;

namespace {

constexpr QLatin1StringView BackupSuffix(OwnNames::BackupSuffix.data(), OwnNames::BackupSuffix.size());
// How long an in-place save waits for another one to finish with the file.
constexpr int InPlaceLockWaitMs = 30000;

bool matchesOwnPattern(QStringView name, std::string_view suffix)
{
    // Our names are ASCII: any other character is no name of ours.
    for (const QChar c : name)
        if (c.unicode() >= 0x80)
            return false;
    return OwnNames::Matches(name.toLatin1().toStdString(), suffix);
}

bool isOwnTemporary(QStringView name)
{
    return TAtomicFile::isOwnTemporaryName(name);
}

// Creates a new file of our own name pattern in Folder, exclusively.
TError createOwnFile(const QString& folder, QString& name, THandle& handle)
{
    TError error = NameTaken;
    for (int attempt = 0; attempt < 100 && error == NameTaken; ++attempt) {
        QString random(qsizetype(OwnNames::RandomLength), u'a');
        for (QChar& c : random)
            c = QLatin1Char(OwnNames::Letters[size_t(
                QRandomGenerator::system()->bounded(int(OwnNames::Letters.size())))]);
        name = InFolder(folder,
                        QString(QLatin1StringView(TAtomicFile::TemporaryPrefix) + random + u".tmp"));
        error = CreateOwnFile(name, handle);
    }
    return error;
}

QString typeName(TKind kind)
{
    switch (kind) {
    case TKind::Folder:
        return QStringLiteral("是一个文件夹");
    case TKind::BlockDevice:
        return QStringLiteral("是一个块设备");
    case TKind::Socket:
        return QStringLiteral("是一个套接字");
    default:
        return QStringLiteral("不是普通文件");
    }
}

// What the system said, or our words for the steps that end without an error
// number of its own.
QString reasonText(TError error)
{
    switch (error) {
    case WroteNothing:
        return QStringLiteral("系统写入了 0 字节，也没有报告原因");
    case Busy:
        return QStringLiteral("文件正被另一个程序写入，等了 %1 秒仍未结束")
            .arg(InPlaceLockWaitMs / 1000);
    case NoReader:
        return QStringLiteral("这个管道(FIFO)没有读取方");
    case NameTaken:
        return QStringLiteral("这个名字已经被别的文件占用");
    default:
        return SystemErrorText(error);
    }
}

// A path as a message gives it: whole, so that it can be found from anywhere.
QString fullPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Copies all of In from its start to Out from its start; Size gets the bytes
// copied.
TError copyAll(const THandle& in, const THandle& out, std::int64_t& size)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    size = 0;
    for (;;) {
        std::int64_t got = 0;
        if (const TError error = ReadAt(in, size, buffer.data(), buffer.size(), got))
            return error;
        if (got == 0)
            return Ok;
        if (const TError error = WriteAt(out, size, buffer.constData(), got))
            return error;
        size += got;
    }
}

} // namespace

struct TAtomicFile::State
{
    enum class Mode { Replace, InPlaceBehindBackup, InPlace, Closed };

    QString Display;
    TNaming Naming = TNaming::Given;
    QString Target; // the file that changes (symbolic links resolved)
    QString Folder; // its folder
    QString Temp;   // our temporary file, Replace mode
    QString Backup; // the old content, InPlaceBehindBackup mode, once it is whole
    Mode FMode = Mode::Closed;
    bool CreateNew = false; // Replace mode: the name is free and must stay ours
    THandle File;
    bool SyncData = true;
    bool Touched = false; // InPlaceBehindBackup: the target has been written to
    std::int64_t Written = 0;
    std::int64_t WrittenBack = 0; // where the system was last asked to start writing to the disk

    void start(const QString& path);
    void startReplace(bool isNew);
    void startInPlace();
    void makeBackup();
    [[noreturn]] void fail(const QString& step, TError error);
    [[noreturn]] void refuse(const QString& reason);
    void write(const char* data, std::int64_t size);
    void commit();
    void syncAndClose(bool sync);
    QString abortKeepingBackup() noexcept;
    bool restoreFromBackup() noexcept;
    void removeBackup() noexcept;
    [[noreturn]] void strand();
};

TAtomicFile::TAtomicFile(const QString& path, TNaming naming) : d(std::make_unique<State>())
{
    d->Naming = naming;
    d->start(path);
}

TAtomicFile::~TAtomicFile()
{
    abort();
}

TAtomicFile::TAtomicFile(StandardOutput) : d(std::make_unique<State>())
{
    d->Display = QStringLiteral("标准输出");
    d->FMode = State::Mode::InPlace;
    d->File = FileSystem::StandardOutput();
    d->SyncData = IsRegularFile(d->File);
}

const QString& TAtomicFile::displayPath() const
{
    return d->Display;
}

void TAtomicFile::State::start(const QString& path)
{
    Display = path;
    if (path.isEmpty())
        refuse(QStringLiteral("没有给出文件名"));

    TTarget target;
    if (const TError error =
            Inspect(path, Naming == TNaming::MadeUp ? TFollow::Never : TFollow::Links, target))
        fail(QStringLiteral("不能读取文件信息"), error);
    if (!target.RefusedLink.isEmpty()) {
        const QString link = QDir::toNativeSeparators(target.RefusedLink);
        refuse((link == QDir::toNativeSeparators(path) ? QStringLiteral("这是")
                                                       : QStringLiteral("它通向的 %1 是").arg(link)) +
               QStringLiteral("用户 %1 的符号链接，位于任何人都能写入的共享文件夹中；"
                              "不会通过别人的链接写入（可能是有人设下的圈套）")
                   .arg(target.RefusedLinkOwner));
    }
    Target = target.Path;
    Folder = FolderOf(Target);

    switch (target.Kind) {
    case TKind::SymbolicLink:
        refuse(QStringLiteral("这个名字已经是一个符号链接，不会通过它写入"));
    case TKind::CharDevice:
    case TKind::Fifo: {
        // Written into, never replaced.
        const TError error = Open(Target, TOpen::WriteInto, File);
        if (error == NoReader)
            refuse(QStringLiteral("这个管道(FIFO)没有读取方，无法写入"));
        if (error)
            fail(QStringLiteral("不能打开"), error);
        FMode = Mode::InPlace;
        SyncData = false;
        return;
    }
    case TKind::Missing:
        startReplace(true);
        return;
    case TKind::Regular:
        break;
    default:
        refuse(typeName(target.Kind) + QStringLiteral("，不会用文件替换它"));
    }

    // A file that may not be written is not replaced either: replacing needs
    // only the folder's permission, and would overwrite a scheme its owner
    // made read-only.
    if (target.WriteAccess != Ok)
        fail(QStringLiteral("不能写入"), target.WriteAccess);
    // Where anyone may put files, a file of another user is not ours to
    // write, whatever its permissions say: it may have been put there for us
    // to fill (the kernel's protected_regular rule).
    if (target.InSharedFolder && !target.OwnedByUser)
        refuse(QStringLiteral("这个文件属于别的用户，又位于任何人都能写入的共享文件夹中；"
                              "不会写入它（可能是有人设下的圈套）"));
    if (target.Links > 1)
        startInPlace();
    else
        startReplace(false);
}

void TAtomicFile::State::startReplace(bool isNew)
{
    if (const TError error = createOwnFile(Folder, Temp, File)) {
        Temp.clear();
        fail(QStringLiteral("不能在所在文件夹创建临时文件"), error);
    }
    FMode = Mode::Replace;
    CreateNew = isNew && Naming == TNaming::MadeUp;
    if (isNew) {
        if (const TError error = SetNewFileMode(File))
            fail(QStringLiteral("不能设置文件权限"), error);
        return;
    }
    // What the old file is besides its content goes over before any data,
    // so that a file that cannot take it is written in place instead, where
    // it keeps all of it.
    const TCarried carried = CopyMetadata(Target, File);
    if (carried.What == TCarried::TWhat::Mode)
        fail(QStringLiteral("不能保留原文件的权限"), carried.Error);
    if (carried.What != TCarried::TWhat::None) {
        File.Close();
        Remove(Temp);
        KeepOnSignal(File);
        Temp.clear();
        FMode = Mode::Closed;
        startInPlace();
    }
}

void TAtomicFile::State::startInPlace()
{
    if (const TError error = Open(Target, TOpen::ReadWrite, File))
        fail(QStringLiteral("不能打开以写入"), error);
    FMode = Mode::InPlaceBehindBackup;
    // One writer at a time: two saves into one file at once would mix them.
    if (const TError error = Lock(File, TLock::Exclusive, InPlaceLockWaitMs);
        error != Ok && error != NoLocks)
        fail(QStringLiteral("不能锁定文件"), error);
    makeBackup();
}

void TAtomicFile::State::makeBackup()
{
    const QString backup = TAtomicFile::BackupPathFor(Target);
    TTarget found;
    if (const TError error = Inspect(backup, TFollow::Never, found))
        fail(QStringLiteral("不能查看备份文件的位置"), error);
    if (found.Kind != TKind::Missing)
        refuse(QStringLiteral("上次写入这个文件时被中断，它原来的内容还在备份 %1 中；"
                              "请先检查这个文件是否完整，再删除或移走这个备份")
                   .arg(fullPath(backup)));
    // Copied aside under a temporary name, and named a backup only once it
    // is whole: a backup that exists is always a whole copy.
    QString temp;
    THandle copy;
    if (const TError error = createOwnFile(Folder, temp, copy))
        fail(QStringLiteral("不能在所在文件夹创建备份文件"), error);
    std::int64_t size = 0;
    TError error = copyAll(File, copy, size);
    if (error == Ok)
        error = Flush(copy);
    if (error == Ok)
        error = MoveNew(copy, temp, backup);
    if (error != Ok) {
        copy.Close();
        Remove(temp);
        fail(QStringLiteral("不能备份原文件"), error);
    }
    KeepOnSignal(copy); // the one whole copy, should a signal end us now
    copy.Close();
    Backup = backup;
    if (const TError synced = SyncFolder(Folder))
        fail(QStringLiteral("不能备份原文件"), synced);
}

void TAtomicFile::State::refuse(const QString& reason)
{
    abortKeepingBackup();
    throw InOutError(Display, reason);
}

void TAtomicFile::State::fail(const QString& step, TError error)
{
    QString reason = step + u'：' + reasonText(error);
    const QString kept = abortKeepingBackup();
    if (!kept.isEmpty())
        reason += QStringLiteral("；原来的内容没能放回，完整的旧内容在备份 %1 中")
                      .arg(fullPath(kept));
    throw InOutError(Display, reason);
}

void TAtomicFile::write(const char* data, std::int64_t size)
{
    d->write(data, size);
}

void TAtomicFile::State::write(const char* data, std::int64_t size)
{
    if (FMode == Mode::Closed)
        throw InOutError(Display, QStringLiteral("写入失败：文件已经关闭"));
    Touched = true;
    if (const TError error = FileSystem::Write(File, data, size))
        fail(QStringLiteral("写入失败"), error);
    Written += size;
    // A large file goes to the disk while the rest is written, so that the
    // sync of the commit has only the last part to wait for.
    constexpr std::int64_t WritebackStep = 8 << 20;
    if (SyncData && Written - WrittenBack >= WritebackStep) {
        FileSystem::StartWriteback(File, WrittenBack, Written - WrittenBack);
        WrittenBack = Written;
    }
}

void TAtomicFile::commit()
{
    d->commit();
}

void TAtomicFile::State::commit()
{
    switch (FMode) {
    case Mode::Closed:
        throw InOutError(Display, QStringLiteral("保存失败：文件已经关闭"));

    case Mode::InPlace:
        syncAndClose(SyncData);
        FMode = Mode::Closed;
        return;

    case Mode::InPlaceBehindBackup:
        Touched = true;
        if (const TError error = SetSize(File, Written))
            fail(QStringLiteral("设置文件长度失败"), error);
        if (const TError error = Flush(File))
            fail(QStringLiteral("同步到磁盘失败"), error);
        removeBackup();
        FMode = Mode::Closed;
        if (const TError error = File.Close())
            throw InOutError(Display,
                             QStringLiteral("新内容已经写好，但关闭文件失败：") + reasonText(error));
        return;

    case Mode::Replace:
        break;
    }

    if (const TError error = Flush(File))
        fail(QStringLiteral("同步到磁盘失败"), error);
    // The temporary stays open, and so locked, until it has its new name:
    // no clean-up can take it in between.
    if (const TError error = CreateNew ? MoveNew(File, Temp, Target) : Replace(File, Temp, Target)) {
        if (error == Stranded)
            strand();
        fail(CreateNew ? QStringLiteral("不能创建") : QStringLiteral("不能替换原文件"), error);
    }
    KeepOnSignal(File);
    Temp.clear();
    FMode = Mode::Closed;
    const TError closed = File.Close();
    // What an interrupted earlier save left here goes now: the command line
    // has no start-up of its own to do it.
    RemoveStaleTemporaries(Folder);
    if (closed != Ok)
        throw InOutError(Display,
                         QStringLiteral("新文件已经写好，但关闭它失败：") + reasonText(closed));
    if (const TError error = SyncFolder(Folder))
        throw InOutError(Display,
                         QStringLiteral("新文件已经写好，但同步所在文件夹失败，断电后可能丢失：") +
                             reasonText(error));
}

// A replace that could neither finish nor be undone: both contents are
// whole, each under a name of its own, and both stay for the user.
void TAtomicFile::State::strand()
{
    const QString backup = ReplaceBackupFor(Temp);
    KeepOnSignal(File);
    File.Close();
    FMode = Mode::Closed;
    const QString newCopy = fullPath(Temp);
    Temp.clear();
    QStringList where;
    if (QFileInfo::exists(newCopy))
        where << QStringLiteral("新内容完整地保存在 %1 中").arg(newCopy);
    if (QFileInfo::exists(backup))
        where << QStringLiteral("原来的内容完整地保存在 %1 中").arg(fullPath(backup));
    throw InOutError(Display, QStringLiteral("不能替换原文件，也没能把原文件放回原处：") +
                                  where.join(u'，') +
                                  QStringLiteral("；请把需要的那个改名为 %1").arg(NameOf(Target)));
}

void TAtomicFile::State::syncAndClose(bool sync)
{
    if (sync)
        if (const TError error = Flush(File))
            fail(QStringLiteral("同步到磁盘失败"), error);
    if (const TError error = File.Close())
        fail(QStringLiteral("关闭失败"), error);
}

void TAtomicFile::abort() noexcept
{
    d->abortKeepingBackup();
}

// Ends the writer, the target as it was; the backup's path when the old
// content could not be put back (the backup then stays, the only whole copy).
QString TAtomicFile::State::abortKeepingBackup() noexcept
{
    QString kept;
    switch (FMode) {
    case Mode::Closed:
        break;
    case Mode::Replace:
        File.Close();
        if (!Temp.isEmpty())
            Remove(Temp);
        KeepOnSignal(File);
        Temp.clear();
        break;
    case Mode::InPlaceBehindBackup:
        if (!Touched)
            removeBackup();
        else if (!restoreFromBackup())
            kept = Backup;
        File.Close();
        break;
    case Mode::InPlace:
        File.Close();
        break;
    }
    FMode = Mode::Closed;
    return kept;
}

bool TAtomicFile::State::restoreFromBackup() noexcept
{
    if (Backup.isEmpty())
        return true;
    THandle in;
    std::int64_t size = 0;
    const bool ok = Open(Backup, TOpen::Read, in) == Ok && copyAll(in, File, size) == Ok &&
                    SetSize(File, size) == Ok && Flush(File) == Ok;
    if (ok)
        removeBackup();
    return ok;
}

void TAtomicFile::State::removeBackup() noexcept
{
    if (Backup.isEmpty())
        return;
    Remove(Backup);
    Backup.clear();
}

void TAtomicFile::writeWhole(const QString& path, const QByteArray& bytes, TNaming naming)
{
    TAtomicFile file(path, naming);
    file.write(bytes);
    file.commit();
}

bool TAtomicFile::isOwnTemporaryName(QStringView name)
{
    return matchesOwnPattern(name, ".tmp");
}

bool TAtomicFile::isOwnTemporaryName(const QByteArray& name)
{
    return isOwnTemporaryName(QFile::decodeName(name));
}

QString TAtomicFile::BackupPathFor(const QString& target)
{
    const QString name = NameOf(target);
    QString backup = u'.' + name + BackupSuffix;
    // Names are at most 255 bytes (UTF-16 units on Windows, which UTF-8 never
    // undercounts).
    constexpr qsizetype MaxName = 255;
    if (backup.toUtf8().size() > MaxName) {
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
        QString start = name;
        do {
            start.chop(start.size() >= 2 && start.back().isLowSurrogate() ? 2 : 1);
            backup = u'.' + start + u'~' + digest + BackupSuffix;
        } while (backup.toUtf8().size() > MaxName);
    }
    return InFolder(FolderOf(target), backup);
}

bool TAtomicFile::isOwnBackupName(QStringView name)
{
    return (name.size() > 1 + BackupSuffix.size() && name.startsWith(u'.') &&
            name.endsWith(BackupSuffix)) ||
           matchesOwnPattern(name, ".bak");
}

int RemoveStaleTemporaries(const QString& folder)
{
    return RemoveUnheldFiles(folder, isOwnTemporary);
}

std::vector<TLeftBackup> FindLeftBackups(const QString& folder)
{
    std::vector<TLeftBackup> found;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : names) {
        if (!TAtomicFile::isOwnBackupName(name))
            continue;
        TLeftBackup left{QDir::toNativeSeparators(dir.filePath(name)), {}};
        if (name.endsWith(BackupSuffix)) {
            const QString target = name.mid(1, name.size() - 1 - BackupSuffix.size());
            if (NameOf(TAtomicFile::BackupPathFor(target)) == name)
                left.Target = QDir::toNativeSeparators(dir.filePath(target));
        }
        found.push_back(left);
    }
    return found;
}

QString LeftBackupsNotice(const QStringList& folders)
{
    QStringList lines;
    QStringList seen;
    for (const QString& folder : folders) {
        const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
        if (seen.contains(clean))
            continue;
        seen << clean;
        for (const TLeftBackup& left : FindLeftBackups(folder))
            lines << (left.Target.isEmpty()
                          ? left.Backup
                          : QStringLiteral("%1（备份：%2）").arg(left.Target, left.Backup));
    }
    if (lines.isEmpty())
        return {};
    return QStringLiteral("上次保存以下文件时被中断，它们原来的内容留在了备份中。"
                          "请检查每个文件是否完整；完整的话删除备份即可，"
                          "不完整的话用备份替换它：\n") +
           lines.join(u'\n');
}
