#pragma once

#include <cstdint>

// One scheme entry: the code words of the front and the back character.
// Plain C++, for the conversion core (Codes.h has the record of them).
struct TCodePair {
    std::uint16_t Front = 0;
    std::uint16_t Back = 0;

    friend bool operator==(const TCodePair&, const TCodePair&) = default;
};
