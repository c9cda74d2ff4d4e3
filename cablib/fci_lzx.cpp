/*
 * fci_lzx.cpp - LZX compression of a cabinet folder.
 *
 * How it compresses, and why:
 * - Match finder: hash chains over three-byte prefixes, one chain link per
 *   window position.  They cost nothing to set up per folder (only the
 *   hash heads are cleared, which matters for the many small folders of
 *   content packages), find every longer match in one walk, which is what
 *   the parser wants, and a chain depth per window size trades speed for
 *   ratio.  Binary trees find long matches with fewer probes but cost more
 *   per inserted position; on text with short matches the chains win.
 * - Parser: a forward minimum-cost parse over each chunk of up to 256 KB
 *   (every length of every match is priced with the code lengths the
 *   previous chunk earned, and the three recent offsets are carried along
 *   the cheapest path to each position).  LZX's cheap repeated offsets and
 *   large windows only pay with such a parse; a greedy or lazy parse loses
 *   most of the gain over deflate.  The small windows price the chunk once,
 *   the large ones parse it a second time with the prices of the first
 *   parse and search deeper, which is where the speed goes.
 * - Blocks: the frames of a chunk that would not shrink go out as
 *   uncompressed blocks, runs of the others as one verbatim or aligned-offset
 *   block, whichever is smaller; a block that ends up larger than storing
 *   (or with a frame too large for a reader's input buffer) is stored.
 *   Every block starts on a frame boundary, so a block's bytes are whole
 *   frames and a failed attempt is simply thrown away.
 * - Translation of x86 call instructions (the header's E8 flag) stays off:
 *   content packages hold no executables.
 */
#include "fci_lzx.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace fci {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t frameSize = 32768;
constexpr unsigned framesPerChunk = 8;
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
constexpr uint32_t unreached = UINT32_MAX;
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
struct Effort {
    unsigned chainDepth;
    unsigned niceLength; // a match this long is taken without looking further
    unsigned passes;     // parses per chunk, each priced by the one before
    unsigned hashBits;
};

Effort effortFor(unsigned windowBits)
{
    static constexpr Effort table[] = {
        {8, 24, 1, 15},   // 32 KB
        {10, 32, 1, 16},  // 64 KB
        {14, 40, 1, 16},  // 128 KB
        {18, 48, 1, 17},  // 256 KB
        {24, 64, 2, 17},  // 512 KB
        {32, 96, 2, 17},  // 1 MB
        {48, 128, 2, 17}, // 2 MB
    };
    return table[windowBits - LzxEncoder::smallestWindowBits];
}

