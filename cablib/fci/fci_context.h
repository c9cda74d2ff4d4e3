/*
 * fci_context.h - the state behind an HFCI: one cabinet under construction.
 *
 * Layout on disk while a cabinet is built: the CFDATA records of all its
 * folders go, in order, to one temporary file and the CFFILE records to a
 * second; only the folder records and one block per worker (for LZX, the
 * window and the chunk being parsed) are held in memory.  FCIFlushCabinet then writes header, folder and file records to
 * the cabinet and copies the data behind them.
 *
 * Failure policy: a call that fails before it has changed anything (the
 * source cannot be opened, an unknown compression code, an unusable name)
 * leaves the context as it was.  Any later failure abandons the cabinet
 * under construction - its temporary files and any partly written cabinet
 * are deleted at once through the caller's callbacks - and every further
 * call fails with the same error until FCIDestroy.
 */
#ifndef QUILLBOX_FCI_CONTEXT_H
#define QUILLBOX_FCI_CONTEXT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cablib/fci/fci_blockencoder.h"
#include "cablib/lzx/lzx_encoder.h"
#include "platform/cabinet/fdifci.h"

namespace fci {

struct Callbacks {
    PFNFCIFILEPLACED filePlaced;
    PFNFCIALLOC alloc;
    PFNFCIFREE free;
    PFNFCIOPEN open;
    PFNFCIREAD read;
    PFNFCIWRITE write;
    PFNFCICLOSE close;
    PFNFCISEEK seek;
    PFNFCIDELETE remove;
    PFNFCIGETTEMPFILE tempFile;
    void *pv;
};

// A file opened through the caller's open callback and named by the
// temporary-file callback.
struct TempFile {
    std::string path;
    INT_PTR handle = -1;
    uint64_t size = 0;
};

struct FolderRecord {
    uint64_t dataOffset; // where its first CFDATA lies in the data temp file
    uint16_t blocks;
    uint16_t compression;
};

class Context {
public:
    Context(PERF perf, const Callbacks &callbacks, const CCAB &ccab);
    ~Context();
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    // Checks the parameters FCICreate was given; false with the ERF filled.
    bool validateParameters();
    const Callbacks &callbacks() const { return m_cb; }

    bool addFile(const char *source, const char *name, bool execute, PFNFCIGETNEXTCABINET nextCabinet,
                 PFNFCISTATUS status, PFNFCIGETOPENINFO openInfo, TCOMP compression);
    bool flushFolder(PFNFCIGETNEXTCABINET nextCabinet, PFNFCISTATUS status);
    bool flushCabinet(bool getNextCabinet, PFNFCIGETNEXTCABINET nextCabinet, PFNFCISTATUS status);
    // Memory ran out somewhere below a call: the cabinet is abandoned.
    bool failOutOfMemory();

private:
    // errors
    bool reject(FCIERROR error, int detail = 0);
    bool fail(FCIERROR error, int detail = 0);
    bool failIfBroken();
    void abandonCabinet();

    // cabinet lifetime
    bool startCabinet();
    bool askForNextCabinet();
    bool createTemp(TempFile &temp);
    void releaseTemp(TempFile &temp);
    void resetCabinet();
    uint64_t cabinetSizeLimit() const;
    uint64_t headerSize() const;
    uint64_t folderRecordSize() const;
    uint64_t estimatedCabinetSize() const;
    bool checkCabinetSize(uint64_t size);

    // folder and blocks
    bool openFolder(uint16_t compression);
    bool readSource(INT_PTR handle);
    bool submitPendingBlock();
    bool writeFinishedBlock(const BlockJob &job);
    bool writeRecord(const Bytes &record, size_t uncompressed);
    bool writeLzxFrames();
    bool drainBlocks();
    bool finishFolder();
    bool raiseStatus(UINT type, ULONG cb1, ULONG cb2);

    // records and the cabinet file
    bool takeInFile(INT_PTR handle, const char *name, uint16_t compression, USHORT date, USHORT time,
                    USHORT attribs);
    bool appendFileRecord(const char *name, uint32_t offset, uint32_t size, USHORT date, USHORT time,
                          USHORT attribs);
    bool writeTo(INT_PTR handle, const uint8_t *data, size_t length, FCIERROR error);
    bool writeCabinet();
    bool writeCabinetRecords(INT_PTR cab, uint64_t cabinetSize);
    bool copyTemp(TempFile &temp, INT_PTR cab);
    std::string cabinetPath() const;

    PERF m_perf;
    Callbacks m_cb;
    CCAB m_ccab;
    PFNFCISTATUS m_status = nullptr;
    PFNFCIGETNEXTCABINET m_nextCabinet = nullptr;
    FCIERROR m_broken = FCIERR_NONE;
    int m_brokenDetail = 0;

    // the cabinet under construction
    bool m_cabinetStarted = false;
    bool m_nextCabinetDue = false; // a cabinet was written; the next needs a name
    unsigned m_cabinetsWritten = 0;
    uint64_t m_previousCabinetSize = 0;
    TempFile m_dataTemp;
    TempFile m_filesTemp;
    std::vector<FolderRecord> m_folders;
    uint32_t m_fileCount = 0;

    // the open folder
    bool m_folderOpen = false;
    uint16_t m_folderCompression = 0;
    uint64_t m_folderStart = 0; // offset of its first block in the data temp
    uint64_t m_folderBytes = 0; // uncompressed bytes taken in, pending block included
    uint64_t m_folderCompressed = 0;
    uint32_t m_folderBlocks = 0;
    std::shared_ptr<Bytes> m_pending;
    size_t m_pendingFill = 0;
    SharedBytes m_history;
    std::unique_ptr<BlockPipeline> m_pipeline; // stored and MSZIP folders
    std::unique_ptr<LzxEncoder> m_lzx;         // LZX folders: one stream, encoded in order
};

} // namespace fci

#endif
