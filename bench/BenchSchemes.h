#pragma once

// The schemes the converting benchmarks apply.

#include "Codes.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace bench {

// GBK to Big5 for the first Rows double-byte GBK codes from B0A1 on (at
// most the scheme's capacity), each to a Big5 code: a lookup for nearly
// every character of a text of common characters.
inline void WriteGbkToBig5Scheme(const QString& path, int rows = TCodes::Capacity)
{
    auto c = std::make_unique<TCodes>();
    c->SchemeType = 12;
    int big5 = 0;
    for (int lead = 0xB0; lead <= 0xFE && c->Count < rows; ++lead)
        for (int trail = 0xA1; trail <= 0xFE && c->Count < rows; ++trail, ++big5)
            c->Entries[size_t(c->Count++)] = {
                std::uint16_t(lead << 8 | trail),
                std::uint16_t((0xA4 + big5 / 157) << 8 | (0x40 + big5 % 157))};
    c->SaveToFile(path);
}

} // namespace bench
