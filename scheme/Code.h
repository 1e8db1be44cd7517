#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>

// The code of one character is a byte string (a "code string") of 0, 1 or 2
// bytes: a double-byte character with its lead byte first, a single-byte
// character, or one UTF-16 unit with its high byte first. A byte-string cell
// may briefly hold more bytes; only the first two count for its code word.

using CodeWord = std::uint16_t;

// First byte * 256 + second byte of a code string of two or more bytes.
// Shorter strings are brought to the two-byte form first (PadCode).
CodeWord CodeWordOf(const QByteArray& code);

// The two-byte code string of a code word, zeros included.
QByteArray CodeOfWord(CodeWord word);

// The two-byte form stored for a cell: empty -> 0x20 0x20, one byte b ->
// 0x20 b, longer strings unchanged (only their first two bytes are used).
QByteArray PadCode(const QByteArray& code);

// Removes every leading and trailing byte (UTF-16 unit) of value 0x20 or less;
// inner ones stay, and a string made only of such values becomes empty.
QByteArray TrimCode(const QByteArray& code);
QString TrimWide(QStringView text);

// The cells a code word becomes when a record fills the table: the trimmed
// two bytes in a byte-string grid; in a Unicode grid the one unit, or nothing
// when it is U+0020 or less.
QByteArray AnsiCellOfWord(CodeWord word);
QString WideCellOfWord(CodeWord word);
// The code string that GetCellCode then reads from the column's visible cell:
// the byte-string cell, or the Unicode cell's unit as two bytes (empty when
// the cell is).
QByteArray CellCodeOfWord(CodeWord word, bool unicodeColumn);

// A blank cell, as the removal of blank rows sees it: a byte-string cell of
// nothing but bytes 0x20 or lower; a Unicode cell that is empty or whose first
// unit is U+0020 or lower, or U+2020, which an empty cell of a Unicode column
// becomes once the table is rebuilt from the record.
bool IsBlankCell(const QByteArray& cell);
bool IsBlankCell(const QString& cell);

// The five-character hex code text "HH LL" of a code string: "00 00" for the
// empty code, "00 " and the byte for a one-byte code, the first two bytes
// otherwise.
QString CodeToHexText(const QByteArray& code);

// What the hex boxes are given for a code (their own formatting adds the
// space between the pairs): "00 00", "00 HH", or "HHLL" for two bytes or more.
QString CodeToHexDisplay(const QByteArray& code);

// Parses a hex code text in place. It must be exactly five characters, the
// third a space, the others hexadecimal digits of either case; otherwise the
// result is false and Text is left as it was. On success Text becomes the two
// bytes read, trimmed (the "trimmed form"); FullForm, when given, receives the
// two bytes before trimming, first pair first (the "full form").
bool HexTextToCode(QByteArray& text, QByteArray* fullForm = nullptr);
