#pragma once

#include <QString>

#include <vector>

// One .dtt file of the scheme folder as the list shows it: read with the
// scheme core, the same rules as the editor's Open. A file that does not load
// is listed with its error, never left out.
struct TSchemeEntry
{
    QString Path;     // full path
    QString FileName; // "繁简.dtt"
    QString Name;     // "繁简": what output names carry
    bool Ok = false;
    int SchemeType = 0;
    int FrontId = 0; // EncodingId of the front column
    int BackId = 0;
    int Rows = 0;
    QString Error; // why it does not load, when not Ok

    // "GBK", "Big5", "韩码", "日码", "Unicode" as the editor's menus say.
    QString FrontName() const;
    QString BackName() const;
};

// Reads one scheme file (Path need not lie in any folder).
TSchemeEntry ReadSchemeEntry(const QString& path);

// Every *.dtt file of Folder (letter case ignored, folders left out), sorted
// by file name; an empty list for a folder that is missing.
std::vector<TSchemeEntry> ReadSchemeFolder(const QString& folder);
