#include "FrontSort.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TELVORA_X86_KERNELS 1
#include <immintrin.h>
#define TELVORA_TARGET(isa) __attribute__((target(isa)))
#endif

// What one pass of the exchange sort does. Pass i keeps the entry at i as the
// carried one and walks the rest: an entry whose front is below the carried
// front is exchanged with it, so it becomes the carried entry and the old one
// takes its place. The entries met that way are the successive strict minima
// of the rest (each the first one below the one before); each of them moves
// into the place of the next, and the last, the first of the smallest fronts,
// lands at i. Equal fronts are never exchanged, and that is what decides the
// order of equal fronts in the end: any faster way has to carry exactly the
// entries that the exchanges carry.
//
// Seen per position, a pass is a running minimum that carries a payload: the
// new entry at j is the carried one if j's front is below it, else j's own,
// and the carried one after j is the first minimum up to j. Over a vector of
// positions that is a prefix scan, done in log2(lanes) steps, so a pass costs
// a few instructions per 8 (AVX2) or 32 (AVX-512) positions instead of a
// compare and often an exchange per position. On random fronts about half of the positions of a
// pass are exchanged (the carried entries pile up in descending runs), so the
// work is in the dense scan; the branch-free scan wins over following the
// chain of minima or moving runs with memmove.
//
// Two facts let whole passes be skipped or cut short:
// - The fronts left for pass i are all fronts but the i smallest, so pass i
//   is over once the carried front is the i-th smallest front: nothing later
//   can be below it. A pass whose first entry already has it does nothing.
// - Once no front is repeated among those left, the order of what remains is
//   fixed by the fronts alone, and any sort gives it.

