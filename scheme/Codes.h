#pragma once

#include "CodePair.h"

#include <QString>

#include <array>
#include <cstdint>

class TGridPanel;


// One scheme as a record of fixed size, the transfer buffer between the
// mapping table and the scheme file (.dtt). The file is this record written
// out little-endian, always FileSize bytes whatever Count is.
class TCodes
{
public:
    static constexpr int Capacity = SchemeCapacity;
    static constexpr int FileSize = SchemeFileSize; // 88012

    std::int32_t SchemeType = 0;
    std::int32_t Count = 0;
    std::array<TCodePair, Capacity> Entries{};

    // The one rule for the Count a scheme file may hold: 1 to Capacity, as
    // the editor writes it. The table cannot show fewer than one row, and
    // entries past Capacity do not exist. Open and every command of the
    // command line apply it to what they read.
    static constexpr bool IsValidCount(std::int32_t count) { return IsValidSchemeCount(count); }

    // Throws RangeError naming Path and the Count when IsValidCount(Count)
    // does not hold.
    void RequireValidCount(const QString& path) const;
    // Throws RangeError naming Path unless SchemeType is one of the 25
    // (SchemeTypes::IsValid): what a conversion needs to know its columns.
    void RequireValidType(const QString& path) const;

    // All entries zero and Count 0; SchemeType is kept.
    void Clear();

    // Sorts entries 0 to Count - 1 ascending by Front. The order of entries
    // with equal fronts is that of the classic exchange sort (for each i, for
    // each j > i, exchange i and j when Front[j] < Front[i]): stored scheme
    // files and the converter depend on it. A Count above Capacity (as a
    // file may hold it) throws RangeError and changes nothing.
    void SortByFront();

    // Writes the record atomically: either the whole new file replaces the
    // old one, or the old file stays as it was. Throws InOutError.
    void SaveToFile(const QString& path) const;

    // Reads the record from the first FileSize bytes of the file. On any
    // failure the record stays as it was. A missing file throws the message
    // "<path>不存在"; a short file "Read beyond end of file". SchemeType and
    // Count are taken as they stand, not validated.
    void LoadFromFile(const QString& path);

    // The record as the file holds it (FileSize bytes), and back. FromBytes
    // takes the first FileSize bytes; a shorter Bytes throws InOutError
    // "<path>: Read beyond end of file" and leaves the record as it was.
    QByteArray ToBytes() const;
    void FromBytes(const QByteArray& bytes, const QString& path);

    // The reason a short file throws with, the editor's own English text,
    // and what our own programs (telvora-cli, Ostrel) say instead for a file
    // of Size bytes.
    static QString ShortFileText();
    static QString ShortFileReason(qint64 size);

    // The transfer to and from the mapping table, built with the table
    // (gridpanel/CodesTransfer.cpp): the scheme library knows no widget.
    void ToGridPanel(TGridPanel& panel) const;
    void FromGridPanel(const TGridPanel& panel);
};
