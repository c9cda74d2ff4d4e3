/*
 * fci_lzx.cpp - LZX compression of a cabinet folder.
 *
 * How it compresses, and why:
 * - Parser: a forward minimum-cost parse, one 32 KB frame at a time (no
 *   match crosses a frame, so the frames' paths join into the chunk's).
 *   Every length of every match found is priced with code lengths from
 *   the symbols chosen just before, and the three recent offsets travel
 *   along the cheapest path to each position, so repeated offsets are used
 *   where they pay.  LZX's gain over deflate lies there: a greedy or lazy
 *   parse, measured on our text corpus, came out no smaller than MSZIP,
 *   while this parse is about 5 % smaller with a 32 KB window and 15 % with
 *   2 MB.  A match of the nice length is followed to its end and taken
 *   whole; the positions it covers are not searched, and at the smallest
 *   window not even entered into the match finder.  Matches no longer
 *   than a repeated offset's are not priced: the repeat is nearly always
 *   the cheaper.  A folder's first frame is parsed twice, the second time
 *   at the prices of the first.  The parse's per-position state is 8
 *   bytes and a match found is 4, so that little of the match finder's
 *   trees leaves the cache while a frame is parsed; that and a search per
 *   frame rather than per 256 KB made the speed, more than any cut in
 *   effort, which cost ratio faster than it gave time.
 * - Match finder: binary trees (as in LZMA's bt modes), one per hash of
 *   four bytes, over the nearest 32 KB to 256 KB of the window: a tree walk
 *   of at most 4 to 20 nodes yields every longer match at every position,
 *   which the parser needs, in a few probes.  Further back only long
 *   matches pay for their offset bits, and trees over 2 MB cost a cache
 *   miss per node, so a table of the latest position of each hash of eight
 *   bytes finds those in one probe.  The hash head a few positions on is
 *   fetched ahead of use, and trees too large for a core's cache fetch both
 *   children of each node too.
 *   Only the hash heads are cleared per folder, which matters for the many
 *   small folders of content packages.
 * - Effort grows with the window (table in effortFor), so lzxLowest is the
 *   fastest setting and lzxHighest the smallest.  Each frame is searched by
 *   its order-0 entropy, as the MSZIP encoder does: sampled sound (6 bits
 *   and up) walks the trees deep for short matches that gain it little, so
 *   at the smallest window a shallow search saves about a third of its
 *   time for 2.5 % of its size.
 * - Blocks: frames of noise (compressed pictures) are stored without being
 *   searched.  Of the other frames of a chunk, those that would not shrink
 *   are stored, runs of the rest become one verbatim or aligned-offset
 *   block, whichever is smaller, and a block that would come out larger
 *   than storing (or with a frame too large for a reader's input buffer) is
 *   stored.  Every block starts on a frame boundary, so a block's bytes are
 *   whole frames and a discarded attempt costs nothing but the time.
 * - Translation of x86 call instructions (the header's E8 flag) stays off:
 *   content packages hold no executables.
 */
#include "cablib/lzx/lzx_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace fci {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t frameSize = 32768;
constexpr unsigned framesPerChunk = 4;
constexpr unsigned literalCount = 256;
constexpr unsigned minMatch = 2;
constexpr unsigned maxMatch = 257;
constexpr unsigned lengthHeaders = 8;   // length part of a main symbol; the last one means "see the length tree"
constexpr unsigned longLengthHeader = lengthHeaders - 1;
constexpr unsigned lengthSymbols = 249; // lengths 9 to 257
constexpr unsigned alignedSymbols = 8;
constexpr unsigned alignedBits = 3;
constexpr unsigned preSymbols = 20;
constexpr unsigned maxSlots = 50;
constexpr unsigned maxMainSymbols = literalCount + maxSlots * lengthHeaders;
constexpr unsigned recentOffsets = 3;

// Longest codes each tree can describe: main and length trees 16 bits,
// aligned lengths are sent in 3 bits, pre-tree lengths in 4.
constexpr unsigned mainLimit = 16;
constexpr unsigned lengthLimit = 16;
constexpr unsigned alignedLimit = 7;
constexpr unsigned preLimit = 15;

constexpr unsigned blockVerbatim = 1;
constexpr unsigned blockAligned = 2;
constexpr unsigned blockUncompressed = 3;

// Pre-tree symbols 0-16 are deltas; 17 and 18 are runs of zeros, 19 a short
// run of one length.
constexpr unsigned preZeros = 17;
constexpr unsigned preManyZeros = 18;
constexpr unsigned preSame = 19;

// libmspack, the reader behind cabextract and our own FDI, refuses a CFDATA
// payload larger than this.
constexpr size_t largestFramePayload = 32768 + 6144;

constexpr uint32_t noPosition = UINT32_MAX;
// Bytes after the input that word compares may read.
constexpr uint32_t wordSlack = 8;
// Match finders hash this many bytes: four keep the trees and chains of
// text short, and three-byte matches rarely pay for their offset.
constexpr uint32_t hashedBytes = 4;
constexpr uint32_t farHashedBytes = 8;
constexpr unsigned farHashBits = 18;
constexpr uint32_t unreached = UINT32_MAX;
// Bytes this close to eight bits of order-0 entropy are noise; smaller
// samples say too little.
constexpr double noiseEntropyBits = 7.98;
// Sampled sound and other binary data lie between this and noise, text and
// markup below.
constexpr double binaryEntropyBits = 6.0;
constexpr uint32_t smallestNoiseSample = 4096;
// Price of a code the statistics have never seen.
constexpr uint32_t unseenCodeBits = 14;

struct SlotTable {
    uint32_t base[maxSlots + 1] = {};
    uint8_t extra[maxSlots] = {};
    constexpr SlotTable()
    {
        uint32_t b = 0;
        for (unsigned i = 0; i < maxSlots; ++i) {
            extra[i] = uint8_t(i < 4 ? 0 : std::min(17u, (i - 2) / 2));
            base[i] = b;
            b += 1u << extra[i];
        }
        base[maxSlots] = b;
    }
};
constexpr SlotTable slots;
constexpr unsigned firstWideSlot = 36; // from here on every slot spans 2^17 offsets

// Slot of a formatted offset (match distance + 2; 0 to 2 name the recent
// offsets).
unsigned slotOf(uint32_t formatted)
{
    if (formatted < 4)
        return formatted;
    if (formatted < slots.base[firstWideSlot]) {
        const unsigned top = unsigned(std::bit_width(formatted)) - 1;
        return 2 * top + ((formatted >> (top - 1)) & 1);
    }
    return firstWideSlot + ((formatted - slots.base[firstWideSlot]) >> 17);
}

unsigned slotCountFor(unsigned windowBits)
{
    if (windowBits == 21)
        return 50;
    if (windowBits == 20)
        return 42;
    return windowBits * 2;
}

unsigned lengthHeaderOf(unsigned length)
{
    return std::min(length - minMatch, longLengthHeader);
}

