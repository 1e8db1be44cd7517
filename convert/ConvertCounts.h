#pragma once

#include "TextSize.h"

#include <cstdint>
#include <string>

class QString;

// The code of one character of a text, as a message shows it: the bytes as
// the text holds them ("B0 A1", "E4 B8") or a Unicode character ("U+4E2D").
struct TCharCode
{
    enum class TForm : std::uint8_t { None, Bytes, Unicode };
    TForm Form = TForm::None;
    std::uint8_t Size = 0;   // Bytes: how many (1 to 4)
    std::uint32_t Value = 0; // Bytes: the first in the highest used byte; Unicode: the code point

    static TCharCode Bytes(const std::uint8_t* p, int n);
    static TCharCode Unicode(char32_t codePoint) { return {TForm::Unicode, 0, codePoint}; }
    // Its text, as UTF-8 (Utf8) and for Qt (Text); one rule for both.
    std::string Utf8() const;
    QString Text() const;
    bool operator==(const TCharCode&) const = default;
};

// How often one kind of character came up in a text, and where first.
struct TCharCount
{
    TTextSize Count = 0;
    TTextSize FirstLine = 0; // from 1; 0 while Count is 0
    TCharCode FirstCode;
    // The first one as a character, where it was one (replaced and unmapped
    // characters); 0 otherwise.
    char32_t FirstChar = 0;
    bool operator==(const TCharCount&) const = default;
};

// What a conversion did to a text's characters:
// - Replaced: matched a row (deleted ones included);
// - Unmapped: read well, but the output's encoding lacks them, so they
//   were written as its substitute (or as nothing);
// - Undecodable: bytes that are no character of the text's encoding.
// Lines counts the line feeds read. A text converted in pieces gives each
// piece's counts in order to Append, which adds up to the counts of the
// whole text.
struct TConvertCounts
{
    // What the text was read as and written as, for the words of LossText:
    // an EncodingId of a code page (1 to 4), or UTF-8 (5), UTF-16LE (6),
    // UTF-16BE (7); 0 while not known.
    enum TForm : std::uint8_t { Unknown = 0, Utf8Form = 5, Utf16LEForm = 6, Utf16BEForm = 7 };
    TCharCount Replaced, Unmapped, Undecodable;
    TTextSize Lines = 0;
    std::uint8_t ReadAs = Unknown, WrittenAs = Unknown;

    bool Lossless() const { return Unmapped.Count == 0 && Undecodable.Count == 0; }
    void Append(const TConvertCounts& next);
    bool operator==(const TConvertCounts&) const = default;
};

// The losses in one line of Chinese, for a warning or an error: what
// happened to the first of each kind in words ("第 3 行：“们” 在 Big5 中没有"),
// then its code and how many there were. Empty when Lossless. A warning
// (Substituted) says that the characters were written as the substitute; an
// error under --strict, whose output is not written, does not.
// LossTextUtf8 is the same line in UTF-8, which LossText decodes.
std::string LossTextUtf8(const TConvertCounts& counts, bool substituted = true);
QString LossText(const TConvertCounts& counts, bool substituted = true);
