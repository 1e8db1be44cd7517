#pragma once

#include "CodePair.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class QString;
class TCodes;

// How a text is written when its characters are Unicode.
enum class TUnicodeForm { Auto, Utf8, Utf16LE, Utf16BE };

// What a converter reads a text with: for each code word, what is written in
// its place and what it counts as, in four bytes:
// - bytes 0 to 2: what is written (bits 0-1 of byte 3 say how many);
// - byte 3, bit 2: a lead byte and a trail byte, one character (any other
//   code word of a double-byte text is one byte, or no pair at all); bit 3:
//   a lead byte whose next byte is no trail byte, read alone (the entry is
//   that of the lead byte at the very end, flagged); bit 4, for a
//   double-byte text: what is written is not as long as what was read;
//   bit 5 unmapped (the output cannot hold the character: what is written is
//   the substitute, or the look-alike the code page puts in its place),
//   bit 6 undecodable (the bytes are no character of the
//   text's encoding), bit 7 replaced by a row.
struct TEntryTable
{
    static constexpr std::uint32_t SizeMask = 0x03000000;
    static constexpr std::uint32_t TwoBytes = 0x04000000;
    static constexpr std::uint32_t LeadAlone = 0x08000000;
    static constexpr std::uint32_t OtherSize = 0x10000000;
    static constexpr std::uint32_t Unmapped = 0x20000000;
    static constexpr std::uint32_t Undecodable = 0x40000000;
    static constexpr std::uint32_t Replaced = 0x80000000;
    static int SizeOf(std::uint32_t e) { return int(e >> 24 & 3); }

    // By code word: 0x2000 + b for the one-byte character b of a double-byte
    // text (for a lead byte: one at the very end), lead × 256 + next byte for
    // a lead byte (the next byte need not be a trail byte: the entry then is
    // the lead byte alone's), the UTF-16 unit of a Unicode text.
    std::vector<std::uint32_t> Table;
    // A double-byte text's lead bytes (1 for yes), for the loops.
    std::array<std::uint8_t, 256> Lead{};
    // The same as two ranges of bytes, b a lead byte when
    // std::uint8_t(b - LeadLow[k]) < LeadCount[k] for k 0 or 1, for the loop
    // that reads 64 bytes at a time.
    std::uint8_t LeadLow[2] = {};
    std::uint8_t LeadCount[2] = {};
    // A double-byte text written in a code page whose lead bytes are as
    // above: most characters are written as long as they were read, so that
    // the output of 64 bytes is known to be 64 bytes before they are looked
    // up (OtherSize flags those that are not).
    bool SameLengths = false;
    // What an undecodable sequence that cannot be written as read becomes
    // (U+FFFD, or the back code page's substitute), flagged Undecodable.
    std::uint32_t Substitute = 0;
    // The bytes 0x00 to 0x7F are written as read, never replaced, and are
    // one-byte characters: runs of them may be copied.
    bool AsciiAsRead = false;
};

// What a scheme does to a text, decided once per scheme: for each of the
// 65536 code words of the front column's characters, what is written in its
// place. Immutable once built (its entry tables are made on first use, once,
// under a lock), so one table serves any number of texts and threads at once.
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
//   Transcode), and when both are Unicode; converted when one column is
//   Unicode and the other double-byte, so that the output is in one
//   encoding. A character the back's code page lacks becomes its substitute
//   ("?"), or the look-alike the code page writes for it as Windows does (é
//   as e), and counts as unmapped.
// - Bytes that are no character of the front's encoding (a lead byte not
//   followed by a trail byte, an unassigned pair, an invalid UTF-8 sequence,
//   a lone surrogate) count as undecodable. They are written as read where
//   the unmatched characters are (both columns double-byte without
//   Transcode, or Unicode in and out in the same form), and otherwise as
//   U+FFFD or the back code page's substitute. A lead byte at the very end
//   of a double-byte text is a one-byte character and counts as nothing.
//
// The table itself is plain C++, built from the rows alone; where the code
// pages' tables come from is CodePageMap.h's.
class TConversionTable
{
public:
    // Throws RangeError for a Count outside 1 to 22001 or a SchemeType that
    // is not one of the 25; Source names the scheme in the message.
    TConversionTable(const TCodes& scheme, const QString& source, bool transcode);
    // The rows of a scheme whose type (SchemeTypes::IsValid) and number of
    // rows (1 to 22001) are known to be valid; throws std::invalid_argument
    // otherwise.
    TConversionTable(int schemeType, std::span<const TCodePair> rows, bool transcode);
    ~TConversionTable();

    int FrontId() const { return m_front; }
    int BackId() const { return m_back; }
    bool FrontIsUnicode() const { return m_front == 5; }
    bool BackIsUnicode() const { return m_back == 5; }
    // The code page of a double-byte column; 0 for Unicode.
    int FrontCodePage() const;
    int BackCodePage() const;
    // The lead bytes of the front's code page (none for Unicode).
    const std::array<bool, 256>& LeadBytes() const;
    // The bytes that make a pair after any lead byte of the front's code
    // page (none for Unicode); after a lead byte, any other byte is read on
    // its own and the lead byte alone.
    const std::array<bool, 256>& TrailBytes() const;
    // Bytes after which a double-byte text may be cut without cutting a
    // character: any byte that is no lead byte. It never begins a pair, so
    // the character it is in ends with it, whether it is a character of its
    // own, the trail of a pair or the byte after a lead byte alone.
    const std::array<bool, 256>& CutAfter() const { return m_cutAfter; }

    // The entries for a text read in Input (ignored for a double-byte front)
    // and written in Output (ignored for a double-byte back; neither Auto).
    const TEntryTable& Entries(TUnicodeForm input, TUnicodeForm output) const;

    // What a character beyond U+FFFF is written as in a double-byte back
    // column: its code word, or 0 when the code page lacks it (the
    // substitute is then written, and the character counts as unmapped).
    std::uint16_t BackCodeOfSupplementary(char32_t codePoint) const;
    // The back code page's substitute, as a code word.
    std::uint16_t BackSubstitute() const { return m_backSubstitute; }

private:
    // What one code word of the front column becomes, before any form.
    struct Cell
    {
        enum Kind : std::uint8_t { AsRead, Bytes, Unit, Nothing, Substitute };
        std::uint16_t Value = 0; // Bytes: a code word; Unit: a UTF-16 unit
        Kind What = AsRead;
        std::uint8_t Flags = 0;  // byte 3 of an entry: Unmapped, Undecodable, Replaced
    };
    void buildCells(std::span<const TCodePair> rows, bool transcode);
    std::unique_ptr<TEntryTable> buildEntries(TUnicodeForm input, TUnicodeForm output) const;
    std::uint32_t entryOf(const Cell& cell, std::uint16_t word, TUnicodeForm input,
                          TUnicodeForm output) const;

    int m_front = 0;
    int m_back = 0;
    std::uint16_t m_backSubstitute = 0x203F;
    std::array<bool, 256> m_cutAfter{};
    std::vector<Cell> m_cells; // 65536
    mutable std::once_flag m_once[16];
    mutable std::unique_ptr<TEntryTable> m_entries[16];
};

// What the editor shows as an empty cell, for a front or back code word of a
// double-byte (Unicode false) or Unicode column: 0x2020, and any code whose
// cell would be empty once trimmed.
bool IsEmptyCellCode(std::uint16_t word, bool unicode);