// How hard each window size works.  The smallest must stay fast; the
// largest trades speed for the last few per cent.
struct Search {
    unsigned chainDepth;  // tree nodes visited per position
    unsigned niceLength;  // a match this long is taken whole without looking further
    bool enterCovered;    // whether the positions such a match covers go into the trees
};
struct Effort {
    Search text;   // frames of text and markup
    Search binary; // frames of sampled sound and other binary data
    unsigned hashBits;
    unsigned treeBits; // the trees cover this much of the window, the far table the rest
};

// Sampled sound walks the trees deep for matches of a few bytes each and
// gains little from it: at the smallest window a shallow search costs its
// frames about 2.5 % in size and saves a third of their time, and at the
// largest a lighter one leaves that window's time to the deeper search of
// text.
Effort effortFor(unsigned windowBits)
{
    static constexpr Effort table[] = {
        {{12, 24, false}, {4, 12, false}, 15, 15}, // 32 KB
        {{12, 32, true}, {12, 32, true}, 16, 16}, // 64 KB
        {{12, 40, true}, {12, 40, true}, 16, 17}, // 128 KB
        {{14, 48, true}, {14, 48, true}, 17, 17}, // 256 KB
        {{14, 48, true}, {14, 48, true}, 17, 17}, // 512 KB
        {{16, 48, true}, {16, 48, true}, 17, 17}, // 1 MB
        {{20, 96, true}, {8, 32, true}, 17, 18}, // 2 MB
    };
    return table[windowBits - LzxEncoder::smallestWindowBits];
}

// Bytes `a` and `b` have in common, at most `limit`.  Whole words are
// compared, so up to seven bytes past the limit are read: the input buffer
// keeps that much slack after its last byte, cleared.
[[gnu::always_inline]] inline unsigned matchLength(const uint8_t *a, const uint8_t *b, unsigned limit)
{
    if constexpr (std::endian::native == std::endian::little) {
        for (unsigned length = 0; length < limit; length += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + length, 8);
            std::memcpy(&y, b + length, 8);
            if (x != y)
                return std::min(limit, length + unsigned(std::countr_zero(x ^ y) >> 3));
        }
        return limit;
    } else {
        unsigned length = 0;
        while (length < limit && a[length] == b[length])
            ++length;
        return length;
    }
}

// ------------------------------------------------------------ Huffman codes

// Code lengths no longer than `limit` for the symbols that occur.  The code
// is always complete, as readers require: a lone symbol gets a partner.
void buildLengths(const uint32_t *freq, unsigned count, unsigned limit, uint8_t *lengths)
{
    std::fill(lengths, lengths + count, 0);
    std::vector<unsigned> used;
    for (unsigned i = 0; i < count; ++i)
        if (freq[i])
            used.push_back(i);
    if (used.empty())
        return;
    if (used.size() == 1) {
        lengths[used[0]] = 1;
        lengths[used[0] == 0 ? 1 : 0] = 1;
        return;
    }
    std::stable_sort(used.begin(), used.end(), [&](unsigned a, unsigned b) { return freq[a] < freq[b]; });

    // Two-queue Huffman over the sorted leaves.
    const size_t n = used.size();
    std::vector<uint64_t> weight(2 * n - 1);
    std::vector<uint32_t> parent(2 * n - 1, 0);
    for (size_t i = 0; i < n; ++i)
        weight[i] = freq[used[i]];
    size_t leaf = 0, inner = n;
    for (size_t next = n; next < 2 * n - 1; ++next) {
        size_t pick[2];
        for (size_t &p : pick) {
            if (leaf < n && (inner >= next || weight[leaf] <= weight[inner]))
                p = leaf++;
            else
                p = inner++;
        }
        weight[next] = weight[pick[0]] + weight[pick[1]];
        parent[pick[0]] = parent[pick[1]] = uint32_t(next);
    }
    std::vector<uint32_t> depth(2 * n - 1, 0);
    for (size_t i = 2 * n - 1; i-- > 0;)
        depth[i] = i == 2 * n - 2 ? 0 : depth[parent[i]] + 1;

    const uint64_t full = uint64_t(1) << limit;
    uint64_t kraft = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned len = std::min<unsigned>(depth[i], limit);
        lengths[used[i]] = uint8_t(len);
        kraft += full >> len;
    }
    // Too long codes were cut to the limit: lengthen the rarest others
    // until the code fits again, then spend any slack on the commonest.
    while (kraft > full) {
        for (unsigned s : used) {
            if (lengths[s] < limit) {
                kraft -= full >> (lengths[s] + 1);
                ++lengths[s];
                if (kraft <= full)
                    break;
            }
        }
    }
    for (bool changed = true; changed && kraft < full;) {
        changed = false;
        for (auto it = used.rbegin(); it != used.rend(); ++it) {
            const unsigned s = *it;
            if (lengths[s] > 1 && kraft + (full >> lengths[s]) <= full) {
                kraft += full >> lengths[s];
                --lengths[s];
                changed = true;
            }
        }
    }
}

// Canonical codes: shorter codes first, equal lengths in symbol order.
void buildCodes(const uint8_t *lengths, unsigned count, uint32_t *codes)
{
    unsigned perLength[mainLimit + 2] = {};
    for (unsigned i = 0; i < count; ++i)
        ++perLength[lengths[i]];
    perLength[0] = 0;
    uint32_t next[mainLimit + 2] = {};
    uint32_t code = 0;
    for (unsigned len = 1; len <= mainLimit; ++len) {
        code = (code + perLength[len - 1]) << 1;
        next[len] = code;
    }
    for (unsigned i = 0; i < count; ++i)
        codes[i] = lengths[i] ? next[lengths[i]]++ : 0;
}

// ---------------------------------------------------------------- output

// LZX reads 16-bit little-endian words, each from its top bit down.
class BitWriter {
public:
    explicit BitWriter(Bytes &out) : m_out(&out) {}
    // Up to 32 bits; the words fall out of the top of the accumulator.
    void put(uint32_t value, unsigned bits)
    {
        m_acc = (m_acc << bits) | value;
        m_count += bits;
        while (m_count >= 16) {
            m_count -= 16;
            const uint32_t word = uint32_t(m_acc >> m_count);
            const uint8_t pair[2] = {uint8_t(word), uint8_t(word >> 8)};
            m_out->insert(m_out->end(), pair, pair + 2);
        }
    }
    void alignToWord()
    {
        if (m_count)
            put(0, 16 - m_count);
    }
    bool aligned() const { return m_count == 0; }

private:
    Bytes *m_out;
    uint64_t m_acc = 0;
    unsigned m_count = 0;
};

// The frames one block produces.  Blocks start on frame boundaries, so the
// sink starts with an empty frame.
struct FrameSink {
    std::vector<LzxEncoder::Frame> frames;
    Bytes current;
    BitWriter bits{current};
    uint32_t pending = 0; // uncompressed bytes behind `current`

    FrameSink() = default;
    FrameSink(const FrameSink &) = delete;
    FrameSink &operator=(const FrameSink &) = delete;

