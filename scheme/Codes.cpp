#include "Codes.h"

#include "AtomicFile.h"
#include "Errors.h"
#include "FileRead.h"
#include "FrontSort.h"
#include "Global.h"
#include "SchemeType.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>


namespace {

void putInt32(char* p, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = char(u & 0xFF);
    p[1] = char(u >> 8 & 0xFF);
    p[2] = char(u >> 16 & 0xFF);
    p[3] = char(u >> 24 & 0xFF);
}

void putWord(char* p, std::uint16_t v)
{
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}

} // namespace

void TCodes::Clear()
{
    Entries.fill(TCodePair{});
    Count = 0;
}

void TCodes::RequireValidCount(const QString& path) const
{
    if (!IsValidCount(Count))
        throw RangeError(path, QStringLiteral("方案的条目数 %1 不在 1 到 %2 之间")
                                   .arg(QString::number(Count), QString::number(Capacity)));
}

void TCodes::RequireValidType(const QString& path) const
{
    if (!SchemeTypes::IsValid(SchemeType))
        throw RangeError(path, QStringLiteral("方案类型 %1 无效（应为 11 到 55，两位各为 1 到 5）")
                                   .arg(QString::number(SchemeType)));
}

void TCodes::SortByFront()
{
    // A Count loaded from a file is taken as it stands; entries past the
    // record's end do not exist.
    if (Count > Capacity)
        throw RangeError(QStringLiteral("方案的条目数 %1 超过 %2，不能排序")
                             .arg(QString::number(Count), QString::number(Capacity)));
    SortPairsByFront(Entries.data(), Count);
}

QByteArray TCodes::ToBytes() const
{
    QByteArray bytes(FileSize, '\0');
    char* p = bytes.data();
    putInt32(p, SchemeType);
    putInt32(p + 4, Count);
    for (int k = 0; k < Capacity; ++k) {
        putWord(p + 8 + 4 * k, Entries[k].Front);
        putWord(p + 10 + 4 * k, Entries[k].Back);
    }
    return bytes;
}

QString TCodes::ShortFileText()
{
    return QStringLiteral("Read beyond end of file");
}

QString TCodes::ShortFileReason(qint64 size)
{
    return QStringLiteral("文件只有 %1 字节，方案文件应为 %2 字节")
        .arg(QString::number(size), QString::number(FileSize));
}

void TCodes::FromBytes(const QByteArray& bytes, const QString& path)
{
    if (bytes.size() < FileSize)
        throw InOutError(path, ShortFileText());
    const char* p = bytes.constData();
    SchemeType = SchemeRecordInt32(p);
    Count = SchemeRecordInt32(p + 4);
    for (int k = 0; k < Capacity; ++k)
        Entries[k] = SchemeRecordEntry(p, k);
}

void TCodes::SaveToFile(const QString& path) const
{
    const QByteArray bytes = ToBytes();

    TAtomicFile::writeWhole(path, bytes);
}

void TCodes::LoadFromFile(const QString& path)
{
    // A folder is not a file: under its name no scheme file exists.
    RequireFile(path, {.FolderIsMissing = true,
                       .Special = QStringLiteral("不是普通文件，不能作为方案文件打开")});
    // Read-only: a scheme on a read-only medium or without write permission
    // opens too. Under a shared lock: never half-way through a save that
    // writes a hard-linked scheme in place.
    FromBytes(ReadFileStart(path, FileSize), path);
}
