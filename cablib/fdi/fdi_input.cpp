/*
 * Keeps one window of the cabinet in memory and serves reads, skips and strings from it, calling
 * the read callback when the window runs out. Between calls the handle stands at the window's end,
 * m_bufferStart + m_filled, and refilling continues from there without a seek. Code that moves the
 * handle must therefore either restore that place or empty the window and set its new start.
 */
#include "cablib/fdi/fdi_input.h"

#include <cstring>

namespace fdi {

// No seek is made here, so the handle must already stand at startOffset.
Input::Input(const Context &ctx, INT_PTR hf, uint32_t startOffset)
    : m_ctx(ctx), m_hf(hf), m_buffer(ctx, kBufferSize), m_bufferStart(startOffset)
{
}

// Loops because a read callback may return fewer bytes than asked without
// being at the end; 0 is the end and (UINT)-1 an error.
size_t Input::readRaw(uint8_t *dst, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const UINT want = static_cast<UINT>(size - done > 0x40000000 ? 0x40000000 : size - done);
        const UINT got = m_ctx.read(m_hf, dst + done, want);
        // A count above what was asked would push done past size, so it ends the loop like an
        // error.
        if (got == 0 || got == static_cast<UINT>(-1) || got > want)
            break;
        done += got;
    }
    return done;
}

bool Input::refill()
{
    m_bufferStart += static_cast<uint32_t>(m_filled);
    m_at = 0;
    m_filled = readRaw(m_buffer.data(), kBufferSize);
    return m_filled > 0;
}

bool Input::read(void *dst, size_t size)
{
    auto *out = static_cast<uint8_t *>(dst);
    while (size > 0) {
        const size_t available = m_filled - m_at;
        if (available > 0) {
            const size_t n = available < size ? available : size;
            std::memcpy(out, m_buffer.data() + m_at, n);
            m_at += n;
            out += n;
            size -= n;
            continue;
        }
        // Large reads bypass the buffer, so block data is copied once.
        if (size >= kBufferSize) {
            // The window is empty but moves along with the handle, so tell() stays right. With
            // 1000 bytes buffered, a 38912-byte read copies those, then reads 37912 directly.
            m_bufferStart += static_cast<uint32_t>(m_filled);
            m_at = m_filled = 0;
            const size_t got = readRaw(out, size);
            m_bufferStart += static_cast<uint32_t>(got);
            return got == size;
        }
        if (!refill())
            return false;
    }
    return true;
}

bool Input::seek(uint32_t offset)
{
    // The window's end counts as inside: the handle is already there, and the next read refills.
    if (offset >= m_bufferStart && offset - m_bufferStart <= m_filled) {
        m_at = offset - m_bufferStart;
        return true;
    }
    if (offset > 0x7FFFFFFFu)
        return false;
    const LONG at = m_ctx.seek(m_hf, static_cast<LONG>(offset), CABLIB_SEEK_SET);
    if (at != static_cast<LONG>(offset))
        return false;
    m_bufferStart = offset;
    m_at = m_filled = 0;
    return true;
}

bool Input::holds(uint32_t end)
{
    if (end == 0)
        return true;
    if (end > 0x7FFFFFFFu)
        return false;
    // A buffered byte proves the file reaches that far, without any callback.
    if (end - 1 >= m_bufferStart && end - 1 - m_bufferStart < m_filled)
        return true;
    uint8_t byte = 0;
    const bool reached = m_ctx.seek(m_hf, static_cast<LONG>(end - 1), CABLIB_SEEK_SET) == static_cast<LONG>(end - 1)
        && readRaw(&byte, 1) == 1;
    // The handle must be back where the buffer expects it, whatever the
    // answer was.
    const uint32_t resume = m_bufferStart + static_cast<uint32_t>(m_filled);
    if (m_ctx.seek(m_hf, static_cast<LONG>(resume), CABLIB_SEEK_SET) != static_cast<LONG>(resume)) {
        m_bufferStart = resume;
        m_at = m_filled = 0;
        return false;
    }
    return reached;
}

bool Input::skip(uint32_t size)
{
    const uint32_t here = tell();
    if (size > 0x7FFFFFFFu - here)
        return false;
    return seek(here + size);
}

Input::StringResult Input::readString(char *dst, size_t capacity, size_t &length)
{
    // On Ok, length leaves out the NUL ("abc" gives 3); on TooLong, dst has no terminator.
    for (length = 0; length < capacity; ++length) {
        if (m_at == m_filled && !refill())
            return StringResult::Truncated;
        const char c = static_cast<char>(m_buffer.data()[m_at++]);
        dst[length] = c;
        if (c == '\0')
            return StringResult::Ok;
    }
    return StringResult::TooLong;
}

} // namespace fdi
