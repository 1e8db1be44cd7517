#include "SchemeList.h"

#include "Codes.h"
#include "Encoding.h"
#include "Errors.h"
#include "FileSystem.h"
#include "Global.h"
#include "SchemeType.h"

#include <QCollator>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace {

// The error as the list shows it: the path is the row's own, so a message that
// starts with it starts with the file name instead.
QString withoutFolder(const QString& message, const QString& path, const QString& fileName)
{
    if (message.startsWith(path))
        return fileName + message.mid(path.size());
    return message;
}

} // namespace

QString TSchemeEntry::FrontName() const
{
    return Ok ? Encoding(FrontId).menuCaption : QString();
}

QString TSchemeEntry::BackName() const
{
    return Ok ? Encoding(BackId).menuCaption : QString();
}

TSchemeEntry ReadSchemeEntry(const QString& path)
{
    TSchemeEntry entry;
    entry.Path = path;
    const QFileInfo info(path);
    entry.FileName = info.fileName();
    // "a.dtt" -> "a"; the extension is matched without regard to case.
    entry.Name = entry.FileName;
    if (entry.Name.endsWith(u".dtt", Qt::CaseInsensitive))
        entry.Name.chop(4);
    try {
        auto codes = std::make_unique<TCodes>();
        codes->LoadFromFile(path);
        codes->RequireValidCount(path);
        codes->RequireValidType(path);
        entry.SchemeType = codes->SchemeType;
        entry.FrontId = SchemeTypes::FrontId(codes->SchemeType);
        entry.BackId = SchemeTypes::BackId(codes->SchemeType);
        entry.Rows = codes->Count;
        entry.Ok = true;
    } catch (const std::exception& e) {
        entry.Error = withoutFolder(errorMessage(e), path, entry.FileName);
    }
    return entry;
}

std::vector<TSchemeEntry> ReadSchemeFolder(const QString& folder)
{
    std::vector<TSchemeEntry> entries;
    for (const QString& path : ListFiles(folder, QStringLiteral("*.dtt")))
        entries.push_back(ReadSchemeEntry(path));
    // A name that no path of ours can spell is listed all the same, so that
    // the scheme is not silently missing.
    for (const QString& name : FileSystem::UnspellableNames(folder)) {
        if (!name.endsWith(u".dtt", Qt::CaseInsensitive))
            continue;
        TSchemeEntry entry;
        entry.FileName = name;
        entry.Name = name.chopped(4);
        entry.Error = name + QStringLiteral(": 文件名不是有效的 UTF-8，无法打开；请给文件改名");
        entries.push_back(entry);
    }
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(entries.begin(), entries.end(), [&](const TSchemeEntry& a, const TSchemeEntry& b) {
        return collator.compare(a.FileName, b.FileName) < 0;
    });
    return entries;
}
