#pragma once

#include <cstdint>

// A scheme file holds at most this many entries, after its type and count,
// in a record of a fixed size (Codes.h).
inline constexpr int SchemeCapacity = 22001;
inline constexpr int SchemeFileSize = 8 + 4 * SchemeCapacity; // 88012

// One scheme entry: the code words of the front and the back character.
// Plain C++, for the conversion core (Codes.h has the record of them).
struct TCodePair {
    std::uint16_t Front = 0;
    std::uint16_t Back = 0;

    friend bool operator==(const TCodePair&, const TCodePair&) = default;
};
