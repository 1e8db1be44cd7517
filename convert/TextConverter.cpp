#include "TextConverterCore.h"
#include "CodePageMap.h"
#include "Utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace {

bool isHigh(unsigned u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool isLow(unsigned u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

std::uint64_t load64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The entries hold their bytes in the order they are written.
static_assert(std::endian::native == std::endian::little, "entries are written as little-endian words");

constexpr std::uint64_t HighBits = 0x8080808080808080ull;

// Writes an entry's bytes; the fourth byte written is scratch that the next
// character overwrites (the output has room for it).
inline std::uint8_t* put(std::uint8_t* o, std::uint32_t e)
{
    std::memcpy(o, &e, sizeof e);
    return o + TEntryTable::SizeOf(e);
}

} // namespace

TTextForms DetectForms(const TConversionTable& table, const TConvertOptions& options,
                       const char* head, TTextSize size)
{
    const auto startsWith = [&](std::initializer_list<std::uint8_t> mark) {
        return size >= TTextSize(mark.size()) &&
               std::equal(mark.begin(), mark.end(), reinterpret_cast<const std::uint8_t*>(head));
    };
    TTextForms f;
    bool mark = false;
    if (table.FrontIsUnicode()) {
        f.Input = options.Input;
        if (f.Input == TUnicodeForm::Auto)
            f.Input = startsWith({0xFF, 0xFE})   ? TUnicodeForm::Utf16LE
                      : startsWith({0xFE, 0xFF}) ? TUnicodeForm::Utf16BE
                                                 : TUnicodeForm::Utf8;
        if (f.Input == TUnicodeForm::Utf8) {
            mark = startsWith({0xEF, 0xBB, 0xBF});
            f.MarkSize = mark ? 3 : 0;
        } else {
            mark = startsWith(f.Input == TUnicodeForm::Utf16LE ? std::initializer_list<std::uint8_t>{0xFF, 0xFE}
                                                               : std::initializer_list<std::uint8_t>{0xFE, 0xFF});
            f.MarkSize = mark ? 2 : 0;
        }
    } else {
        // A code page text has no byte-order mark: one at the start is a
        // Unicode text's, whose encoding check refuses it. Converted all the
        // same (when told so), the mark is not two characters of the code page.
        f.MarkSize = startsWith({0xEF, 0xBB, 0xBF})                               ? 3
                     : startsWith({0xFF, 0xFE}) || startsWith({0xFE, 0xFF}) ? 2
                                                                              : 0;
    }
    if (table.BackIsUnicode()) {
        f.Output = options.Output;
        if (f.Output == TUnicodeForm::Auto)
            f.Output = f.Input == TUnicodeForm::Auto ? TUnicodeForm::Utf8 : f.Input;
        // A UTF-16 text made from a code page text carries its mark, so that
        // it is recognised; a Unicode text keeps the mark it had.
        f.WriteMark = table.FrontIsUnicode() ? mark : f.Output != TUnicodeForm::Utf8;
    }
    return f;
}

TTextConverter::TTextConverter(const TConversionTable& table, const TConvertOptions& options)
    : m_table(table), m_options(options)
{
}

TTextConverter::TTextConverter(const TConversionTable& table, const TTextForms& forms,
                               bool beginsText)
    : m_table(table)
{
    useForms(forms);
    if (beginsText) {
        m_skip = forms.MarkSize;
        m_markPending = forms.WriteMark;
    } else {
        m_forms.MarkSize = 0;
        m_forms.WriteMark = false;
    }
}

void TTextConverter::useForms(const TTextForms& forms)
{
    m_started = true;
    m_forms = forms;
    m_reading = !m_table.FrontIsUnicode()                 ? Reading::CodePage
                : forms.Input == TUnicodeForm::Utf16LE   ? Reading::Utf16LE
                : forms.Input == TUnicodeForm::Utf16BE   ? Reading::Utf16BE
                                                         : Reading::Utf8;
    m_entries = &m_table.Entries(forms.Input, forms.Output);
    const auto form = [](int id, TUnicodeForm f) {
        return std::uint8_t(id != 5                      ? id
                            : f == TUnicodeForm::Utf16LE ? TConvertCounts::Utf16LEForm
                            : f == TUnicodeForm::Utf16BE ? TConvertCounts::Utf16BEForm
                                                         : TConvertCounts::Utf8Form);
    };
    m_counts.ReadAs = form(m_table.FrontId(), forms.Input);
    m_counts.WrittenAs = form(m_table.BackId(), forms.Output);
    // Only a Unicode text written in its own form can keep bytes that are
    // no character; a double-byte text's entries say what they become.
    m_undecodableAsRead =
        m_table.FrontIsUnicode() && m_table.BackIsUnicode() && forms.Input == forms.Output;
}

TTextSize TTextConverter::start(char* out)
{
    const TTextForms forms =
        DetectForms(m_table, m_options, reinterpret_cast<const char*>(m_held), m_heldSize);
    useForms(forms);
    m_heldSize -= forms.MarkSize;
    std::memmove(m_held, m_held + forms.MarkSize, size_t(m_heldSize));
    m_markPending = forms.WriteMark;
    return writeMark(reinterpret_cast<std::uint8_t*>(out));
}

TTextSize TTextConverter::writeMark(std::uint8_t* o)
{
    if (!m_markPending)
        return 0;
    m_markPending = false;
    if (m_forms.Output == TUnicodeForm::Utf8) {
        o[0] = 0xEF;
        o[1] = 0xBB;
        o[2] = 0xBF;
        return 3;
    }
    const bool little = m_forms.Output == TUnicodeForm::Utf16LE;
    o[0] = little ? 0xFF : 0xFE;
    o[1] = little ? 0xFE : 0xFF;
    return 2;
}

// The bytes equal to B in eight bytes: each is 0 after the xor, and only a
// zero byte keeps its top bit clear when 0x7F is added below it; the top
// bits are then added up by a multiplication (no popcount instruction is
// assumed).
inline int countByte(std::uint64_t v, std::uint64_t b)
{
    constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t x = v ^ b;
    const std::uint64_t zero = ~(((x & Low7) + Low7) | x | Low7);
    return int(((zero >> 7) * 0x0101010101010101ull) >> 56);
}

TTextSize TTextConverter::countLines(const std::uint8_t* p, TTextSize size) const
{
    TTextSize lines = 0;
    TTextSize i = 0;
    if (m_reading == Reading::CodePage || m_reading == Reading::Utf8) {
        for (; i + 8 <= size; i += 8)
            lines += countByte(load64(p + i), 0x0A0A0A0A0A0A0A0Aull);
        for (; i < size; ++i)
            lines += p[i] == '\n';
        return lines;
    }
    // UTF-16: a line feed is the unit 0x000A; runs begin at a unit.
    const std::uint64_t lf = m_reading == Reading::Utf16LE ? 0x000A000A000A000Aull : 0x0A000A000A000A00ull;
    for (; i + 8 <= size; i += 8) {
        // A unit is a line feed when both its bytes are as a line feed's.
        constexpr std::uint64_t Low15 = 0x7FFF7FFF7FFF7FFFull;
        const std::uint64_t x = load64(p + i) ^ lf;
        const std::uint64_t zero = ~(((x & Low15) + Low15) | x | Low15);
        lines += TTextSize(((zero >> 15) * 0x0001000100010001ull) >> 48);
    }
    const int lo = m_reading == Reading::Utf16LE ? 0 : 1;
    for (; i + 1 < size; i += 2)
        lines += (p[i + lo] == '\n') & (p[i + 1 - lo] == 0);
    return lines;
}

void TTextConverter::noteKind(Kind kind, const std::uint8_t* at, const TCharCode& code)
{
    TCharCount& c = kind == KindReplaced    ? m_counts.Replaced
                    : kind == KindUnmapped ? m_counts.Unmapped
                                           : m_counts.Undecodable;
    if (kind != KindReplaced)
        ++c.Count;
    if (!m_firstAt[kind] && c.FirstLine == 0) {
        m_firstAt[kind] = at;
        c.FirstCode = code;
        if (kind != KindUndecodable) {
            if (code.Form == TCharCode::TForm::Unicode) {
                c.FirstChar = code.Value;
            } else {
                const std::uint16_t word =
                    std::uint16_t(code.Size == 1 ? 0x2000 | code.Value : code.Value);
                const char16_t unit = CodePageDecoding(m_table.FrontCodePage()).Units[word];
                c.FirstChar = unit == TCodePageDecoding::NoChar ? 0 : unit;
            }
        }
    }
}

std::uint32_t TTextConverter::note(std::uint32_t e, std::uint32_t w, const std::uint8_t* at)
{
    TCharCode code;
    if (m_reading != Reading::CodePage) {
        code = TCharCode::Unicode(w);
    } else {
        const std::uint8_t bytes[2] = {std::uint8_t(w >> 8), std::uint8_t(w & 0xFF)};
        if (e & TEntryTable::TwoBytes)
            code = TCharCode::Bytes(bytes, 2);
        else if (w >> 8 == 0x20)
            code = TCharCode::Bytes(bytes + 1, 1);
        else
            code = TCharCode::Bytes(bytes, 1); // a lead byte alone
    }
    if (e & m_watch & TEntryTable::Replaced) {
        noteKind(KindReplaced, at, code);
        m_watch &= ~TEntryTable::Replaced;
    }
    if (e & TEntryTable::Unmapped)
        noteKind(KindUnmapped, at, code);
    if (e & TEntryTable::Undecodable)
        noteKind(KindUndecodable, at, code);
    return m_watch;
}

std::uint8_t* TTextConverter::writeUndecodable(const std::uint8_t* at, int size, std::uint8_t* o)
{
    noteKind(KindUndecodable, at, TCharCode::Bytes(at, size));
    if (m_undecodableAsRead) {
        std::memcpy(o, at, size_t(size));
        return o + size;
    }
    return put(o, m_entries->Substitute);
}

std::uint8_t* TTextConverter::writeSupplementary(char32_t cp, const std::uint8_t* at, std::uint8_t* o)
{
    if (m_table.BackIsUnicode()) {
        if (m_forms.Output == TUnicodeForm::Utf8) {
            *o++ = std::uint8_t(0xF0 | cp >> 18);
            *o++ = std::uint8_t(0x80 | (cp >> 12 & 0x3F));
            *o++ = std::uint8_t(0x80 | (cp >> 6 & 0x3F));
            *o++ = std::uint8_t(0x80 | (cp & 0x3F));
        } else {
            const char32_t v = cp - 0x10000;
            const bool little = m_forms.Output == TUnicodeForm::Utf16LE;
            for (const char32_t u : {0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF)}) {
                *o++ = std::uint8_t(little ? u & 0xFF : u >> 8);
                *o++ = std::uint8_t(little ? u >> 8 : u & 0xFF);
            }
        }
        return o;
    }
    if (cp != m_lastSupplementary) {
        m_lastSupplementary = cp;
        m_lastSupplementaryCode = m_table.BackCodeOfSupplementary(cp);
    }
    std::uint16_t code = m_lastSupplementaryCode;
    if (code == 0) {
        noteKind(KindUnmapped, at, TCharCode::Unicode(cp));
        code = m_table.BackSubstitute();
    }
    if (code >> 8 == 0x20) {
        *o++ = std::uint8_t(code & 0xFF);
    } else {
        *o++ = std::uint8_t(code >> 8);
        *o++ = std::uint8_t(code & 0xFF);
    }
    return o;
}

