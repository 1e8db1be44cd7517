#include "TextVerdict.h"

// uchardet's detector class (scripts/deps-uchardet.sh installs its headers):
// its C interface cannot say which languages to look for.
#include "nscore.h"
#include "nsUniversalDetector.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {

using TKind = TTextVerdict::TKind;

bool startsWith(std::string_view head, std::initializer_list<unsigned char> mark)
{
    return head.size() >= mark.size() &&
           std::equal(mark.begin(), mark.end(),
                      reinterpret_cast<const unsigned char*>(head.data()));
}

// The part of Head the detector reads: DetectionBytes, and on while it has
// too few non-ASCII bytes, cut before a line feed when one is near so that
// the last character is whole.
std::string_view detectionPart(std::string_view head, std::size_t& nonAscii)
{
    nonAscii = 0;
    const std::size_t limit = std::min(head.size(), DetectionMaxBytes);
    std::size_t end = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    while (end < limit) {
        const std::size_t next = std::min(limit, end + DetectionBytes);
        for (std::size_t i = end; i < next; ++i)
            nonAscii += p[i] >= 0x80;
        end = next;
        if (nonAscii >= DetectionWantedNonAscii)
            break;
    }
    if (end < head.size()) {
        // A multibyte character cut at the end would count against the
        // right encoding: end after the last ASCII byte instead.
        std::size_t cut = end;
        while (cut > 0 && end - cut < 16 && p[cut - 1] >= 0x80)
            --cut;
        if (cut > 0 && end - cut < 16)
            end = cut;
    }
    return head.substr(0, end);
}

// uchardet's names (as 0.0.7 and later give them, letter case aside) of the
// encodings a scheme's front column reads. The Chinese national sets are
// all read as GBK (code page 936 is GB2312 with GBK's additions, and
// GB18030's two-byte part is GBK); EUC-KR's characters are UHC's (949);
// Shift_JIS is 932's core. EUC-JP and EUC-TW are other encodings.
struct TCharsetName
{
    const char* Name;
    TKind Kind;
    EncodingId CodePage;
};
constexpr TCharsetName Charsets[] = {
    {"GB18030", TKind::CodePage, EncodingGBK},    {"GB2312", TKind::CodePage, EncodingGBK},
    {"GBK", TKind::CodePage, EncodingGBK},        {"BIG5", TKind::CodePage, EncodingBig5},
    {"UHC", TKind::CodePage, EncodingKorean},     {"EUC-KR", TKind::CodePage, EncodingKorean},
    {"CP949", TKind::CodePage, EncodingKorean},   {"SHIFT_JIS", TKind::CodePage, EncodingJapanese},
    {"CP932", TKind::CodePage, EncodingJapanese}, {"UTF-8", TKind::Utf8, EncodingGBK},
    {"UTF-16LE", TKind::Utf16LE, EncodingGBK},    {"UTF-16BE", TKind::Utf16BE, EncodingGBK},
};

// Whether Part is UTF-8 throughout (a character cut at its very end aside).
bool isUtf8(std::string_view part)
{
    const auto* p = reinterpret_cast<const unsigned char*>(part.data());
    const std::size_t n = part.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned c = p[i];
        int more = c < 0x80                 ? 0
                   : c >= 0xC2 && c <= 0xDF ? 1
                   : c >= 0xE0 && c <= 0xEF ? 2
                   : c >= 0xF0 && c <= 0xF4 ? 3
                                            : -1;
        if (more < 0)
            return false;
        ++i;
        for (int k = 0; k < more; ++k, ++i) {
            if (i == n)
                return true;
            if ((p[i] & 0xC0) != 0x80)
                return false;
            // Overlong forms, surrogates and beyond U+10FFFF.
            if (k == 0 && ((c == 0xE0 && p[i] < 0xA0) || (c == 0xED && p[i] > 0x9F) ||
                           (c == 0xF0 && p[i] < 0x90) || (c == 0xF4 && p[i] > 0x8F)))
                return false;
        }
    }
    return true;
}

// GBK and Big5 share most of their byte pairs, and on a short text uchardet
// sometimes takes one for the other. Their commonest characters lie apart:
// GB2312's first level (leads B0 to D7) holds the 3755 commonest simplified
// characters, Big5's leads A4 to C6 its 5401 commonest traditional ones.
// For each: how many pairs are well-formed, how many of them are among the
// commonest, and how many bytes form no character of it.
struct TPairScore
{
    int Pairs = 0, Common = 0, Invalid = 0;
    double CommonShare() const { return Pairs ? double(Common) / Pairs : 0; }
};

TPairScore pairScore(std::string_view part, EncodingId id)
{
    const bool big5 = id == EncodingBig5;
    const auto* p = reinterpret_cast<const unsigned char*>(part.data());
    const std::size_t n = part.size();
    TPairScore s;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned lead = p[i];
        if (lead < 0x80)
            continue;
        const bool isLead = big5 ? lead >= 0xA1 && lead <= 0xF9 : lead >= 0x81 && lead <= 0xFE;
        if (!isLead || i + 1 == n) {
            s.Invalid += isLead ? 0 : 1;
            continue;
        }
        const unsigned trail = p[i + 1];
        const bool isTrail =
            (trail >= 0x40 && trail <= 0x7E) ||
            (big5 ? trail >= 0xA1 && trail <= 0xFE : trail >= 0x80 && trail <= 0xFE);
        if (!isTrail) {
            ++s.Invalid;
            continue;
        }
        ++i;
        ++s.Pairs;
        s.Common +=
            big5 ? lead >= 0xA4 && lead <= 0xC6 : lead >= 0xB0 && lead <= 0xD7 && trail >= 0xA1;
    }
    return s;
}

