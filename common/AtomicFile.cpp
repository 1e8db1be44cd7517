#include "AtomicFile.h"

#include "Errors.h"
#include "FileSystem.h"

#include <QFile>
#include <QRandomGenerator>


using namespace FileSystem;

namespace {

constexpr int NameRandomLength = 8;
constexpr int OwnNameLength = 4 + NameRandomLength + 4;

bool matchesOwnPattern(QStringView name, QStringView suffix)
{
    if (name.size() != OwnNameLength || !name.startsWith(QLatin1StringView(TAtomicFile::TemporaryPrefix)) ||
        !name.endsWith(suffix))
        return false;
    for (int k = 4; k < 4 + NameRandomLength; ++k) {
        const char16_t c = name[k].unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

bool isOwnTemporary(QStringView name)
{
    return TAtomicFile::isOwnTemporaryName(name);
}

// Creates a new file of our own name pattern in Folder, exclusively.
TError createOwnFile(const QString& folder, QStringView suffix, QString& name, THandle& handle)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString random(NameRandomLength, u'a');
        for (QChar& c : random)
            c = QLatin1Char(letters[QRandomGenerator::system()->bounded(36)]);
        name = InFolder(folder, QString(QLatin1StringView(TAtomicFile::TemporaryPrefix) + random + suffix));
        const TError error = CreateOwnFile(name, handle);
        if (error == Ok || !QFile::exists(name))
            return error;
    }
    return CreateOwnFile(name, handle); // the system's own "exists"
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
        return QStringLiteral("文件正被另一个程序写入");
    case NoReader:
        return QStringLiteral("这个管道(FIFO)没有读取方");
    default:
        return SystemErrorText(error);
    }
}

} // namespace

struct TAtomicFile::TState
{
    enum class Mode { Replace, InPlaceBehindBackup, InPlace, Closed };

    QString Display;
    QString Target; // the file that changes (a symbolic link resolved)
    QString Folder; // its folder
    QString Temp;   // our temporary file, Replace mode
    QString Backup; // the old content, InPlaceBehindBackup mode
    Mode FMode = Mode::Closed;
    THandle File;
    bool SyncData = true;
    std::int64_t Written = 0;

    void start(const QString& path);
    [[noreturn]] void fail(const QString& step, TError error);
    void write(const char* data, std::int64_t size);
    void commit();
    void syncAndClose(bool sync);
    void makeBackup();
    void restoreFromBackup() noexcept;
    void removeBackup() noexcept;
    void abort() noexcept;
};

TAtomicFile::TAtomicFile(const QString& path) : d(std::make_unique<TState>())
{
    d->start(path);
}

TAtomicFile::~TAtomicFile()
{
    abort();
}

TAtomicFile::TAtomicFile(StandardOutput) : d(std::make_unique<TState>())
{
    d->Display = QStringLiteral("标准输出");
    d->FMode = TState::Mode::InPlace;
    d->File = FileSystem::StandardOutput();
    d->SyncData = IsRegularFile(d->File);
}

const QString& TAtomicFile::displayPath() const
{
    return d->Display;
}

void TAtomicFile::TState::start(const QString& path)
{
    Display = path;
    if (path.isEmpty())
        throw InOutError(Display, QStringLiteral("没有给出文件名"));

    TTarget target;
    if (const TError error = Inspect(path, TFollow::Links, target))
        fail(QStringLiteral("不能读取文件信息"), error);
    Target = target.Path;
    Folder = FolderOf(Target);

    if (target.Kind == TKind::CharDevice || target.Kind == TKind::Fifo) {
        // Written into, never replaced.
        const TError error = Open(Target, TOpen::WriteInto, File);
        if (error == NoReader)
            throw InOutError(Display, QStringLiteral("这个管道(FIFO)没有读取方，无法写入"));
        if (error)
            fail(QStringLiteral("不能打开"), error);
        FMode = Mode::InPlace;
        SyncData = false;
        return;
    }
    if (target.Kind != TKind::Missing && target.Kind != TKind::Regular)
        throw InOutError(Display, typeName(target.Kind) + QStringLiteral("，不会用文件替换它"));

    // A file that may not be written is not replaced either: replacing needs
    // only the folder's permission, and would overwrite a scheme its owner
    // made read-only.
    if (target.Kind == TKind::Regular && target.WriteAccess != Ok)
        fail(QStringLiteral("不能写入"), target.WriteAccess);

    if (target.Kind == TKind::Regular && target.Links > 1) {
        FMode = Mode::InPlaceBehindBackup;
        makeBackup();
        if (const TError error = Open(Target, TOpen::ReadWrite, File)) {
            removeBackup();
            FMode = Mode::Closed;
            fail(QStringLiteral("不能打开以写入"), error);
        }
        return;
    }

    if (const TError error = createOwnFile(Folder, u".tmp", Temp, File)) {
        Temp.clear();
        fail(QStringLiteral("不能在所在文件夹创建临时文件"), error);
    }
    FMode = Mode::Replace;
}

void TAtomicFile::TState::fail(const QString& step, TError error)
{
    const QString reason = step + u'：' + reasonText(error);
    abort();
    throw InOutError(Display, reason);
}

void TAtomicFile::write(const char* data, std::int64_t size)
{
    d->write(data, size);
}

void TAtomicFile::TState::write(const char* data, std::int64_t size)
{
    if (FMode == Mode::Closed)
        throw InOutError(Display, QStringLiteral("写入失败：文件已经关闭"));
    if (const TError error = FileSystem::Write(File, data, size))
        fail(QStringLiteral("写入失败"), error);
    Written += size;
}