// Copies the run of ASCII bytes at P (up to End) to Out, eight at a time;
// both pointers are moved past it. The output has room for the eight bytes
// written past the run's end, which what follows overwrites.
inline void copyAscii(const std::uint8_t*& p, const std::uint8_t* end, std::uint8_t*& out)
{
    while (end - p >= 8) {
        const std::uint64_t v = load64(p);
        std::memcpy(out, &v, 8);
        const std::uint64_t high = v & HighBits;
        if (high != 0) {
            const int n = std::countr_zero(high) >> 3;
            out += n;
            p += n;
            return;
        }
        out += 8;
        p += 8;
    }
    while (p < end && *p < 0x80)
        *out++ = *p++;
}

// What the characters that could begin at each of the 64 bytes at P would
// be read as, were each of the bytes the first of one: a lead byte and the
// byte after it, any other byte alone (as code words: lead × 256 + next
// byte, 0x2000 + the byte); and which of the bytes are lead bytes, one bit
// each (bit i for P[i]). Plain loops without branches, which compilers turn
// into vector instructions; eight flags at a time become bits by a
// multiplication. Reads P[64].
inline std::uint64_t readAhead(const std::uint8_t* p, const TEntryTable& t, std::uint16_t* words)
{
    alignas(8) std::uint8_t flags[64];
    const std::uint8_t low0 = t.LeadLow[0], count0 = t.LeadCount[0];
    const std::uint8_t low1 = t.LeadLow[1], count1 = t.LeadCount[1];
    for (int i = 0; i < 64; ++i) {
        const auto lead = std::uint8_t((std::uint8_t(p[i] - low0) < count0) |
                                       (std::uint8_t(p[i] - low1) < count1));
        flags[i] = lead;
        const auto pick = std::uint16_t(0 - lead);
        const auto single = std::uint16_t(0x2000 | p[i]);
        const auto pair = std::uint16_t(p[i] << 8 | p[i + 1]);
        words[i] = std::uint16_t(single ^ ((single ^ pair) & pick));
    }
    std::uint64_t mask = 0;
    for (int k = 0; k < 8; ++k)
        mask |= ((load64(flags + 8 * k) * 0x0102040810204080ull) >> 56) << (8 * k);
    return mask;
}

