// The code pages' tables as they were when the program was built, taken from
// the platform's converter then (build-codepage-tables): for the conversion
// core of telvora-cli's quick start, which loads no converter.

#include "CodePageMap.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace {

#include "codepage_tables.inc"

struct TBuilt
{
    int CodePage;
    const bool* Lead;
    const bool* Trail;
    const char16_t* Units;
    const std::uint16_t* Codes;
    std::uint16_t Substitute;
    const std::uint32_t* Supplementary; // code point, code; ends with 0, 0
};

const TBuilt& built(int codePage)
{
    static const TBuilt all[] = {
        {936, Lead936, Trail936, Units936, Codes936, Substitute936, Supplementary936},
        {950, Lead950, Trail950, Units950, Codes950, Substitute950, Supplementary950},
        {949, Lead949, Trail949, Units949, Codes949, Substitute949, Supplementary949},
        {932, Lead932, Trail932, Units932, Codes932, Substitute932, Supplementary932},
    };
    for (const TBuilt& b : all)
        if (b.CodePage == codePage)
            return b;
    throw std::invalid_argument("not one of the four code pages");
}

// One process converts with one or two code pages; each map is set up on
// its first use (the quick start runs on one thread), by Make from the
// code page's built tables.
template <typename T, typename Make> const T& mapOf(int codePage, Make make)
{
    static struct
    {
        int CodePage = 0;
        std::unique_ptr<T> Map;
    } slots[4];
    for (auto& s : slots) {
        if (s.CodePage == codePage)
            return *s.Map;
        if (s.CodePage == 0) {
            s.Map = std::make_unique<T>(make(built(codePage)));
            s.CodePage = codePage;
            return *s.Map;
        }
    }
    throw std::invalid_argument("not one of the four code pages");
}

} // namespace

const TCodePageDecoding& CodePageDecoding(int codePage)
{
    return mapOf<TCodePageDecoding>(codePage, [](const TBuilt& b) {
        TCodePageDecoding d;
        std::copy_n(b.Lead, 256, d.Lead.begin());
        std::copy_n(b.Trail, 256, d.Trail.begin());
        d.Units.assign(b.Units, b.Units + 0x10000);
        return d;
    });
}

const TCodePageEncoding& CodePageEncoding(int codePage)
{
    return mapOf<TCodePageEncoding>(codePage, [](const TBuilt& b) {
        TCodePageEncoding e;
        e.Codes.assign(b.Codes, b.Codes + 0x10000);
        return e;
    });
}

std::uint16_t CodePageSubstitute(int codePage)
{
    return built(codePage).Substitute;
}

std::uint16_t CodePageCodeOfSupplementary(int codePage, char32_t codePoint)
{
    for (const std::uint32_t* p = built(codePage).Supplementary; p[0] != 0; p += 2)
        if (p[0] == codePoint)
            return std::uint16_t(p[1]);
    return 0;
}
