#pragma once

// Where a text may be cut into pieces that are converted apart: at places
// where no character is cut, so that each piece converts as it would within
// the whole text. Internal to the conversion core (ConvertStream.cpp).

#include "TextConverter.h"

#include <QtGlobal>

#include <array>
#include <cstdint>

class TCutter
{
public:
    TCutter(const TConversionTable& table, const TTextForms& forms);

    // The last place in Bytes (but not the very start) where a piece may
    // end, or 0 when there is none. Bytes begin where a character begins,
    // and From is where the text's characters begin in them (after the
    // byte-order mark, in the text's first bytes): no place before it is
    // taken. For a double-byte text it is the last place where a character
    // begins, Size or Size - 1 (pairsFrom, from the last sure start or From),
    // so there is one whenever Bytes hold two bytes; the piece is fed the
    // byte after it as readsOn says.
    qsizetype cut(const char* bytes, qsizetype size, qsizetype from) const;

    // The first place at or after At where no character is cut, in Bytes
    // that begin at an even offset of the text; -1 when Bytes end before one
    // is found (and the text goes on: its end is always such a place). For a
    // double-byte text, the first place after a byte that is no lead byte.
    qsizetype cutAtOrAfter(const char* bytes, qsizetype size, qsizetype at, bool textEnds) const;

    // A double-byte text (cut, lastSureStart and pairsFrom apply).
    bool pairs() const { return m_reading == Reading::CodePage; }

    // The last place in (From, Place] where a character of a double-byte
    // text begins whatever came before it: after a byte that is no lead
    // byte, or at a byte that is no trail byte (the lead byte before it is
    // alone, or the second byte of a pair). Bytes[Place] is in hand. -1 when
    // there is none.
    qsizetype lastSureStart(const char* bytes, qsizetype from, qsizetype place) const
    {
        return lastSure(reinterpret_cast<const std::uint8_t*>(bytes), from, place, true);
    }

    // Where the character at Place begins or the next one does, the first
    // place at or after Place where one begins, when one begins at Anchor
    // and none surely does in (Anchor, Place]: every byte from Anchor to
    // Place - 1 is then a lead byte and every one from Anchor + 1 to Place a
    // trail byte, so that the characters are pairs from Anchor on.
    static qsizetype pairsFrom(qsizetype anchor, qsizetype place)
    {
        return place + ((place - anchor) & 1);
    }

    // Whether a piece of a double-byte text that ends before the byte Next
    // is fed Next too. A lead byte alone at a piece's end would be read as
    // the text's last byte, not as what the byte after it makes it; fed that
    // byte, a lead byte, the converter reads the one before as in the whole
    // text and holds Next back for a pair, and the piece is not finished.
    // (A cut after a lead byte alone is one before a lead byte that is no
    // trail byte, else a later place would be the cut: none of the four
    // code pages has one today, as ICU reads them, but their tables are
    // read at run time.) After a whole character, Next held back changes
    // nothing.
    bool readsOn(char next) const
    {
        return m_reading == Reading::CodePage && m_lead[std::uint8_t(next)];
    }

    // Size rounded down to whole units of the text (UTF-16's two bytes).
    qsizetype wholeUnits(qsizetype size) const
    {
        return m_reading == Reading::Utf16LE || m_reading == Reading::Utf16BE ? size & ~qsizetype(1)
                                                                               : size;
    }

private:
    enum class Reading { CodePage, Utf8, Utf16LE, Utf16BE };
    // Bytes of a double-byte text as at most two ranges (b - Low[k] <
    // Count[k]), so that whole blocks of them are passed over by a loop that
    // compilers turn into vector instructions; Whole false when they are
    // more.
    struct TRanges
    {
        std::uint8_t Low[2] = {};
        std::uint8_t Count[2] = {};
        bool Whole = false;
    };
    static TRanges rangesOf(const std::array<bool, 256>& bytes);

    qsizetype lastSure(const std::uint8_t* p, qsizetype from, qsizetype place,
                       bool placeKnown) const;

    const std::array<bool, 256>& m_cutAfter;
    const std::array<bool, 256>& m_lead;
    const std::array<bool, 256>& m_trail;
    const Reading m_reading;
    TRanges m_leads;     // lead bytes: no place to cut after one
    // Lead and trail bytes at once: no character surely begins at one or
    // after it.
    TRanges m_withinRun;
};
