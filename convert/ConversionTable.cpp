#include "ConversionTable.h"

#include "CodePageMap.h"
#include "EncodingIds.h"
#include "SchemeType.h"
#include "Utf8.h"

#include <stdexcept>

namespace {

bool isSurrogate(std::uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

constexpr std::uint8_t FlagReplaced = TEntryTable::Replaced >> 24;
constexpr std::uint8_t FlagUndecodable = TEntryTable::Undecodable >> 24;
constexpr std::uint8_t FlagUnmapped = TEntryTable::Unmapped >> 24;

// A UTF-16 unit in a Unicode form: up to three bytes, their number in n.
std::uint32_t unitBytes(char16_t u, TUnicodeForm form, int& n)
{
    switch (form) {
    case TUnicodeForm::Utf16LE:
        n = 2;
        return std::uint32_t(u & 0xFF) | std::uint32_t(u >> 8) << 8;
    case TUnicodeForm::Utf16BE:
        n = 2;
        return std::uint32_t(u >> 8) | std::uint32_t(u & 0xFF) << 8;
    default:
        return utf8Bytes(u, n);
    }
}

// A code word's bytes as they stand in a text: one for 0x20xx, two otherwise.
std::uint32_t wordBytes(std::uint16_t word, int& n)
{
    n = CodeWordSize(word);
    return n == 1 ? std::uint32_t(word & 0xFF) : std::uint32_t(word >> 8) | std::uint32_t(word & 0xFF) << 8;
}

int formSlot(TUnicodeForm input, TUnicodeForm output)
{
    return int(input) * 4 + int(output);
}

} // namespace

bool IsEmptyCellCode(std::uint16_t word, bool unicode)
{
    // Trimming takes away every byte (or unit) of 0x20 or less at both ends.
    if (unicode)
        return word <= 0x20 || word == 0x2020;
    return (word >> 8) <= 0x20 && (word & 0xFF) <= 0x20;
}

TConversionTable::TConversionTable(int schemeType, std::span<const TCodePair> rows, bool transcode)
{
    if (!SchemeTypes::IsValid(schemeType) || rows.empty() || rows.size() > size_t(SchemeCapacity))
        throw std::invalid_argument("a conversion table of an invalid scheme");
    m_front = SchemeTypes::FrontId(schemeType);
    m_back = SchemeTypes::BackId(schemeType);
    if (!FrontIsUnicode()) {
        const TCodePageDecoding& d = CodePageDecoding(FrontCodePage());
        for (int b = 0; b < 256; ++b)
            m_cutAfter[size_t(b)] = !d.Lead[size_t(b)];
    }
    if (!BackIsUnicode())
        m_backSubstitute = CodePageSubstitute(BackCodePage());
    buildCells(rows, transcode);
}

TConversionTable::~TConversionTable() = default;

void TConversionTable::buildCells(std::span<const TCodePair> rows, bool transcode)
{
    m_cells.assign(0x10000, Cell{});
    // The back's code page written for the character Unit: its code, or the
    // substitute when it has none. A code that reads back as another
    // character (Windows' best fit: é as e, ¥ as \ in Japanese) is written
    // as Windows writes it, but the character is lost all the same, and
    // counts as unmapped.
    const TCodePageDecoding* backReads = BackIsUnicode() ? nullptr : &CodePageDecoding(BackCodePage());
    const auto unmatched = [&](Cell& c, std::uint16_t code, char16_t unit) {
        if (code == TCodePageEncoding::NoCode) {
            c.What = Cell::Substitute;
            c.Flags = FlagUnmapped;
        } else if (code == TCodePageEncoding::Nothing) {
            c.What = Cell::Nothing;
            c.Flags = FlagUnmapped;
        } else {
            c.What = Cell::Bytes;
            c.Value = code;
            if (backReads->Units[code] != unit)
                c.Flags = FlagUnmapped;
        }
    };

    if (!FrontIsUnicode()) {
        const TCodePageDecoding& d = CodePageDecoding(FrontCodePage());
        const bool recode = !BackIsUnicode() && transcode && FrontCodePage() != BackCodePage();
        const TCodePageEncoding* e = recode ? &CodePageEncoding(BackCodePage()) : nullptr;
        const auto one = [&](std::uint16_t word, bool loneLead) {
            Cell& c = m_cells[word];
            const char16_t u = d.Units[word];
            // A lead byte alone is a one-byte character at the very end of a
            // text and counts as nothing there; elsewhere the reading index
            // adds its flag.
            const std::uint8_t undecodable = loneLead ? 0 : FlagUndecodable;
            if (!BackIsUnicode() && !recode) {
                c.What = Cell::AsRead;
                c.Flags = u == TCodePageDecoding::NoChar ? undecodable : 0;
            } else if (u == TCodePageDecoding::NoChar) {
                c.What = Cell::Substitute;
                c.Flags = undecodable;
            } else if (BackIsUnicode()) {
                c.What = Cell::Unit;
                c.Value = u;
            } else {
                unmatched(c, e->Codes[u], u);
            }
        };
        for (int b = 0; b < 256; ++b)
            one(std::uint16_t(0x2000 | b), d.Lead[size_t(b)]);
        for (int lead = 0; lead < 256; ++lead)
            if (d.Lead[size_t(lead)])
                for (int trail = 0; trail < 256; ++trail)
                    if (d.Trail[size_t(trail)])
                        one(std::uint16_t(lead << 8 | trail), false);
    } else {
        const TCodePageEncoding* e = BackIsUnicode() ? nullptr : &CodePageEncoding(BackCodePage());
        for (int u = 0; u < 0x10000; ++u) {
            Cell& c = m_cells[size_t(u)];
            if (isSurrogate(std::uint32_t(u))) {
                c.What = Cell::AsRead;
                c.Flags = FlagUndecodable;
            } else if (BackIsUnicode()) {
                c.What = Cell::Unit;
                c.Value = std::uint16_t(u);
            } else {
                unmatched(c, e->Codes[size_t(u)], char16_t(u));
            }
        }
    }

    // The first row of a front wins: a code already replaced stays as it is.
    for (const TCodePair& row : rows) {
        if (IsEmptyCellCode(row.Front, FrontIsUnicode()) || m_cells[row.Front].Flags & FlagReplaced)
            continue;
        if (FrontIsUnicode() && isSurrogate(row.Front))
            continue;
        Cell c;
        c.Flags = FlagReplaced;
        if (!BackIsUnicode()) {
            // The back cell's trimmed bytes, as a code word.
            const unsigned hi = row.Back >> 8, lo = row.Back & 0xFF;
            c.What = Cell::Bytes;
            if (hi > 0x20 && lo > 0x20)
                c.Value = row.Back;
            else if (hi > 0x20 || lo > 0x20)
                c.Value = std::uint16_t(0x2000 | (hi > 0x20 ? hi : lo));
            else
                c.What = Cell::Nothing;
        } else if (IsEmptyCellCode(row.Back, true)) {
            c.What = Cell::Nothing;
        } else {
            // A lone surrogate is no character of any text we write.
            c.What = Cell::Unit;
            c.Value = isSurrogate(row.Back) ? 0xFFFD : row.Back;
        }
        m_cells[row.Front] = c;
    }
}

std::uint32_t TConversionTable::entryOf(const Cell& cell, std::uint16_t word, TUnicodeForm input,
                                        TUnicodeForm output) const
{
    int n = 0;
    std::uint32_t bytes = 0;
    Cell::Kind what = cell.What;
    if (what == Cell::AsRead && FrontIsUnicode() &&
        !(BackIsUnicode() && input == output && input != TUnicodeForm::Utf8))
        what = Cell::Substitute; // a lone surrogate, written as read only into its own form
    switch (what) {
    case Cell::AsRead:
        bytes = FrontIsUnicode() ? unitBytes(word, output, n) : wordBytes(word, n);
        break;
    case Cell::Bytes:
        bytes = wordBytes(cell.Value, n);
        break;
    case Cell::Unit:
        bytes = unitBytes(isSurrogate(cell.Value) ? u'\uFFFD' : char16_t(cell.Value), output, n);
        break;
    case Cell::Nothing:
        break;
    case Cell::Substitute:
        bytes = BackIsUnicode() ? unitBytes(u'\uFFFD', output, n) : wordBytes(m_backSubstitute, n);
        break;
    }
    return bytes | std::uint32_t(n) << 24 | std::uint32_t(cell.Flags) << 24;
}

std::unique_ptr<TEntryTable> TConversionTable::buildEntries(TUnicodeForm input,
                                                           TUnicodeForm output) const
{
    auto t = std::make_unique<TEntryTable>();
    t->Table.assign(0x10000, 0);
    if (!FrontIsUnicode()) {
        const TCodePageDecoding& d = CodePageDecoding(FrontCodePage());
        for (int b = 0; b < 256; ++b)
            t->Lead[size_t(b)] = d.Lead[size_t(b)];
        int ranges = 0;
        for (int b = 0; b < 256; ++b) {
            if (!d.Lead[size_t(b)] || (b > 0 && d.Lead[size_t(b - 1)]))
                continue;
            int n = 1;
            while (b + n < 256 && d.Lead[size_t(b + n)])
                ++n;
            if (ranges < 2) {
                t->LeadLow[ranges] = std::uint8_t(b);
                t->LeadCount[ranges] = std::uint8_t(n); // 0x00 is no lead byte: n < 256
            }
            ++ranges;
        }
        t->SameLengths = !BackIsUnicode() && ranges >= 1 && ranges <= 2;
        for (int b = 0; b < 256; ++b) {
            const auto word = std::uint16_t(0x2000 | b);
            t->Table[word] = entryOf(m_cells[word], word, input, output);
            if (!d.Lead[size_t(b)])
                continue;
            // The lead byte alone, where the next byte is no trail byte.
            std::uint32_t lone = t->Table[word] | TEntryTable::LeadAlone;
            if (!(lone & TEntryTable::Replaced))
                lone |= TEntryTable::Undecodable;
            for (int next = 0; next < 256; ++next) {
                const auto pair = std::uint16_t(b << 8 | next);
                t->Table[pair] = d.Trail[size_t(next)]
                                     ? entryOf(m_cells[pair], pair, input, output) | TEntryTable::TwoBytes
                                     : lone;
            }
        }
        for (std::uint32_t w = 0; w < 0x10000; ++w) {
            std::uint32_t& e = t->Table[w];
            const int read = e & TEntryTable::TwoBytes ? 2 : 1;
            if ((w >> 8 == 0x20 || e & TEntryTable::TwoBytes) && TEntryTable::SizeOf(e) != read)
                e |= TEntryTable::OtherSize;
        }
    } else {
        for (int u = 0; u < 0x10000; ++u)
            t->Table[size_t(u)] = entryOf(m_cells[size_t(u)], std::uint16_t(u), input, output);
    }
    Cell substitute;
    substitute.What = Cell::Substitute;
    substitute.Flags = FlagUndecodable;
    t->Substitute = entryOf(substitute, 0, input, output);
    t->AsciiAsRead = true;
    for (std::uint32_t b = 0; b < 0x80 && t->AsciiAsRead; ++b)
        t->AsciiAsRead = t->Table[FrontIsUnicode() ? b : 0x2000 | b] == (b | 1u << 24);
    return t;
}

const TEntryTable& TConversionTable::Entries(TUnicodeForm input, TUnicodeForm output) const
{
    if (!FrontIsUnicode())
        input = TUnicodeForm::Auto;
    if (!BackIsUnicode())
        output = TUnicodeForm::Auto;
    const int slot = formSlot(input, output);
    std::call_once(m_once[slot], [&] { m_entries[slot] = buildEntries(input, output); });
    return *m_entries[slot];
}

std::uint16_t TConversionTable::BackCodeOfSupplementary(char32_t codePoint) const
{
    return CodePageCodeOfSupplementary(BackCodePage(), codePoint);
}

const std::array<bool, 256>& TConversionTable::LeadBytes() const
{
    static const std::array<bool, 256> none{};
    return FrontIsUnicode() ? none : CodePageDecoding(FrontCodePage()).Lead;
}

const std::array<bool, 256>& TConversionTable::TrailBytes() const
{
    static const std::array<bool, 256> none{};
    return FrontIsUnicode() ? none : CodePageDecoding(FrontCodePage()).Trail;
}

int TConversionTable::FrontCodePage() const
{
    return CodePageOfEncoding(m_front);
}

int TConversionTable::BackCodePage() const
{
    return CodePageOfEncoding(m_back);
}