    // Readers realign to 16 bits after every frame.
    void cut()
    {
        bits.alignToWord();
        frames.push_back({std::move(current), pending});
        current.clear();
        pending = 0;
    }
    size_t totalBytes() const
    {
        size_t sum = 0;
        for (const LzxEncoder::Frame &f : frames)
            sum += f.data.size();
        return sum;
    }
    bool fitsReaders() const
    {
        return std::all_of(frames.begin(), frames.end(),
                           [](const LzxEncoder::Frame &f) { return f.data.size() <= largestFramePayload; });
    }
};

// One coded element: a literal, or a match as main symbol, length footer and
// offset bits.
struct Symbol {
    uint16_t main;
    uint8_t lengthFooter;
    uint8_t extraBits;
    uint32_t extra;
    uint16_t span; // uncompressed bytes it stands for
};

bool hasLengthFooter(const Symbol &s)
{
    return s.main >= literalCount && ((s.main - literalCount) & longLengthHeader) == longLengthHeader;
}

struct PreItem {
    uint8_t symbol;
    uint8_t extraBits;
    uint8_t extra;
    uint8_t second; // the delta after preSame
};

uint8_t lengthDelta(uint8_t previous, uint8_t now)
{
    return uint8_t((previous + 17 - now) % 17);
}

// A stretch of code lengths as pre-tree items against the lengths the
// reader holds from the previous block.  Runs never pass `end`.  A run of
// one length (19) is used only where the old lengths agree too, since
// readers differ on which old length its delta applies to.
void lengthsToItems(const uint8_t *previous, const uint8_t *now, unsigned begin, unsigned end,
                    std::vector<PreItem> &items)
{
    for (unsigned i = begin; i < end;) {
        if (now[i] == 0) {
            unsigned run = 1;
            while (i + run < end && now[i + run] == 0)
                ++run;
            if (run >= 20) {
                run = std::min(run, 51u);
                items.push_back({preManyZeros, 5, uint8_t(run - 20), 0});
                i += run;
                continue;
            }
            if (run >= 4) {
                items.push_back({preZeros, 4, uint8_t(run - 4), 0});
                i += run;
                continue;
            }
        }
        unsigned same = 1;
        while (same < 5 && i + same < end && now[i + same] == now[i] && previous[i + same] == previous[i])
            ++same;
        if (same >= 4) {
            items.push_back({preSame, 1, uint8_t(same - 4), lengthDelta(previous[i], now[i])});
            i += same;
            continue;
        }
        items.push_back({lengthDelta(previous[i], now[i]), 0, 0, 0});
        ++i;
    }
}

void writeLengths(BitWriter &bits, const uint8_t *previous, const uint8_t *now, unsigned begin, unsigned end)
{
    std::vector<PreItem> items;
    lengthsToItems(previous, now, begin, end, items);
    uint32_t freq[preSymbols] = {};
    for (const PreItem &item : items) {
        ++freq[item.symbol];
        if (item.symbol == preSame)
            ++freq[item.second];
    }
    uint8_t lengths[preSymbols];
    uint32_t codes[preSymbols];
    buildLengths(freq, preSymbols, preLimit, lengths);
    buildCodes(lengths, preSymbols, codes);
    for (uint8_t len : lengths)
        bits.put(len, 4);
    for (const PreItem &item : items) {
        bits.put(codes[item.symbol], lengths[item.symbol]);
        if (item.extraBits)
            bits.put(item.extra, item.extraBits);
        if (item.symbol == preSame)
            bits.put(codes[item.second], lengths[item.second]);
    }
}

} // namespace

// ------------------------------------------------------------------ encoder

struct LzxEncoder::Impl {
    explicit Impl(unsigned windowBits);

    void add(const uint8_t *data, size_t size);
    void compressChunk();
    double entropyOf(uint32_t start, uint32_t end);
    void storeRange(uint32_t start, uint32_t end);
    void compressRange(uint32_t start, uint32_t end, const double *entropy);

    // input
    uint8_t *at(uint32_t position) { return m_buffer.get() + (position - m_bufferStart); }
    void makeRoom(uint32_t size);
    uint32_t frameEnd(uint32_t position, uint32_t end) const
    {
        return std::min(end, (position / frameSize + 1) * frameSize);
    }

    // matches and parse
    void collectMatches(uint32_t start, uint32_t end, uint32_t inputEnd);
    template<bool prefetch>
    void collectMatchesWith(uint32_t start, uint32_t end, uint32_t inputEnd);
    uint32_t hashAt(uint32_t position) const
    {
        const uint8_t *p = m_buffer.get() + (position - m_bufferStart);
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return (v * 2654435761u) >> (32 - m_effort.hashBits);
    }
    void parse(uint32_t start, uint32_t end);
    uint32_t matchCost(unsigned length, unsigned slot) const
    {
        const unsigned header = lengthHeaderOf(length);
        uint32_t cost = m_mainCost[literalCount + slot * lengthHeaders + header] + slots.extra[slot];
        if (header == longLengthHeader)
            cost += m_lengthCost[length - minMatch - longLengthHeader];
        return cost;
    }
    void takePath(uint32_t start, uint32_t end);
    void priceFromSymbols(size_t first, size_t last);
    void priceFromBytes(uint32_t start, uint32_t end);

    // blocks
    bool frameShrinks(size_t frame) const;
    void writeBlock(size_t firstFrame, size_t lastFrame, bool compress);
    void writeCompressed(FrameSink &sink, size_t firstFrame, size_t lastFrame, uint8_t *mainLengths,
                         uint8_t *lengthLengths);
    void writeUncompressed(FrameSink &sink, size_t firstFrame, size_t lastFrame);
    void writeBlockHeader(BitWriter &bits, unsigned type, uint32_t length);

    uint32_t m_windowMask;
    uint32_t m_maxDistance;
    uint32_t m_treeMask;     // the trees cover the nearest part of the window only
    uint32_t m_treeDistance;
    unsigned m_mainCount;
    Effort m_effort;
    Search m_search; // the frame being searched
    uint32_t m_chunkBytes;

    // The folder's bytes from a window before the unparsed ones to the end
    // of what was added, with a few bytes of slack for word compares.
    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_bufferSize;
    uint32_t m_bufferStart = 0; // folder position of m_buffer[0]
    uint32_t m_inputEnd = 0;
    uint32_t m_parsed = 0; // everything before this is out as frames

    // Binary trees, one per hash of four bytes: each position, when
    // inserted, becomes the root of its tree, and the older positions below
    // it are ordered by the bytes that follow them.  Two links per position
    // in the trees' reach, only ever read for positions that were inserted.
    std::vector<uint32_t> m_head;
    std::unique_ptr<uint32_t[]> m_tree;
    // Beyond the trees' reach only long matches pay for their offset: the
    // latest position of each hash of eight bytes finds them at the cost of
    // one probe, where trees over 2 MB cost a cache miss per node.
    std::vector<uint32_t> m_farHead;
    uint32_t farHashAt(uint32_t position) const
    {
        uint64_t v;
        std::memcpy(&v, m_buffer.get() + (position - m_bufferStart), sizeof v);
        return uint32_t((v * 0x9E3779B97F4A7C15ull) >> (64 - farHashBits));
    }