namespace {

using Word = std::int32_t;

// An entry as one word: its front in the high half, biased by 0x8000 so that
// signed compares order fronts as unsigned ones, and its index in the low
// half. A word is below the front half of another exactly when its front is
// below the other's front, whatever the indexes.
constexpr Word FrontHalf = Word(0xFFFF0000u);
// After the last entry: never below any front, so never carried or moved.
constexpr Word Padding = INT_MAX;

Word PackEntry(std::uint16_t front, int index)
{
    return Word(std::uint32_t(front ^ 0x8000u) << 16 | std::uint32_t(index));
}

int IndexOf(Word word)
{
    return int(std::uint32_t(word) & 0xFFFFu);
}

// A pass from position `from` to `end` with `carry` as the carried entry;
// stops once the carried front is `smallest`, the smallest front left.
// Returns the entry carried at the end, which belongs at the pass's start.
using PassFunction = Word (*)(Word* words, int from, int end, Word carry, Word smallest);

Word PortablePass(Word* words, int from, int end, Word carry, Word smallest)
{
    for (int j = from; j < end; ++j) {
        const Word x = words[j];
        if (x < (carry & FrontHalf)) {
            words[j] = carry;
            carry = x;
            if ((carry & FrontHalf) == smallest)
                break;
        }
    }
    return carry;
}

#ifdef TELVORA_X86_KERNELS

// The kernels below work on whole vectors from the first vector boundary
// after `from` on; `end` is a multiple of 32 (the words are padded).
//
// The AVX2 kernel scans the words themselves, 8 positions a vector: a word
// takes the carried one's place only if it is below the carried front half,
// which keeps the first of equal fronts carried, as the exchanges do.

// Of two entries, the one that is carried after both: the later one (b) only
// if its front is strictly below the earlier one's (a).
TELVORA_TARGET("avx2") inline __m256i Carried8(__m256i a, __m256i b)
{
    const __m256i below = _mm256_cmpgt_epi32(_mm256_and_si256(a, _mm256_set1_epi32(FrontHalf)), b);
    return _mm256_blendv_epi8(a, b, below);
}

TELVORA_TARGET("avx2") Word Avx2Pass(Word* words, int from, int end, Word carry, Word smallest)
{
    constexpr int Lanes = 8;
    const int head = std::min(end, (from + Lanes - 1) / Lanes * Lanes);
    for (int j = from; j < head; ++j) {
        const Word x = words[j];
        if (x < (carry & FrontHalf)) {
            words[j] = carry;
            carry = x;
            if ((carry & FrontHalf) == smallest)
                return carry;
        }
    }

    const __m256i frontHalf = _mm256_set1_epi32(FrontHalf);
    const __m256i padding = _mm256_set1_epi32(Padding);
    const __m256i upOne = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
    const __m256i upTwo = _mm256_setr_epi32(0, 0, 0, 1, 2, 3, 4, 5);
    const __m256i lastLane = _mm256_set1_epi32(Lanes - 1);
    __m256i carried = _mm256_set1_epi32(carry);
    for (int j = head; j < end; j += Lanes) {
        auto* at = reinterpret_cast<__m256i*>(words + j);
        const __m256i x = _mm256_loadu_si256(at);
        const __m256i below = _mm256_cmpgt_epi32(_mm256_and_si256(carried, frontHalf), x);
        if (_mm256_testz_si256(below, below))
            continue; // nothing below the carried front: the pass leaves these alone
        // The first minimum of each prefix of the vector, in three steps.
        __m256i scan = x;
        scan = Carried8(_mm256_blend_epi32(_mm256_permutevar8x32_epi32(scan, upOne), padding, 0x01),
                        scan);
        scan = Carried8(_mm256_blend_epi32(_mm256_permutevar8x32_epi32(scan, upTwo), padding, 0x03),
                        scan);
        scan = Carried8(
            _mm256_blend_epi32(_mm256_permute2x128_si256(scan, scan, 0x08), padding, 0x0F), scan);
        const __m256i after = Carried8(carried, scan);
        const __m256i before =
            _mm256_blend_epi32(_mm256_permutevar8x32_epi32(after, upOne), carried, 0x01);
        const __m256i exchanged = _mm256_cmpgt_epi32(_mm256_and_si256(before, frontHalf), x);
        _mm256_storeu_si256(at, _mm256_blendv_epi8(x, before, exchanged));
        carried = _mm256_permutevar8x32_epi32(after, lastLane);
        if ((_mm256_cvtsi256_si32(carried) & FrontHalf) == smallest)
            break;
    }
    return _mm256_cvtsi256_si32(carried);
}

// The AVX-512 kernel keeps fronts and indexes apart, 32 positions of 16 bits
// a vector. The running minimum of the fronts alone is then a plain minimum
// scan; a position below the carried front before it takes that front, which
// is the larger of the two, so the new fronts are a plain maximum. The
// exchanged positions are the strict minima, and each takes the index of the
// one before it: their indexes are packed together (compress), moved up one
// with the carried index coming in first, and put back (expand).

// The lanes of v moved up by Up 32-bit lanes, the lanes freed taken from the
// top of fill. (Masked forms here and below: the plain ones make GCC 12 warn
// about its own placeholder vector.)
template <int Up> TELVORA_TARGET("avx512f") inline __m512i LanesUp(__m512i v, __m512i fill)
{
    return _mm512_mask_alignr_epi32(v, 0xFFFF, v, fill, 16 - Up);
}

#define TELVORA_AVX512 "avx512f,avx512bw,avx512vbmi2"

struct SplitEntries
{
    std::int16_t* fronts; // biased, as in the words' front half
    std::uint16_t* indexes;
};

TELVORA_TARGET(TELVORA_AVX512)
std::int16_t Avx512Pass(SplitEntries e, int from, int end, std::int16_t carry,
                        std::uint16_t& carriedIndex, std::int16_t smallest)
{
    constexpr int Lanes = 32;
    const int head = std::min(end, (from + Lanes - 1) / Lanes * Lanes);
    for (int j = from; j < head; ++j) {
        if (e.fronts[j] < carry) {
            std::swap(carry, e.fronts[j]);
            std::swap(carriedIndex, e.indexes[j]);
            if (carry == smallest)
                return carry;
        }
    }

    alignas(64) static constexpr std::uint16_t upOneLane[Lanes] = {
        32, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
        15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
    const __m512i upOne = _mm512_load_si512(upOneLane); // lane 0 from the second source
    const __m512i padding = _mm512_set1_epi16(INT16_MAX);
    const __m512i lastLane = _mm512_set1_epi16(Lanes - 1);
    __m512i carried = _mm512_set1_epi16(carry);
    __m512i carriedIndexes = _mm512_set1_epi16(std::int16_t(carriedIndex));
    for (int j = head; j < end; j += Lanes) {
        const __m512i x = _mm512_loadu_si512(e.fronts + j);
        if (_mm512_cmpgt_epi16_mask(carried, x) == 0)
            continue; // nothing below the carried front: the pass leaves these alone
        __m512i scan = _mm512_min_epi16(x, _mm512_permutex2var_epi16(x, upOne, padding));
        scan = _mm512_min_epi16(scan, LanesUp<1>(scan, padding));
        scan = _mm512_min_epi16(scan, LanesUp<2>(scan, padding));
        scan = _mm512_min_epi16(scan, LanesUp<4>(scan, padding));
        scan = _mm512_min_epi16(scan, LanesUp<8>(scan, padding));
        const __m512i after = _mm512_min_epi16(carried, scan);
        const __m512i before = _mm512_permutex2var_epi16(after, upOne, carried);
        const __mmask32 exchanged = _mm512_cmpgt_epi16_mask(before, x);
        _mm512_storeu_si512(e.fronts + j, _mm512_max_epi16(x, before));

        const __m512i indexes = _mm512_loadu_si512(e.indexes + j);
        const __m512i met = _mm512_maskz_compress_epi16(exchanged, indexes);
        const __m512i moved = _mm512_permutex2var_epi16(met, upOne, carriedIndexes);
        _mm512_storeu_si512(e.indexes + j, _mm512_mask_expand_epi16(indexes, exchanged, moved));
        const int count = __builtin_popcount(exchanged);
        carriedIndexes = _mm512_mask_permutexvar_epi16(
            met, 0xFFFFFFFF, _mm512_set1_epi16(std::int16_t(count - 1)), met);
        carried = _mm512_mask_permutexvar_epi16(after, 0xFFFFFFFF, lastLane, after);
        if (std::int16_t(_mm512_cvtsi512_si32(carried)) == smallest)
            break;
    }
    carriedIndex = std::uint16_t(_mm512_cvtsi512_si32(carriedIndexes));
    return std::int16_t(_mm512_cvtsi512_si32(carried));
}

#endif

// Runs passes 0 to passes - 1 over the words; `smallest` holds the front half
// of the i-th smallest front for each pass i.
using PassesFunction = void (*)(Word* words, int end, const Word* smallest, int passes);

template <PassFunction Pass> void RunPasses(Word* words, int end, const Word* smallest, int passes)
{
    for (int i = 0; i < passes; ++i) {
        const Word carry = words[i];
        if ((carry & FrontHalf) != smallest[i])
            words[i] = Pass(words, i + 1, end, carry, smallest[i]);
    }
}

#ifdef TELVORA_X86_KERNELS
void RunAvx512Passes(Word* words, int end, const Word* smallest, int passes)
{
    struct alignas(64) Line // one vector, on a cache line of its own
    {
        std::int16_t v[32];
    };
    std::vector<Line> fronts(end / 32), indexes(end / 32);
    const SplitEntries e{fronts.front().v, reinterpret_cast<std::uint16_t*>(indexes.front().v)};
    for (int k = 0; k < end; ++k) {
        e.fronts[k] = std::int16_t(words[k] >> 16);
        e.indexes[k] = std::uint16_t(IndexOf(words[k]));
    }
    for (int i = 0; i < passes; ++i) {
        const auto least = std::int16_t(smallest[i] >> 16);
        if (e.fronts[i] != least)
            e.fronts[i] = Avx512Pass(e, i + 1, end, e.fronts[i], e.indexes[i], least);
    }
    for (int k = 0; k < end; ++k)
        words[k] = Word(std::uint32_t(std::uint16_t(e.fronts[k])) << 16 | e.indexes[k]);
}
#endif

PassesFunction PassesOf(FrontSortKernel kernel)
{
#ifdef TELVORA_X86_KERNELS
    if (kernel == FrontSortKernel::Avx512 && FrontSortKernelAvailable(kernel))
        return RunAvx512Passes;
    if (kernel == FrontSortKernel::Avx2 && FrontSortKernelAvailable(kernel))
        return RunPasses<Avx2Pass>;
#endif
    (void)kernel;
    return RunPasses<PortablePass>;
}

} // namespace

bool FrontSortKernelAvailable(FrontSortKernel kernel)
{
    switch (kernel) {
    case FrontSortKernel::Portable:
        return true;
#ifdef TELVORA_X86_KERNELS
    case FrontSortKernel::Avx2:
        return __builtin_cpu_supports("avx2");
    case FrontSortKernel::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi2");
#endif
    default:
        return false;
    }
}

FrontSortKernel BestFrontSortKernel()
{
    for (auto kernel : {FrontSortKernel::Avx512, FrontSortKernel::Avx2})
        if (FrontSortKernelAvailable(kernel))
            return kernel;
    return FrontSortKernel::Portable;
}

void SortPairsByFront(TCodePair* entries, int count, FrontSortKernel kernel)
{
    const int n = std::min(count, TCodes::Capacity);
    if (n <= 1)
        return;
    const PassesFunction runPasses = PassesOf(kernel);

    // Padded to whole vectors and aligned to a cache line, so that no vector
    // load straddles two lines.
    const int end = (n + 31) / 32 * 32;
    std::vector<Word> storage(end + 16, Padding);
    Word* words = storage.data();
    while (reinterpret_cast<std::uintptr_t>(words) % 64 != 0)
        ++words;
    for (int k = 0; k < n; ++k)
        words[k] = PackEntry(entries[k].Front, k);

    // smallest[i]: the front half of the i-th smallest front, the smallest
    // that pass i can meet. Passes from the last repeated front on need not
    // be run.
    std::vector<Word> smallest(words, words + n);
    std::sort(smallest.begin(), smallest.end());
    int repeatsUpTo = 0;
    for (int k = 0; k < n; ++k) {
        smallest[k] &= FrontHalf;
        if (k > 0 && smallest[k] == smallest[k - 1])
            repeatsUpTo = k;
    }

    runPasses(words, end, smallest.data(), repeatsUpTo);
    // Distinct fronts from here on: the whole word orders as the front does.
    std::sort(words + repeatsUpTo, words + n);

    const std::vector<TCodePair> before(entries, entries + n);
    for (int k = 0; k < n; ++k)
        entries[k] = before[IndexOf(words[k])];
}
