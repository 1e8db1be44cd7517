#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// A double-byte code page read once per process, for the conversion tables:
// its lead and trail bytes and the character of every code (the decoding),
// and the code of every character of the Basic Multilingual Plane (the
// encoding). Each is built with a few calls of the platform's converter, each
// over many codes, so that a table costs about a millisecond whatever its
// code pages, and is then shared by all threads.
//
// Codes are code words as the scheme stores them: 0x2000 + b for the
// one-byte character b, lead × 256 + trail for a two-byte one.
struct TCodePageDecoding
{
    // No character for the code: an unassigned pair, or a one-byte code the
    // code page does not map.
    static constexpr char16_t NoChar = 0xFFFF;

    std::array<bool, 256> Lead{};
    // A byte that forms a pair after a lead byte (the pair may still be
    // unassigned). Any other byte after a lead byte is read on its own, and
    // the lead byte before it is no character.
    std::array<bool, 256> Trail{};
    std::vector<char16_t> Units; // 65536, by code word
};

struct TCodePageEncoding
{
    // The code page has no character for the unit (its converter writes a
    // substitute instead).
    static constexpr std::uint16_t NoCode = 0xFFFF;
    // The converter writes nothing at all for the unit.
    static constexpr std::uint16_t Nothing = 0x0000;

    std::vector<std::uint16_t> Codes; // 65536, by UTF-16 unit; surrogates NoCode
};

// All four throw RangeError for a code page that is not one of the four.
// They are the platform's converter, read once per process, so that a
// conversion follows the system's tables whatever the text's size.
const TCodePageDecoding& CodePageDecoding(int codePage);
const TCodePageEncoding& CodePageEncoding(int codePage);
// What the code page writes for a character it lacks (U+FFFD), as a code
// word: its one byte, or "?" when that is more than one.
std::uint16_t CodePageSubstitute(int codePage);
// The code of a character beyond U+FFFF, 0 when the code page lacks it.
std::uint16_t CodePageCodeOfSupplementary(int codePage, char32_t codePoint);

// The bytes of a code word: one for 0x20xx, two otherwise.
inline int CodeWordSize(std::uint16_t word)
{
    return word >> 8 == 0x20 ? 1 : 2;
}
