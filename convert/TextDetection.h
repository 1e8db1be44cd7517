#pragma once

// Which encoding a text is in, judged from its beginning: a byte-order mark
// of UTF-8 or UTF-16, else what uchardet makes of the first few KiB. A text
// given to a scheme whose front column reads another encoding is garbage
// after conversion, and the commonest mistake (a UTF-8 text given to a GBK
// scheme) is easy to see from the bytes; telvora-cli and Ostrel ask here
// before they convert. No widgets.

#include "EncodingIds.h"
#include "TextConverterCore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

class QIODevice;

struct TTextVerdict
{
    enum class TKind : std::uint8_t {
        None,     // too few non-ASCII bytes to tell, or nothing we convert
        CodePage, // one of the four double-byte code pages (CodePageId)
        Utf8,
        Utf16LE,
        Utf16BE,
    };
    TKind Kind = TKind::None;
    EncodingId CodePageId = EncodingGBK; // CodePage only
    // Known from a byte-order mark at the start, not guessed.
    bool Mark = false;
    // The detector's own name for what it saw ("GB18030", "UTF-8",
    // "WINDOWS-1252"), for check-text; empty for a mark or too few bytes.
    QString Detected;

    bool Known() const { return Kind != TKind::None; }
    // "GBK", "Big5", "韩码", "日码", "UTF-8", "UTF-16LE", "UTF-16BE".
    QString EncodingName() const;
    // "UTF-8 文本" or "带字节顺序标记的 UTF-8 文本"; "看不出编码" for None.
    QString Text() const;
    bool operator==(const TTextVerdict&) const = default;
};

// How much of a text the verdict reads: DetectionBytes at least, and more,
// up to DetectionMaxBytes, while fewer than DetectionWantedNonAscii of its
// bytes are non-ASCII (a text mostly of markup or English says little in
// its first KiB). Fewer than DetectionMinNonAscii non-ASCII bytes in all is
// no verdict: the text converts the same in every encoding we know or
// nearly so.
inline constexpr qsizetype DetectionBytes = 4 * 1024;
inline constexpr qsizetype DetectionMaxBytes = 64 * 1024;
inline constexpr qsizetype DetectionWantedNonAscii = 1024;
inline constexpr qsizetype DetectionMinNonAscii = 64;

// The verdict on a text that begins with Head (the whole text when it is
// shorter than DetectionMaxBytes, else at least its first
// DetectionMaxBytes).
TTextVerdict DetectText(QByteArrayView head);
// The first bytes of a device that DetectText wants, without consuming them
// (QIODevice::peek: standard input is read on as before).
QByteArray PeekDetectionHead(QIODevice& in);
// The verdict on a file; throws InOutError when it cannot be read.
TTextVerdict DetectFile(const QString& path);

// Whether a text of Verdict reads as a scheme whose front column is Front
// reads it, in Input for a Unicode front (Auto: UTF-16 by its mark, else
// UTF-8). No verdict always fits.
bool VerdictFits(const TTextVerdict& verdict, int front, TUnicodeForm input = TUnicodeForm::Auto);
// Why it does not fit, in one phrase after the text's name:
// "看起来是 UTF-8 文本，方案的前列是 GBK".
QString MismatchText(const TTextVerdict& verdict, int front,
                     TUnicodeForm input = TUnicodeForm::Auto);
// The starter schemes (file names) whose front column reads such a text:
// those of the same direction as SchemeName (简转繁 for 简转繁（GBK→Big5）)
// when there are any, else all of them; empty when none fits.
QStringList FittingStarters(const TTextVerdict& verdict, const QString& schemeName = {});
