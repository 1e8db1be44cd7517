#pragma once

// The five encodings a column can have, as numbers: what the scheme type
// holds, and what the conversion core needs of them. Plain C++ (the quick
// start of telvora-cli builds it without Qt); Encoding.h has the rest.
//
// Encodings 1 to 4 are shown by a column's byte-string grid, whose font face
// and character set decide how its bytes are drawn; 5 is shown by the
// column's Unicode grid.
enum EncodingId : int {
    EncodingGBK = 1,
    EncodingBig5 = 2,
    EncodingKorean = 3,
    EncodingJapanese = 4,
    EncodingUnicode = 5,
};

constexpr bool IsEncodingId(int id)
{
    return id >= EncodingGBK && id <= EncodingUnicode;
}

// Encodings 1 to 4: those of the double-byte code pages, which a column's
// byte-string grid shows.
constexpr bool IsDoubleByteEncoding(int id)
{
    return id >= EncodingGBK && id <= EncodingJapanese;
}

// The Windows code page of a double-byte encoding; 0 for Unicode (one UTF-16
// unit a cell) and for a number that is no encoding.
constexpr int CodePageOfEncoding(int id)
{
    constexpr int pages[] = {0, 936, 950, 949, 932, 0};
    return IsEncodingId(id) ? pages[id] : 0;
}
