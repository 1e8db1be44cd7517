#include "SchemeList.h"

#include "Batch.h"
#include "Codes.h"
#include "Encoding.h"
#include "Errors.h"
#include "FileSystem.h"
#include "Global.h"
#include "SchemeType.h"
#include "StarterSchemes.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace {

// Why a file does not load, as its row says it: the row names the file
// already, so the reason stands alone.
QString reasonOf(const std::exception& e, const QString& path)
{
    if (const auto* io = dynamic_cast<const InOutError*>(&e); io && io->path() == path) {
        // The record's own text for a short file is the editor's English one.
        if (io->reason() == TCodes::ShortFileText())
            return TCodes::ShortFileReason(QFileInfo(path).size());
        return io->reason();
    }
    QString message = errorMessage(e);
    if (message.startsWith(path)) {
        message.remove(0, path.size());
        while (message.startsWith(u':') || message.startsWith(u'：') || message.startsWith(u' '))
            message.remove(0, 1);
    }
    return message;
}

QString nameOf(const QString& fileName)
{
    // "a.dtt" -> "a"; the extension is matched without regard to case.
    return fileName.endsWith(u".dtt", Qt::CaseInsensitive) ? fileName.chopped(4) : fileName;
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

QString TSchemeEntry::OriginName() const
{
    switch (Origin) {
    case TSchemeOrigin::User:
        return QStringLiteral("用户方案");
    case TSchemeOrigin::BuiltIn:
        return QStringLiteral("内置");
    case TSchemeOrigin::Custom:
        return QStringLiteral("自定义");
    case TSchemeOrigin::Added:
        break;
    }
    return QStringLiteral("添加");
}

TSchemeEntry ReadSchemeEntry(const QString& path, TSchemeOrigin origin)
{
    TSchemeEntry entry;
    const QFileInfo info(path);
    entry.Path = QDir::toNativeSeparators(info.absoluteFilePath());
    entry.FileName = info.fileName();
    entry.Name = nameOf(entry.FileName);
    entry.Folder = QDir::toNativeSeparators(info.absolutePath());
    entry.Origin = origin;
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
        entry.Error = reasonOf(e, path);
    }
    return entry;
}

std::vector<TSchemeEntry> ReadSchemeFolder(const QString& folder, TSchemeOrigin origin)
{
    std::vector<TSchemeEntry> entries;
    for (const QString& path : ListFiles(folder, QStringLiteral("*.dtt")))
        entries.push_back(ReadSchemeEntry(path, origin));
    // A name that no path of ours can spell is listed all the same, so that
    // the scheme is not silently missing.
    for (const QString& name : FileSystem::UnspellableNames(folder)) {
        if (!name.endsWith(u".dtt", Qt::CaseInsensitive))
            continue;
        TSchemeEntry entry;
        entry.FileName = name;
        entry.Name = name.chopped(4);
        entry.Folder = QDir::toNativeSeparators(QDir(folder).absolutePath());
        entry.Origin = origin;
        entry.Error = QStringLiteral("文件名不是有效的 UTF-8，无法打开；请给文件改名");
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

TSchemeSources DefaultSchemeSources()
{
    TSchemeSources sources;
    sources.UserFolder = UserDir();
    sources.ProgramCustomFolder = StarterDir();
    if (!SamePath(CustomDir(), sources.ProgramCustomFolder))
        sources.CustomFolder = CustomDir();
    return sources;
}

std::vector<TSchemeEntry> ReadSchemes(const TSchemeSources& sources)
{
    std::vector<TSchemeEntry> all;
    const auto add = [&all](TSchemeEntry entry) {
        const bool listed = !entry.Path.isEmpty() &&
                            std::any_of(all.cbegin(), all.cend(), [&](const TSchemeEntry& e) {
                                return !e.Path.isEmpty() && SamePath(e.Path, entry.Path);
                            });
        if (!listed)
            all.push_back(std::move(entry));
    };
    if (!sources.UserFolder.isEmpty())
        for (TSchemeEntry& e : ReadSchemeFolder(sources.UserFolder, TSchemeOrigin::User))
            add(std::move(e));
    if (!sources.ProgramCustomFolder.isEmpty())
        for (TSchemeEntry& e :
             ReadSchemeFolder(sources.ProgramCustomFolder, TSchemeOrigin::Custom)) {
            if (StarterSchemes::IsStarterFileName(e.FileName))
                e.Origin = TSchemeOrigin::BuiltIn;
            add(std::move(e));
        }
    if (!sources.CustomFolder.isEmpty())
        for (TSchemeEntry& e : ReadSchemeFolder(sources.CustomFolder, TSchemeOrigin::Custom))
            add(std::move(e));
    for (const QString& path : sources.Added)
        add(ReadSchemeEntry(path, TSchemeOrigin::Added));
    return all;
}
