#pragma once

#include <QString>

#include <cstdint>

// Whether a stored code word is one character of its column's encoding
// (EncodingId 1 to 5), as a text read with that encoding can hold it. An
// empty cell is fine. Returns what is wrong, or an empty string.
// - double-byte: 0x20 and a byte that is not a lead byte (a one-byte
//   character), or a lead byte and a trail byte that the code page maps;
// - Unicode: any unit but a surrogate, which is half of a character.
QString CodeProblem(std::uint16_t word, int encodingId);
