#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Where a listed scheme comes from.
enum class TSchemeOrigin {
    User,    // user/, where the editor saves
    BuiltIn, // one of the starter schemes in the program's custom/ folder
    Custom,  // any other scheme of a custom/ folder
    Added,   // added for this run (添加方案…, a drop, --scheme)
};

// One .dtt file as the list shows it: read with the scheme core, the same
// rules as the editor's Open. A file that does not load is listed with its
// error, never left out.
struct TSchemeEntry
{
    QString Path;     // full path, native separators
    QString FileName; // "繁简.dtt"
    QString Name;     // "繁简": what output names and the menu carry
    QString Folder;   // its folder, native separators
    TSchemeOrigin Origin = TSchemeOrigin::User;
    bool Ok = false;
    int SchemeType = 0;
    int FrontId = 0; // EncodingId of the front column
    int BackId = 0;
    int Rows = 0;
    QString Error; // why it does not load, when not Ok

    // "GBK", "Big5", "韩码", "日码", "Unicode" as the editor's menus say.
    QString FrontName() const;
    QString BackName() const;
    // "用户方案", "内置", "自定义", "添加" as the list's column says.
    QString OriginName() const;
};

// Reads one scheme file (Path need not lie in any folder).
TSchemeEntry ReadSchemeEntry(const QString& path, TSchemeOrigin origin = TSchemeOrigin::Added);

// Every *.dtt file of Folder (letter case ignored, folders left out), sorted
// by file name; an empty list for a folder that is missing.
std::vector<TSchemeEntry> ReadSchemeFolder(const QString& folder, TSchemeOrigin origin);

// The folders and files the list is read from, in its order.
struct TSchemeSources
{
    QString UserFolder;
    // The program's own custom/ folder: the starter schemes there are built in.
    QString ProgramCustomFolder;
    // The user's custom/ folder when it is not the program's (an installed
    // program keeps it in the user's data folder); empty otherwise.
    QString CustomFolder;
    // Schemes added for this run, in the order they were added.
    QStringList Added;
};

// user/, the program's custom/ and the user's custom/ where that differs.
TSchemeSources DefaultSchemeSources();

// Every scheme of the sources; one file reached twice (an added scheme that
// lies in a listed folder) is listed once, at its first place.
std::vector<TSchemeEntry> ReadSchemes(const TSchemeSources& sources);