// Where the two-byte characters begin among 64 bytes that begin with a
// character, from their lead bytes (Lead, bit i for byte i): in a run of
// lead bytes every other one from the run's first takes the byte after it,
// a run of odd length the byte after the run. Adding a run's first bit to
// the run clears all of it, which tells the runs that begin at even places
// from the others without a loop.
inline std::uint64_t pairStarts(std::uint64_t lead)
{
    constexpr std::uint64_t Even = 0x5555555555555555ull;
    const std::uint64_t runStarts = lead & ~(lead << 1);
    const std::uint64_t fromEven = lead & ~(lead + (runStarts & Even));
    return (fromEven & Even) | (lead & ~fromEven & ~Even);
}

bool allAscii64(const std::uint8_t* p)
{
    return ((load64(p) | load64(p + 8) | load64(p + 16) | load64(p + 24) | load64(p + 32) |
             load64(p + 40) | load64(p + 48) | load64(p + 56)) &
            HighBits) == 0;
}

TTextSize TTextConverter::runCodePage(const std::uint8_t* p, TTextSize size, std::uint8_t*& o,
                                      bool final)
{
    const std::uint8_t* const begin = p;
    const std::uint8_t* const end = p + size;
    if (m_entries->SameLengths) {
        // 64 bytes at a time, while a character may end one byte beyond
        // them. Where each character begins follows from the lead bytes
        // alone (a lead byte at a character's start always takes the next
        // byte but where that is no trail byte, which its entry says), and
        // when every character is written as long as it was read its output
        // is where it was in the input: the characters are looked up one
        // after another with no branch between one- and two-byte ones and
        // no wait for the length of the one before. A block with a
        // character that is not so, or is to be noted, is converted once
        // more below, a character at a time; a text full of them (a scheme
        // that shortens most of them) stops trying.
        const std::uint32_t* const table = m_entries->Table.data();
        const bool ascii = m_entries->AsciiAsRead;
        std::uint8_t* out = o;
        TTextSize blocks = 0, again = 0;
        while (end - p > 64) {
            alignas(16) std::uint16_t words[64];
            const std::uint64_t pairs = pairStarts(readAhead(p, *m_entries, words));
            if (pairs == 0 && ascii && allAscii64(p)) {
                std::memcpy(out, p, 64);
                out += 64;
                p += 64;
                continue;
            }
            ++blocks;
            std::uint64_t starts = ~(pairs << 1);
            std::uint32_t seen = 0;
            TTextSize replaced = 0;
            do {
                const auto i = unsigned(std::countr_zero(starts));
                starts &= starts - 1;
                const std::uint32_t e = table[words[i]];
                std::memcpy(out + i, &e, sizeof e); // the bytes past it are overwritten next
                seen |= e;
                replaced += e >> 31;
            } while (starts);
            if (!(seen & (m_watch | TEntryTable::OtherSize))) {
                const unsigned length = 64 + unsigned(pairs >> 63);
                m_counts.Replaced.Count += replaced;
                out += length;
                p += length;
                continue;
            }
            p = runCodePageExactly(p, p + 64, end, true, out);
            if (++again >= 16 && 4 * again >= blocks)
                break;
        }
        o = out;
    }
    p = runCodePageExactly(p, end, end, final, o);
    return p - begin;
}

