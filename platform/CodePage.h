#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>

// The double-byte code pages of the program (936 GBK, 950 Big5, 949 Korean,
// 932 Japanese), mapped byte for byte as Windows maps them. A character that a
// code page cannot represent becomes "?", as Windows' default character does;
// bytes that do not form a character of the code page decode to "?" as well,
// the same on every system: a lead byte and a trail byte with no character
// are one "?"; a lead byte at the end, or followed by a byte that cannot trail
// it (0x7F, 0xFF, below 0x40; Shift-JIS also 0xFD and 0xFE), is a "?" of its
// own, and that byte starts the next character.
namespace CodePage {

constexpr int GBK = 936;
constexpr int Big5 = 950;
constexpr int Korean = 949;
constexpr int Japanese = 932;

bool isSupported(int codePage);

// Throws RangeError for a code page that is not one of the four.
QString toUnicode(int codePage, const QByteArray& bytes);
QByteArray fromUnicode(int codePage, QStringView text);

// The bytes that begin a two-byte character of the code page (its lead
// bytes); every other byte is a character of its own. Throws like toUnicode.
std::array<bool, 256> leadBytes(int codePage);

// The code page that a Windows font character set stands for
// (134 -> 936, 136 -> 950, 129 -> 949, 128 -> 932); 0 for any other set.
int forCharset(int charset);

// "The system's ANSI code page": GetACP() on Windows; elsewhere the setting
// TELVORA_ACP (a code page number), 936 when it is not set. A setting that
// is not one of the four code pages throws TelvoraError naming it.
int systemAnsiCodePage();

// The library that maps the code pages in this build, with its version as
// built ("ICU 72.1"), for the about box.
QString libraryVersion();

} // namespace CodePage