void TAtomicFile::commit()
{
    d->commit();
}

void TAtomicFile::TState::commit()
{
    switch (FMode) {
    case Mode::Closed:
        throw InOutError(Display, QStringLiteral("保存失败：文件已经关闭"));

    case Mode::InPlace:
        syncAndClose(SyncData);
        FMode = Mode::Closed;
        return;

    case Mode::InPlaceBehindBackup:
        if (const TError error = SetSize(File, Written))
            fail(QStringLiteral("设置文件长度失败"), error);
        syncAndClose(true);
        removeBackup();
        FMode = Mode::Closed;
        return;

    case Mode::Replace:
        break;
    }

    TTarget now;
    if (Inspect(Target, TFollow::Links, now) == Ok && now.Kind == TKind::Regular) {
        const TCarried carried = CopyMetadata(Target, File);
        if (carried.What == TCarried::TWhat::Mode)
            fail(QStringLiteral("不能保留原文件的权限"), carried.Error);
    } else if (const TError error = SetNewFileMode(File)) {
        fail(QStringLiteral("不能设置文件权限"), error);
    }

    syncAndClose(true);
    if (const TError error = Replace(File, Temp, Target))
        fail(QStringLiteral("不能替换原文件"), error);
    Temp.clear();
    FMode = Mode::Closed;
    // What an interrupted earlier save left here goes now: the command line
    // has no start-up of its own to do it.
    RemoveStaleTemporaries(Folder);
    if (const TError error = SyncFolder(Folder))
        throw InOutError(Display,
                         QStringLiteral("新文件已经写好，但同步所在文件夹失败，断电后可能丢失：") +
                             reasonText(error));
}

void TAtomicFile::TState::syncAndClose(bool sync)
{
    if (sync)
        if (const TError error = Flush(File))
            fail(QStringLiteral("同步到磁盘失败"), error);
    if (const TError error = File.Close())
        fail(QStringLiteral("关闭失败"), error);
}

void TAtomicFile::abort() noexcept
{
    d->abort();
}

void TAtomicFile::TState::abort() noexcept
{
    switch (FMode) {
    case Mode::Closed:
        break;
    case Mode::Replace:
        File.Close();
        if (!Temp.isEmpty())
            Remove(Temp);
        Temp.clear();
        break;
    case Mode::InPlaceBehindBackup:
        restoreFromBackup();
        File.Close();
        break;
    case Mode::InPlace:
        File.Close();
        break;
    }
    FMode = Mode::Closed;
}

namespace {

// Copies all of In into Out from the start; Size gets the bytes copied.
TError copyAll(const THandle& in, const THandle& out, std::int64_t& size)
{
    QByteArray buffer(65536, Qt::Uninitialized);
    size = 0;
    for (;;) {
        std::int64_t got = 0;
        if (const TError error = ReadAt(in, size, buffer.data(), buffer.size(), got))
            return error;
        if (got == 0)
            return Ok;
        if (const TError error = Write(out, buffer.constData(), got))
            return error;
        size += got;
    }
}

} // namespace

void TAtomicFile::TState::makeBackup()
{
    THandle in;
    if (const TError error = Open(Target, TOpen::Read, in))
        fail(QStringLiteral("不能读取原文件以备份"), error);
    THandle out;
    if (const TError error = createOwnFile(Folder, u".bak", Backup, out)) {
        Backup.clear();
        fail(QStringLiteral("不能在所在文件夹创建备份文件"), error);
    }
    std::int64_t size = 0;
    TError error = copyAll(in, out, size);
    if (error == Ok)
        error = Flush(out);
    in.Close();
    if (const TError closed = out.Close(); error == Ok)
        error = closed;
    if (error != Ok) {
        removeBackup();
        FMode = Mode::Closed;
        fail(QStringLiteral("不能备份原文件"), error);
    }
}

void TAtomicFile::TState::restoreFromBackup() noexcept
{
    if (Backup.isEmpty())
        return;
    THandle in, out;
    std::int64_t size = 0;
    bool ok = Open(Backup, TOpen::Read, in) == Ok && Open(Target, TOpen::ReadWrite, out) == Ok &&
              copyAll(in, out, size) == Ok && SetSize(out, size) == Ok && Flush(out) == Ok;
    in.Close();
    ok = out.Close() == Ok && ok;
    // When the old content could not be put back, the backup is the only
    // copy of it: it stays.
    if (ok)
        removeBackup();
}

void TAtomicFile::TState::removeBackup() noexcept
{
    if (Backup.isEmpty())
        return;
    Remove(Backup);
    Backup.clear();
}

void TAtomicFile::writeWhole(const QString& path, const QByteArray& bytes)
{
    TAtomicFile file(path);
    file.write(bytes);
    file.commit();
}

bool TAtomicFile::isOwnTemporaryName(QStringView name)
{
    return matchesOwnPattern(name, u".tmp");
}

bool TAtomicFile::isOwnBackupName(QStringView name)
{
    return matchesOwnPattern(name, u".bak");
}

bool TAtomicFile::isOwnTemporaryName(const QByteArray& name)
{
    return isOwnTemporaryName(QFile::decodeName(name));
}

bool TAtomicFile::isOwnBackupName(const QByteArray& name)
{
    return isOwnBackupName(QFile::decodeName(name));
}

int RemoveStaleTemporaries(const QString& folder, int minimumAgeSeconds)
{
    return RemoveUnheldFiles(folder, isOwnTemporary, minimumAgeSeconds);
}
