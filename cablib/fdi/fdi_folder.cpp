#include "cablib/fdi/fdi_folder.h"

#include <cstring>
#include <system_error>

namespace fdi {

FolderDecoder::FolderDecoder(const Context &ctx, Input &in, uint8_t dataReserve, bool lastFolderContinues)
    : m_ctx(ctx), m_in(in), m_dataReserve(dataReserve), m_lastFolderContinues(lastFolderContinues),
      m_blockInput(ctx, kMaxBlockInput)
{
    m_pieces[0].emplace(ctx);
}

FolderDecoder::~FolderDecoder()
{
    waitAhead();
    if (m_worker.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_one();
        m_worker.join();
    }
}

bool FolderDecoder::handles(uint16_t compression)
{
    const unsigned type = compression & tcompMASK_TYPE;
    return type == tcompTYPE_NONE || type == tcompTYPE_MSZIP;
}

bool FolderDecoder::isMsZip() const
{
    return (m_folder->compression & tcompMASK_TYPE) == tcompTYPE_MSZIP;
}

Status FolderDecoder::start(const Folder &folder, bool isLastFolder)
{
    if (!handles(folder.compression))
        return Status::BadCompressionType;
    waitAhead();
    if ((folder.compression & tcompMASK_TYPE) == tcompTYPE_MSZIP && !m_inflater)
        m_inflater.emplace(m_ctx);
    if (!m_in.seek(folder.dataOffset))
        return Status::Truncated;
    m_folder = &folder;
    m_isLastFolder = isLastFolder;
    m_blocksLeft = folder.blockCount;
    m_started = false;
    m_position = 0;
    return Status::Ok;
}

Status FolderDecoder::produce(const uint8_t *&data, size_t &size)
{
    if (m_ahead) {
        waitAhead();
        m_current ^= 1;
    } else {
        Piece &piece = *m_pieces[m_current];
        readPiece(piece, m_started ? &piece : nullptr, false);
    }
    Piece &piece = *m_pieces[m_current];
    const Status status = finishPiece(piece);
    if (status != Status::Ok)
        return status;
    m_started = true;
    data = piece.output.data() + piece.history;
    size = piece.fill - piece.history;
    m_position += static_cast<uint32_t>(size);
    m_ahead = readAhead(piece);
    return Status::Ok;
}

// The piece starts with the last 32 KB of the folder's output so far, from
// the previous piece (which may be this very buffer).  Read ahead, the
// blocks are only read and checked, for the worker to inflate; otherwise
// each block is decoded as soon as it is read, so that a folder that fits
// one piece needs no more memory than one block's input.
void FolderDecoder::readPiece(Piece &piece, const Piece *previous, bool ahead)
{
    size_t keep = 0;
    if (previous) {
        keep = previous->fill < kHistory ? previous->fill : kHistory;
        std::memmove(piece.output.data(), previous->output.data() + previous->fill - keep, keep);
    }
    piece.history = piece.fill = keep;
    piece.inputFill = 0;
    piece.blockCount = 0;
    piece.inflated = 0;
    piece.readStatus = Status::Ok;
    while (m_blocksLeft > 0 && piece.fill + kMaxBlockOutput <= kStaging && piece.blockCount < kPieceBlocks &&
           piece.inputFill + kMaxBlockInput <= kPieceInput) {
        const Status status = readBlock(piece, ahead);
        if (status != Status::Ok) {
            piece.readStatus = status;
            return;
        }
        --m_blocksLeft;
    }
}

Status FolderDecoder::readBlock(Piece &piece, bool ahead)
{
    uint8_t header[cfdata_SIZEOF + 255];
    const size_t headerSize = cfdata_SIZEOF + m_dataReserve;
    if (!m_in.read(header, headerSize))
        return Status::Truncated;
    const uint32_t stored = readU32(header + cfdata_CheckSum);
    const uint32_t inSize = readU16(header + cfdata_CompressedSize);
    const uint32_t outSize = readU16(header + cfdata_UncompressedSize);
    if (outSize == 0) {
        // An empty output marks the first part of a block that goes on in
        // the next cabinet; anywhere else it is damage.
        const bool split = m_lastFolderContinues && m_isLastFolder && m_blocksLeft == 1;
        return split ? Status::WrongCabinet : Status::Corrupt;
    }
    if (outSize > kMaxBlockOutput || inSize > kMaxBlockInput)
        return Status::Corrupt;

    // Stored data goes straight to its place in the output.
    const bool isStored = !isMsZip();
    if (isStored && inSize != outSize)
        return Status::Corrupt;
    uint8_t *in = isStored ? piece.output.data() + piece.fill
                  : ahead  ? piece.input->data() + piece.inputFill
                           : m_blockInput.data();
    if (!m_in.read(in, inSize))
        return Status::Truncated;

    // A checksum of 0 means none was written.  The sum covers the data, then
    // the two size fields; writers differ on whether the data reserve is
    // included, so both forms are accepted.
    if (stored != 0) {
        const uint32_t dataSum = checksum(in, inSize, 0);
        const uint8_t *sizes = header + cfdata_CompressedSize;
        if (checksum(sizes, 4, dataSum) != stored && checksum(sizes, 4 + m_dataReserve, dataSum) != stored)
            return Status::Checksum;
    }
    if (!isStored && !ahead) {
        // Each MSZIP block may refer back into the previous 32 KB of the
        // folder's output, which sits just before it in the piece.
        uint8_t *output = piece.output.data();
        const Status status = m_inflater->inflate(in, inSize, output + piece.fill, outSize, output, piece.fill);
        if (status != Status::Ok)
            return status;
    }
    piece.blocks[piece.blockCount++] = {static_cast<uint32_t>(piece.inputFill), inSize,
                                        static_cast<uint32_t>(piece.fill), outSize};
    piece.fill += outSize;
    if (!isStored && ahead)
        piece.inputFill += inSize;
    if (!ahead)
        piece.inflated = piece.blockCount;
    return Status::Ok;
}

// Pure decoding, no callbacks: runs on the worker or on the caller's thread.
// Stops at the first block the fast path does not finish cleanly.
void FolderDecoder::inflatePiece(Piece &piece)
{
    if (!isMsZip()) {
        piece.inflated = piece.blockCount;
        return;
    }
    uint8_t *output = piece.output.data();
    const uint8_t *input = piece.input->data();
    while (piece.inflated < piece.blockCount) {
        const BlockSpan &b = piece.blocks[piece.inflated];
        if (!m_inflater->inflateFast(input + b.input, b.inSize, output + b.output, b.outSize, output, b.output))
            return;
        ++piece.inflated;
    }
}

// On the caller's thread: decodes, with zlib where needed, what the fast
// path left, then reports why reading stopped early, in block order.
Status FolderDecoder::finishPiece(Piece &piece)
{
    if (piece.inflated == piece.blockCount)
        return piece.readStatus;
    uint8_t *output = piece.output.data();
    const uint8_t *input = piece.input->data();
    for (; piece.inflated < piece.blockCount; ++piece.inflated) {
        const BlockSpan &b = piece.blocks[piece.inflated];
        const Status status =
            m_inflater->inflate(input + b.input, b.inSize, output + b.output, b.outSize, output, b.output);
        if (status != Status::Ok)
            return status;
    }
    return piece.readStatus;
}

// Reads the next piece of a long MSZIP folder and has the worker inflate it
// while the caller writes the current one.  A folder that fits one piece,
// a machine with one core or a worker that cannot start decodes in line.
bool FolderDecoder::readAhead(const Piece &current)
{
    if (m_blocksLeft == 0 || !isMsZip() || !ensureWorker())
        return false;
    Piece *next = nullptr;
    try {
        if (!m_pieces[1])
            m_pieces[1].emplace(m_ctx);
        next = &*m_pieces[m_current ^ 1];
        if (!next->input)
            next->input.emplace(m_ctx, kPieceInput);
    } catch (const std::bad_alloc &) {
        return false;
    }
    readPiece(*next, &current, true);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_job = next;
    }
    m_wake.notify_one();
    return true;
}

bool FolderDecoder::ensureWorker()
{
    if (m_worker.joinable())
        return true;
    if (m_workerFailed || std::thread::hardware_concurrency() < 2)
        return false;
    try {
        m_worker = std::thread([this] { workerLoop(); });
    } catch (const std::system_error &) {
        m_workerFailed = true;
        return false;
    }
    return true;
}

void FolderDecoder::waitAhead()
{
    if (!m_ahead)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_job == nullptr; });
    m_ahead = false;
}

void FolderDecoder::workerLoop()
{
    for (;;) {
        Piece *job = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || m_job != nullptr; });
            if (!m_job)
                return;
            job = m_job;
        }
        inflatePiece(*job);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_job = nullptr;
        }
        m_done.notify_one();
    }
}

} // namespace fdi
