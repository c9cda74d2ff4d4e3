// The block writer: verbatim, aligned-offset and uncompressed blocks, and
// the code lengths of each tree sent as pre-tree deltas.
#include "cablib/lzx/lzx_encoder_p.h"
#include "cablib/lzx/lzx_huffman.h"

namespace fci {

namespace {

// One code to send from the pre-tree, followed by extraBits raw bits of extra. Only preSame uses
// second, which goes out as another code of the same pre-tree.
struct PreItem {
    uint8_t symbol;
    uint8_t extraBits;
    uint8_t extra;
    uint8_t second; // the delta after preSame
};

// Adding 17 keeps the difference from going negative for lengths of 0 to 16. From 3 to 5 gives (3
// + 17 - 5) % 17 = 15, and the reader gets 5 back from (3 - 15 + 17) % 17.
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
            // Five extra bits cover runs of 20 to 51. A longer run goes on in the next pass of the
            // loop: 60 zeros become 51 and then 9, the latter as preZeros with extra 5.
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
        // Stops at 5 because the one extra bit of preSame can only tell 4 from 5. Zero runs
        // shorter than 4 also come through here and end up as single deltas.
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

// The items are collected before anything is written, because the pre-tree has to precede them and
// its lengths depend on how often each symbol occurs. The delta behind a preSame is counted too,
// otherwise it could be left without a code.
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

// Whether a frame coded on its own would beat storing it.
bool LzxEncoder::Impl::frameShrinks(size_t frame) const
{
    // Only estimates, from this frame's own histograms, and writes nothing; writeBlock later
    // compares real sizes. A 32768-byte frame using 300 symbols has 1400 tree bits against 262272
    // stored bits, so its symbols must take fewer than 260872 bits.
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

// The leading flag bit belongs to the folder's first block alone. m_headerWritten is set by
// writeBlock once a block is accepted, so a discarded attempt does not use the flag up. The 24-bit
// length goes high part first: 0x018000 is sent as 0x0180, then 0x00.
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

// Codes frames firstFrame up to, but not including, lastFrame. The compressed attempt goes to its
// own sink and length arrays, so dropping it leaves the encoder's state as it was.
void LzxEncoder::Impl::writeBlock(size_t firstFrame, size_t lastFrame, bool compress)
{
    if (compress) {
        FrameSink coded;
        uint8_t mainLengths[maxMainSymbols], lengthLengths[lengthSymbols];
        writeCompressed(coded, firstFrame, lastFrame, mainLengths, lengthLengths);
        const uint32_t length = m_frameStart[lastFrame] - m_frameStart[firstFrame];
        if (coded.totalBytes() < storedBlockSize(length) && coded.fitsReaders()) {
            // The next block's deltas are taken against these, so they must match what the reader
            // holds. A stored block sends no trees and therefore leaves them alone.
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
    // The reader skips at least one bit, so an aligned position needs a whole word of zeros. A
    // 27-bit header leaves 5 bits to pad, one with the leading flag 4. The bytes below bypass the
    // bit writer and need it empty.
    if (sink.bits.aligned())
        sink.bits.put(0, 16);
    else
        sink.bits.alignToWord();
    // The matches of these frames are not sent, so the reader cannot work the offsets out and gets
    // those recorded for the block's last frame.
    for (uint32_t r : m_frameRecent[lastFrame - 1]) {
        for (int shift = 0; shift < 32; shift += 8)
            sink.current.push_back(uint8_t(r >> shift));
    }
    for (size_t f = firstFrame; f < lastFrame; ++f) {
        const uint32_t from = m_frameStart[f], to = m_frameStart[f + 1];
        sink.current.insert(sink.current.end(), at(from), at(from) + (to - from));
        sink.pending = to - from;
        // The pad byte counts towards the frame's payload but not towards pending, which holds
        // uncompressed bytes only.
        if (f + 1 == lastFrame && (end - start) % 2)
            sink.current.push_back(0);
        sink.cut();
    }
}

// Goes over the symbols twice, first to count them for the trees and then to write them. The new
// lengths go to the caller's arrays, since the old ones are still needed here as the base for the
// deltas.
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
    // Starts at the cost of sending the tree, 3 bits a symbol, and adds what each use saves over
    // raw low bits. With 8 symbols and 3 low bits that is -24, and 20 uses of a 1-bit code add 40.
    // Evenly spread low bits gain nothing and leave the block verbatim.
    int64_t alignedGain = -int64_t(alignedSymbols * 3);
    for (unsigned i = 0; i < alignedSymbols; ++i)
        alignedGain += int64_t(alignedFreq[i]) * (int64_t(alignedBits) - alignedLengths[i]);
    const bool aligned = alignedGain > 0;

    uint32_t mainCodes[maxMainSymbols], lengthCodes[lengthSymbols], alignedCodes[alignedSymbols];
    // Codes follow from the lengths, so this has to come after the length tree's replacement
    // above.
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
    // Literals and match headers are sent as two stretches, each with its own pre-tree, so no run
    // may cross literalCount.
    writeLengths(bits, m_mainLengths, mainLengths, 0, literalCount);
    writeLengths(bits, m_mainLengths, mainLengths, literalCount, m_mainCount);
    writeLengths(bits, m_lengthLengths, lengthLengths, 0, lengthSymbols);

    size_t frame = firstFrame;
    for (size_t i = first; i < last; ++i) {
        const Symbol &s = m_symbols[i];
        bits.put(mainCodes[s.main], mainLengths[s.main]);
        if (hasLengthFooter(s))
            bits.put(lengthCodes[s.lengthFooter], lengthLengths[s.lengthFooter]);
        // The upper extra bits go raw and the low ones through the aligned tree. With 3 low bits,
        // extra 22 in 5 bits (10110) is sent as raw 10, then the code for 6.
        if (aligned && s.extraBits >= alignedBits) {
            if (s.extraBits > alignedBits)
                bits.put(s.extra >> alignedBits, s.extraBits - alignedBits);
            const unsigned low = s.extra & (alignedSymbols - 1);
            bits.put(alignedCodes[low], alignedLengths[low]);
        } else if (s.extraBits) {
            bits.put(s.extra, s.extraBits);
        }
        sink.pending += s.span;
        // m_frameSymbols[frame + 1] is the index of the next frame's first symbol, so the cut
        // falls right after this frame's last one. Each frame must hold at least one symbol, or
        // the comparison would miss its end and all later ones. The trees count towards the first
        // frame's payload.
        if (i + 1 == m_frameSymbols[frame + 1]) {
            sink.cut();
            ++frame;
        }
    }
}

} // namespace fci
