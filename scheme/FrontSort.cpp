#include "FrontSort.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

// Why the order can be had without the exchanges.
//
// Pass i of the exchange sort carries the entry at i along the rest of the
// record and exchanges it with every entry below the carried one, so the
// entries carried are the successive strict minima of the rest; each of them
// moves into the place of the next, and the last lands at i. Fix one front
// value v and look only at where the entries below v ("smaller") and those
// equal to v lie from position i on; larger fronts do not matter. Of the v
// entries, only the first can be carried, and it is exactly when no smaller
// entry comes before it. Then it moves into the place of the first smaller
// entry after it, which leaves the pattern (it is carried on), or it lands at
// i if there is none. So each pass turns a run of v entries followed by a
// smaller entry into the same run with its first entry moved to its end and
// the smaller entry gone, drops a smaller entry that no v entry comes before,
// or hands the first v entry to position i once no smaller entry is left.
//
// That is a queue: scan the record in order; a v entry joins the back of the
// queue; a smaller entry met while the queue is not empty moves the queue's
// front entry to its back. Every pass either keeps the queue that such a scan
// of the rest of the record ends with or hands that queue's front entry to
// position i, so the queue at the end of the scan of the whole record is the
// order of the v entries in the sorted record.
//
// Only the number of smaller entries after each v entry, up to the next one,
// matters: with k entries in the queue, c of them rotate it by c mod k. The
// numbers come from a merge sort by front that counts, for each entry, the
// entries before it with a front not above its own; the queue is then built
// from the rotations, by moving runs of the queue when there are few of them
// and otherwise over a tree of free places.

namespace {

// An entry while it is sorted: its front, its position in the record, and
// the count of entries before it with a front not above its own, gathered
// while merging. Entries order as their front, then their position; the count
// never decides, as no two entries have the same front and position.
using Item = std::uint64_t;
constexpr int PositionShift = 24;
constexpr int FrontShift = 48;
constexpr std::uint32_t MaxEntries = std::uint32_t(1) << 24;

std::uint16_t FrontOf(Item item)
{
    return std::uint16_t(item >> FrontShift);
}

std::uint32_t PositionOf(Item item)
{
    return std::uint32_t(item >> PositionShift) & (MaxEntries - 1);
}

std::uint32_t CountOf(Item item)
{
    return std::uint32_t(item) & (MaxEntries - 1);
}

// Merges the sorted runs [a, middle) and [middle, end), which lie in this
// order in the record, into out; each entry of the second run counts the
// entries of the first that come before it.
void MergeCounting(const Item* a, const Item* middle, const Item* end, Item* out)
{
    const Item* const first = a;
    const Item* b = middle;
    // Branches rather than selects: on sorted, reversed or few-valued input
    // they are predicted, and whole stretches go by at one compare each.
    while (a < middle && b < end) {
        if (*b < *a)
            *out++ = *b++ + Item(a - first);
        else
            *out++ = *a++;
    }
    out = std::copy(a, middle, out);
    const auto taken = Item(a - first);
    while (b < end)
        *out++ = *b++ + taken;
}

// Sorts the items, counting as it goes: runs of Run items by insertion, then
// merged in pairs. Returns the buffer that holds the result.
Item* SortCounting(Item* items, Item* scratch, std::uint32_t n)
{
    constexpr std::uint32_t Run = 8;
    for (std::uint32_t start = 0; start < n; start += Run) {
        Item* run = items + start;
        const std::uint32_t length = std::min(Run, n - start);
        for (std::uint32_t i = 1; i < length; ++i) {
            const Item x = run[i];
            std::uint32_t j = i;
            for (; j > 0 && x < run[j - 1]; --j)
                run[j] = run[j - 1];
            run[j] = x + j; // the j entries before it in the run are not above it
        }
    }
    for (std::uint32_t width = Run; width < n; width *= 2) {
        for (std::uint32_t start = 0; start < n; start += 2 * width) {
            const std::uint32_t middle = std::min(start + width, n);
            const std::uint32_t end = std::min(start + 2 * width, n);
            MergeCounting(items + start, items + middle, items + end, scratch + start);
        }
        std::swap(items, scratch);
    }
    return items;
}

// Memory for one sort, kept by the thread between sorts up to the size that
// a full scheme needs (and a little more), so that a Save or a Sort does not
// map fresh pages each time; larger sorts give theirs back.
struct Arena
{
    std::vector<Item> items;
    std::vector<std::uint32_t> words;

    static constexpr std::size_t KeptItems = std::size_t(1) << 17; // 1 MiB
    static constexpr std::size_t KeptWords = std::size_t(1) << 18; // 1 MiB

    template <class T> static T* Fit(std::vector<T>& v, std::size_t size)
    {
        if (v.size() < size)
            v.resize(size);
        return v.data();
    }

    void release()
    {
        if (items.capacity() > KeptItems)
            std::vector<Item>().swap(items);
        if (words.capacity() > KeptWords)
            std::vector<std::uint32_t>().swap(words);
    }
};

// One group: the m entries of one front value, sorted by position, and g
// entries with a smaller front in the record.
struct Group
{
    Item* items;
    std::uint32_t m;
    std::uint32_t g;

    // The smaller entries after the k-th entry, up to the next (or the end).
    // Entry k has CountOf - k smaller entries before it: its count includes
    // the k entries of the group before it.
    std::uint32_t gap(std::uint32_t k) const
    {
        const std::uint32_t atNext = k + 1 < m ? CountOf(items[k + 1]) - (k + 1) : g;
        return atNext - (CountOf(items[k]) - k);
    }

