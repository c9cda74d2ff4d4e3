#include "cablib/fci/fci_blockencoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cablib/fci/fci_format.h"

namespace fci {

namespace {

// Where the CPU time goes: with the previous block as dictionary, zlib's
// match search is nearly all of it (a profile of the mixed benchmark set
// puts 80 % of the time in deflate, the rest in reading, checksums and
// writing).  ISA-L's deflate is several times faster but makes text 10-15 %
// and sampled sound 12 % larger, far more than the size goal allows, so
// zlib stays and each block gets the search its bytes pay back, from the
// order-0 entropy that the noise check computes anyway:
// - text and markup (entropy well under 6 bits) gain from lazy matching and
//   long chains: level 6 with the previous block as dictionary, about 3 %
//   smaller than blocks without history.  Searching the whole chain only
//   while the previous match is shorter than 4 bytes (zlib's 8; a quarter
//   of it beyond) costs 0.2 % in size and saves a seventh of the time;
// - sampled sound and other binary data (6 bits and up) come out as small
//   or smaller at level 4 (short chains), in two thirds of level 6's time;
// - noise (7.98 bits and up) gains nothing and costs the most time, since
//   every position is hashed and searched in vain: it is stored, as a
//   deflate stored block.
// On the benchmark set this takes about a fifth less CPU than level 6 for
// every block, for 0.05 % more bytes.
struct DeflateSearch {
    int level;
    int goodLength;
    int maxLazy;
    int niceLength;
    int maxChain;
};
constexpr DeflateSearch textSearch{6, 4, 16, 128, 128};
constexpr DeflateSearch binarySearch{4, 4, 4, 16, 16};
constexpr double binaryEntropyBits = 6.0;
constexpr double noiseEntropyBits = 7.98;
constexpr size_t smallestEntropySample = 4096;
constexpr int deflateMemLevel = 8;
constexpr int rawDeflateWindowBits = -15;

constexpr uint8_t msZipSignature[2] = {'C', 'K'};
constexpr size_t storedBlockHeader = 5; // final-block bits, LEN, NLEN

constexpr unsigned maxThreads = 4;

// Bits per byte of the block's byte histogram; 0 for blocks too small to
// judge, which are then treated as text.
double orderZeroEntropy(const Bytes &data)
{
    if (data.size() < smallestEntropySample)
        return 0.0;
    uint32_t counts[256] = {};
    for (uint8_t b : data)
        ++counts[b];
    const double n = double(data.size());
    double bits = 0.0;
    for (uint32_t c : counts) {
        if (c == 0)
            continue;
        const double p = c / n;
        bits -= p * std::log2(p);
    }
    return bits;
}

// Setting up a deflate state means a quarter of a megabyte allocated and
// cleared, and freeing it hands the pages back to the system; with folders
// of under a megabyte that churn cost as much as a tenth of the build.  The
// workers of one folder's pipeline therefore leave their encoders here for
// the next folder's workers; the library keeps at most a few.
class EncoderShelf {
public:
    std::unique_ptr<BlockEncoder> take(BlockCodec codec, unsigned dataReserve)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_idle.empty()) {
                std::unique_ptr<BlockEncoder> encoder = std::move(m_idle.back());
                m_idle.pop_back();
                encoder->configure(codec, dataReserve);
                return encoder;
            }
        }
        return std::make_unique<BlockEncoder>(codec, dataReserve);
    }

    void put(std::unique_ptr<BlockEncoder> encoder)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_idle.size() < maxThreads)
            m_idle.push_back(std::move(encoder));
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<BlockEncoder>> m_idle;
};

EncoderShelf &encoderShelf()
{
    static EncoderShelf shelf;
    return shelf;
}

unsigned workerThreadCount(BlockCodec codec)
{
    if (codec == BlockCodec::Stored)
        return 0;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores <= 1 ? 0 : std::min(cores, maxThreads);
}

} // namespace

BlockEncoder::BlockEncoder(BlockCodec codec, unsigned dataReserve) : m_codec(codec), m_reserve(dataReserve)
{
}

void BlockEncoder::configure(BlockCodec codec, unsigned dataReserve)
{
    m_codec = codec;
    m_reserve = dataReserve;
}

BlockEncoder::~BlockEncoder()
{
    if (m_streamReady)
        deflateEnd(&m_stream);
}

void BlockEncoder::encode(BlockJob &job)
{
    try {
        if (m_codec == BlockCodec::Stored)
            encodeStored(job, nullptr, 0);
        else if (!encodeMsZip(job) && job.error == BlockError::None)
            job.error = BlockError::Compressor;
    } catch (const std::bad_alloc &) {
        job.error = BlockError::NoMemory;
    }
}

// The record is the CFDATA header, a zeroed reserve area, then an optional
// prefix ("CK" and a stored-block header) and the block's bytes as they are.
void BlockEncoder::encodeStored(BlockJob &job, const uint8_t *prefix, size_t prefixLength)
{
    const Bytes &in = *job.input;
    const size_t dataStart = fcifmt::cfdata_SIZEOF + m_reserve;
    job.record.assign(dataStart + prefixLength + in.size(), 0);
    if (prefixLength > 0)
        std::memcpy(job.record.data() + dataStart, prefix, prefixLength);
    if (!in.empty())
        std::memcpy(job.record.data() + dataStart + prefixLength, in.data(), in.size());
    fcifmt::sealDataBlock(job.record.data(), m_reserve, uint16_t(prefixLength + in.size()), uint16_t(in.size()));
}

