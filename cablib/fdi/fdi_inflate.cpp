#include "cablib/fdi/fdi_inflate.h"

#include <isa-l/igzip_lib.h>

#include <new>

namespace fdi {

namespace {

constexpr size_t kWindow = 32768;

voidpf zlibAlloc(voidpf opaque, uInt items, uInt size)
{
    const auto *ctx = static_cast<const Context *>(opaque);
    if (size != 0 && items > std::numeric_limits<size_t>::max() / size)
        return Z_NULL;
    return ctx->allocate(static_cast<size_t>(items) * size);
}

void zlibFree(voidpf opaque, voidpf address)
{
    static_cast<const Context *>(opaque)->release(address);
}

bool hasSignature(const uint8_t *in, uint32_t inSize)
{
    return inSize >= 2 && in[0] == 'C' && in[1] == 'K';
}

} // namespace

MsZipInflater::MsZipInflater(const Context &ctx) : m_ctx(ctx)
{
    void *memory = ctx.allocate(sizeof(inflate_state));
    if (!memory)
        throw std::bad_alloc();
    m_isal = new (memory) inflate_state{};
    isal_inflate_init(m_isal);
    m_isal->hist_bits = 0; // the full 32 KB window
}

MsZipInflater::~MsZipInflater()
{
    if (m_zlibReady)
        inflateEnd(&m_zlib);
    m_ctx.release(m_isal);
}

bool MsZipInflater::inflateFast(const uint8_t *in, uint32_t inSize, uint8_t *out, uint32_t outSize,
                                const uint8_t *history, size_t historySize)
{
    if (!hasSignature(in, inSize))
        return false;
    isal_inflate_reset(m_isal);
    if (historySize > kWindow) {
        history += historySize - kWindow;
        historySize = kWindow;
    }
    // ISA-L refuses a back reference that reaches before the dictionary, as
    // zlib does, so a block cannot read history the folder never produced.
    if (historySize > 0 &&
        isal_inflate_set_dict(m_isal, const_cast<uint8_t *>(history), static_cast<uint32_t>(historySize)) != COMP_OK)
        return false;
    m_isal->next_in = const_cast<uint8_t *>(in + 2);
    m_isal->avail_in = inSize - 2;
    m_isal->next_out = out;
    m_isal->avail_out = outSize;
    // Finished means the final deflate block was decoded and nothing of it
    // is still held back, so the output is exactly outSize bytes.
    return isal_inflate(m_isal) == ISAL_DECOMP_OK && m_isal->block_state == ISAL_BLOCK_FINISH &&
           m_isal->avail_out == 0;
}

Status MsZipInflater::inflate(const uint8_t *in, uint32_t inSize, uint8_t *out, uint32_t outSize,
                              const uint8_t *history, size_t historySize)
{
    if (!hasSignature(in, inSize))
        return Status::DecompressFail;
    if (inflateFast(in, inSize, out, outSize, history, historySize))
        return Status::Ok;
    return inflateZlib(in, inSize, out, outSize, history, historySize);
}

Status MsZipInflater::inflateZlib(const uint8_t *in, uint32_t inSize, uint8_t *out, uint32_t outSize,
                                  const uint8_t *history, size_t historySize)
{
    if (!m_zlibReady) {
        m_zlib.zalloc = zlibAlloc;
        m_zlib.zfree = zlibFree;
        m_zlib.opaque = const_cast<Context *>(&m_ctx);
        const int rc = inflateInit2(&m_zlib, -MAX_WBITS);
        if (rc == Z_MEM_ERROR)
            return Status::AllocFail;
        if (rc != Z_OK)
            return Status::DecompressFail;
        m_zlibReady = true;
    } else if (inflateReset(&m_zlib) != Z_OK) {
        return Status::DecompressFail;
    }
    const size_t dictionary = historySize < kWindow ? historySize : kWindow;
    if (dictionary > 0 &&
        inflateSetDictionary(&m_zlib, history + historySize - dictionary, static_cast<uInt>(dictionary)) != Z_OK)
        return Status::DecompressFail;
    m_zlib.next_in = const_cast<Bytef *>(in + 2);
    m_zlib.avail_in = inSize - 2;
    m_zlib.next_out = out;
    m_zlib.avail_out = outSize;
    const int rc = ::inflate(&m_zlib, Z_FINISH);
    if (rc == Z_MEM_ERROR)
        return Status::AllocFail;
    if (m_zlib.avail_out != 0)
        return Status::DecompressFail;
    // Some writers end a block with a sync flush rather than a final block;
    // then all input must have been used to fill exactly the stated output.
    if (rc != Z_STREAM_END && !((rc == Z_OK || rc == Z_BUF_ERROR) && m_zlib.avail_in == 0))
        return Status::DecompressFail;
    return Status::Ok;
}

} // namespace fdi