// The characters that begin before Limit, read up to End (Final: End is the
// text's), a run of one kind at a time. A text is runs of one-byte
// characters and runs of two-byte ones: within a run every character is
// where the last ended, so the lookups of one run do not wait for one
// another. Returns where it stopped: at Limit or the character after, or
// at a lead byte that is the last byte before End (not Final).
const std::uint8_t* TTextConverter::runCodePageExactly(const std::uint8_t* p,
                                                       const std::uint8_t* limit,
                                                       const std::uint8_t* end, bool final,
                                                       std::uint8_t*& o)
{
    const std::uint32_t* const table = m_entries->Table.data();
    const std::uint8_t* const lead = m_entries->Lead.data();
    const bool ascii = m_entries->AsciiAsRead;
    std::uint8_t* out = o;
    std::uint32_t watch = m_watch;
    TTextSize replaced = 0;
    const auto one = [&](std::uint32_t w, const std::uint8_t* at) {
        const std::uint32_t e = table[w];
        out = put(out, e);
        replaced += e >> 31;
        if (e & watch) [[unlikely]]
            watch = note(e, w, at);
    };
    while (p < limit) {
        while (p < limit && !lead[*p]) {
            if (ascii && *p < 0x80) {
                copyAscii(p, limit, out);
                continue;
            }
            one(0x2000 | *p, p);
            ++p;
        }
        // The entry of a lead byte and a trail byte says so (and that of any
        // other two bytes does not), so the pair needs no other lookup.
        while (p < limit && end - p >= 2) {
            const std::uint32_t w = std::uint32_t(p[0]) << 8 | p[1];
            const std::uint32_t e = table[w];
            if (!(e & TEntryTable::TwoBytes))
                break;
            out = put(out, e);
            replaced += e >> 31;
            if (e & watch) [[unlikely]]
                watch = note(e, w, p);
            p += 2;
        }
        if (p >= limit)
            break;
        if (end - p >= 2) {
            if (lead[p[0]]) {
                // A lead byte whose next byte is no trail byte: its entry is
                // the lead byte alone's.
                one(std::uint32_t(p[0]) << 8 | p[1], p);
                ++p;
            }
        } else {
            // The last byte is a lead byte: a one-byte character at the very
            // end, else the rest is in the next piece.
            if (!final)
                break;
            one(0x2000 | *p, p);
            ++p;
        }
    }
    o = out;
    m_counts.Replaced.Count += replaced;
    return p;
}

