/*
 * fdi_folder.h - streams the output of one stored or MSZIP folder, piece by
 * piece, with every CFDATA block's size and checksum checked.
 *
 * A piece is the output of several blocks, handed to the caller in one span.
 * In a long MSZIP folder the next piece is inflated on a worker thread while
 * the caller writes the current one: the compressed blocks are read, sized
 * and checksummed on the caller's thread (reading goes through the caller's
 * callbacks), and the worker only runs ISA-L over memory.  Whatever the
 * worker could not finish cleanly is decoded again on the caller's thread,
 * and every failure is reported when the caller reaches the piece it lies
 * in, so the outcome is the same as decoding one piece after another.
 */
#ifndef QUILLBOX_FDI_FOLDER_H
#define QUILLBOX_FDI_FOLDER_H

#include "cablib/fdi/fdi_cabinet.h"
#include "cablib/fdi/fdi_inflate.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace fdi {

class FolderDecoder {
public:
    // lastFolderContinues: the cabinet's last folder goes on in the next
    // cabinet, so its last block may be the first part of a split block.
    FolderDecoder(const Context &ctx, Input &in, uint8_t dataReserve, bool lastFolderContinues);
    ~FolderDecoder();
    FolderDecoder(const FolderDecoder &) = delete;
    FolderDecoder &operator=(const FolderDecoder &) = delete;

    static bool handles(uint16_t compression);

    // Restarts at the first block of a folder.
    Status start(const Folder &folder, bool isLastFolder);

    // Decodes the next piece and hands out its output, valid until the next
    // call.  An empty span means the folder has no more blocks.
    Status produce(const uint8_t *&data, size_t &size);

    // Uncompressed offset, within the folder, of the first byte that the next
    // produce() hands out.
    uint32_t position() const { return m_position; }
    const Folder *folder() const { return m_folder; }

private:
    // 32 KB of history for MSZIP's back references, then room for several
    // blocks so that each write to the caller covers up to 256 KB.
    static constexpr size_t kHistory = 32768;
    static constexpr size_t kStaging = kHistory + 8 * 32768;
    static constexpr size_t kPieceInput = 8 * size_t{kMaxBlockInput};
    static constexpr size_t kPieceBlocks = 64;

    struct BlockSpan {
        uint32_t input;  // offset in Piece::input
        uint32_t inSize;
        uint32_t output; // offset in Piece::output
        uint32_t outSize;
    };

    struct Piece {
        explicit Piece(const Context &ctx) : output(ctx, kStaging) {}
        Buffer output;                // history of the folder, then this piece's blocks
        std::optional<Buffer> input;  // the MSZIP blocks' compressed data, when read ahead
        size_t history = 0;    // bytes of output before the first block
        size_t fill = 0;       // end of the decoded output
        size_t inputFill = 0;  // end of the compressed data
        BlockSpan blocks[kPieceBlocks];
        size_t blockCount = 0;
        size_t inflated = 0;             // leading blocks the fast path finished
        Status readStatus = Status::Ok;  // what stopped reading early
    };

    void readPiece(Piece &piece, const Piece *previous, bool ahead);
    Status readBlock(Piece &piece, bool ahead);
    void inflatePiece(Piece &piece);
    Status finishPiece(Piece &piece);
    bool isMsZip() const;

    bool readAhead(const Piece &current);
    bool ensureWorker();
    void waitAhead();
    void workerLoop();

    const Context &m_ctx;
    Input &m_in;
    uint8_t m_dataReserve;
    bool m_lastFolderContinues;
    std::optional<Piece> m_pieces[2];
    Buffer m_blockInput; // one block's compressed data, decoded in line
    int m_current = 0;
    std::optional<MsZipInflater> m_inflater;
    const Folder *m_folder = nullptr;
    bool m_isLastFolder = false;
    uint32_t m_blocksLeft = 0; // not yet read
    bool m_started = false;    // the first piece of the folder has been read
    bool m_ahead = false;      // the other piece is read and being inflated
    uint32_t m_position = 0;

    std::thread m_worker;
    bool m_workerFailed = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    Piece *m_job = nullptr; // guarded by m_mutex
    bool m_quit = false;    // guarded by m_mutex
};

} // namespace fdi

#endif
