#pragma once

#include "EncodingIds.h"

#include <QByteArray>
#include <QString>


struct EncodingInfo {
    EncodingId id;
    QString menuCaption;
    QByteArray columnHeader; // the header cell of the byte-string grid
    QString fontFace;
    int fontCharset;         // 0: left at the grid's default (Unicode)
    int codePage;            // CodePageOfEncoding(id)
};

// The row of the encodings table for Id 1 to 5; throws RangeError for any
// other value.
const EncodingInfo& Encoding(int id);

// The EncodingId that the header of a byte-string grid stands for: 2 for
// "ASCII-Big5", 3 for "ASCII-Korean", 4 for "ASCII-JP" (exact, byte by byte)
// and 1 for any other text, "ASCII-GBK" included.
int EncodingOfName(const QByteArray& header);
