/*
 * fdi_inflate.h - inflates one MSZIP block: "CK", then a raw deflate stream
 * that may refer back into the previous 32 KB of the folder's output.
 *
 * ISA-L's inflater does the work; it is several times faster than zlib's.
 * Only a block that ISA-L finishes cleanly (a final deflate block that ends
 * exactly at the stated output size) is taken from it.  Anything else, be it
 * damage, a block ended by a sync flush instead of a final block, or output
 * of the wrong size, is decoded again by zlib, whose verdict has always
 * decided what a reader of ours accepts.  Damaged data thus fails exactly as
 * it did, and the rare odd but valid block still reads.
 */
#ifndef QUILLBOX_FDI_INFLATE_H
#define QUILLBOX_FDI_INFLATE_H

#include "cablib/fdi/fdi_context.h"

#include <zlib.h>

struct inflate_state;

namespace fdi {

class MsZipInflater {
public:
    // Takes ISA-L's state (about 90 KB) from the caller's allocator.
    explicit MsZipInflater(const Context &ctx);
    ~MsZipInflater();
    MsZipInflater(const MsZipInflater &) = delete;
    MsZipInflater &operator=(const MsZipInflater &) = delete;

    // The ISA-L path alone: true when the block decoded cleanly into exactly
    // outSize bytes.  It calls none of the caller's callbacks, so it may run
    // on a worker thread.  history/historySize: the folder's output just
    // before this block (at most 32 KB of it is used).
    bool inflateFast(const uint8_t *in, uint32_t inSize, uint8_t *out, uint32_t outSize, const uint8_t *history,
                     size_t historySize);

    // The full check: the fast path, then zlib for whatever it did not
    // finish.  zlib takes its memory from the caller's allocator, so this
    // runs on the caller's thread only.
    Status inflate(const uint8_t *in, uint32_t inSize, uint8_t *out, uint32_t outSize, const uint8_t *history,
                   size_t historySize);

private:
    Status inflateZlib(const uint8_t *in, uint32_t inSize, uint8_t *out, uint32_t outSize, const uint8_t *history,
                       size_t historySize);

    const Context &m_ctx;
    inflate_state *m_isal = nullptr;
    z_stream m_zlib{};
    bool m_zlibReady = false;
};

} // namespace fdi

#endif
