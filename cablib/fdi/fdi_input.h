/*
 * fdi_input.h - buffered reading of a cabinet through the caller's read and
 * seek callbacks.
 */
#ifndef QUILLBOX_FDI_INPUT_H
#define QUILLBOX_FDI_INPUT_H

#include "cablib/fdi/fdi_context.h"

namespace fdi {

// Reads from a handle the caller opened.  The buffer saves one callback per
// small record while the directory is parsed; large reads go straight into
// the destination.  Positions are 32-bit because the seek callback takes a
// LONG: a cabinet cannot be larger than 2 GB.
class Input {
public:
    Input(const Context &ctx, INT_PTR hf, uint32_t startOffset = 0);

    // Reads exactly size bytes; false on a short read, a read error or a
    // seek the callback refused.
    bool read(void *dst, size_t size);
    bool seek(uint32_t offset);
    bool skip(uint32_t size);
    uint32_t tell() const { return m_bufferStart + static_cast<uint32_t>(m_at); }
    // Whether the file reaches `end` (holds a byte at end - 1), learnt by
    // reading there: clients' seek callbacks are asked for SEEK_SET and
    // SEEK_CUR only, as the platform's library asks them (one that reads
    // from memory may take any other origin for SEEK_SET).  False when the
    // seek or the read fails; the read position is kept either way.
    bool holds(uint32_t end);

    enum class StringResult { Ok, Truncated, TooLong };
    // Reads a NUL-terminated string of at most capacity bytes including the
    // NUL into dst.
    StringResult readString(char *dst, size_t capacity, size_t &length);

private:
    bool refill();
    size_t readRaw(uint8_t *dst, size_t size);

    static constexpr size_t kBufferSize = 16384;

    const Context &m_ctx;
    INT_PTR m_hf;
    Buffer m_buffer;
    uint32_t m_bufferStart; // cabinet offset of m_buffer[0]
    size_t m_at = 0;        // read position inside the buffer
    size_t m_filled = 0;    // valid bytes in the buffer
};

} // namespace fdi

#endif
