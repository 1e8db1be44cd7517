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
// a few instructions per 8 or 16 positions instead of a compare and often an
// exchange per position. On random fronts about half of the positions of a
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
// after `from` on; `end` is a multiple of 16 (the words are padded).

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

// The lanes of v moved up by Up, the lanes freed taken from the top of fill.
// (Masked forms here and below: the plain ones make GCC 12 warn about its own
// placeholder vector.)
template <int Up> TELVORA_TARGET("avx512f") inline __m512i LanesUp(__m512i v, __m512i fill)
{
    return _mm512_mask_alignr_epi32(v, 0xFFFF, v, fill, 16 - Up);
}

TELVORA_TARGET("avx512f") inline __m512i Carried16(__m512i a, __m512i b)
{
    const __mmask16 below =
        _mm512_cmpgt_epi32_mask(_mm512_and_si512(a, _mm512_set1_epi32(FrontHalf)), b);
    return _mm512_mask_blend_epi32(below, a, b);
}

TELVORA_TARGET("avx512f") Word Avx512Pass(Word* words, int from, int end, Word carry, Word smallest)
{
    constexpr int Lanes = 16;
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

    const __m512i frontHalf = _mm512_set1_epi32(FrontHalf);
    const __m512i padding = _mm512_set1_epi32(Padding);
    const __m512i lastLane = _mm512_set1_epi32(Lanes - 1);
    __m512i carried = _mm512_set1_epi32(carry);
    for (int j = head; j < end; j += Lanes) {
        const __m512i x = _mm512_loadu_si512(words + j);
        if (_mm512_cmpgt_epi32_mask(_mm512_and_si512(carried, frontHalf), x) == 0)
            continue;
        __m512i scan = x;
        scan = Carried16(LanesUp<1>(scan, padding), scan);
        scan = Carried16(LanesUp<2>(scan, padding), scan);
        scan = Carried16(LanesUp<4>(scan, padding), scan);
        scan = Carried16(LanesUp<8>(scan, padding), scan);
        const __m512i after = Carried16(carried, scan);
        const __m512i before = LanesUp<1>(after, carried);
        const __mmask16 exchanged = _mm512_cmpgt_epi32_mask(_mm512_and_si512(before, frontHalf), x);
        _mm512_storeu_si512(words + j, _mm512_mask_blend_epi32(exchanged, x, before));
        carried = _mm512_mask_permutexvar_epi32(after, 0xFFFF, lastLane, after);
        if ((_mm512_cvtsi512_si32(carried) & FrontHalf) == smallest)
            break;
    }
    return _mm512_cvtsi512_si32(carried);
}

#endif

PassFunction PassOf(FrontSortKernel kernel)
{
#ifdef TELVORA_X86_KERNELS
    if (kernel == FrontSortKernel::Avx512 && FrontSortKernelAvailable(kernel))
        return Avx512Pass;
    if (kernel == FrontSortKernel::Avx2 && FrontSortKernelAvailable(kernel))
        return Avx2Pass;
#endif
    (void)kernel;
    return PortablePass;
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
        return __builtin_cpu_supports("avx512f");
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
    const PassFunction pass = PassOf(kernel);

    // Padded to whole vectors and aligned to a cache line, so that no vector
    // load straddles two lines.
    const int end = (n + 15) / 16 * 16;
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

    for (int i = 0; i < repeatsUpTo; ++i) {
        const Word carry = words[i];
        if ((carry & FrontHalf) != smallest[i])
            words[i] = pass(words, i + 1, end, carry, smallest[i]);
    }
    // Distinct fronts from here on: the whole word orders as the front does.
    std::sort(words + repeatsUpTo, words + n);

    const std::vector<TCodePair> before(entries, entries + n);
    for (int k = 0; k < n; ++k)
        entries[k] = before[IndexOf(words[k])];
}