unsigned matchLength(const uint8_t *a, const uint8_t *b, unsigned limit)
{
    unsigned length = 0;
    if constexpr (std::endian::native == std::endian::little) {
        while (length + 8 <= limit) {
            uint64_t x, y;
            std::memcpy(&x, a + length, 8);
            std::memcpy(&y, b + length, 8);
            if (x != y)
                return length + unsigned(std::countr_zero(x ^ y) >> 3);
            length += 8;
        }
    }
    while (length < limit && a[length] == b[length])
        ++length;
    return length;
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
    void put(uint32_t value, unsigned bits)
    {
        if (bits > 16) {
            put(value >> 16, bits - 16);
            value &= 0xFFFF;
            bits = 16;
        }
        m_acc = (m_acc << bits) | value;
        m_count += bits;
        if (m_count >= 16) {
            m_count -= 16;
            const uint32_t word = m_acc >> m_count;
            m_out->push_back(uint8_t(word));
            m_out->push_back(uint8_t(word >> 8));
            m_acc &= (1u << m_count) - 1;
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
    uint32_t m_acc = 0;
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

    // input
    uint8_t *at(uint32_t position) { return m_buffer.get() + (position - m_bufferStart); }
    void makeRoom(uint32_t size);
    uint32_t frameEnd(uint32_t position, uint32_t end) const
    {
        return std::min(end, (position / frameSize + 1) * frameSize);
    }

    // matches and parse
    void collectMatches(uint32_t start, uint32_t end);
    void insert(uint32_t position, uint32_t hash)
    {
        m_prev[position & m_windowMask] = m_head[hash];
        m_head[hash] = position;
    }
    uint32_t hashAt(uint32_t position) const
    {
        const uint8_t *p = m_buffer.get() + (position - m_bufferStart);
        const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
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

    unsigned m_windowBits;
    uint32_t m_windowMask;
    uint32_t m_maxDistance;
    unsigned m_mainCount;
    Effort m_effort;
    uint32_t m_chunkBytes;

    // The folder's bytes from a window before the unparsed ones to the end
    // of what was added, with a few bytes of slack for word compares.
    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_bufferSize;
    uint32_t m_bufferStart = 0; // folder position of m_buffer[0]
    uint32_t m_inputEnd = 0;
    uint32_t m_parsed = 0; // everything before this is out as frames

    std::vector<uint32_t> m_head;
    std::unique_ptr<uint32_t[]> m_prev; // only ever read for positions that were inserted

    struct Match {
        uint32_t length;
        uint32_t distance;
    };
    std::vector<Match> m_matches;
    std::vector<uint32_t> m_firstMatch; // per chunk position, into m_matches

    struct Node {
        uint32_t cost;
        uint32_t length;    // of the step that reaches this position
        uint32_t formatted; // its formatted offset (0-2 recent offsets), unused for a literal
        uint32_t recent[recentOffsets];
    };
    std::vector<Node> m_nodes;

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
    : m_windowBits(windowBits),
      m_windowMask((1u << windowBits) - 1),
      m_maxDistance((1u << windowBits) - 3),
      m_mainCount(literalCount + slotCountFor(windowBits) * lengthHeaders),
      m_effort(effortFor(windowBits)),
      m_chunkBytes(frameSize * framesPerChunk),
      m_bufferSize((1u << windowBits) + 2 * frameSize * framesPerChunk),
      m_head(size_t(1) << m_effort.hashBits, noPosition)
{
    m_buffer.reset(new uint8_t[m_bufferSize + 8]);
    std::memset(m_buffer.get() + m_bufferSize, 0, 8);
    m_prev.reset(new uint32_t[size_t(1) << windowBits]);
}

void LzxEncoder::Impl::add(const uint8_t *data, size_t size)
{
    while (size > 0) {
        const uint32_t room = m_chunkBytes - (m_inputEnd - m_parsed);
        const uint32_t take = uint32_t(std::min<size_t>(size, room));
        makeRoom(take);
        std::memcpy(at(m_inputEnd), data, take);
        m_inputEnd += take;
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
// positions it covers are only inserted.
void LzxEncoder::Impl::collectMatches(uint32_t start, uint32_t end)
{
    const uint32_t n = end - start;
    m_matches.clear();
    m_firstMatch.assign(n + 1, 0);
    const uint32_t hashable = end >= 3 ? end - 2 : 0;
    for (uint32_t p = start; p < end;) {
        m_firstMatch[p - start] = uint32_t(m_matches.size());
        if (p >= hashable) {
            ++p;
            continue;
        }
        const uint32_t hash = hashAt(p);
        uint32_t candidate = m_head[hash];
        insert(p, hash);
        const unsigned limit = std::min(maxMatch, frameEnd(p, end) - p);
        const unsigned nice = std::min(m_effort.niceLength, limit);
        const uint8_t *here = at(p);
        unsigned best = minMatch;
        for (unsigned depth = m_effort.chainDepth; depth > 0 && candidate < p; --depth) {
            const uint32_t distance = p - candidate;
            if (distance > m_maxDistance || limit <= best)
                break;
            const uint8_t *there = here - distance;
            if (there[best] == here[best] && there[0] == here[0]) {
                const unsigned length = matchLength(here, there, limit);
                if (length > best) {
                    m_matches.push_back({length, distance});
                    best = length;
                    if (length >= nice)
                        break;
                }
            }
            candidate = m_prev[candidate & m_windowMask];
        }
        ++p;
        if (best >= nice && best > minMatch) {
            for (const uint32_t skipEnd = p - 1 + best; p < skipEnd; ++p) {
                m_firstMatch[p - start] = uint32_t(m_matches.size());
                if (p < hashable)
                    insert(p, hashAt(p));
            }
        }
    }
    m_firstMatch[n] = uint32_t(m_matches.size());
}

// Cheapest way through the chunk under the current prices.  The recent
// offsets travel with the cheapest path to each position; a match of the
// nice length is taken as it is, skipping the positions it covers.
void LzxEncoder::Impl::parse(uint32_t start, uint32_t end)
{
    const uint32_t n = end - start;
    m_nodes.resize(n + 1);
    for (uint32_t i = 1; i <= n; ++i)
        m_nodes[i].cost = unreached;
    Node &first = m_nodes[0];
    first.cost = 0;
    first.length = 0;
    std::copy(m_recent, m_recent + recentOffsets, first.recent);

    auto relax = [&](uint32_t to, uint32_t cost, uint32_t length, uint32_t formatted, uint32_t r0, uint32_t r1,
                     uint32_t r2) {
        Node &node = m_nodes[to];
        if (cost < node.cost) {
            node.cost = cost;
            node.length = length;
            node.formatted = formatted;
            node.recent[0] = r0;
            node.recent[1] = r1;
            node.recent[2] = r2;
        }
    };

    for (uint32_t i = 0; i < n; ++i) {
        const Node current = m_nodes[i];
        const uint32_t p = start + i;
        const uint8_t *here = at(p);
        const uint32_t *r = current.recent;
        relax(i + 1, current.cost + m_mainCost[here[0]], 1, 0, r[0], r[1], r[2]);
        const unsigned limit = std::min(maxMatch, frameEnd(p, end) - p);
        if (limit < minMatch)
            continue;

        unsigned repLength[recentOffsets] = {};
        unsigned longest = 0;
        unsigned longestRep = recentOffsets;
        for (unsigned k = 0; k < recentOffsets; ++k) {
            const uint32_t d = r[k];
            if (d > p || (k > 0 && d == r[0]) || (k == 2 && d == r[1]))
                continue;
            repLength[k] = matchLength(here, here - d, limit);
            if (repLength[k] > longest) {
                longest = repLength[k];
                longestRep = k;
            }
        }
        const Match *matches = m_matches.data() + m_firstMatch[i];
        const Match *matchesEnd = m_matches.data() + m_firstMatch[i + 1];
        const unsigned longestMatch = matches == matchesEnd ? 0 : matchesEnd[-1].length;

        const unsigned nice = std::min(m_effort.niceLength, limit);
        if (std::max(longest, longestMatch) >= nice) {
            // One long match: take it whole and go on after it.
            uint32_t cost, formatted, r0, r1, r2;
            unsigned length;
            if (longest >= longestMatch) {
                length = longest;
                formatted = longestRep;
                cost = matchCost(length, longestRep);
                r0 = r[longestRep];
                r1 = longestRep == 1 ? r[0] : r[1];
                r2 = longestRep == 2 ? r[0] : r[2];
            } else {
                length = longestMatch;
                const uint32_t d = matchesEnd[-1].distance;
                formatted = d + 2;
                const unsigned slot = slotOf(formatted);
                cost = matchCost(length, slot);
                r0 = d;
                r1 = r[0];
                r2 = r[1];
            }
            relax(i + length, current.cost + cost, length, formatted, r0, r1, r2);
            i += length - 1;
            continue;
        }

        for (unsigned k = 0; k < recentOffsets; ++k) {
            if (repLength[k] < minMatch)
                continue;
            const uint32_t r0 = r[k];
            const uint32_t r1 = k == 1 ? r[0] : r[1];
            const uint32_t r2 = k == 2 ? r[0] : r[2];
            for (unsigned length = minMatch; length <= repLength[k]; ++length)
                relax(i + length, current.cost + matchCost(length, k), length, k, r0, r1, r2);
        }
        unsigned shorter = minMatch;
        for (const Match *m = matches; m != matchesEnd; ++m) {
            const uint32_t formatted = m->distance + 2;
            const unsigned slot = slotOf(formatted);
            for (unsigned length = shorter + 1; length <= m->length; ++length)
                relax(i + length, current.cost + matchCost(length, slot), length, formatted, m->distance, r[0], r[1]);
            shorter = m->length;
        }
    }
}

// The cheapest path as symbols, with the frame boundaries and the recent
// offsets the reader holds at the end of each frame.
void LzxEncoder::Impl::takePath(uint32_t start, uint32_t end)
{
    std::vector<uint32_t> steps;
    for (uint32_t i = end - start; i > 0; i -= m_nodes[i].length)
        steps.push_back(i);
    std::reverse(steps.begin(), steps.end());

    m_symbols.clear();
    m_frameSymbols.assign(1, 0);
    m_frameStart.assign(1, start);
    m_frameRecent.clear();
    uint32_t recent[recentOffsets];
    std::copy(m_recent, m_recent + recentOffsets, recent);
    uint32_t position = start;
    for (uint32_t to : steps) {
        const Node &node = m_nodes[to];
        Symbol s{};
        s.span = uint16_t(node.length);
        if (node.length == 1) {
            s.main = *at(position);
        } else {
            const uint32_t formatted = node.formatted;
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
            const unsigned header = lengthHeaderOf(node.length);
            s.main = uint16_t(literalCount + slot * lengthHeaders + header);
            if (header == longLengthHeader)
                s.lengthFooter = uint8_t(node.length - minMatch - longLengthHeader);
        }
        m_symbols.push_back(s);
        position += node.length;
        if (position % frameSize == 0 || position == end) {
            m_frameSymbols.push_back(m_symbols.size());
            m_frameStart.push_back(position);
            m_frameRecent.push_back({recent[0], recent[1], recent[2]});
        }
    }
    std::copy(recent, recent + recentOffsets, m_recent);
}

// Prices for the next parse: the code lengths the symbols would earn, with
// a share for codes not seen so that they stay possible.
void LzxEncoder::Impl::priceFromSymbols(size_t first, size_t last)
{
    std::vector<uint32_t> mainFreq(m_mainCount, 0), lengthFreq(lengthSymbols, 0);
    for (size_t i = first; i < last; ++i) {
        const Symbol &s = m_symbols[i];
        ++mainFreq[s.main];
        if (hasLengthFooter(s))
            ++lengthFreq[s.lengthFooter];
    }
    uint8_t lengths[maxMainSymbols];
    for (uint32_t &f : mainFreq)
        f = f * 8 + 1;
    buildLengths(mainFreq.data(), m_mainCount, mainLimit, lengths);
    for (unsigned i = 0; i < m_mainCount; ++i)
        m_mainCost[i] = lengths[i];
    for (uint32_t &f : lengthFreq)
        f = f * 8 + 1;
    buildLengths(lengthFreq.data(), lengthSymbols, lengthLimit, lengths);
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

void LzxEncoder::Impl::compressChunk()
{
    const uint32_t start = m_parsed, end = m_inputEnd;
    if (start == end)
        return;
    collectMatches(start, end);
    unsigned passes = m_effort.passes;
    if (!m_priced) {
        priceFromBytes(start, end);
        ++passes;
    }
    const uint32_t recentBefore[recentOffsets] = {m_recent[0], m_recent[1], m_recent[2]};
    for (unsigned pass = 0; pass < passes; ++pass) {
        std::copy(recentBefore, recentBefore + recentOffsets, m_recent);
        parse(start, end);
        takePath(start, end);
        priceFromSymbols(0, m_symbols.size());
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
    m_parsed = end;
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

void LzxEncoder::Impl::writeBlock(size_t firstFrame, size_t lastFrame, bool compress)
{
    FrameSink stored;
    writeUncompressed(stored, firstFrame, lastFrame);
    if (compress) {
        FrameSink coded;
        uint8_t mainLengths[maxMainSymbols], lengthLengths[lengthSymbols];
        writeCompressed(coded, firstFrame, lastFrame, mainLengths, lengthLengths);
        if (coded.totalBytes() < stored.totalBytes() && coded.fitsReaders()) {
            std::copy(mainLengths, mainLengths + m_mainCount, m_mainLengths);
            std::copy(lengthLengths, lengthLengths + lengthSymbols, m_lengthLengths);
            for (Frame &f : coded.frames)
                m_ready.push_back(std::move(f));
            m_headerWritten = true;
            return;
        }
    }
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