TTextSize TTextConverter::runUtf8(const std::uint8_t* p, TTextSize size, std::uint8_t*& o, bool final)
{
    const std::uint8_t* const begin = p;
    const std::uint8_t* const end = p + size;
    const std::uint32_t* const table = m_entries->Table.data();
    const bool ascii = m_entries->AsciiAsRead;
    std::uint8_t* out = o;
    std::uint32_t watch = m_watch;
    TTextSize replaced = 0;
    while (p < end) {
        const unsigned b = p[0];
        unsigned w;
        int n;
        if (b < 0x80) {
            if (ascii) {
                copyAscii(p, end, out);
                continue;
            }
            w = b;
            n = 1;
        } else if (b >= 0xE1 && b != 0xED && b <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 &&
                   (p[2] & 0xC0) == 0x80) {
            // Three bytes, the common case of CJK text.
            w = (b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            n = 3;
        } else {
            const Utf8Lead lead = utf8Lead(b);
            if (lead.Length == 0) {
                out = writeUndecodable(p, 1, out);
                ++p;
                continue;
            }
            // How far the bytes follow the sequence's rules.
            int good = 1;
            if (end - p >= 2 && p[1] >= lead.Low && p[1] <= lead.High) {
                good = 2;
                while (good < lead.Length && end - p > good && (p[good] & 0xC0) == 0x80)
                    ++good;
            }
            if (good < lead.Length) {
                if (end - p == good && !final)
                    break; // the rest is in the next piece
                out = writeUndecodable(p, good, out);
                p += good;
                continue;
            }
            if (lead.Length == 2) {
                w = (b & 0x1F) << 6 | (p[1] & 0x3F);
            } else if (lead.Length == 3) {
                w = (b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            } else {
                const char32_t cp = char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 |
                                    char32_t(p[2] & 0x3F) << 6 | char32_t(p[3] & 0x3F);
                out = writeSupplementary(cp, p, out);
                p += 4;
                continue;
            }
            n = lead.Length;
        }
        const std::uint32_t e = table[w];
        out = put(out, e);
        replaced += e >> 31;
        if (e & watch) [[unlikely]]
            watch = note(e, w, p);
        p += n;
    }
    o = out;
    m_counts.Replaced.Count += replaced;
    return p - begin;
}

TTextSize TTextConverter::runUtf16(const std::uint8_t* p, TTextSize size, std::uint8_t*& o,
                                   bool final, bool little)
{
    const std::uint8_t* const begin = p;
    const std::uint8_t* const end = p + size;
    const std::uint32_t* const table = m_entries->Table.data();
    std::uint8_t* out = o;
    std::uint32_t watch = m_watch;
    TTextSize replaced = 0;
    const auto unitAt = [little](const std::uint8_t* q) {
        return little ? unsigned(q[0] | q[1] << 8) : unsigned(q[0] << 8 | q[1]);
    };
    while (end - p >= 2) {
        const unsigned u = unitAt(p);
        if (isHigh(u)) {
            if (end - p < 4 && !final)
                break;
            if (end - p >= 4) {
                const unsigned v = unitAt(p + 2);
                if (isLow(v)) {
                    out = writeSupplementary(0x10000 + ((char32_t(u) - 0xD800) << 10) + (v - 0xDC00),
                                             p, out);
                    p += 4;
                    continue;
                }
            }
            // A high surrogate alone: its entry counts it.
        }
        const std::uint32_t e = table[u];
        out = put(out, e);
        replaced += e >> 31;
        if (e & watch) [[unlikely]]
            watch = note(e, u, p);
        p += 2;
    }
    if (final && end - p == 1) {
        out = writeUndecodable(p, 1, out); // the odd byte of a UTF-16 text
        ++p;
    }
    o = out;
    m_counts.Replaced.Count += replaced;
    return p - begin;
}

TTextSize TTextConverter::run(const std::uint8_t* p, TTextSize size, std::uint8_t*& o, bool final)
{
    TTextSize used = 0;
    switch (m_reading) {
    case Reading::CodePage:
        used = runCodePage(p, size, o, final);
        break;
    case Reading::Utf8:
        used = runUtf8(p, size, o, final);
        break;
    case Reading::Utf16LE:
        used = runUtf16(p, size, o, final, true);
        break;
    case Reading::Utf16BE:
        used = runUtf16(p, size, o, final, false);
        break;
    }
    // Lines are counted only where something was first seen, and for all
    // that was read, so that no text is read twice.
    TCharCount* counts[3] = {&m_counts.Replaced, &m_counts.Unmapped, &m_counts.Undecodable};
    for (int k = 0; k < 3; ++k)
        if (m_firstAt[k]) {
            counts[k]->FirstLine = m_counts.Lines + countLines(p, m_firstAt[k] - p) + 1;
            m_firstAt[k] = nullptr;
        }
    m_counts.Lines += countLines(p, used);
    return used;
}

TTextSize TTextConverter::Feed(const char* data, TTextSize size, char* out)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(data);
    auto* o = reinterpret_cast<std::uint8_t*>(out);
    if (!m_started) {
        // A byte-order mark is looked for in the first three bytes.
        while (m_heldSize < 3 && size > 0) {
            m_held[m_heldSize++] = *p++;
            --size;
        }
        if (m_heldSize < 3)
            return 0;
        o += start(out);
    }
    o += writeMark(o);
    const TTextSize skip = std::min<TTextSize>(m_skip, size);
    p += skip;
    size -= skip;
    m_skip -= int(skip);
    if (m_heldSize > 0) {
        // Complete the character held back from the last piece; it needs at
        // most four bytes, of which at least one is held.
        std::uint8_t tmp[16];
        const int held = m_heldSize;
        const TTextSize take = std::min<TTextSize>(size, 8 - held);
        std::memcpy(tmp, m_held, size_t(held));
        if (take > 0)
            std::memcpy(tmp + held, p, size_t(take));
        const TTextSize used = run(tmp, held + take, o, false);
        if (used < held) {
            // Still not complete (or the held bytes were a mark's remainder
            // followed by a partial character): keep everything for later.
            const TTextSize keep = held + take - used;
            std::memmove(m_held, tmp + used, size_t(keep));
            m_heldSize = int(keep);
            return o - reinterpret_cast<std::uint8_t*>(out);
        }
        p += used - held;
        size -= used - held;
        m_heldSize = 0;
    }
    const TTextSize used = run(p, size, o, false);
    const TTextSize rest = size - used;
    if (rest > 0)
        std::memcpy(m_held, p + used, size_t(rest));
    m_heldSize = int(rest);
    return o - reinterpret_cast<std::uint8_t*>(out);
}

TTextSize TTextConverter::Finish(char* out)
{
    auto* o = reinterpret_cast<std::uint8_t*>(out);
    if (!m_started)
        o += start(out);
    o += writeMark(o);
    if (m_heldSize > 0) {
        const int held = m_heldSize;
        std::uint8_t tmp[16];
        std::memcpy(tmp, m_held, size_t(held));
        m_heldSize = 0;
        run(tmp, held, o, true);
    }
    return o - reinterpret_cast<std::uint8_t*>(out);
}
