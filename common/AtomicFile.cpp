#include "AtomicFile.h"

#include "Errors.h"
#include "FileSystem.h"
#include "Global.h"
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

// What a file under one of our names is when we did not make it: our
// backups and temporaries are regular files of this user with one name.
QString notOursText(const TTarget& found)
{
    if (found.Kind == TKind::SymbolicLink)
        return QStringLiteral("是一个符号链接");
    if (found.Kind != TKind::Regular)
        return typeName(found.Kind);
    if (!found.OwnedByUser)
        return QStringLiteral("属于用户 %1").arg(found.OwnerName);
    if (found.Links != 1)
        return QStringLiteral("有 %1 个名字").arg(found.Links);
    return {};
}

// NAME + Suffix, or when that is too long for a name, the start of NAME and
// a digest of Whole (what tells two such names apart).
QString shortenedName(const QString& name, const QString& suffix, const QString& whole)
{
    // Names are at most 255 bytes (UTF-16 units on Windows, which UTF-8 never
    // undercounts).
    constexpr qsizetype MaxName = 255;
    QString result = name + suffix;
    if (result.toUtf8().size() <= MaxName)
        return result;
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(whole.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
    QString start = name;
    do {
        start.chop(start.size() >= 2 && start.back().isLowSurrogate() ? 2 : 1);
        result = start + u'~' + digest + suffix;
    } while (result.toUtf8().size() > MaxName);
    return result;
}

// A whole path as one name, and back: the backups kept in the data folder
// are named after the file they belong to.
QString pathAsName(const QString& path)
{
    QString name;
    for (const QChar c : path) {
        if (c == u'%' || c == u'/' || c == u'\\' || c == u':')
            name += u'%' + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            name += c;
    }
    return name;
}

QString nameAsPath(const QString& name)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(name.toUtf8()));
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
    QString BackupFolder; // where it goes: Folder, or the data folder if Folder is not ours to write
    Mode FMode = Mode::Closed;
    bool CreateNew = false; // Replace mode: the name is free and must stay ours
    bool Nameless = false;  // CreateNew: the temporary has no name until it is linked
    bool MustReplace = false; // Replace mode: a file that must not be written through
    THandle File;
    bool SyncData = true;
    bool Grouped = false; // a group syncs its data (when DataSynced) and its folder
    bool DataSynced = false;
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
    QString restoreFromBackup() noexcept;
    TError removeBackup() noexcept;
    void removeLeftovers() noexcept;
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
        const QString link = QDir::cleanPath(target.RefusedLink);
        const QString given = QDir::cleanPath(path);
        const QString shown = QDir::toNativeSeparators(link);
        refuse((link == given                   ? QStringLiteral("这是")
                : given.startsWith(link + u'/') ? QStringLiteral("路径中的 %1 是").arg(shown)
                                                : QStringLiteral("它通向的 %1 是").arg(shown)) +
               QStringLiteral("用户 %1 的符号链接，位于任何人都能写入的共享文件夹中；"
                              "不会通过别人的链接写入（可能是有人设下的圈套）")
                   .arg(target.RefusedLinkOwner));
    }
    Target = target.Path;
    Folder = FolderOf(Target);
    BackupFolder = Folder;

    // Where anyone may put files, a file of another user is not ours to
    // write, whatever its permissions say: it may have been put there for us
    // to fill (the kernel's protected_regular and protected_fifos rules).
    const bool writable = target.Kind == TKind::Regular || target.Kind == TKind::Fifo ||
                          target.Kind == TKind::CharDevice;
    if (writable && target.InSharedFolder && !target.OwnedByUser)
        refuse(QStringLiteral("这个文件属于用户 %1，又位于任何人都能写入的共享文件夹中；"
                              "不会写入它（可能是有人设下的圈套）")
                   .arg(target.OwnerName));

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
    // A file of several names is written in place, so that they stay one
    // file, except where a second name may be a plant: in a shared folder
    // another user may have given one of our files a name there, and a name
    // the program made up was never meant to be a second name of anything.
    // That name gets a new file; the other names keep what they had.
    MustReplace =
        target.Links > 1 && (target.InSharedFolder || Naming == TNaming::MadeUp);
    if (!target.FolderWritable) {
        if (MustReplace)
            refuse(QStringLiteral("这个文件有多个名字，不会通过它写入别的名字；"
                                  "它所在的文件夹又不能写入，不能换成新文件"));
        // A file one may write in a folder one may not (as cp writes it):
        // in place, its backup in the user's own data folder.
        BackupFolder = TempDir();
        startInPlace();
    } else if (target.Links > 1 && !MustReplace) {
        startInPlace();
    } else {
        startReplace(false);
    }
}

