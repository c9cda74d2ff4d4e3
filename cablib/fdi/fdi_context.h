/*
 * fdi_context.h - the decompression context behind an HFDI, the reasons a
 * reading pass can fail, and an allocator that takes memory from the
 * caller's allocate and free callbacks.
 */
#ifndef QUILLBOX_FDI_CONTEXT_H
#define QUILLBOX_FDI_CONTEXT_H

#include "platform/cabinet/fdifci.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace fdi {

// Why a pass failed.  Finer than the published FDIERROR numbers, so that the
// library keeps "truncated", "corrupt" and "checksum" apart internally; each
// maps to one published number.
enum class Status {
    Ok,
    CabinetNotFound,
    NotACabinet,
    UnknownVersion,
    Truncated,
    Corrupt,
    Checksum,
    AllocFail,
    BadCompressionType,
    DecompressFail,
    TargetFile,
    WrongCabinet,
    UserAbort,
};

FDIERROR toFdiError(Status status);

// Tags an HFDI so that a stale or foreign pointer is refused rather than used.
constexpr uint32_t kContextMagic = 0x49444651; // "QFDI"

struct Context {
    uint32_t magic = kContextMagic;
    PFNALLOC alloc = nullptr;
    PFNFREE free = nullptr;
    PFNOPEN open = nullptr;
    PFNREAD read = nullptr;
    PFNWRITE write = nullptr;
    PFNCLOSE close = nullptr;
    PFNSEEK seek = nullptr;
    PERF erf = nullptr;

    void *allocate(size_t bytes) const
    {
        if (bytes > std::numeric_limits<ULONG>::max())
            return nullptr;
        return alloc(static_cast<ULONG>(bytes == 0 ? 1 : bytes));
    }
    void release(void *p) const
    {
        if (p)
            free(p);
    }
    void fail(Status status) const;
};

// Lets standard containers draw on the caller's memory callbacks.  A failed
// allocation throws std::bad_alloc, which the entry points turn into
// FDIERROR_ALLOC_FAIL; nothing throws through a callback of the caller or of
// libmspack.
template <class T>
struct CallerAllocator {
    using value_type = T;
    const Context *ctx;

    explicit CallerAllocator(const Context *c) noexcept : ctx(c) {}
    template <class U>
    CallerAllocator(const CallerAllocator<U> &other) noexcept : ctx(other.ctx)
    {
    }
    T *allocate(size_t n)
    {
        if (n > std::numeric_limits<size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        void *p = ctx->allocate(n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t) noexcept { ctx->release(p); }
    template <class U>
    bool operator==(const CallerAllocator<U> &other) const noexcept
    {
        return ctx == other.ctx;
    }
};

// A fixed-size byte buffer from the caller's allocator, freed on scope exit.
class Buffer {
public:
    Buffer(const Context &ctx, size_t size) : m_ctx(ctx), m_data(static_cast<uint8_t *>(ctx.allocate(size))), m_size(size)
    {
        if (!m_data)
            throw std::bad_alloc();
    }
    ~Buffer() { m_ctx.release(m_data); }
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;

    uint8_t *data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    const Context &m_ctx;
    uint8_t *m_data;
    size_t m_size;
};

} // namespace fdi

#endif
