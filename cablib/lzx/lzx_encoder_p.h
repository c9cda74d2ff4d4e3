#pragma once
// The LZX encoder's state, shared by its parts: the input window
// (lzx_encoder.cpp), the match finder (lzx_matchfinder.cpp), the parser with
// its prices (lzx_parser.cpp) and the block writer (lzx_blockwriter.cpp).
// The hot helpers stay inline here.
#include "cablib/lzx/lzx_bitwriter.h"
#include "cablib/lzx/lzx_encoder.h"
#include "cablib/lzx/lzx_largepages.h"
#include "cablib/lzx/lzx_matchfinder.h"
#include "cablib/lzx/lzx_tables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace fci {

using namespace lzx;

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
    LargePages m_treeMemory;
    uint32_t *m_tree = nullptr;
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

} // namespace fci
