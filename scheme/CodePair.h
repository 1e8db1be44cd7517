#pragma once

#include <cstdint>

// A scheme file holds at most this many entries, after its type and count,
// in a record of a fixed size (Codes.h).
inline constexpr int SchemeCapacity = 22001;
inline constexpr int SchemeFileSize = 8 + 4 * SchemeCapacity; // 88012

// The one rule for the Count a scheme file may hold (TCodes::IsValidCount).
constexpr bool IsValidSchemeCount(std::int32_t count)
{
    return count >= 1 && count <= SchemeCapacity;
}

// The record's fields, little-endian: the type at 0, the count at 4, and
// entry K's two code words at 8 + 4 K.
inline std::int32_t SchemeRecordInt32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::int32_t>(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 |
                                     std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24);
}

inline std::uint16_t SchemeRecordWord(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint16_t(b[0] | b[1] << 8);
}

// One scheme entry: the code words of the front and the back character.
// Plain C++, for the conversion core (Codes.h has the record of them).
struct TCodePair {
    std::uint16_t Front = 0;
    std::uint16_t Back = 0;

    friend bool operator==(const TCodePair&, const TCodePair&) = default;
};

// Entry K of a record (of SchemeFileSize bytes at Record).
inline TCodePair SchemeRecordEntry(const char* record, int k)
{
    return {SchemeRecordWord(record + 8 + 4 * k), SchemeRecordWord(record + 10 + 4 * k)};
}
