/*
 * Builds one cabinet through the caller's file callbacks. addFile opens a source, takeInFile picks
 * its folder, and readSource cuts the bytes into blocks that may hold parts of several files.
 * Stored and MSZIP blocks go through the pipeline and LZX blocks through the encoder; both paths
 * meet in writeRecord, which appends to the data temporary file. flushCabinet closes the folder,
 * writes the cabinet from the two temporary files and resets the state for another. Errors raised
 * through reject leave the context usable, while those raised through fail make later calls fail
 * too.
 */
#include "cablib/fci/fci_context.h"

#include <algorithm>
#include <cstring>

#include "cablib/fci/fci_format.h"

namespace fci {

namespace {

// The temporary-file callback may write a full path; Linux paths can be far
// longer than the 260 characters Windows callers assume.
constexpr size_t tempNameBufferSize = 4096;
// Temporary files and the cabinet are opened for reading and writing and
// created when missing; a caller that honours _O_TRUNC also drops whatever an
// existing file held.
constexpr int createFlags = _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY;
constexpr int createMode = _S_IREAD | _S_IWRITE;
constexpr size_t copyBufferSize = 256 * 1024;
constexpr size_t writeChunk = 1u << 30; // keeps each write's count well inside UINT
// The read callback reports failure as -1, which arrives here as the largest UINT.
constexpr UINT callbackFailed = UINT(-1);
constexpr USHORT keptAttributes = _A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_ARCH;

unsigned lzxWindowBits(TCOMP compression)
{
    return LZXCompressionWindowFromTCOMP(compression);
}

bool supportedCompression(TCOMP compression)
{
    const unsigned type = CompressionTypeFromTCOMP(compression);
    if (type == tcompTYPE_LZX) {
        const unsigned bits = lzxWindowBits(compression);
        return bits >= LzxEncoder::smallestWindowBits && bits <= LzxEncoder::largestWindowBits;
    }
    return type == tcompTYPE_NONE || type == tcompTYPE_MSZIP;
}

// What the folder record holds: the type, and for LZX the window size,
// which readers need to size their window.
uint16_t folderCode(TCOMP compression)
{
    // For a 21-bit LZX window, 0x1503, the whole code is kept; MSZIP becomes plain 1. Since
    // takeInFile compares these reduced codes, bits dropped here cannot force a new folder.
    const unsigned type = CompressionTypeFromTCOMP(compression);
    return uint16_t(type == tcompTYPE_LZX ? compression & (tcompMASK_TYPE | tcompMASK_LZX_WINDOW) : type);
}

BlockCodec codecFor(uint16_t compression)
{
    // openFolder handles LZX before it calls this, so whatever is not MSZIP here is a stored
    // folder.
    return compression == tcompTYPE_MSZIP ? BlockCodec::MsZip : BlockCodec::Stored;
}

void terminateStrings(CCAB &ccab)
{
    // The fixed arrays are filled by the caller, and cabinetPath reads two of them up to their
    // NUL. Forcing the last byte bounds that read, at the cost of cutting an overlong string.
    ccab.szDisk[sizeof ccab.szDisk - 1] = '\0';
    ccab.szCab[sizeof ccab.szCab - 1] = '\0';
    ccab.szCabPath[sizeof ccab.szCabPath - 1] = '\0';
}

ULONG clampToUlong(uint64_t v)
{
    return ULONG(std::min<uint64_t>(v, UINT32_MAX));
}

} // namespace

Context::Context(PERF perf, const Callbacks &callbacks, const CCAB &ccab) : m_perf(perf), m_cb(callbacks), m_ccab(ccab)
{
    // The context works on its own copy of the parameters, so terminating the strings does not
    // touch the caller's structure.
    terminateStrings(m_ccab);
}

Context::~Context()
{
    // Destroying a context with an unflushed cabinet discards it: workers stop first, then the
    // temporary files are closed and deleted. The callbacks and their pv must therefore still work
    // at this point.
    if (m_pipeline)
        m_pipeline->stop();
    releaseTemp(m_dataTemp);
    releaseTemp(m_filesTemp);
}

bool Context::validateParameters()
{
    // writeCabinetRecords later narrows these sizes to one 16-bit and two 8-bit fields, and relies
    // on this check for them to fit.
    if (m_ccab.cbReserveCFHeader > fcifmt::maxHeaderReserve || m_ccab.cbReserveCFFolder > fcifmt::maxFolderReserve
        || m_ccab.cbReserveCFData > fcifmt::maxDataReserve)
        return reject(FCIERR_CAB_FORMAT_LIMIT);
    return true;
}

// ------------------------------------------------------------------ errors

bool Context::reject(FCIERROR error, int detail)
{
    // Reports an error without marking the context broken. The detail is usually the error value a
    // callback handed back; without an error structure the caller sees just the false result.
    if (m_perf) {
        m_perf->erfOper = error;
        m_perf->erfType = detail;
        m_perf->fError = TRUE;
    }
    return false;
}

bool Context::fail(FCIERROR error, int detail)
{
    // The first error sticks. A failure during clean-up, or a second one on the way out, reports
    // the original code and detail again instead of replacing them.
    if (m_broken == FCIERR_NONE) {
        m_broken = error;
        m_brokenDetail = detail;
    }
    return reject(m_broken, m_brokenDetail);
}

bool Context::failIfBroken()
{
    // True means the calling method must stop; the recorded error has then been reported again.
    if (m_broken == FCIERR_NONE)
        return false;
    reject(m_broken, m_brokenDetail);
    return true;
}

bool Context::failOutOfMemory()
{
    // The error is recorded before the cabinet is dropped, and resetCabinet leaves it alone, so
    // later calls still find the context broken.
    fail(FCIERR_ALLOC_FAIL);
    abandonCabinet();
    return false;
}

void Context::abandonCabinet()
{
    // Workers are stopped before resetCabinet takes apart the buffers and files of the cabinet
    // they were serving.
    if (m_pipeline)
        m_pipeline->stop();
    resetCabinet();
}

// -------------------------------------------------------- cabinet lifetime

bool Context::startCabinet()
{
    // Runs for each added file but does its work once per cabinet. The name of a following cabinet
    // is settled before temporary files exist, so a refusal leaves nothing to clean up.
    if (m_cabinetStarted)
        return true;
    if (m_nextCabinetDue && !askForNextCabinet())
        return false;
    if (!createTemp(m_dataTemp))
        return false;
    if (!createTemp(m_filesTemp)) {
        // Both temporary files exist or neither does; a later addFile can then try again from the
        // beginning.
        releaseTemp(m_dataTemp);
        return false;
    }
    m_cabinetStarted = true;
    return true;
}

// A new cabinet after one was written: the caller names it.  The number is
// counted up first, as callers of the published interface expect.
bool Context::askForNextCabinet()
{
    // The callback edits a copy. If it refuses, m_ccab keeps its old number and the request stays
    // due, so after cabinet 1 a second attempt offers number 2 again, not 3.
    CCAB next = m_ccab;
    ++next.iCab;
    if (!m_nextCabinet || !m_nextCabinet(&next, clampToUlong(m_previousCabinetSize), m_cb.pv))
        return reject(FCIERR_USER_ABORT);
    m_ccab = next;
    terminateStrings(m_ccab);
    m_nextCabinetDue = false;
    return true;
}

bool Context::createTemp(TempFile &temp)
{
    // Zero filling makes a callback that writes nothing show up as an empty name, which is refused
    // below.
    char name[tempNameBufferSize] = {};
    if (!m_cb.tempFile(name, int(sizeof name), m_cb.pv))
        return reject(FCIERR_TEMP_FILE);
    name[sizeof name - 1] = '\0';
    if (name[0] == '\0')
        return reject(FCIERR_TEMP_FILE);
    int err = 0;
    const INT_PTR handle = m_cb.open(name, createFlags, createMode, &err, m_cb.pv);
    if (handle == -1) {
        int ignored = 0;
        m_cb.remove(name, &ignored, m_cb.pv); // the callback made it; do not leave it behind
        return reject(FCIERR_TEMP_FILE, err);
    }
    // The structure takes ownership only once the open has succeeded; until then it holds the
    // empty values that releaseTemp skips.
    temp.path = name;
    temp.handle = handle;
    temp.size = 0;
    return true;
}

void Context::releaseTemp(TempFile &temp)
{
    // Closing comes before deleting because some systems refuse to delete an open file. Results
    // are ignored, and resetting the structure at the end makes a second call harmless.
    int ignored = 0;
    if (temp.handle != -1)
        m_cb.close(temp.handle, &ignored, m_cb.pv);
    if (!temp.path.empty())
        m_cb.remove(temp.path.data(), &ignored, m_cb.pv);
    temp = TempFile{};
}

void Context::resetCabinet()
{
    // Clears what belongs to one cabinet. The error state, the parameters, the count of written
    // cabinets and the previous size survive, since later calls depend on them.
    releaseTemp(m_dataTemp);
    releaseTemp(m_filesTemp);
    m_cabinetStarted = false;
    m_folders.clear();
    m_fileCount = 0;
    m_folderOpen = false;
    m_pending.reset();
    m_pendingFill = 0;
    m_history.reset();
    m_pipeline.reset();
    m_lzx.reset();
}

// A zero size means no limit but the format's own; sizes are LONG offsets
// for the caller's seek, so nothing larger can be written.
uint64_t Context::cabinetSizeLimit() const
{
    if (m_ccab.cb == 0 || m_ccab.cb > ULONG(CB_MAX_DISK))
        return uint64_t(CB_MAX_DISK);
    return m_ccab.cb;
}

uint64_t Context::headerSize() const
{
    // One nonzero reserve size is enough to require the extension, because it also records the
    // folder and data reserve sizes. A data reserve alone thus adds cfheadext_SIZEOF bytes and no
    // header reserve area.
    const bool reserve = m_ccab.cbReserveCFHeader || m_ccab.cbReserveCFFolder || m_ccab.cbReserveCFData;
    return fcifmt::cfhead_SIZEOF + (reserve ? fcifmt::cfheadext_SIZEOF + m_ccab.cbReserveCFHeader : 0);
}

uint64_t Context::folderRecordSize() const
{
    return fcifmt::cffold_SIZEOF + m_ccab.cbReserveCFFolder;
}

uint64_t Context::estimatedCabinetSize() const
{
    // An open folder is counted although its record is not in m_folders yet, so closing it does
    // not change the sum. Blocks not yet written are left out; after finishFolder there are none
    // and the figure is exact.
    const uint64_t folders = m_folders.size() + (m_folderOpen ? 1 : 0);
    return headerSize() + folders * folderRecordSize() + m_filesTemp.size + m_dataTemp.size;
}

// One cabinet is all this library writes: once the data outgrows the size
// limit, the caller is asked for a next cabinet as the interface requires,
// and the build fails whatever it answers.
bool Context::checkCabinetSize(uint64_t size)
{
    if (size <= cabinetSizeLimit())
        return true;
    // The answer matters only for choosing the error code; whatever the callback changes in this
    // copy is dropped.
    CCAB next = m_ccab;
    ++next.iCab;
    const bool agreed = m_nextCabinet && m_nextCabinet(&next, clampToUlong(size), m_cb.pv);
    return fail(agreed ? FCIERR_CAB_FORMAT_LIMIT : FCIERR_USER_ABORT);
}

// -------------------------------------------------------- folder and blocks

bool Context::openFolder(uint16_t compression)
{
    if (m_folders.size() >= fcifmt::maxFoldersPerCabinet)
        return fail(FCIERR_CAB_FORMAT_LIMIT);
    try {
        // A full-size buffer is needed from the start, since readSource reads straight into it.
        m_pending = std::make_shared<Bytes>(fcifmt::blockSize);
        if (CompressionTypeFromTCOMP(compression) == tcompTYPE_LZX)
            m_lzx = std::make_unique<LzxEncoder>(lzxWindowBits(compression));
        else
            m_pipeline = std::make_unique<BlockPipeline>(codecFor(compression), m_ccab.cbReserveCFData);
    } catch (const std::bad_alloc &) {
        return fail(FCIERR_ALLOC_FAIL);
    }
    m_folderOpen = true;
    m_folderCompression = compression;
    // The previous folder was drained before it closed, so the current end of the data file is
    // where this folder's first block will land.
    m_folderStart = m_dataTemp.size;
    m_folderBytes = 0;
    m_folderCompressed = 0;
    m_folderBlocks = 0;
    m_pendingFill = 0;
    // Compression history must not cross folders: each one has to be readable by itself.
    m_history.reset();
    return true;
}

bool Context::readSource(INT_PTR handle)
{
    for (;;) {
        // Emptying a full block first guarantees that at least one byte is requested, so a zero
        // result can only mean end of file. A 40000-byte file starting a folder submits 32768
        // bytes and leaves 7232 pending for the next file to continue.
        if (m_pendingFill == fcifmt::blockSize && !submitPendingBlock())
            return false;
        const UINT want = UINT(fcifmt::blockSize - m_pendingFill);
        int err = 0;
        const UINT got = m_cb.read(handle, m_pending->data() + m_pendingFill, want, &err, m_cb.pv);
        // A count above the request would push the fill level past the buffer, so it is treated as
        // a read error.
        if (got == callbackFailed || got > want)
            return fail(FCIERR_READ_SRC, err);
        if (got == 0)
            return true;
        // Checked before the counters move. The limit, 2147450880 bytes, keeps the block count
        // within 16 bits and file offsets and sizes within a LONG.
        if (m_folderBytes + got > fcifmt::maxFolderBytes)
            return fail(FCIERR_CAB_FORMAT_LIMIT);
        m_pendingFill += got;
        m_folderBytes += got;
    }
}

bool Context::submitPendingBlock()
{
    // The encoder may hold a frame back, so this call can write no record, one, or several that
    // belong to earlier input.
    if (m_lzx) {
        m_lzx->addFrame(m_pending->data(), m_pendingFill);
        m_pendingFill = 0;
        return writeLzxFrames();
    }
    std::shared_ptr<BlockJob> job;
    try {
        // Trims a folder's short last block to its real length; writeFinishedBlock later takes the
        // uncompressed size from this vector.
        m_pending->resize(m_pendingFill);
        job = std::make_shared<BlockJob>();
        job->input = m_pending;
        if (m_folderCompression == tcompTYPE_MSZIP) {
            // An MSZIP block is compressed against the input of the block before it; the folder's
            // first block gets no history. Job and history share the buffer, so it must not be
            // changed after this.
            job->history = m_history;
            m_history = m_pending;
        }
        // The submitted buffer is still in use by the job and perhaps as history, so reading
        // continues in a fresh one.
        m_pending = std::make_shared<Bytes>(fcifmt::blockSize);
        m_pendingFill = 0;
        m_pipeline->submit(job);
    } catch (const std::bad_alloc &) {
        return fail(FCIERR_ALLOC_FAIL);
    }
    // Limits the memory held by waiting blocks. Taking the oldest first keeps the records in input
    // order, whichever worker finishes first.
    while (m_pipeline->backlogFull()) {
        if (!writeFinishedBlock(*m_pipeline->takeOldest()))
            return false;
    }
    return true;
}

bool Context::writeFinishedBlock(const BlockJob &job)
{
    // A worker's failure is kept in its job and becomes the context's error only here, when the
    // block's turn to be written comes.
    if (job.error == BlockError::NoMemory)
        return fail(FCIERR_ALLOC_FAIL);
    if (job.error != BlockError::None)
        return fail(FCIERR_MCI_FAIL);
    return writeRecord(job.record, job.input->size());
}

bool Context::writeRecord(const Bytes &record, size_t uncompressed)
{
    if (!writeTo(m_dataTemp.handle, record.data(), record.size(), FCIERR_TEMP_FILE))
        return false;
    m_dataTemp.size += record.size();
    // With 8 fixed bytes and a reserve of 20, a 1028-byte record counts as 1000 compressed bytes.
    // The folder threshold and the status callback use this figure, whereas the cabinet size
    // counts the whole record.
    const size_t compressed = record.size() - fcifmt::cfdata_SIZEOF - m_ccab.cbReserveCFData;
    ++m_folderBlocks;
    m_folderCompressed += compressed;
    if (!checkCabinetSize(estimatedCabinetSize()))
        return false;
    return raiseStatus(statusFile, ULONG(compressed), ULONG(uncompressed));
}

// LZX frames come out in order but later than their input: a block's trees
// lead its frames, so frames wait until their block is complete.
bool Context::writeLzxFrames()
{
    Bytes record;
    const size_t dataStart = fcifmt::cfdata_SIZEOF + m_ccab.cbReserveCFData;
    while (m_lzx->hasFrame()) {
        const LzxEncoder::Frame frame = m_lzx->takeFrame();
        // Refilling with zeros clears the reserve area left from the previous frame; sealDataBlock
        // includes that area in its checksum, so data and zeros must be in place before it runs.
        record.assign(dataStart + frame.data.size(), 0);
        std::memcpy(record.data() + dataStart, frame.data.data(), frame.data.size());
        fcifmt::sealDataBlock(record.data(), m_ccab.cbReserveCFData, uint16_t(frame.data.size()),
                              uint16_t(frame.uncompressed));
        if (!writeRecord(record, frame.uncompressed))
            return false;
    }
    return true;
}

bool Context::drainBlocks()
{
    // LZX folders have no pipeline, so this does nothing for them.
    while (m_pipeline && m_pipeline->hasWaiting()) {
        if (!writeFinishedBlock(*m_pipeline->takeOldest()))
            return false;
    }
    return true;
}

bool Context::finishFolder()
{
    if (!m_folderOpen)
        return true;
    // The order matters: the short last block goes in, waiting blocks are written, then the LZX
    // encoder gives up what it held. Only then are the block count and compressed size final.
    if (m_pendingFill > 0 && !submitPendingBlock())
        return false;
    if (!drainBlocks())
        return false;
    if (m_lzx) {
        m_lzx->finish();
        if (!writeLzxFrames())
            return false;
    }
    try {
        // Adding the record ends the folder's index. Files added so far used m_folders.size() as
        // their folder number, which holds only because the record is appended after them.
        m_folders.push_back({m_folderStart, uint16_t(m_folderBlocks), m_folderCompression});
    } catch (const std::bad_alloc &) {
        return fail(FCIERR_ALLOC_FAIL);
    }
    m_folderOpen = false;
    m_pipeline.reset();
    m_lzx.reset();
    m_pending.reset();
    m_history.reset();
    return raiseStatus(statusFolder, clampToUlong(m_folderCompressed), clampToUlong(m_folderCompressed));
}

bool Context::raiseStatus(UINT type, ULONG cb1, ULONG cb2)
{
    // The callback is optional, and only -1 from it stops the build.
    if (m_status && m_status(type, cb1, cb2, m_cb.pv) == -1)
        return fail(FCIERR_USER_ABORT);
    return true;
}

// ------------------------------------------------------------------ files

bool Context::addFile(const char *source, const char *name, bool execute, PFNFCIGETNEXTCABINET nextCabinet,
                      PFNFCISTATUS status, PFNFCIGETOPENINFO openInfo, TCOMP compression)
{
    if (failIfBroken())
        return false;
    // Arguments are checked before any state changes, so a rejected call leaves the open cabinet
    // intact. The length check also protects the fixed record buffer in appendFileRecord.
    if (!source || !openInfo)
        return reject(FCIERR_OPEN_SRC);
    const size_t nameLength = name ? std::strlen(name) : 0;
    if (nameLength == 0 || nameLength > fcifmt::maxNameLength)
        return reject(FCIERR_CAB_FORMAT_LIMIT);
    if (!supportedCompression(compression))
        return reject(FCIERR_BAD_COMPR_TYPE);
    // Both callbacks are replaced on each call; blocks left from an earlier file are reported to
    // the newest ones.
    m_status = status;
    m_nextCabinet = nextCabinet;
    if (!startCabinet())
        return false;
    if (m_fileCount >= fcifmt::maxFilesPerCabinet)
        return reject(FCIERR_CAB_FORMAT_LIMIT);

    USHORT date = 0, time = 0, attribs = 0;
    int err = 0;
    const INT_PTR handle = openInfo(const_cast<char *>(source), &date, &time, &attribs, &err, m_cb.pv);
    if (handle == -1)
        return reject(FCIERR_OPEN_SRC, err);

    // The stored attributes: the DOS ones the format knows, the execute flag
    // on request, and the UTF-8 name flag only when the caller set it.
    USHORT stored = attribs & (keptAttributes | _A_NAME_IS_UTF);
    // The mask above drops an execute bit set by the open callback, so this argument alone decides
    // it.
    if (execute)
        stored |= _A_EXEC;
    const uint16_t type = folderCode(compression);
    bool ok = false;
    // Running out of memory is caught here so that the source handle is still closed below.
    try {
        ok = takeInFile(handle, name, type, date, time, stored);
    } catch (const std::bad_alloc &) {
        ok = fail(FCIERR_ALLOC_FAIL);
    }
    int ignored = 0;
    m_cb.close(handle, &ignored, m_cb.pv);
    // Workers do not stay running between calls. The pipeline object remains, since the next file
    // may continue this folder.
    if (m_pipeline)
        m_pipeline->stop();
    if (!ok && m_broken != FCIERR_NONE)
        abandonCabinet();
    return ok;
}

// A file joins the open folder unless the compression changes or the folder
// has reached its threshold (compressed bytes so far plus the bytes waiting
// for the next block or, with LZX, for their block to be complete).
bool Context::takeInFile(INT_PTR handle, const char *name, uint16_t compression, USHORT date, USHORT time,
                         USHORT attribs)
{
    // Each file ends with drainBlocks, so nothing is left in the pipeline to count here.
    const uint64_t waiting = m_pendingFill + (m_lzx ? m_lzx->heldBytes() : 0);
    // Tested only between files, so a file is never split and a folder may end above its
    // threshold. With a threshold of 100000, 90000 compressed and 12000 waiting bytes close the
    // folder; a threshold of 0 gives each file its own.
    const bool folderFull = m_folderCompressed + waiting >= m_ccab.cbFolderThresh;
    if (m_folderOpen && (m_folderCompression != compression || folderFull) && !finishFolder())
        return false;
    if (!m_folderOpen && !openFolder(compression))
        return false;
    const uint64_t start = m_folderBytes;
    if (!readSource(handle) || !drainBlocks())
        return false;
    // Offset and size are uncompressed positions within the folder. After a first file of 40000
    // bytes, a second of 500 gets offset 40000 and size 500.
    const uint32_t size = uint32_t(m_folderBytes - start);
    if (!appendFileRecord(name, uint32_t(start), size, date, time, attribs))
        return false;
    ++m_fileCount;
    if (!checkCabinetSize(estimatedCabinetSize()))
        return false;
    if (m_cb.filePlaced(&m_ccab, const_cast<char *>(name), LONG(size), FALSE, m_cb.pv) == -1)
        return fail(FCIERR_USER_ABORT);
    return true;
}

bool Context::appendFileRecord(const char *name, uint32_t offset, uint32_t size, USHORT date, USHORT time,
                               USHORT attribs)
{
    const size_t nameLength = std::strlen(name);
    uint8_t record[fcifmt::cffile_SIZEOF + fcifmt::maxNameLength + 1] = {};
    fcifmt::put32(record, fcifmt::cffile_UncompressedSize, size);
    fcifmt::put32(record, fcifmt::cffile_FolderOffset, offset);
    // The open folder is not in the list yet, so the list's length is the index it will receive.
    fcifmt::put16(record, fcifmt::cffile_FolderIndex, uint16_t(m_folders.size()));
    fcifmt::put16(record, fcifmt::cffile_Date, date);
    fcifmt::put16(record, fcifmt::cffile_Time, time);
    fcifmt::put16(record, fcifmt::cffile_Attribs, attribs);
    std::memcpy(record + fcifmt::cffile_SIZEOF, name, nameLength + 1);
    const size_t length = fcifmt::cffile_SIZEOF + nameLength + 1;
    if (!writeTo(m_filesTemp.handle, record, length, FCIERR_TEMP_FILE))
        return false;
    m_filesTemp.size += length;
    return true;
}

bool Context::writeTo(INT_PTR handle, const uint8_t *data, size_t length, FCIERROR error)
{
    while (length > 0) {
        const UINT chunk = UINT(std::min(length, writeChunk));
        int err = 0;
        const UINT written = m_cb.write(handle, const_cast<uint8_t *>(data), chunk, &err, m_cb.pv);
        // A short write counts as failure and is not continued. The error argument tells whether a
        // temporary file or the cabinet was being written.
        if (written != chunk)
            return fail(error, err);
        data += chunk;
        length -= chunk;
    }
    return true;
}

// ---------------------------------------------------------- flush calls

bool Context::flushFolder(PFNFCIGETNEXTCABINET nextCabinet, PFNFCISTATUS status)
{
    if (failIfBroken())
        return false;
    m_status = status;
    m_nextCabinet = nextCabinet;
    // Ends the folder early so that the next file starts a new one; without an open folder this
    // succeeds and changes nothing.
    const bool ok = finishFolder();
    if (m_pipeline)
        m_pipeline->stop();
    if (!ok)
        abandonCabinet();
    return ok;
}

bool Context::flushCabinet(bool getNextCabinet, PFNFCIGETNEXTCABINET nextCabinet, PFNFCISTATUS status)
{
    if (failIfBroken())
        return false;
    m_status = status;
    m_nextCabinet = nextCabinet;
    // Nothing added since the last cabinet: there is nothing to write.  A
    // context that never got a file writes a valid cabinet without files.
    if (!m_cabinetStarted && m_cabinetsWritten > 0)
        return true;
    if (!finishFolder() || !writeCabinet()) {
        abandonCabinet();
        return false;
    }
    ++m_cabinetsWritten;
    resetCabinet();
    m_nextCabinetDue = true;
    // The cabinet is already complete here. A refused name makes the call return false but does
    // not break the context, and the next addFile asks again.
    return !getNextCabinet || askForNextCabinet();
}

bool Context::writeCabinet()
{
    const uint64_t size = estimatedCabinetSize();
    if (!checkCabinetSize(size))
        return false;
    // Raised before the cabinet file is created, so an abort from the callback leaves no file to
    // remove.
    if (!raiseStatus(statusCabinet, ULONG(size), ULONG(size)))
        return false;
    std::string path = cabinetPath();
    int err = 0;
    const INT_PTR cab = m_cb.open(path.data(), createFlags, createMode, &err, m_cb.pv);
    if (cab == -1)
        return fail(FCIERR_CAB_FILE, err);
    // This order must match the offsets written in the header and folder records: file records
    // first, then data.
    bool ok = writeCabinetRecords(cab, size) && copyTemp(m_filesTemp, cab) && copyTemp(m_dataTemp, cab);
    err = 0;
    // The close comes first in the condition so that it happens even after a failure; its own
    // error counts only when everything before it worked.
    if (m_cb.close(cab, &err, m_cb.pv) == -1 && ok)
        ok = fail(FCIERR_CAB_FILE, err);
    if (!ok) {
        // a cabinet cut short is worse than none
        int ignored = 0;
        m_cb.remove(path.data(), &ignored, m_cb.pv);
        return false;
    }
    m_previousCabinetSize = size;
    return true;
}

std::string Context::cabinetPath() const
{
    // No separator is inserted, so the path has to end with its own.
    return std::string(m_ccab.szCabPath) + m_ccab.szCab;
}

bool Context::writeCabinetRecords(INT_PTR cab, uint64_t cabinetSize)
{
    const uint64_t header = headerSize();
    // With a plain 36-byte header and two 8-byte folder records, file records start at 52; 60
    // bytes of them put the data at 112.
    const uint64_t filesStart = header + m_folders.size() * folderRecordSize();
    const uint64_t dataStart = filesStart + m_filesTemp.size;
    const bool reserve = header > fcifmt::cfhead_SIZEOF;

    Bytes buffer(header, 0);
    uint8_t *h = buffer.data();
    std::memcpy(h + fcifmt::cfhead_Signature, "MSCF", 4);
    fcifmt::put32(h, fcifmt::cfhead_CabinetSize, uint32_t(cabinetSize));
    fcifmt::put32(h, fcifmt::cfhead_FileOffset, uint32_t(filesStart));
    h[fcifmt::cfhead_MinorVersion] = fcifmt::versionMinor;
    h[fcifmt::cfhead_MajorVersion] = fcifmt::versionMajor;
    fcifmt::put16(h, fcifmt::cfhead_NumFolders, uint16_t(m_folders.size()));
    fcifmt::put16(h, fcifmt::cfhead_NumFiles, uint16_t(m_fileCount));
    fcifmt::put16(h, fcifmt::cfhead_Flags, reserve ? fcifmt::cfheadRESERVE_PRESENT : 0);
    fcifmt::put16(h, fcifmt::cfhead_SetID, m_ccab.setID);
    // The caller counts cabinets from 1; the header counts them from 0.
    fcifmt::put16(h, fcifmt::cfhead_CabinetIndex, uint16_t(m_ccab.iCab > 0 ? m_ccab.iCab - 1 : 0));
    if (reserve) {
        uint8_t *ext = h + fcifmt::cfhead_SIZEOF;
        fcifmt::put16(ext, fcifmt::cfheadext_HeaderReserved, uint16_t(m_ccab.cbReserveCFHeader));
        ext[fcifmt::cfheadext_FolderReserved] = uint8_t(m_ccab.cbReserveCFFolder);
        ext[fcifmt::cfheadext_DataReserved] = uint8_t(m_ccab.cbReserveCFData);
    }
    if (!writeTo(cab, buffer.data(), buffer.size(), FCIERR_CAB_FILE))
        return false;

    const size_t recordSize = folderRecordSize();
    // The loop overwrites just the fixed fields, so each folder's reserve area stays zero.
    buffer.assign(recordSize, 0);
    for (const FolderRecord &folder : m_folders) {
        // Folder offsets were counted from the start of the data temporary file; adding dataStart
        // turns them into cabinet offsets.
        fcifmt::put32(buffer.data(), fcifmt::cffold_DataOffset, uint32_t(dataStart + folder.dataOffset));
        fcifmt::put16(buffer.data(), fcifmt::cffold_NumBlocks, folder.blocks);
        fcifmt::put16(buffer.data(), fcifmt::cffold_CompType, folder.compression);
        if (!writeTo(cab, buffer.data(), recordSize, FCIERR_CAB_FILE))
            return false;
    }
    return true;
}

bool Context::copyTemp(TempFile &temp, INT_PTR cab)
{
    // A cabinet without files may never have had temporary files, so the handle must not be used
    // when the size is zero.
    if (temp.size == 0)
        return true;
    int err = 0;
    // The handle stands at the end after writing, so it is moved back before reading.
    if (m_cb.seek(temp.handle, 0, CABLIB_SEEK_SET, &err, m_cb.pv) != 0)
        return fail(FCIERR_TEMP_FILE, err);
    Bytes buffer(size_t(std::min<uint64_t>(temp.size, copyBufferSize)));
    uint64_t left = temp.size;
    while (left > 0) {
        const UINT want = UINT(std::min<uint64_t>(left, buffer.size()));
        const UINT got = m_cb.read(temp.handle, buffer.data(), want, &err, m_cb.pv);
        // End of file before the recorded size has been read means data is missing, hence an
        // error. Shorter reads are accepted and the loop asks for the rest.
        if (got == callbackFailed || got == 0 || got > want)
            return fail(FCIERR_TEMP_FILE, err);
        if (!writeTo(cab, buffer.data(), got, FCIERR_CAB_FILE))
            return false;
        left -= got;
    }
    return true;
}

} // namespace fci