void TAtomicFile::State::startReplace(bool isNew)
{
    // A new file under a name the program made up gets no temporary name at
    // all where the system allows: the folder changes once, when the file
    // is complete, and a kill leaves nothing to clean up. (A name the user
    // gave is replaced whatever appears there meanwhile, which a link
    // cannot do.) Where it cannot be had, a named temporary serves.
    CreateNew = isNew && Naming == TNaming::MadeUp;
    if (CreateNew && CreateNamelessFile(Folder, File) == Ok) {
        FMode = Mode::Replace;
        Nameless = true;
        return;
    }
    if (const TError error = createOwnFile(Folder, Temp, File)) {
        Temp.clear();
        fail(QStringLiteral("不能在所在文件夹创建临时文件"), error);
    }
    FMode = Mode::Replace;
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
    if (carried.What != TCarried::TWhat::None && MustReplace)
        fail(QStringLiteral("这个文件有多个名字，只会换成新文件而不会通过它写入别的名字；"
                            "新文件却不能保留它的%1")
                 .arg(carried.What == TCarried::TWhat::Owner ? QStringLiteral("所有者")
                      : carried.What == TCarried::TWhat::Group
                          ? QStringLiteral("所属组")
                          : QStringLiteral("扩展属性 %1").arg(carried.Attribute)),
             carried.Error);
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
    const QString beside = TAtomicFile::BackupPathFor(Target);
    const bool inDataFolder = BackupFolder != Folder;
    const QString backup = inDataFolder ? TAtomicFile::DataFolderBackupPathFor(Target) : beside;
    // A backup of ours in either place is the only whole copy of what an
    // interrupted save left; what another user put under that name is none,
    // and is never taken for one.
    for (const QString& place : inDataFolder ? QStringList{backup, beside} : QStringList{backup}) {
        TTarget found;
        if (const TError error = Inspect(place, TFollow::Never, found))
            fail(QStringLiteral("不能查看备份文件的位置"), error);
        if (found.Kind == TKind::Missing)
            continue;
        const QString notOurs = notOursText(found);
        if (notOurs.isEmpty())
            refuse(QStringLiteral("上次写入这个文件时被中断，它原来的内容还在备份 %1 中；"
                                  "请先检查这个文件是否完整，再删除或移走这个备份")
                       .arg(fullPath(place)));
        if (place == backup)
            refuse(QStringLiteral("要放备份的地方已经有 %1，它%2，不是本程序留下的备份；"
                                  "不会把它当作备份，也就没有写入这个文件")
                       .arg(fullPath(place), notOurs));
    }
    if (inDataFolder)
        QDir().mkpath(BackupFolder);
    // Copied aside under a temporary name, and named a backup only once it
    // is whole: a backup that exists is always a whole copy.
    QString temp;
    THandle copy;
    if (const TError error = createOwnFile(BackupFolder, temp, copy))
        fail(inDataFolder ? QStringLiteral("不能在数据文件夹 %1 中创建备份文件")
                                .arg(QDir::toNativeSeparators(BackupFolder))
                          : QStringLiteral("不能在所在文件夹创建备份文件"),
             error);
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
    if (const TError synced = SyncFolder(BackupFolder))
        fail(QStringLiteral("不能备份原文件"), synced);
}

void TAtomicFile::State::refuse(const QString& reason)
{
    abortKeepingBackup();
    throw InOutError(Display, reason);
}

void TAtomicFile::State::fail(const QString& step, TError error)
{
    const QString reason = step + u'：' + reasonText(error);
    throw InOutError(Display, reason + abortKeepingBackup());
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
        {
            const QString backup = Backup;
            const TError removed = removeBackup();
            FMode = Mode::Closed;
            const TError closed = File.Close();
            removeLeftovers();
            // A backup left behind would have the next save refused as if
            // this one had been interrupted: the user hears of it now.
            if (removed != Ok)
                throw InOutError(Display,
                                 QStringLiteral("新内容已经写好，但删除备份 %1 失败：%2；"
                                                "这个备份已经没有用，请删除它")
                                     .arg(fullPath(backup), reasonText(removed)));
            if (closed != Ok)
                throw InOutError(Display, QStringLiteral("新内容已经写好，但关闭文件失败：") +
                                              reasonText(closed));
        }
        return;

    case Mode::Replace:
        break;
    }

    if (!DataSynced)
        if (const TError error = Flush(File))
            fail(QStringLiteral("同步到磁盘失败"), error);
    // The temporary stays open, and so locked, until it has its new name:
    // no clean-up can take it in between.
    if (const TError error = Nameless    ? LinkNew(File, Target)
                             : CreateNew ? MoveNew(File, Temp, Target)
                                         : Replace(File, Temp, Target)) {
        if (error == Stranded)
            strand();
        fail(CreateNew ? QStringLiteral("不能创建") : QStringLiteral("不能替换原文件"), error);
    }
    KeepOnSignal(File);
    Temp.clear();
    FMode = Mode::Closed;
    const TError closed = File.Close();
    // What an interrupted earlier save left here goes now (the command line
    // has no start-up of its own to do it); a group does it once a folder.
    if (!Grouped)
        removeLeftovers();
    if (closed != Ok)
        throw InOutError(Display,
                         QStringLiteral("新文件已经写好，但关闭它失败：") + reasonText(closed));
    if (!Grouped)
        TAtomicFile::syncFolder(Display, Folder);
}

