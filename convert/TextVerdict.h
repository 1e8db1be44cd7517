#pragma once

// Which encoding a text is in, judged from its beginning: a byte-order mark
// of UTF-8 or UTF-16, else a strict UTF-8 check and uchardet on the first few
// KiB. A text given to a scheme whose front column reads another encoding is
// garbage after conversion, and the commonest mistake (a UTF-8 text given to
// a GBK scheme) is easy to see from the bytes. Plain C++; TextDetection.h has
// the words and the files.

#include "EncodingIds.h"
#include "TextConverterCore.h"

#include <cstdint>
#include <string>
#include <string_view>

class QString;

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
    std::string Detected;
    // Too few different non-ASCII bytes to tell (a character or two
    // repeated), whatever the detector would guess.
    bool Uniform = false;
    // Enough text, but the detector named no encoding at all.
    bool Unrecognised = false;

    bool Known() const { return Kind != TKind::None; }
    // "GBK", "Big5", "韩码", "日码", "UTF-8", "UTF-16LE", "UTF-16BE"
    // (TextDetection.cpp).
    QString EncodingName() const;
    // "UTF-8 文本" or "带字节顺序标记的 UTF-8 文本"; for None "看不出编码"
    // and why ("（非 ASCII 字节太少）").
    QString Text() const;
    bool operator==(const TTextVerdict&) const = default;
};

// How much of a text the verdict reads: DetectionBytes at least, and more,
// up to DetectionMaxBytes, while fewer than DetectionWantedNonAscii of its
// bytes are non-ASCII (a text mostly of markup or English says little in
// its first KiB). Fewer than DetectionMinNonAscii non-ASCII bytes in all is
// no verdict: the text converts the same in every encoding we know or
// nearly so.
inline constexpr std::size_t DetectionBytes = 1024;
inline constexpr std::size_t DetectionMaxBytes = 64 * 1024;
inline constexpr std::size_t DetectionWantedNonAscii = 1024;
inline constexpr std::size_t DetectionMinNonAscii = 64;
// Fewer different non-ASCII byte values than this in what is read is no
// verdict either: a character or two repeated read as well in several code
// pages (B0 A1 is 啊 in GBK and 가 in the Korean one), and a guess would
// refuse texts that may well be right. Real text of 64 non-ASCII bytes has
// several times as many.
inline constexpr std::size_t DetectionMinDistinct = 12;

// The verdict on a text that begins with Head (the whole text when it is
// shorter than DetectionMaxBytes, else at least its first
// DetectionMaxBytes). Throws std::bad_alloc when the detector cannot be had.
// Without NameAny, a text that is in none of the encodings we convert is
// not looked at again for the name of the one it is in (a single-byte code
// page's, which only the verdict's Text shows): the verdict is the same but
// for Detected and Unrecognised, at a fraction of the cost, for a caller that only asks
// whether the text fits (VerdictFits).
TTextVerdict DetectText(std::string_view head, bool nameAny = true);

// Whether a text of Verdict reads as a scheme whose front column is Front
// reads it, in Input for a Unicode front (Auto: UTF-16 by its mark, else
// UTF-8). No verdict always fits.
bool VerdictFits(const TTextVerdict& verdict, int front, TUnicodeForm input = TUnicodeForm::Auto);