    // A match in four bytes, its length below its distance: the matches of
    // a frame are written by the search and read back by the parse, and
    // half the size keeps more of the trees in the cache meanwhile.
    struct Match {
        uint32_t packed;
        Match() = default;
        Match(uint32_t length, uint32_t distance) : packed(length | distance << stepLengthBits) {}
        uint32_t length() const { return packed & stepLengthMask; }
        uint32_t distance() const { return packed >> stepLengthBits; }
    };
    template<bool prefetch, bool record>
    unsigned searchTree(uint32_t position, uint32_t end, unsigned frameLimit, Match *&out);
    unsigned searchFar(uint32_t position, uint32_t end, unsigned frameLimit, unsigned best, Match **out);
    // Left uninitialised, like the nodes: clearing megabytes for each of a
    // package's small folders would cost more than compressing them.
    std::unique_ptr<Match[]> m_matches;
    size_t m_matchCapacity = 0;
    std::vector<uint32_t> m_firstMatch; // per frame position, into m_matches

    // What reaches each position of the frame being parsed: the cost, and
    // the step that got there as its length with the formatted offset
    // (0-2 recent offsets, unused for a literal) above it: eight bytes a
    // position, so that parsing a frame pushes little of the trees out of
    // the cache.
    struct Node {
        uint32_t cost;
        uint32_t step;
    };
    static constexpr unsigned stepLengthBits = 9;
    static constexpr uint32_t stepLengthMask = (1u << stepLengthBits) - 1;
    // A match's distance goes above its length in the same 32 bits.
    static_assert((uint64_t(1) << (32 - stepLengthBits)) > (uint64_t(1) << LzxEncoder::largestWindowBits));
    // The recent offsets, 21 bits each, at each position the parse has
    // passed, worked out once as it passes rather than copied along with
    // every offer.  A step reaches back at most the longest match, so a
    // ring of the last positions is enough.
    static constexpr unsigned recentBits = 21;
    static constexpr uint64_t recentMask = (uint64_t(1) << recentBits) - 1;
    static constexpr uint32_t recentRingMask = 511;
    static_assert(recentRingMask >= maxMatch);
    uint64_t m_recentRing[recentRingMask + 1];
    // Left uninitialised: a parse writes every node it reads.
    std::unique_ptr<Node[]> m_nodes;
    size_t m_nodeCount = 0;
    void reserveNodes(size_t count)
    {
        if (count > m_nodeCount) {
            m_nodes.reset(new Node[count]);
            m_nodeCount = count;
        }
    }
    std::vector<uint32_t> m_steps;

    // Symbols counted so far for the prices: those of the chunk's frames
    // parsed already.
    uint32_t m_pricedMain[maxMainSymbols];
    uint32_t m_pricedLength[lengthSymbols];
    void forgetPrices()
    {
        std::fill(std::begin(m_pricedMain), std::end(m_pricedMain), 0);
        std::fill(std::begin(m_pricedLength), std::end(m_pricedLength), 0);
    }
    uint32_t m_mainCost[maxMainSymbols];
    uint32_t m_lengthCost[lengthSymbols];
    bool m_priced = false;

    // the chunk's path
    std::vector<Symbol> m_symbols;
    std::vector<size_t> m_frameSymbols;                   // first symbol of each frame, and the end
    std::vector<std::array<uint32_t, 3>> m_frameRecent;   // recent offsets after each frame
    std::vector<uint32_t> m_frameStart;                   // folder position of each frame, and the end

    // what the reader holds
    uint32_t m_recent[recentOffsets] = {1, 1, 1};
    uint8_t m_mainLengths[maxMainSymbols] = {};
    uint8_t m_lengthLengths[lengthSymbols] = {};
    bool m_headerWritten = false;

    std::deque<Frame> m_ready;
};

LzxEncoder::Impl::Impl(unsigned windowBits)
    : m_windowMask((1u << windowBits) - 1),
      m_maxDistance((1u << windowBits) - 3),
      m_treeMask((1u << effortFor(windowBits).treeBits) - 1),
      m_treeDistance(m_treeMask - 2),
      m_mainCount(literalCount + slotCountFor(windowBits) * lengthHeaders),
      m_effort(effortFor(windowBits)),
      m_search(m_effort.text),
      m_chunkBytes(frameSize * framesPerChunk),
      m_bufferSize((1u << windowBits) + 2 * frameSize * framesPerChunk),
      m_head(size_t(1) << m_effort.hashBits, noPosition)
{
    m_buffer.reset(new uint8_t[m_bufferSize + wordSlack]);
    std::memset(m_buffer.get(), 0, wordSlack);
    m_tree.reset(new uint32_t[size_t(2) * (m_treeMask + 1)]);
    if (windowBits > m_effort.treeBits)
        m_farHead.assign(size_t(1) << farHashBits, noPosition);
}

void LzxEncoder::Impl::add(const uint8_t *data, size_t size)
{
    while (size > 0) {
        const uint32_t room = m_chunkBytes - (m_inputEnd - m_parsed);
        const uint32_t take = uint32_t(std::min<size_t>(size, room));
        makeRoom(take);
        std::memcpy(at(m_inputEnd), data, take);
        m_inputEnd += take;
        std::memset(at(m_inputEnd), 0, wordSlack);
        data += take;
        size -= take;
        if (m_inputEnd - m_parsed == m_chunkBytes)
            compressChunk();
    }
}

// Keeps one window of parsed bytes for matches to reach back into.
void LzxEncoder::Impl::makeRoom(uint32_t size)
{
    if (m_inputEnd - m_bufferStart + size <= m_bufferSize)
        return;
    const uint32_t window = m_windowMask + 1;
    const uint32_t keep = m_parsed > window ? m_parsed - window : 0;
    std::memmove(m_buffer.get(), at(keep), m_inputEnd - keep);
    m_bufferStart = keep;
}

// Every match longer than the one before at each position of the chunk,
// none crossing a frame boundary; after a match of the nice length the
// positions it covers are not searched, only inserted where the frame's
// search says so.
void LzxEncoder::Impl::collectMatches(uint32_t start, uint32_t end, uint32_t inputEnd)
{
    // Trees over more than 64K positions no longer fit a core's cache, and
    // their nodes are fetched ahead as well.
    if (m_treeMask >= (1u << 16))
        collectMatchesWith<true>(start, end, inputEnd);
    else
        collectMatchesWith<false>(start, end, inputEnd);
}

