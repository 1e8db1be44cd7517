#pragma once

// How telvora-cli writes a scheme's rows for a person to read (dump, diff):
// each code as the file holds it, four hex digits, and beside it the character
// that the editor's table shows for it in its column's encoding. A line never
// breaks and never holds a character that shows nothing, so that a line-based
// tool (git diff, grep) sees one row a line and a person sees what changed.

#include "CodePair.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace Cli {

// The code word as the file holds it: "B0A1", "2041".
QString wordText(std::uint16_t word);

// What the editor's cell shows for Word in a column of encoding EncodingId
// (1 to 5): "" for an empty cell (0x2020, or a code whose bytes trim away),
// no value for a code that is no character of the encoding (a lone lead byte
// or surrogate, a pair the code page does not map), the character otherwise.
std::optional<QString> cellCharacter(std::uint16_t word, int encodingId);

// The same as a line shows it: the character, or （空） for an empty cell,
// （非字符） for a code that is no character, （U+3000） for a character that
// shows nothing (a control, format or space character). Never a space.
QString cellForLine(std::uint16_t word, int encodingId);

// One row: "B0A1 A4A4 啊 → 中", the front and back codes first (as the first
// two fields of dump have always been), then their characters.
QString rowLine(const TCodePair& entry, int frontId, int backId);

} // namespace Cli
