/*
 * lzx_encoder.cpp - LZX compression of a cabinet folder: the input window
 * and the driver that takes it through the match finder, the parser and
 * the block writer a chunk (four frames) at a time.  What each setting
 * costs and gains is measured in bench/lzx/ (its NOTES.md keeps the figures
 * behind the choices below).
 *
 * How it compresses, and why:
 * - Parser (lzx_parser.cpp): a forward minimum-cost parse, one 32 KB frame
 *   at a time (no match crosses a frame, so the frames' paths join into the
 *   chunk's).  Every length of every match found is priced with code
 *   lengths from the symbols chosen just before, and the three recent
 *   offsets travel along the cheapest path to each position, so repeated
 *   offsets are used where they pay: that, not the window, is LZX's gain
 *   over deflate, and a greedy or lazy parse gives it away.  A match of the
 *   nice length is followed to its end and taken whole; the positions it
 *   covers are not searched, and at the smallest and the largest window not
 *   even entered into the match finder.  Matches no longer than a repeated
 *   offset's are not priced: the repeat is nearly always the cheaper.  A
 *   folder's first frame is parsed two or three times, each at the prices
 *   of the one before.  The parse's per-position state and the matches it
 *   reads are kept small so that little of the match finder's trees leaves
 *   the cache while a frame is parsed.
 * - Match finder (lzx_matchfinder.cpp): binary trees (as in LZMA's bt
 *   modes), one per hash of four bytes, over the nearest part of the
 *   window: a short tree walk yields every longer match at every position,
 *   which the parser needs.  Further back only long matches pay for their
 *   offset bits, and trees over the whole of a large window cost a cache
 *   miss per node, so up to 1 MB a table of the latest position of each
 *   hash of eight bytes finds those in one probe.  The largest window,
 *   chosen for size, has trees over all of it, on large pages where the
 *   system has them.  The hash head a few positions on is fetched ahead of
 *   use, and trees too large for a core's cache fetch both children of each
 *   node too.  Only the hash heads are cleared per folder, which matters for
 *   the many small folders of content packages.
 * - Effort grows with the window (effortFor), so lzxLowest is the fastest
 *   setting and lzxHighest the smallest.  Each frame is searched by its
 *   order-0 entropy, as the MSZIP encoder does: sampled sound walks the
 *   trees deep for short matches that gain it little, so it gets a shallower
 *   search than text.
 * - Blocks (lzx_blockwriter.cpp): frames of noise (compressed pictures) are
 *   stored without being searched.  Of the other frames of a chunk, those
 *   that would not shrink are stored, runs of the rest become one verbatim
 *   or aligned-offset block, whichever is smaller, and a block that would
 *   come out larger than storing (or with a frame too large for a reader's
 *   input buffer) is stored.  Every block starts on a frame boundary, so a
 *   block's bytes are whole frames and a discarded attempt costs nothing but
 *   the time.
 * - Translation of x86 call instructions (the header's E8 flag) stays off:
 *   content packages hold no executables.
 */
#include "cablib/lzx/lzx_encoder.h"
#include "cablib/lzx/lzx_encoder_p.h"

#include <algorithm>
#include <cmath>

namespace fci {

// The format allows offsets up to the window's size less 3, but 7-Zip's
// decoder (26.02) copies a match at exactly that offset wrongly when its
// source lies in the window's previous pass, for some lengths, and says
// nothing: the file comes out with other bytes.  One offset less costs no
// measurable ratio and every reader agrees on the rest.
constexpr uint32_t readersLargestOffset(unsigned windowBits)
{
    return (1u << windowBits) - 4;
}

LzxEncoder::Impl::Impl(unsigned windowBits)
    : m_windowMask((1u << windowBits) - 1),
      m_maxDistance(readersLargestOffset(windowBits)),
      m_treeMask((1u << effortFor(windowBits).treeBits) - 1),
      m_treeDistance(std::min(m_treeMask - 2, readersLargestOffset(windowBits))),
      m_mainCount(literalCount + slotCountFor(windowBits) * lengthHeaders),
      m_effort(effortFor(windowBits)),
      m_search(m_effort.text),
      m_chunkBytes(frameSize * framesPerChunk),
      m_bufferSize((1u << windowBits) + 2 * frameSize * framesPerChunk),
      m_head(size_t(1) << m_effort.hashBits, noPosition)
{
    m_buffer.reset(new uint8_t[m_bufferSize + wordSlack]);
    std::memset(m_buffer.get(), 0, wordSlack);
    m_treeMemory = LargePages(sizeof(uint32_t) * 2 * (size_t(m_treeMask) + 1));
    m_tree = static_cast<uint32_t *>(m_treeMemory.data());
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
            // A folder's first frame is parsed at prices its own earlier
            // parses earned, since there is nothing better to go on.
            priceFromBytes(from, to);
            const uint32_t recentBefore[recentOffsets] = {m_recent[0], m_recent[1], m_recent[2]};
            for (unsigned round = 0; round < m_effort.firstFramePricings; ++round) {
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