const FileSystem::THandle* TAtomicFile::replacementHandle() const
{
    return d->FMode == State::Mode::Replace ? &d->File : nullptr;
}

const QString& TAtomicFile::folder() const
{
    return d->Folder;
}

void TAtomicFile::commitRenamed(bool dataSynced)
{
    d->Grouped = true;
    d->DataSynced = dataSynced;
    d->commit();
}

void TAtomicFile::syncFolder(const QString& display, const QString& folder)
{
    if (const TError error = SyncFolder(folder))
        throw InOutError(display,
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

// What an interrupted earlier save left here goes now: the command line has
// no start-up of its own to do it.
void TAtomicFile::State::removeLeftovers() noexcept
{
    RemoveStaleTemporaries(Folder);
    if (BackupFolder != Folder && !BackupFolder.isEmpty())
        RemoveStaleTemporaries(BackupFolder);
}

// Ends the writer, the target as it was; what a message adds about a backup
// that stays: the old content could not be put back (the backup is the only
// whole copy), or the backup could not be removed.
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
        if (!Touched) {
            const QString backup = Backup;
            if (const TError error = removeBackup())
                kept = QStringLiteral("；文件没有改变，但备份 %1 没能删除（%2），请删除它")
                           .arg(fullPath(backup), reasonText(error));
        } else {
            kept = restoreFromBackup();
        }
        File.Close();
        break;
    case Mode::InPlace:
        File.Close();
        break;
    }
    FMode = Mode::Closed;
    return kept;
}

QString TAtomicFile::State::restoreFromBackup() noexcept
{
    if (Backup.isEmpty())
        return {};
    THandle in;
    std::int64_t size = 0;
    const bool ok = Open(Backup, TOpen::Read, in) == Ok && copyAll(in, File, size) == Ok &&
                    SetSize(File, size) == Ok && Flush(File) == Ok;
    if (!ok)
        return QStringLiteral("；原来的内容没能放回，完整的旧内容在备份 %1 中")
            .arg(fullPath(Backup));
    const QString backup = Backup;
    if (const TError error = removeBackup())
        return QStringLiteral("；原来的内容已经放回，但备份 %1 没能删除（%2），请删除它")
            .arg(fullPath(backup), reasonText(error));
    return {};
}

TError TAtomicFile::State::removeBackup() noexcept
{
    if (Backup.isEmpty())
        return Ok;
    const TError error = Remove(Backup);
    Backup.clear();
    return error;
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
    return InFolder(FolderOf(target),
                    shortenedName(u'.' + name, BackupSuffix.toString(), name));
}

QString TAtomicFile::DataFolderBackupPathFor(const QString& target)
{
    const QString whole = QFileInfo(target).absoluteFilePath();
    return InFolder(TempDir(),
                    shortenedName(u'.' + pathAsName(whole), BackupSuffix.toString(), whole));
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
        TLeftBackup left{QDir::toNativeSeparators(dir.filePath(name)), {}, {}};
        TTarget what;
        if (Inspect(dir.filePath(name), TFollow::Never, what) != Ok)
            continue; // gone meanwhile
        left.NotOurs = notOursText(what);
        if (name.endsWith(BackupSuffix)) {
            const QString inner = name.mid(1, name.size() - 1 - BackupSuffix.size());
            // Beside its file, or in the data folder named after its whole path.
            // (A name of ours beside a file never holds a whole path.)
            const QString whole = nameAsPath(inner);
            if (whole != inner && QFileInfo(whole).isAbsolute() &&
                NameOf(TAtomicFile::DataFolderBackupPathFor(whole)) == name)
                left.Target = QDir::toNativeSeparators(whole);
            else if (NameOf(TAtomicFile::BackupPathFor(inner)) == name)
                left.Target = QDir::toNativeSeparators(dir.filePath(inner));
        }
        found.push_back(left);
    }
    return found;
}

QString LeftBackupsNotice(const QStringList& folders)
{
    QStringList lines, others;
    QStringList seen;
    for (const QString& folder : folders + QStringList{TempDir()}) {
        const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
        if (seen.contains(clean))
            continue;
        seen << clean;
        for (const TLeftBackup& left : FindLeftBackups(folder)) {
            if (!left.NotOurs.isEmpty())
                others << QStringLiteral("%1（%2）").arg(left.Backup, left.NotOurs);
            else
                lines << (left.Target.isEmpty()
                              ? left.Backup
                              : QStringLiteral("%1（备份：%2）").arg(left.Target, left.Backup));
        }
    }
    QStringList parts;
    if (!lines.isEmpty())
        parts << QStringLiteral("上次保存以下文件时被中断，它们原来的内容留在了备份中。"
                                "请检查每个文件是否完整；完整的话删除备份即可，"
                                "不完整的话用备份替换它：\n") +
                     lines.join(u'\n');
    if (!others.isEmpty())
        parts << QStringLiteral("以下文件用的是本程序备份的名字，却不是本程序留下的备份，"
                                "不要用它们替换任何文件：\n") +
                     others.join(u'\n');
    return parts.join(QStringLiteral("\n\n"));
}
