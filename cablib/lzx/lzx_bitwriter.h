#pragma once
// The output side: LZX's 16-bit words written from the top bit down, and
// the frames (CFDATA payloads) one block fills.
#include "cablib/lzx/lzx_encoder.h"
#include "cablib/lzx/lzx_tables.h"

namespace fci::lzx {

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
    std::vector<fci::LzxEncoder::Frame> frames;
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
        for (const fci::LzxEncoder::Frame &f : frames)
            sum += f.data.size();
        return sum;
    }
    bool fitsReaders() const
    {
        return std::all_of(frames.begin(), frames.end(),
                           [](const fci::LzxEncoder::Frame &f) { return f.data.size() <= largestFramePayload; });
    }
};

} // namespace fci::lzx
