/*
 * fci_blockencoder.h - turns one block of a folder's uncompressed stream into
 * a finished CFDATA record, stored or MSZIP, and runs such blocks on a few
 * worker threads while the caller keeps reading sources.
 *
 * MSZIP: every block is "CK" followed by a raw deflate stream that ends with
 * a final block.  Readers keep the last 32 KB of output as the window for
 * the next block of the same folder, so each block is compressed with the
 * previous block's input as preset dictionary.  That input is already known
 * when the block is queued, which is what lets blocks compress in parallel.
 *
 * Threads never call the caller's callbacks: they only fill records, which
 * the owning thread takes back in submission order.
 */
#ifndef QUILLBOX_FCI_BLOCKENCODER_H
#define QUILLBOX_FCI_BLOCKENCODER_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <zlib.h>

namespace fci {

using Bytes = std::vector<uint8_t>;
using SharedBytes = std::shared_ptr<const Bytes>;

enum class BlockCodec { Stored, MsZip };

enum class BlockError { None, NoMemory, Compressor };

struct BlockJob {
    SharedBytes input;   // at most one block of uncompressed bytes
    SharedBytes history; // the folder's previous block, or null at a folder's start
    Bytes record;        // the finished CFDATA record, reserve area included
    BlockError error = BlockError::None;
    bool done = false;
};

// One zlib deflate state, reused block after block.
class BlockEncoder {
public:
    BlockEncoder(BlockCodec codec, unsigned dataReserve);
    ~BlockEncoder();
    BlockEncoder(const BlockEncoder &) = delete;
    BlockEncoder &operator=(const BlockEncoder &) = delete;

    void encode(BlockJob &job);
    // Serves another folder, keeping the deflate state.
    void configure(BlockCodec codec, unsigned dataReserve);

private:
    bool encodeMsZip(BlockJob &job);
    void encodeStored(BlockJob &job, const uint8_t *prefix, size_t prefixLength);

    BlockCodec m_codec;
    unsigned m_reserve;
    z_stream m_stream{};
    bool m_streamReady = false;
};

// Compresses blocks on worker threads; results come back in order.  The
// threads start with the first block and are joined by stop(), so none
// outlives the library call that started them.
class BlockPipeline {
public:
    BlockPipeline(BlockCodec codec, unsigned dataReserve);
    ~BlockPipeline();
    BlockPipeline(const BlockPipeline &) = delete;
    BlockPipeline &operator=(const BlockPipeline &) = delete;

    // Encodes on the calling thread when there is one core or nothing to
    // compress; the job is then done on return.
    void submit(const std::shared_ptr<BlockJob> &job);
    bool hasWaiting() const { return !m_order.empty(); }
    bool backlogFull() const { return m_order.size() >= m_window; }
    // The oldest submitted job, once it is done.
    std::shared_ptr<BlockJob> takeOldest();
    // Drops unfinished work and joins the threads.
    void stop();

private:
    void startWorkers();
    void workerLoop();

    BlockCodec m_codec;
    unsigned m_reserve;
    unsigned m_threadCount;
    size_t m_window;
    BlockEncoder m_inlineEncoder;
    std::deque<std::shared_ptr<BlockJob>> m_order; // owner thread only
    std::vector<std::thread> m_workers;

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_finished;
    std::deque<std::shared_ptr<BlockJob>> m_queue; // guarded by m_mutex
    bool m_stopping = false;                       // guarded by m_mutex
};

} // namespace fci

#endif