template<bool prefetch>
void LzxEncoder::Impl::collectMatchesWith(uint32_t start, uint32_t end, uint32_t inputEnd)
{
    const uint32_t n = end - start;
    m_firstMatch.resize(n + 1);
    // Room for every match of every position: one per tree level and a far
    // one each.
    const size_t perPosition = m_search.chainDepth + 1;
    if (m_matchCapacity < perPosition * n) {
        m_matchCapacity = perPosition * n;
        m_matches.reset(new Match[m_matchCapacity]);
    }
    Match *const matches = m_matches.get();
    uint32_t *const firstMatch = m_firstMatch.data();
    Match *out = matches;
    const uint32_t hashable = inputEnd >= hashedBytes ? inputEnd - hashedBytes + 1 : 0;
    const bool far = !m_farHead.empty();
    const unsigned niceLength = m_search.niceLength;
    const bool enterCovered = m_search.enterCovered;
    constexpr uint32_t lookAhead = 8;
    for (uint32_t p = start; p < end;) {
        firstMatch[p - start] = uint32_t(out - matches);
        if (p >= hashable) {
            ++p;
            continue;
        }
        if (p + lookAhead < hashable) {
            // The heads are too many for the first-level cache: the head a
            // few positions on and the first node it leads to are fetched
            // early.
            __builtin_prefetch(&m_head[hashAt(p + lookAhead)]);
            if (far && p + lookAhead + farHashedBytes <= inputEnd)
                __builtin_prefetch(&m_farHead[farHashAt(p + lookAhead)]);
            const uint32_t next = m_head[hashAt(p + 2)];
            if (next < p) {
                __builtin_prefetch(&m_tree[2 * size_t(next & m_treeMask)]);
                __builtin_prefetch(at(next));
            }
        }
        const unsigned frameLimit = std::min(maxMatch, end - p);
        unsigned best = searchTree<prefetch, true>(p, inputEnd, frameLimit, out);
        if (far)
            best = searchFar(p, inputEnd, frameLimit, best, &out);
        ++p;
        if (best >= std::min(niceLength, frameLimit) && best > minMatch) {
            // Without the covered positions the trees still hold the last
            // one, so that what follows the match can be found.
            for (const uint32_t skipEnd = p - 1 + best; p < skipEnd; ++p) {
                firstMatch[p - start] = uint32_t(out - matches);
                if (p < hashable && (enterCovered || p + 1 == skipEnd)) {
                    searchTree<prefetch, false>(p, inputEnd, 0, out);
                    if (far)
                        searchFar(p, inputEnd, 0, 0, nullptr);
                }
            }
        }
    }
    firstMatch[n] = uint32_t(out - matches);
}

// Inserts a position into its tree and, when `record` is set, records the
// matches met on the way down there, each longer than the last, cut to
// `frameLimit`.  The tree is ordered on up to the nice length, across frame
// boundaries; lengths are always measured from the first byte, so a tree
// whose order was cut short at the end of the input can cost a match, never
// give a wrong one.  A match of the nice length is followed to its end, so
// that the parse, which takes it whole, loses nothing by the cut.
template<bool prefetch, bool record>
[[gnu::always_inline]] inline unsigned LzxEncoder::Impl::searchTree(uint32_t position, uint32_t end,
                                                                    unsigned frameLimit, Match *&out)
{
    const unsigned compareLimit = std::min(m_search.niceLength, end - position);
    const uint32_t hash = hashAt(position);
    uint32_t candidate = m_head[hash];
    m_head[hash] = position;
    uint32_t *const tree = m_tree.get();
    const uint32_t treeMask = m_treeMask;
    const uint8_t *const base = m_buffer.get() - m_bufferStart;
    // In reach are the positions from `oldest` to the one before this; as an
    // unsigned difference one compare also turns away noPosition.
    const uint32_t oldest = position > m_treeDistance ? position - m_treeDistance : 0;
    const uint32_t span = position - oldest;
    uint32_t *smaller = &tree[2 * size_t(position & treeMask)];
    uint32_t *larger = smaller + 1;
    const uint8_t *const here = base + position;
    unsigned best = minMatch;
    Match *found = out;
    for (unsigned depth = m_search.chainDepth;; --depth) {
        if (depth == 0 || candidate - oldest >= span) {
            *smaller = *larger = noPosition;
            break;
        }
        const uint8_t *const there = base + candidate;
        uint32_t *const links = &tree[2 * size_t(candidate & treeMask)];
        if constexpr (prefetch) {
            // Both ways down are fetched while this node is compared.
            const uint32_t left = links[0], right = links[1];
            if (left < position) {
                __builtin_prefetch(&tree[2 * size_t(left & treeMask)]);
                __builtin_prefetch(base + left);
            }
            if (right < position) {
                __builtin_prefetch(&tree[2 * size_t(right & treeMask)]);
                __builtin_prefetch(base + right);
            }
        }
        const unsigned length = matchLength(here, there, compareLimit);
        if constexpr (record) {
            if (length > best && frameLimit > best) {
                best = std::min(length, frameLimit);
                if (length == compareLimit && frameLimit > best)
                    best += matchLength(here + best, there + best, frameLimit - best);
                *found++ = {best, position - candidate};
            }
        }
        if (length >= compareLimit) {
            *smaller = links[0];
            *larger = links[1];
            break;
        }
        if (there[length] < here[length]) {
            *smaller = candidate;
            smaller = links + 1;
            candidate = links[1];
        } else {
            *larger = candidate;
            larger = links;
            candidate = links[0];
        }
    }
    out = found;
    return best;
}

// The latest earlier position with the same eight bytes, when the window
// reaches past the trees: a match longer than `best` is recorded.
unsigned LzxEncoder::Impl::searchFar(uint32_t position, uint32_t end, unsigned frameLimit, unsigned best, Match **out)
{
    if (end - position < farHashedBytes)
        return best;
    const uint32_t hash = farHashAt(position);
    const uint32_t candidate = m_farHead[hash];
    m_farHead[hash] = position;
    if (!out || candidate >= position || position - candidate > m_maxDistance)
        return best;
    const unsigned length = matchLength(at(position), at(candidate), frameLimit);
    if (length > best) {
        *(*out)++ = {length, position - candidate};
        best = length;
    }
    return best;
}

