#pragma once

#include "Codes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QString;

// How a text is written when its characters are Unicode.
enum class TUnicodeForm { Auto, Utf8, Utf16LE, Utf16BE };

// What a scheme does to a text, decided once per scheme: for each of the
// 65536 code words of the front column's characters, what is written in its
// place. Immutable once built, so one table serves any number of texts and
// threads at once.
//
// The rules:
// - A character whose code word equals a row's front code is replaced by the
//   row's back code in its column's form: the trimmed bytes of a double-byte
//   column, the UTF-16 unit of a Unicode column. The first row of a front
//   wins. A back cell that is empty deletes the character.
// - A front cell that is empty never matches: 0x2020 and any code whose
//   trimmed form is empty (what the editor shows as an empty cell), in a
//   Unicode column also U+0000 to U+0020. Surrogate units never match: a
//   character outside the Basic Multilingual Plane is never one unit.
// - Unmatched characters: as they were read when both columns are
//   double-byte (converted from the front's code page to the back's with
//   Transcode), and when both are Unicode; converted with ICU when one column
//   is Unicode and the other double-byte, so that the output is in one
//   encoding.
class TConversionTable
{
public:
    // Throws RangeError for a Count outside 1 to 22001 or a SchemeType that
    // is not one of the 25; Source names the scheme in the message.
    TConversionTable(const TCodes& scheme, const QString& source, bool transcode);

    int FrontId() const { return m_front; }
    int BackId() const { return m_back; }
    bool FrontIsUnicode() const { return m_front == 5; }
    bool BackIsUnicode() const { return m_back == 5; }
    // The code page of a double-byte column; 0 for Unicode.
    int FrontCodePage() const;
    int BackCodePage() const;
    // The lead bytes of the front's code page (none for Unicode).
    const std::array<bool, 256>& LeadBytes() const { return m_lead; }

    // What a character of the front column becomes. For a double-byte back
    // column: up to 7 bytes of its code page; for a Unicode back column: up
    // to 3 UTF-16 units. Replaced is set for a character that matched a row
    // (deleted ones included).
    struct Result
    {
        std::uint8_t Size = 0;
        bool Replaced = false;
        std::array<std::uint8_t, 6> Bytes{};
        std::array<char16_t, 3> Units{};
    };
    const Result& ForCode(std::uint16_t word) const { return m_results[word]; }

private:
    int m_front = 0;
    int m_back = 0;
    std::array<bool, 256> m_lead{};
    std::vector<Result> m_results; // 65536
};

// What the editor shows as an empty cell, for a front or back code word of a
// double-byte (Unicode false) or Unicode column: 0x2020, and any code whose
// cell would be empty once trimmed.
bool IsEmptyCellCode(std::uint16_t word, bool unicode);