// uchardet's GBK or Big5, checked against the other: a text that is no
// text of the one named but is of the other is the other's, and of two that
// both read, the one whose commonest characters it holds more of.
EncodingId chineseOf(std::string_view part, EncodingId named)
{
    const EncodingId other = named == EncodingGBK ? EncodingBig5 : EncodingGBK;
    const TPairScore mine = pairScore(part, named), theirs = pairScore(part, other);
    if (mine.Invalid > 0 && theirs.Invalid == 0)
        return other;
    if (mine.Invalid == 0 && theirs.Invalid == 0 && theirs.CommonShare() > mine.CommonShare())
        return other;
    return named;
}

// How many different non-ASCII byte values Part holds.
std::size_t distinctNonAscii(std::string_view part)
{
    bool seen[128] = {};
    std::size_t distinct = 0;
    for (const char c : part) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && !seen[b - 0x80]) {
            seen[b - 0x80] = true;
            ++distinct;
        }
    }
    return distinct;
}

// uchardet looking for the languages of Filter: NS_FILTER_CJK for the
// double-byte code pages (with UTF-8 and Latin-1, which it always tries),
// NS_FILTER_ALL for every one it knows.
class TDetector final : public nsUniversalDetector
{
public:
    explicit TDetector(PRUint32 filter) : nsUniversalDetector(filter) {}

    // The name of the encoding it sees in Part, empty when it names none.
    std::string judge(std::string_view part)
    {
        if (HandleData(part.data(), PRUint32(part.size())) != NS_OK)
            throw std::bad_alloc(); // its only failure
        DataEnd();
        return m_charset;
    }

protected:
    void Report(const char* charset) override { m_charset = charset; }

private:
    std::string m_charset;
};

std::string upper(std::string name)
{
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return name;
}

const TCharsetName* charsetNamed(const std::string& name)
{
    for (const TCharsetName& c : Charsets)
        if (name == c.Name)
            return &c;
    return nullptr;
}

// What uchardet names Part. Its models of single-byte code pages read every
// byte they are given (three quarters of the time of a batch of small texts
// went there), and what they name is no encoding we convert: the
// double-byte models are asked first, and only when they name none of ours
// are all of them asked, for the name the text's verdict shows. The
// double-byte models are the same either way; only a text that they would
// name but a single-byte model would name with more confidence differs, and
// gets their name (no such text among the message catalogues that
// bench_detection judges: its table is the same).
std::string detectedName(std::string_view part, bool nameAny)
{
    std::string name = upper(TDetector(NS_FILTER_CJK).judge(part));
    if (nameAny && !charsetNamed(name))
        name = upper(TDetector(NS_FILTER_ALL).judge(part));
    return name;
}

} // namespace

TTextVerdict DetectText(std::string_view head, bool nameAny)
{
    TTextVerdict v;
    // A mark says it outright; UTF-8's first, since FF FE is no UTF-8.
    if (startsWith(head, {0xEF, 0xBB, 0xBF}))
        v.Kind = TKind::Utf8;
    else if (startsWith(head, {0xFF, 0xFE}))
        v.Kind = TKind::Utf16LE;
    else if (startsWith(head, {0xFE, 0xFF}))
        v.Kind = TKind::Utf16BE;
    if (v.Known()) {
        v.Mark = true;
        return v;
    }
    std::size_t nonAscii = 0;
    const std::string_view part = detectionPart(head, nonAscii);
    if (nonAscii < DetectionMinNonAscii)
        return v;
    // No text of the other encodings is valid UTF-8 for long: this needs no
    // guess (and uchardet now and then calls a GBK text UTF-8).
    const bool utf8 = isUtf8(part);
    if (utf8) {
        v.Kind = TKind::Utf8;
        v.Detected = "UTF-8";
        return v;
    }
    v.Detected = detectedName(part, nameAny);
    v.Unrecognised = v.Detected.empty();
    if (const TCharsetName* c = charsetNamed(v.Detected)) {
        v.Kind = c->Kind;
        v.CodePageId = c->CodePage;
    }
    if (v.Kind == TKind::Utf8) // but it is not
        v.Kind = TKind::None;
    else if (v.Kind == TKind::CodePage && distinctNonAscii(part) < DetectionMinDistinct) {
        v.Kind = TKind::None; // a guess between code pages that read it alike
        v.Uniform = true;
    }
    else if (v.Kind == TKind::CodePage &&
             (v.CodePageId == EncodingGBK || v.CodePageId == EncodingBig5))
        v.CodePageId = chineseOf(part, v.CodePageId);
    return v;
}

bool VerdictFits(const TTextVerdict& verdict, int front, TUnicodeForm input)
{
    if (!verdict.Known())
        return true;
    if (IsDoubleByteEncoding(front))
        return verdict.Kind == TKind::CodePage && verdict.CodePageId == front;
    switch (input) {
    case TUnicodeForm::Auto:
        // Read as UTF-16 by its mark, as UTF-8 otherwise.
        return verdict.Kind == TKind::Utf8 || (verdict.Mark && verdict.Kind != TKind::CodePage);
    case TUnicodeForm::Utf8:
        return verdict.Kind == TKind::Utf8;
    case TUnicodeForm::Utf16LE:
        return verdict.Kind == TKind::Utf16LE;
    case TUnicodeForm::Utf16BE:
        return verdict.Kind == TKind::Utf16BE;
    }
    return true;
}