// Cheapest way through one frame under the current prices.  The recent
// offsets travel with the cheapest path to each position; a match of the
// nice length is taken as it is, skipping the positions it covers.
void LzxEncoder::Impl::parse(uint32_t start, uint32_t end)
{
    auto improve = [](Node &node, uint32_t cost, uint32_t step) {
        if (cost < node.cost) {
            node.cost = cost;
            node.step = step;
        }
    };
    const uint32_t n = end - start;
    reserveNodes(n + 1);
    // Locals throughout: the nodes are written through plain integers,
    // which would otherwise make the compiler reload every member.
    Node *const nodes = m_nodes.get();
    const uint32_t *const mainCosts = m_mainCost;
    const uint32_t *const lengthCosts = m_lengthCost;
    const Match *const allMatches = m_matches.get();
    const uint32_t *const firstMatch = m_firstMatch.data();
    const uint8_t *const here0 = at(start);
    const unsigned niceLength = m_search.niceLength;
    for (uint32_t i = 1; i <= n; ++i)
        nodes[i].cost = unreached;
    nodes[0].cost = 0;
    nodes[0].step = 0;
    uint64_t *const ring = m_recentRing;
    ring[0] = m_recent[0] | uint64_t(m_recent[1]) << recentBits | uint64_t(m_recent[2]) << 2 * recentBits;

    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t p = start + i;
        uint32_t r0, r1, r2;
        {
            const uint32_t step = nodes[i].step;
            const uint32_t length = step & stepLengthMask;
            const uint64_t before = ring[(i - length) & recentRingMask];
            r0 = uint32_t(before & recentMask);
            r1 = uint32_t(before >> recentBits & recentMask);
            r2 = uint32_t(before >> 2 * recentBits);
            if (length > 1) {
                const uint32_t formatted = step >> stepLengthBits;
                if (formatted == 1)
                    std::swap(r0, r1);
                else if (formatted == 2)
                    std::swap(r0, r2);
                else if (formatted > 2) {
                    r2 = r1;
                    r1 = r0;
                    r0 = formatted - 2;
                }
            }
            ring[i & recentRingMask] = r0 | uint64_t(r1) << recentBits | uint64_t(r2) << 2 * recentBits;
        }
        const uint32_t cost = nodes[i].cost;
        Node *const from = nodes + i;
        const uint8_t *const here = here0 + i;
        improve(from[1], cost + mainCosts[here[0]], 1);
        const unsigned limit = std::min(maxMatch, end - p);
        if (limit < minMatch)
            continue;

        // The recent offsets that repeat at least two bytes here, each
        // offset once.
        unsigned repLength[recentOffsets] = {0, 0, 0};
        uint16_t head;
        std::memcpy(&head, here, 2);
        auto repeats = [&](uint32_t d) {
            uint16_t there;
            if (d > p)
                return 0u;
            std::memcpy(&there, here - d, 2);
            return there == head ? 2 + matchLength(here + 2, here + 2 - d, limit - 2) : 0u;
        };
        repLength[0] = repeats(r0);
        if (r1 != r0)
            repLength[1] = repeats(r1);
        if (r2 != r0 && r2 != r1)
            repLength[2] = repeats(r2);
        unsigned longest = repLength[0], longestRep = 0;
        if (repLength[1] > longest)
            longest = repLength[1], longestRep = 1;
        if (repLength[2] > longest)
            longest = repLength[2], longestRep = 2;

        const Match *matches = allMatches + firstMatch[i];
        const Match *matchesEnd = allMatches + firstMatch[i + 1];
        const unsigned longestMatch = matches == matchesEnd ? 0 : matchesEnd[-1].length();

        // Offers every length from `shortest` to `longest` of a match
        // with the given slot; the main symbol names lengths up to 8 on
        // its own, longer ones add a code of the length tree.
        auto offer = [&](unsigned shortest, unsigned longest, unsigned slot, uint32_t formatted) {
            const uint32_t base = cost + slots.extra[slot];
            const uint32_t *mainCost = mainCosts + literalCount + slot * lengthHeaders;
            const uint32_t tag = formatted << stepLengthBits;
            constexpr unsigned firstLong = minMatch + longLengthHeader;
            unsigned length = shortest;
            for (const unsigned shortEnd = std::min(longest, firstLong - 1); length <= shortEnd; ++length)
                improve(from[length], base + mainCost[length - minMatch], tag | length);
            const uint32_t longBase = base + mainCost[longLengthHeader];
            for (; length <= longest; ++length)
                improve(from[length], longBase + lengthCosts[length - firstLong], tag | length);
        };

        const unsigned nice = std::min(niceLength, limit);
        if (std::max(longest, longestMatch) >= nice) {
            // One long match: take it whole and go on after it.
            if (longest >= longestMatch) {
                offer(longest, longest, longestRep, longestRep);
                i += longest - 1;
            } else {
                const uint32_t formatted = matchesEnd[-1].distance() + 2;
                offer(longestMatch, longestMatch, slotOf(formatted), formatted);
                i += longestMatch - 1;
            }
            continue;
        }

        if (repLength[0])
            offer(minMatch, repLength[0], 0, 0);
        if (repLength[1])
            offer(minMatch, repLength[1], 1, 1);
        if (repLength[2])
            offer(minMatch, repLength[2], 2, 2);
        unsigned shorter = std::max(minMatch, longest);
        for (const Match *m = matches; m != matchesEnd; ++m) {
            const unsigned length = m->length();
            if (length <= shorter)
                continue;
            const uint32_t formatted = m->distance() + 2;
            offer(shorter + 1, length, slotOf(formatted), formatted);
            shorter = length;
        }
    }
}

// The frame's cheapest path as symbols after those of the frames before,
// with the recent offsets the reader holds at its end.
void LzxEncoder::Impl::takePath(uint32_t start, uint32_t end)
{
    std::vector<uint32_t> &steps = m_steps;
    steps.clear();
    for (uint32_t i = end - start; i > 0; i -= m_nodes[i].step & stepLengthMask)
        steps.push_back(i);
    std::reverse(steps.begin(), steps.end());

    uint32_t recent[recentOffsets];
    std::copy(m_recent, m_recent + recentOffsets, recent);
    uint32_t position = start;
    for (uint32_t to : steps) {
        const uint32_t length = m_nodes[to].step & stepLengthMask;
        Symbol s{};
        s.span = uint16_t(length);
        if (length == 1) {
            s.main = *at(position);
        } else {
            const uint32_t formatted = m_nodes[to].step >> stepLengthBits;
            unsigned slot;
            if (formatted < recentOffsets) {
                slot = formatted;
                std::swap(recent[0], recent[formatted]);
            } else {
                slot = slotOf(formatted);
                s.extraBits = slots.extra[slot];
                s.extra = formatted - slots.base[slot];
                recent[2] = recent[1];
                recent[1] = recent[0];
                recent[0] = formatted - 2;
            }
            const unsigned header = lengthHeaderOf(length);
            s.main = uint16_t(literalCount + slot * lengthHeaders + header);
            if (header == longLengthHeader)
                s.lengthFooter = uint8_t(length - minMatch - longLengthHeader);
        }
        m_symbols.push_back(s);
        position += length;
    }
    m_frameSymbols.push_back(m_symbols.size());
    m_frameStart.push_back(end);
    m_frameRecent.push_back({recent[0], recent[1], recent[2]});
    std::copy(recent, recent + recentOffsets, m_recent);
}

// Prices for the next parse: the code lengths the symbols would earn, with
// a share for codes not seen so that they stay possible.
void LzxEncoder::Impl::priceFromSymbols(size_t first, size_t last)
{
    for (size_t i = first; i < last; ++i) {
        const Symbol &s = m_symbols[i];
        ++m_pricedMain[s.main];
        if (hasLengthFooter(s))
            ++m_pricedLength[s.lengthFooter];
    }
    uint32_t freq[maxMainSymbols];
    uint8_t lengths[maxMainSymbols];
    for (unsigned i = 0; i < m_mainCount; ++i)
        freq[i] = m_pricedMain[i] * 8 + 1;
    buildLengths(freq, m_mainCount, mainLimit, lengths);
    for (unsigned i = 0; i < m_mainCount; ++i)
        m_mainCost[i] = lengths[i];
    for (unsigned i = 0; i < lengthSymbols; ++i)
        freq[i] = m_pricedLength[i] * 8 + 1;
    buildLengths(freq, lengthSymbols, lengthLimit, lengths);
    for (unsigned i = 0; i < lengthSymbols; ++i)
        m_lengthCost[i] = lengths[i];
    m_priced = true;
}

