#include "FileRead.h"

#include "Errors.h"
#include "FileSystem.h"

#include "Global.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace FileSystem;

namespace {

// How long a reader waits for a save that writes the file in place.
constexpr int ReadLockWaitMs = 30000;
constexpr qint64 Piece = qint64(1) << 20;

[[noreturn]] void failed(const QString& name, const QString& step, TError error)
{
    const QString reason = error == Busy ? QStringLiteral("文件正被另一个程序写入，等了 %1 秒仍未结束")
                                               .arg(ReadLockWaitMs / 1000)
                                         : SystemErrorText(error);
    throw InOutError(name, step.isEmpty() ? reason : step + u'：' + reason);
}

// The lines of a text as ForEachLine splits them (CR LF, CR or LF ends one;
// a last line without an end counts), counted piece by piece.
class TLineCount
{
public:
    void Feed(const char* p, qint64 n)
    {
        if (n == 0)
            return;
        if (!std::memchr(p, '\r', size_t(n))) {
            // The usual text (or none at all): only line feeds, counted at
            // the memory's speed.
            const qint64 feeds = std::count(p, p + n, '\n');
            FEnded += feeds - (FAfterCR && p[0] == '\n' ? 1 : 0);
            FAfterCR = false;
            FOpen = p[n - 1] != '\n';
            return;
        }
        for (const char* const end = p + n; p != end; ++p) {
            const char c = *p;
            if (c == '\n') {
                if (!FAfterCR)
                    ++FEnded;
                FAfterCR = false;
                FOpen = false;
            } else if (c == '\r') {
                ++FEnded;
                FAfterCR = true;
                FOpen = false;
            } else {
                FAfterCR = false;
                FOpen = true;
            }
        }
    }
    qint64 Lines() const { return FEnded + (FOpen ? 1 : 0); }

private:
    qint64 FEnded = 0;
    bool FAfterCR = false;
    bool FOpen = false;
};

[[noreturn]] void tooBig(const QString& name, qint64 knownSize)
{
    const QString limit = QStringLiteral("导入的上限（%1 MiB）").arg(MaxImportBytes >> 20);
    throw InOutError(name, (knownSize >= 0 ? QStringLiteral("文件有 %1 字节，超过了%2")
                                                 .arg(QString::number(knownSize), limit)
                                           : QStringLiteral("内容超过了%1").arg(limit)) +
                               QStringLiteral("，没有导入任何内容"));
}

[[noreturn]] void tooManyLines(const QString& name)
{
    throw InOutError(name, QStringLiteral("超过了导入的上限（%1 行），没有导入任何内容")
                               .arg(MaxImportLines));
}

// Reads In to its end in pieces, each handed to Keep after it is counted.
void readCounted(const THandle& in, const QString& name, qint64 knownSize,
                 const std::function<void(const char*, qint64)>& keep)
{
    QByteArray buffer(Piece, Qt::Uninitialized);
    TLineCount lines;
    qint64 total = 0;
    for (;;) {
        std::int64_t got = 0;
        if (const TError error = Read(in, buffer.data(), buffer.size(), got))
            failed(name, QStringLiteral("读取失败"), error);
        if (got == 0)
            return;
        total += got;
        if (total > MaxImportBytes)
            tooBig(name, knownSize > MaxImportBytes ? knownSize : -1);
        lines.Feed(buffer.constData(), got);
        if (lines.Lines() > MaxImportLines)
            tooManyLines(name);
        keep(buffer.constData(), got);
    }
}

QByteArray readImport(const THandle& in, const QString& name)
{
    std::int64_t size = 0;
    if (IsRegularFile(in, &size)) {
        if (size > MaxImportBytes)
            tooBig(name, size);
        QByteArray text;
        text.reserve(size);
        readCounted(in, name, size, [&](const char* p, qint64 n) { text.append(p, n); });
        return text;
    }
    // A stream: aside on the disk while it is counted, in memory only once
    // it is known to be within the bounds.
    THandle scratch;
    if (const TError error = CreateScratchFile(scratch))
        failed(name, QStringLiteral("不能创建临时文件"), error);
    qint64 kept = 0;
    readCounted(in, name, -1, [&](const char* p, qint64 n) {
        if (const TError error = WriteAt(scratch, kept, p, n))
            failed(name, QStringLiteral("不能写入临时文件"), error);
        kept += n;
    });
    QByteArray text(kept, Qt::Uninitialized);
    for (qint64 at = 0; at < kept;) {
        std::int64_t got = 0;
        if (const TError error = ReadAt(scratch, at, text.data() + at, kept - at, got))
            failed(name, QStringLiteral("读取临时文件失败"), error);
        if (got == 0)
            failed(name, QStringLiteral("读取临时文件失败"), WroteNothing);
        at += got;
    }
    return text;
}

} // namespace

QByteArray ReadFileStart(const QString& path, qint64 size)
{
    THandle in;
    if (const TError error = Open(path, TOpen::Read, in))
        failed(path, {}, error);
    if (const TError error = Lock(in, TLock::Shared, ReadLockWaitMs);
        error != Ok && error != NoLocks)
        failed(path, QStringLiteral("不能读取"), error);
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        std::int64_t got = 0;
        if (const TError error = ReadAt(in, done, bytes.data() + done, size - done, got))
            failed(path, QStringLiteral("读取失败"), error);
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

QByteArray ReadImportText(const QString& path)
{
    RequireFile(path);
    THandle in;
    if (const TError error = Open(path, TOpen::Read, in))
        failed(path, {}, error);
    return readImport(in, path);
}

QByteArray ReadImportStandardInput(const QString& name)
{
    return readImport(StandardInput(), name);
}
