#pragma once

// Well-formed UTF-8, for the converter.

#include <cstdint>
#include <string_view>

// A UTF-8 sequence's lead byte: its length and the range of its second byte
// (the others are 0x80 to 0xBF); length 0 for a byte that begins none.
struct Utf8Lead
{
    std::uint8_t Length, Low, High;
};

inline Utf8Lead utf8Lead(unsigned b)
{
    if (b >= 0xC2 && b <= 0xDF)
        return {2, 0x80, 0xBF};
    if (b == 0xE0)
        return {3, 0xA0, 0xBF};
    if (b >= 0xE1 && b <= 0xEF)
        return {3, 0x80, b == 0xED ? std::uint8_t(0x9F) : std::uint8_t(0xBF)};
    if (b == 0xF0)
        return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3)
        return {4, 0x80, 0xBF};
    if (b == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// A UTF-16 unit's UTF-8 bytes, the first in the lowest byte, and their number
// in N (1 to 3). A surrogate comes out as its own three bytes: the caller
// puts a substitute in its place first where one is due.
inline std::uint32_t utf8Bytes(char16_t u, int& n)
{
    if (u < 0x80) {
        n = 1;
        return u;
    }
    if (u < 0x800) {
        n = 2;
        return std::uint32_t(0xC0 | u >> 6) | std::uint32_t(0x80 | (u & 0x3F)) << 8;
    }
    n = 3;
    return std::uint32_t(0xE0 | u >> 12) | std::uint32_t(0x80 | (u >> 6 & 0x3F)) << 8 |
           std::uint32_t(0x80 | (u & 0x3F)) << 16;
}

// Whether S is all well-formed UTF-8: no overlong form, no surrogate, nothing
// beyond U+10FFFF, no sequence cut short.
inline bool IsValidUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        const auto b = std::uint8_t(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        const Utf8Lead lead = utf8Lead(b);
        if (lead.Length == 0 || i + lead.Length > s.size())
            return false;
        for (size_t k = 1; k < lead.Length; ++k) {
            const auto c = std::uint8_t(s[i + k]);
            if (c < (k == 1 ? lead.Low : 0x80) || c > (k == 1 ? lead.High : 0xBF))
                return false;
        }
        i += lead.Length;
    }
    return true;
}