// First prices of a folder: literals from the chunk's byte counts, matches
// at a guess.
void LzxEncoder::Impl::priceFromBytes(uint32_t start, uint32_t end)
{
    uint32_t freq[literalCount] = {};
    for (uint32_t p = start; p < end; ++p)
        ++freq[*at(p)];
    uint8_t lengths[literalCount];
    buildLengths(freq, literalCount, mainLimit, lengths);
    for (unsigned i = 0; i < literalCount; ++i)
        m_mainCost[i] = lengths[i] ? lengths[i] : unseenCodeBits;
    for (unsigned i = literalCount; i < m_mainCount; ++i)
        m_mainCost[i] = 9;
    std::fill(m_lengthCost, m_lengthCost + lengthSymbols, 7);
}

// Frames of noise (compressed pictures, mostly) are stored without being
// searched: that would cost as much time as text and gain nothing.
void LzxEncoder::Impl::compressChunk()
{
    const uint32_t start = m_parsed, end = m_inputEnd;
    std::vector<uint32_t> starts;
    std::vector<double> entropy;
    for (uint32_t from = start; from < end; from = frameEnd(from, end)) {
        starts.push_back(from);
        entropy.push_back(entropyOf(from, frameEnd(from, end)));
    }
    auto noise = [&](size_t f) { return entropy[f] >= noiseEntropyBits; };
    for (size_t f = 0; f < starts.size();) {
        size_t g = f + 1;
        while (g < starts.size() && noise(g) == noise(f))
            ++g;
        const uint32_t to = g < starts.size() ? starts[g] : end;
        if (noise(f))
            storeRange(starts[f], to);
        else
            compressRange(starts[f], to, entropy.data() + f);
        f = g;
    }
    m_parsed = end;
}

// Bits per byte of the bytes' order-0 entropy; 0 for samples too small to
// judge.
double LzxEncoder::Impl::entropyOf(uint32_t start, uint32_t end)
{
    if (end - start < smallestNoiseSample)
        return 0.0;
    uint32_t counts[literalCount] = {};
    for (const uint8_t *p = at(start), *e = at(end); p != e; ++p)
        ++counts[*p];
    const double n = double(end - start);
    double bits = 0.0;
    for (uint32_t c : counts) {
        if (c)
            bits -= c / n * std::log2(c / n);
    }
    return bits;
}

void LzxEncoder::Impl::storeRange(uint32_t start, uint32_t end)
{
    m_frameStart.clear();
    m_frameRecent.clear();
    for (uint32_t from = start; from < end; from = frameEnd(from, end)) {
        m_frameStart.push_back(from);
        m_frameRecent.push_back({m_recent[0], m_recent[1], m_recent[2]});
    }
    m_frameStart.push_back(end);
    writeBlock(0, m_frameStart.size() - 1, false);
}

// `entropy` holds that of each frame, which picks the frame's search.
void LzxEncoder::Impl::compressRange(uint32_t start, uint32_t end, const double *entropy)
{
    m_symbols.clear();
    m_frameSymbols.assign(1, 0);
    m_frameStart.assign(1, start);
    m_frameRecent.clear();
    forgetPrices();
    for (uint32_t from = start; from < end; from = frameEnd(from, end)) {
        const uint32_t to = frameEnd(from, end);
        m_search = *entropy++ >= binaryEntropyBits ? m_effort.binary : m_effort.text;
        collectMatches(from, to, end);
        if (!m_priced) {
            // A folder's first frame is parsed at prices its own first
            // parse earned, since there is nothing better to go on.
            priceFromBytes(from, to);
            const uint32_t recentBefore[recentOffsets] = {m_recent[0], m_recent[1], m_recent[2]};
            parse(from, to);
            takePath(from, to);
            priceFromSymbols(0, m_symbols.size());
            std::copy(recentBefore, recentBefore + recentOffsets, m_recent);
            m_symbols.clear();
            m_frameSymbols.resize(1);
            m_frameStart.resize(1);
            m_frameRecent.clear();
            forgetPrices();
        }
        parse(from, to);
        const size_t before = m_symbols.size();
        takePath(from, to);
        priceFromSymbols(before, m_symbols.size());
    }

    // Runs of frames that shrink become one block, the others are stored.
    const size_t frames = m_frameStart.size() - 1;
    std::vector<bool> shrinks(frames);
    for (size_t f = 0; f < frames; ++f)
        shrinks[f] = frameShrinks(f);
    for (size_t f = 0; f < frames;) {
        size_t g = f + 1;
        while (g < frames && shrinks[g] == shrinks[f])
            ++g;
        writeBlock(f, g, shrinks[f]);
        f = g;
    }
}

// Whether a frame coded on its own would beat storing it.
bool LzxEncoder::Impl::frameShrinks(size_t frame) const
{
    std::vector<uint32_t> mainFreq(m_mainCount, 0), lengthFreq(lengthSymbols, 0);
    uint64_t bits = 0;
    for (size_t i = m_frameSymbols[frame]; i < m_frameSymbols[frame + 1]; ++i) {
        const Symbol &s = m_symbols[i];
        ++mainFreq[s.main];
        if (hasLengthFooter(s))
            ++lengthFreq[s.lengthFooter];
        bits += s.extraBits;
    }
    uint8_t lengths[maxMainSymbols];
    unsigned used = 0;
    buildLengths(mainFreq.data(), m_mainCount, mainLimit, lengths);
    for (unsigned i = 0; i < m_mainCount; ++i) {
        bits += uint64_t(mainFreq[i]) * lengths[i];
        used += mainFreq[i] != 0;
    }
    buildLengths(lengthFreq.data(), lengthSymbols, lengthLimit, lengths);
    for (unsigned i = 0; i < lengthSymbols; ++i) {
        bits += uint64_t(lengthFreq[i]) * lengths[i];
        used += lengthFreq[i] != 0;
    }
    // about what the trees cost against storing's offsets header
    const uint64_t treeBits = 200 + 4 * uint64_t(used);
    const uint64_t storedBits = uint64_t(m_frameStart[frame + 1] - m_frameStart[frame]) * 8 + 128;
    return bits + treeBits < storedBits;
}

void LzxEncoder::Impl::writeBlockHeader(BitWriter &bits, unsigned type, uint32_t length)
{
    if (!m_headerWritten)
        bits.put(0, 1); // no x86 call translation
    bits.put(type, 3);
    bits.put(length >> 8, 16);
    bits.put(length & 0xFF, 8);
}

namespace {

// What an uncompressed block adds to its bytes: the header and padding up
// to the second word, the recent offsets, and a pad byte after an odd count.
size_t storedBlockSize(uint32_t length)
{
    return 4 + 12 + length + (length & 1);
}

} // namespace

