/*
 * lzx_encoder.h - the LZX compressor of the writing half of the cabinet
 * library: one folder's uncompressed stream in, one compressed frame per
 * 32 KB of it out, each frame the payload of one CFDATA record.
 *
 * The stream is one LZX bitstream for the whole folder: the window, the
 * three recent offsets and the code lengths the next block's trees are sent
 * against all carry over from frame to frame, as readers keep them.  A frame
 * ends on a 16-bit boundary and no match crosses it, because readers decode
 * and check each CFDATA's output on its own.
 */
#ifndef QUILLBOX_LZX_ENCODER_H
#define QUILLBOX_LZX_ENCODER_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace fci {

class LzxEncoder {
public:
    static constexpr unsigned smallestWindowBits = 15;
    static constexpr unsigned largestWindowBits = 21;

    struct Frame {
        std::vector<uint8_t> data; // the compressed bytes, a CFDATA payload
        uint32_t uncompressed = 0; // bytes they expand to: 32768, or less for a folder's last frame
    };

    // windowBits from smallestWindowBits to largestWindowBits; the larger
    // windows also search and parse harder.
    explicit LzxEncoder(unsigned windowBits);
    ~LzxEncoder();
    LzxEncoder(const LzxEncoder &) = delete;
    LzxEncoder &operator=(const LzxEncoder &) = delete;

    // One frame's worth of input: exactly 32768 bytes, except for the
    // folder's last, which may be shorter and must be followed by finish().
    void addFrame(const uint8_t *data, size_t size);
    // The folder ends: whatever is still held is compressed.
    void finish();

    // Input taken in that has not come out as a frame yet.
    uint64_t heldBytes() const;
    bool hasFrame() const;
    Frame takeFrame();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace fci

#endif
