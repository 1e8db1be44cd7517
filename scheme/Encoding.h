#pragma once

#include <QByteArray>
#include <QString>

// The five encodings a column can have. Encodings 1 to 4 are shown by a
// column's byte-string grid, whose font face and character set decide how its
// bytes are drawn; 5 is shown by the column's Unicode grid.
enum EncodingId : int {
    EncodingGBK = 1,
    EncodingBig5 = 2,
    EncodingKorean = 3,
    EncodingJapanese = 4,
    EncodingUnicode = 5,
};

struct EncodingInfo {
    EncodingId id;
    QString menuCaption;
    QByteArray columnHeader; // the header cell of the byte-string grid
    QString fontFace;
    int fontCharset;         // 0: left at the grid's default (Unicode)
    int codePage;            // 0: none, one UTF-16 unit a cell
};

// The row of the encodings table for Id 1 to 5; throws RangeError for any
// other value.
const EncodingInfo& Encoding(int id);

bool IsEncodingId(int id);

// Encodings 1 to 4: those of the double-byte code pages, which a column's
// byte-string grid shows.
constexpr bool IsDoubleByteEncoding(int id)
{
    return id >= EncodingGBK && id <= EncodingJapanese;
}

// The EncodingId that the header of a byte-string grid stands for: 2 for
// "ASCII-Big5", 3 for "ASCII-Korean", 4 for "ASCII-JP" (exact, byte by byte)
// and 1 for any other text, "ASCII-GBK" included.
int EncodingOfName(const QByteArray& header);