void LzxEncoder::Impl::writeBlock(size_t firstFrame, size_t lastFrame, bool compress)
{
    if (compress) {
        FrameSink coded;
        uint8_t mainLengths[maxMainSymbols], lengthLengths[lengthSymbols];
        writeCompressed(coded, firstFrame, lastFrame, mainLengths, lengthLengths);
        const uint32_t length = m_frameStart[lastFrame] - m_frameStart[firstFrame];
        if (coded.totalBytes() < storedBlockSize(length) && coded.fitsReaders()) {
            std::copy(mainLengths, mainLengths + m_mainCount, m_mainLengths);
            std::copy(lengthLengths, lengthLengths + lengthSymbols, m_lengthLengths);
            for (Frame &f : coded.frames)
                m_ready.push_back(std::move(f));
            m_headerWritten = true;
            return;
        }
    }
    FrameSink stored;
    writeUncompressed(stored, firstFrame, lastFrame);
    for (Frame &f : stored.frames)
        m_ready.push_back(std::move(f));
    m_headerWritten = true;
}

// An uncompressed block: its header, 1 to 16 bits to the next word, the
// recent offsets the reader is to hold afterwards, the bytes, and a pad
// byte after an odd count.
void LzxEncoder::Impl::writeUncompressed(FrameSink &sink, size_t firstFrame, size_t lastFrame)
{
    const uint32_t start = m_frameStart[firstFrame], end = m_frameStart[lastFrame];
    writeBlockHeader(sink.bits, blockUncompressed, end - start);
    if (sink.bits.aligned())
        sink.bits.put(0, 16);
    else
        sink.bits.alignToWord();
    for (uint32_t r : m_frameRecent[lastFrame - 1]) {
        for (int shift = 0; shift < 32; shift += 8)
            sink.current.push_back(uint8_t(r >> shift));
    }
    for (size_t f = firstFrame; f < lastFrame; ++f) {
        const uint32_t from = m_frameStart[f], to = m_frameStart[f + 1];
        sink.current.insert(sink.current.end(), at(from), at(from) + (to - from));
        sink.pending = to - from;
        if (f + 1 == lastFrame && (end - start) % 2)
            sink.current.push_back(0);
        sink.cut();
    }
}

void LzxEncoder::Impl::writeCompressed(FrameSink &sink, size_t firstFrame, size_t lastFrame, uint8_t *mainLengths,
                                       uint8_t *lengthLengths)
{
    const size_t first = m_frameSymbols[firstFrame], last = m_frameSymbols[lastFrame];
    std::vector<uint32_t> mainFreq(m_mainCount, 0), lengthFreq(lengthSymbols, 0);
    uint32_t alignedFreq[alignedSymbols] = {};
    for (size_t i = first; i < last; ++i) {
        const Symbol &s = m_symbols[i];
        ++mainFreq[s.main];
        if (hasLengthFooter(s))
            ++lengthFreq[s.lengthFooter];
        if (s.extraBits >= alignedBits)
            ++alignedFreq[s.extra & (alignedSymbols - 1)];
    }
    buildLengths(mainFreq.data(), m_mainCount, mainLimit, mainLengths);
    buildLengths(lengthFreq.data(), lengthSymbols, lengthLimit, lengthLengths);
    // An unused length tree keeps what the reader has, which costs
    // nothing to send, or becomes the smallest complete code.
    if (std::none_of(lengthFreq.begin(), lengthFreq.end(), [](uint32_t f) { return f != 0; })) {
        const bool held = std::count_if(m_lengthLengths, m_lengthLengths + lengthSymbols,
                                        [](uint8_t l) { return l != 0; }) >= 2;
        std::copy(m_lengthLengths, m_lengthLengths + lengthSymbols, lengthLengths);
        if (!held) {
            std::fill(lengthLengths, lengthLengths + lengthSymbols, 0);
            lengthLengths[0] = lengthLengths[1] = 1;
        }
    }
    uint8_t alignedLengths[alignedSymbols];
    buildLengths(alignedFreq, alignedSymbols, alignedLimit, alignedLengths);
    int64_t alignedGain = -int64_t(alignedSymbols * 3);
    for (unsigned i = 0; i < alignedSymbols; ++i)
        alignedGain += int64_t(alignedFreq[i]) * (int64_t(alignedBits) - alignedLengths[i]);
    const bool aligned = alignedGain > 0;

    uint32_t mainCodes[maxMainSymbols], lengthCodes[lengthSymbols], alignedCodes[alignedSymbols];
    buildCodes(mainLengths, m_mainCount, mainCodes);
    buildCodes(lengthLengths, lengthSymbols, lengthCodes);
    buildCodes(alignedLengths, alignedSymbols, alignedCodes);

    const uint32_t start = m_frameStart[firstFrame], end = m_frameStart[lastFrame];
    BitWriter &bits = sink.bits;
    writeBlockHeader(bits, aligned ? blockAligned : blockVerbatim, end - start);
    if (aligned) {
        for (uint8_t len : alignedLengths)
            bits.put(len, 3);
    }
    writeLengths(bits, m_mainLengths, mainLengths, 0, literalCount);
    writeLengths(bits, m_mainLengths, mainLengths, literalCount, m_mainCount);
    writeLengths(bits, m_lengthLengths, lengthLengths, 0, lengthSymbols);

    size_t frame = firstFrame;
    for (size_t i = first; i < last; ++i) {
        const Symbol &s = m_symbols[i];
        bits.put(mainCodes[s.main], mainLengths[s.main]);
        if (hasLengthFooter(s))
            bits.put(lengthCodes[s.lengthFooter], lengthLengths[s.lengthFooter]);
        if (aligned && s.extraBits >= alignedBits) {
            if (s.extraBits > alignedBits)
                bits.put(s.extra >> alignedBits, s.extraBits - alignedBits);
            const unsigned low = s.extra & (alignedSymbols - 1);
            bits.put(alignedCodes[low], alignedLengths[low]);
        } else if (s.extraBits) {
            bits.put(s.extra, s.extraBits);
        }
        sink.pending += s.span;
        if (i + 1 == m_frameSymbols[frame + 1]) {
            sink.cut();
            ++frame;
        }
    }
}

// ------------------------------------------------------------ public face

LzxEncoder::LzxEncoder(unsigned windowBits) : m_impl(std::make_unique<Impl>(windowBits)) {}

LzxEncoder::~LzxEncoder() = default;

void LzxEncoder::addFrame(const uint8_t *data, size_t size)
{
    m_impl->add(data, size);
}

void LzxEncoder::finish()
{
    m_impl->compressChunk();
}

uint64_t LzxEncoder::heldBytes() const
{
    return m_impl->m_inputEnd - m_impl->m_parsed;
}

bool LzxEncoder::hasFrame() const
{
    return !m_impl->m_ready.empty();
}

LzxEncoder::Frame LzxEncoder::takeFrame()
{
    Frame f = std::move(m_impl->m_ready.front());
    m_impl->m_ready.pop_front();
    return f;
}

} // namespace fci