bool BlockEncoder::encodeMsZip(BlockJob &job)
{
    const Bytes &in = *job.input;
    const double entropy = orderZeroEntropy(in);
    if (entropy >= noiseEntropyBits) {
        const uint16_t len = uint16_t(in.size());
        const uint8_t prefix[] = {msZipSignature[0], msZipSignature[1], 0x01, // final, stored
                                  uint8_t(len), uint8_t(len >> 8), uint8_t(~len), uint8_t(uint16_t(~len) >> 8)};
        static_assert(sizeof prefix == sizeof msZipSignature + storedBlockHeader);
        encodeStored(job, prefix, sizeof prefix);
        return true;
    }

    // One stream serves both searches: after a reset nothing is pending, so
    // changing the level costs nothing, and the tuning is set again because
    // a reset restores the level's defaults.
    const DeflateSearch &search = entropy >= binaryEntropyBits ? binarySearch : textSearch;
    int rc = m_streamReady ? deflateReset(&m_stream)
                           : deflateInit2(&m_stream, search.level, Z_DEFLATED, rawDeflateWindowBits,
                                          deflateMemLevel, Z_DEFAULT_STRATEGY);
    if (rc == Z_MEM_ERROR) {
        job.error = BlockError::NoMemory;
        return false;
    }
    if (rc != Z_OK)
        return false;
    m_streamReady = true;
    if (deflateParams(&m_stream, search.level, Z_DEFAULT_STRATEGY) != Z_OK ||
        deflateTune(&m_stream, search.goodLength, search.maxLazy, search.niceLength, search.maxChain) != Z_OK)
        return false;
    if (job.history && !job.history->empty()) {
        if (deflateSetDictionary(&m_stream, job.history->data(), uInt(job.history->size())) != Z_OK)
            return false;
    }

    const size_t dataStart = fcifmt::cfdata_SIZEOF + m_reserve;
    const size_t bound = deflateBound(&m_stream, uLong(in.size()));
    job.record.assign(dataStart + sizeof msZipSignature + bound, 0);
    std::memcpy(job.record.data() + dataStart, msZipSignature, sizeof msZipSignature);
    m_stream.next_in = const_cast<Bytef *>(in.data());
    m_stream.avail_in = uInt(in.size());
    m_stream.next_out = job.record.data() + dataStart + sizeof msZipSignature;
    m_stream.avail_out = uInt(bound);
    if (deflate(&m_stream, Z_FINISH) != Z_STREAM_END)
        return false;
    const size_t compressed = sizeof msZipSignature + m_stream.total_out;
    if (compressed > UINT16_MAX)
        return false;
    job.record.resize(dataStart + compressed);
    fcifmt::sealDataBlock(job.record.data(), m_reserve, uint16_t(compressed), uint16_t(in.size()));
    return true;
}

BlockPipeline::BlockPipeline(BlockCodec codec, unsigned dataReserve)
    : m_codec(codec),
      m_reserve(dataReserve),
      m_threadCount(workerThreadCount(codec)),
      m_window(m_threadCount * 2 + 2),
      m_inlineEncoder(codec, dataReserve)
{
}

BlockPipeline::~BlockPipeline()
{
    stop();
}

void BlockPipeline::submit(const std::shared_ptr<BlockJob> &job)
{
    if (m_threadCount > 0 && m_workers.empty())
        startWorkers();
    m_order.push_back(job);
    if (m_threadCount == 0) {
        m_inlineEncoder.encode(*job);
        job->done = true;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(job);
    }
    m_work.notify_one();
}

std::shared_ptr<BlockJob> BlockPipeline::takeOldest()
{
    std::shared_ptr<BlockJob> job = m_order.front();
    m_order.pop_front();
    if (m_threadCount == 0)
        return job;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [&] { return job->done; });
    return job;
}

void BlockPipeline::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_work.notify_all();
    for (std::thread &t : m_workers)
        t.join();
    m_workers.clear();
    m_order.clear();
    m_stopping = false;
}

// Without threads (a process at its limit) the blocks are simply encoded on
// the calling thread.
void BlockPipeline::startWorkers()
{
    try {
        m_workers.reserve(m_threadCount);
        for (unsigned i = 0; i < m_threadCount; ++i)
            m_workers.emplace_back([this] { workerLoop(); });
    } catch (const std::exception &) {
    }
    if (m_workers.empty())
        m_threadCount = 0;
}

void BlockPipeline::workerLoop()
{
    std::unique_ptr<BlockEncoder> encoder;
    try {
        encoder = encoderShelf().take(m_codec, m_reserve);
    } catch (const std::bad_alloc &) {
    }
    struct ShelveOnExit {
        std::unique_ptr<BlockEncoder> &encoder;
        ~ShelveOnExit()
        {
            if (encoder)
                encoderShelf().put(std::move(encoder));
        }
    } shelve{encoder};
    for (;;) {
        std::shared_ptr<BlockJob> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_work.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            job = m_queue.front();
            m_queue.pop_front();
        }
        if (encoder)
            encoder->encode(*job);
        else
            job->error = BlockError::NoMemory;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            job->done = true;
        }
        m_finished.notify_all();
    }
}

} // namespace fci