    // The items in their new order, given by their positions.
    template <class Positions> void write(Positions positionAt) const
    {
        const Item front = items[0] & ~((Item(1) << FrontShift) - 1);
        for (std::uint32_t i = 0; i < m; ++i)
            items[i] = front | Item(positionAt(i)) << PositionShift;
    }
};

// What it costs to run the queue of a group by moving its entries: rotating
// a queue of k by r moves r entries from its front to its back, or k - r from
// its back to its front.
std::uint64_t MovesFor(const Group& group)
{
    std::uint64_t moves = 0;
    for (std::uint32_t k = 1; k <= group.m; ++k) {
        const std::uint32_t r = group.gap(k - 1) % k;
        moves += std::min(r, k - r);
    }
    return moves;
}

// Few or short rotations (sorted input with rows appended, fronts in
// descending runs, few front values): run the queue itself, on positions, in
// a buffer of 2m with room on either side, so that moving entries to the back
// or to the front never overlaps the queue. It is recentred when it reaches
// an end, which takes at least m / 2 appends or moves.
void RunQueue(const Group& group, std::vector<std::uint32_t>& words)
{
    const std::uint32_t m = group.m;
    std::uint32_t* const buffer = Arena::Fit(words, 2 * std::size_t(m));
    std::size_t head = m / 2;
    auto recentre = [&](std::uint32_t k) {
        const std::size_t to = (2 * std::size_t(m) - k) / 2;
        std::memmove(buffer + to, buffer + head, k * sizeof(std::uint32_t));
        head = to;
    };
    for (std::uint32_t k = 1; k <= m; ++k) {
        if (head + k > 2 * std::size_t(m))
            recentre(k - 1);
        buffer[head + k - 1] = PositionOf(group.items[k - 1]);
        const std::uint32_t r = group.gap(k - 1) % k;
        if (r == 0)
            continue;
        if (r <= k - r) {
            if (head + k + r > 2 * std::size_t(m))
                recentre(k);
            std::copy(buffer + head, buffer + head + r, buffer + head + k);
            head += r;
        } else {
            const std::uint32_t back = k - r;
            if (head < back)
                recentre(k);
            std::copy(buffer + head + k - back, buffer + head + k, buffer + head - back);
            head -= back;
        }
    }
    group.write([&](std::uint32_t i) { return buffer[head + i]; });
}

// Many long rotations: the queue as a list and the offset of its front. The
// k-th entry goes in just before the front, then the rotation moves the
// front. Resolved from the last insertion to the first: the last entry keeps
// the place it was inserted at, and each one before it takes the free place
// of its rank among those still free. The tree of free places is padded to a
// power of two, so that its descent needs no bound checks.
void PlaceByTree(const Group& group, std::vector<std::uint32_t>& words)
{
    const std::uint32_t m = group.m;
    const std::uint32_t size = std::bit_ceil(m);
    std::uint32_t* const insertedAt = Arena::Fit(words, 2 * std::size_t(m) + size + 1);
    std::uint32_t* const placed = insertedAt + m;
    std::uint32_t* const tree = placed + m; // 1-based Fenwick tree
    std::uint32_t front = 0;
    for (std::uint32_t k = 1; k <= m; ++k) {
        insertedAt[k - 1] = front;
        front = (front + 1 + group.gap(k - 1) % k) % k;
    }
    for (std::uint32_t i = 1; i <= size; ++i)
        tree[i] = i & (0 - i);
    for (std::uint32_t k = m; k >= 1; --k) {
        std::uint32_t rank = insertedAt[k - 1] + 1;
        std::uint32_t place = 0; // the places before it, found down the tree
        for (std::uint32_t step = size / 2; step > 0; step >>= 1) {
            const std::uint32_t free = tree[place + step];
            const bool right = free < rank;
            place = right ? place + step : place;
            rank = right ? rank - free : rank;
        }
        for (std::uint32_t i = place + 1; i <= size; i += i & (0 - i))
            --tree[i];
        placed[(place + m - front) % m] = PositionOf(group.items[k - 1]);
    }
    group.write([&](std::uint32_t i) { return placed[i]; });
}

} // namespace

void SortPairsByFront(TCodePair* entries, int count)
{
    if (count <= 1)
        return;
    const auto n = std::uint32_t(count);
    if (n > MaxEntries)
        throw std::length_error("SortPairsByFront: too many entries");
    if (std::is_sorted(entries, entries + n,
                       [](const TCodePair& a, const TCodePair& b) { return a.Front < b.Front; }))
        return; // no exchange would be made

    thread_local Arena arena;
    Item* const buffers = Arena::Fit(arena.items, 2 * std::size_t(n));
    for (std::uint32_t p = 0; p < n; ++p)
        buffers[p] = Item(entries[p].Front) << FrontShift | Item(p) << PositionShift;
    Item* const sorted = SortCounting(buffers, buffers + n, n);

    for (std::uint32_t g = 0; g < n;) {
        std::uint32_t end = g + 1;
        while (end < n && FrontOf(sorted[end]) == FrontOf(sorted[g]))
            ++end;
        const Group group{sorted + g, end - g, g};
        // With no smaller entry after its first entry, a group's queue is
        // never rotated and it keeps its order.
        if (group.m > 1 && CountOf(sorted[g]) < g) {
            const std::uint32_t m = group.m;
            if (MovesFor(group) <= 16 * std::uint64_t(m) * std::bit_width(m))
                RunQueue(group, arena.words);
            else
                PlaceByTree(group, arena.words);
        }
        g = end;
    }

    // The merge buffer not holding the result is free for a copy of the entries.
    auto* const before = reinterpret_cast<TCodePair*>(sorted == buffers ? buffers + n : buffers);
    std::copy(entries, entries + n, before);
    for (std::uint32_t k = 0; k < n; ++k)
        entries[k] = before[PositionOf(sorted[k])];
    arena.release();
}
