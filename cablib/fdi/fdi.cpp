/*
 * fdi.cpp - FDICreate, FDIIsCabinet, FDICopy and FDIDestroy: the reading
 * half of the cabinet library.
 *
 * Stored and MSZIP folders are parsed and inflated here (ISA-L, with zlib
 * for odd blocks, and the previous 32 KB of output as each block's
 * dictionary; see fdi_folder.h and fdi_inflate.h); LZX and Quantum
 * folders go through libmspack.  Where this departs from the published
 * library it is to stay safe with damaged cabinets:
 * - the whole directory is read and checked before the first notification,
 *   so a cabinet whose files lie outside their folders fails before any
 *   target is created;
 * - when a copy fails after the handler opened a target, the target is
 *   closed through the close callback, since the handler will not get the
 *   close-file notification that would have closed it;
 * - files that continue into another cabinet are announced (partial-file
 *   and next-cabinet notifications) but not read across the cabinets: the
 *   copy then fails with FDIERROR_WRONG_CABINET.
 */
#include "cablib/fdi/fdi_cabinet.h"
#include "cablib/fdi/fdi_folder.h"
#include "cablib/fdi/fdi_mspack.h"

#include <cstring>
#include <optional>
#include <string>

namespace fdi {

FDIERROR toFdiError(Status status)
{
    switch (status) {
    case Status::Ok:
        return FDIERROR_NONE;
    case Status::CabinetNotFound:
        return FDIERROR_CABINET_NOT_FOUND;
    case Status::NotACabinet:
        return FDIERROR_NOT_A_CABINET;
    case Status::UnknownVersion:
        return FDIERROR_UNKNOWN_CABINET_VERSION;
    case Status::Truncated:
    case Status::Corrupt:
    case Status::Checksum:
        return FDIERROR_CORRUPT_CABINET;
    case Status::AllocFail:
        return FDIERROR_ALLOC_FAIL;
    case Status::BadCompressionType:
        return FDIERROR_BAD_COMPR_TYPE;
    case Status::DecompressFail:
        return FDIERROR_MDI_FAIL;
    case Status::TargetFile:
        return FDIERROR_TARGET_FILE;
    case Status::WrongCabinet:
        return FDIERROR_WRONG_CABINET;
    case Status::UserAbort:
        return FDIERROR_USER_ABORT;
    }
    return FDIERROR_CORRUPT_CABINET;
}

void Context::fail(Status status) const
{
    if (!erf)
        return;
    erf->erfOper = toFdiError(status);
    erf->erfType = 0;
    erf->fError = TRUE;
}

namespace {

Context *contextOf(HFDI hfdi)
{
    auto *ctx = static_cast<Context *>(hfdi);
    return ctx && ctx->magic == kContextMagic ? ctx : nullptr;
}

// One FDICopy: the cabinet handle, its directory and the decoders, all
// released when the pass ends, whatever its outcome.
class CopyPass {
public:
    CopyPass(const Context &ctx, const char *cabinet, const char *cabPath, PFNFDINOTIFY notify, void *pvUser)
        : m_ctx(ctx), m_notify(notify), m_pvUser(pvUser), m_cabinet(ctx)
    {
        const std::string path = cabPath ? cabPath : "";
        m_path = path + (cabinet ? cabinet : "");
        // The handler may rewrite the path in place, as the published
        // interface lets it, so it gets a buffer of the published size.
        m_cabPath.assign(path.size() + 1 > CB_MAX_CAB_PATH ? path.size() + 1 : CB_MAX_CAB_PATH, '\0');
        std::memcpy(m_cabPath.data(), path.c_str(), path.size());
    }
    ~CopyPass()
    {
        m_decoder.reset();
        m_mspack.reset();
        m_input.reset();
        if (m_hf != -1)
            m_ctx.close(m_hf);
    }

    Status run()
    {
        Status status = openCabinet();
        if (status != Status::Ok)
            return status;
        if ((status = announceCabinet()) != Status::Ok)
            return status;
        for (File &file : m_cabinet.files) {
            if ((status = processFile(file)) != Status::Ok)
                return status;
        }
        return Status::Ok;
    }

private:
    Status openCabinet()
    {
        m_hf = m_ctx.open(m_path.data(), _O_BINARY | _O_RDONLY, _S_IREAD | _S_IWRITE);
        if (m_hf == -1)
            return Status::CabinetNotFound;
        m_input.emplace(m_ctx, m_hf);
        const Status status = m_cabinet.read(*m_input);
        if (status != Status::Ok)
            return status;
        // Files at the front that began in the previous cabinet mean the
        // first folder's data starts in the middle of that cabinet's folder.
        for (const File &file : m_cabinet.files)
            m_firstFolderContinued = m_firstFolderContinued || file.continuedFromPrevious();
        return Status::Ok;
    }

    INT_PTR notify(FDINOTIFICATIONTYPE type, FDINOTIFICATION &n)
    {
        n.pv = m_pvUser;
        n.setID = m_cabinet.header.setID;
        n.iCabinet = m_cabinet.header.cabinetIndex;
        return m_notify(type, &n);
    }

    Status announceCabinet()
    {
        FDINOTIFICATION n{};
        n.psz1 = m_cabinet.nextCabinet;
        n.psz2 = m_cabinet.nextDisk;
        n.psz3 = m_cabPath.data();
        return notify(fdintCABINET_INFO, n) == -1 ? Status::UserAbort : Status::Ok;
    }

    Status processFile(File &file)
    {
        FDINOTIFICATION n{};
        n.psz1 = m_cabinet.nameOf(file);
        if (file.continuedFromPrevious()) {
            n.psz2 = m_cabinet.previousCabinet;
            n.psz3 = m_cabinet.previousDisk;
            return notify(fdintPARTIAL_FILE, n) == -1 ? Status::UserAbort : Status::Ok;
        }
        n.cb = static_cast<LONG>(file.size);
        n.date = file.date;
        n.time = file.time;
        n.attribs = file.attribs;
        n.iFolder = file.folderIndex;
        const INT_PTR hf = notify(fdintCOPY_FILE, n);
        if (hf == -1)
            return Status::UserAbort;
        if (hf == 0)
            return Status::Ok;
        const Status status = extract(file, hf);
        if (status != Status::Ok) {
            m_ctx.close(hf);
            return status;
        }
        FDINOTIFICATION closing{};
        closing.psz1 = m_cabinet.nameOf(file);
        closing.hf = hf;
        closing.date = file.date;
        closing.time = file.time;
        closing.attribs = static_cast<USHORT>(file.attribs & ~_A_EXEC);
        closing.cb = (file.attribs & _A_EXEC) ? 1 : 0;
        closing.iFolder = file.folderIndex;
        const INT_PTR closed = notify(fdintCLOSE_FILE_INFO, closing);
        return closed == FALSE || closed == -1 ? Status::UserAbort : Status::Ok;
    }

    Status extract(const File &file, INT_PTR hf)
    {
        if (file.continuedToNext())
            return needNextCabinet();
        const uint16_t index = m_cabinet.folderOf(file);
        if (index == 0 && m_firstFolderContinued)
            return Status::WrongCabinet;
        if (!chargeSkippedOutput(file, index))
            return Status::Corrupt;
        const Folder &folder = m_cabinet.folders[index];
        if (MspackExtractor::handles(folder.compression)) {
            if (!m_mspack)
                m_mspack.emplace(m_ctx, m_path.c_str());
            return m_mspack->extract(file, index, hf);
        }
        if (!FolderDecoder::handles(folder.compression))
            return Status::BadCompressionType;
        return extractNative(file, index, hf);
    }

    // Output decoded only to reach a file is bounded: a file listed before
    // the one it follows in its folder makes the folder decode again from
    // its start, and a damaged directory of many files in reverse order would
    // otherwise keep the decoder busy for hours.  Writers list files in
    // folder order, so a real cabinet stays far below the bound.
    bool chargeSkippedOutput(const File &file, uint16_t index)
    {
        static constexpr uint64_t kAllowance = 8;
        static constexpr uint64_t kFloor = 16u << 20;
        if (m_capacity == 0) {
            for (const Folder &folder : m_cabinet.folders)
                m_capacity += uint64_t{folder.blockCount} * kMaxBlockOutput;
        }
        const bool forward = index == m_lastFolder && file.folderOffset >= m_lastEnd;
        m_skipped += forward ? file.folderOffset - m_lastEnd : file.folderOffset;
        m_lastFolder = index;
        m_lastEnd = uint64_t{file.folderOffset} + file.size;
        return m_skipped <= kAllowance * m_capacity + kFloor;
    }

    Status needNextCabinet()
    {
        FDINOTIFICATION n{};
        n.psz1 = m_cabinet.nextCabinet;
        n.psz2 = m_cabinet.nextDisk;
        n.psz3 = m_cabPath.data();
        n.fdie = FDIERROR_NONE;
        if (notify(fdintNEXT_CABINET, n) == -1)
            return Status::UserAbort;
        return Status::WrongCabinet;
    }

    Status extractNative(const File &file, uint16_t index, INT_PTR hf)
    {
        const Folder &folder = m_cabinet.folders[index];
        if (!m_decoder) {
            const bool continues = (m_cabinet.header.flags & cfheadNEXT_CABINET) != 0;
            m_decoder.emplace(m_ctx, *m_input, m_cabinet.dataReserve, continues);
        }
        // Going back in a folder means decoding it again from its start.
        if (m_decoder->folder() != &folder || file.folderOffset < m_spanStart) {
            const bool isLast = index + 1u == m_cabinet.folders.size();
            const Status status = m_decoder->start(folder, isLast);
            if (status != Status::Ok)
                return status;
            m_span = nullptr;
            m_spanStart = m_spanSize = 0;
        }
        uint32_t at = file.folderOffset;
        uint32_t left = file.size;
        while (left > 0) {
            const uint32_t spanEnd = m_spanStart + static_cast<uint32_t>(m_spanSize);
            if (at >= m_spanStart && at < spanEnd) {
                const uint32_t n = spanEnd - at < left ? spanEnd - at : left;
                const UINT done = m_ctx.write(hf, const_cast<uint8_t *>(m_span + (at - m_spanStart)), n);
                if (done != n)
                    return Status::TargetFile;
                at += n;
                left -= n;
                continue;
            }
            m_spanStart = m_decoder->position();
            const Status status = m_decoder->produce(m_span, m_spanSize);
            if (status != Status::Ok)
                return status;
            if (m_spanSize == 0)
                return Status::Corrupt; // the folder ends before the file does
        }
        return Status::Ok;
    }

    const Context &m_ctx;
    PFNFDINOTIFY m_notify;
    void *m_pvUser;
    std::string m_path;
    std::string m_cabPath;
    INT_PTR m_hf = -1;
    std::optional<Input> m_input;
    Cabinet m_cabinet;
    bool m_firstFolderContinued = false;
    std::optional<FolderDecoder> m_decoder;
    std::optional<MspackExtractor> m_mspack;
    uint64_t m_capacity = 0;
    uint64_t m_skipped = 0;
    int m_lastFolder = -1;
    uint64_t m_lastEnd = 0;
    const uint8_t *m_span = nullptr;
    uint32_t m_spanStart = 0;
    size_t m_spanSize = 0;
};

// Reads exactly size bytes from the handle's current position.
bool readExactly(const Context &ctx, INT_PTR hf, uint8_t *dst, UINT size)
{
    UINT done = 0;
    while (done < size) {
        const UINT got = ctx.read(hf, dst + done, size - done);
        if (got == 0 || got == static_cast<UINT>(-1) || got > size - done)
            return false;
        done += got;
    }
    return true;
}

} // namespace
} // namespace fdi

using namespace fdi;

extern "C" {

CABLIB_API HFDI DIAMONDAPI FDICreate(PFNALLOC pfnalloc, PFNFREE pfnfree, PFNOPEN pfnopen, PFNREAD pfnread,
                                      PFNWRITE pfnwrite, PFNCLOSE pfnclose, PFNSEEK pfnseek, int /*cpuType*/,
                                      PERF perf)
{
    auto refuse = [perf](FDIERROR error) -> HFDI {
        if (perf) {
            perf->erfOper = error;
            perf->erfType = 0;
            perf->fError = TRUE;
        }
        return nullptr;
    };
    if (!pfnalloc || !pfnfree)
        return refuse(FDIERROR_ALLOC_FAIL);
    // The file callbacks are needed only by the calls that use them, as in
    // the platform's library: a client that only asks FDIIsCabinet may leave
    // open and write out.  Each call checks for what it uses, so nothing is
    // called through a null pointer.
    void *memory = pfnalloc(sizeof(Context));
    if (!memory)
        return refuse(FDIERROR_ALLOC_FAIL);
    auto *ctx = new (memory) Context;
    ctx->alloc = pfnalloc;
    ctx->free = pfnfree;
    ctx->open = pfnopen;
    ctx->read = pfnread;
    ctx->write = pfnwrite;
    ctx->close = pfnclose;
    ctx->seek = pfnseek;
    ctx->erf = perf;
    return ctx;
}

CABLIB_API BOOL DIAMONDAPI FDIIsCabinet(HFDI hfdi, INT_PTR hf, PFDICABINETINFO pfdici)
{
    const Context *ctx = contextOf(hfdi);
    if (!ctx)
        return FALSE;
    if (!ctx->read) {
        ctx->fail(Status::CabinetNotFound);
        return FALSE;
    }
    // Only the fixed header is read, straight from the handle, so that the
    // caller's handle moves no further than the header.
    uint8_t buf[cfhead_SIZEOF];
    if (!readExactly(*ctx, hf, buf, sizeof buf) || std::memcmp(buf, "MSCF", 4) != 0) {
        ctx->fail(Status::NotACabinet);
        return FALSE;
    }
    if (buf[cfhead_MajorVersion] != 1) {
        ctx->fail(Status::UnknownVersion);
        return FALSE;
    }
    if (pfdici) {
        const uint16_t flags = readU16(buf + cfhead_Flags);
        pfdici->cbCabinet = static_cast<LONG>(readU32(buf + cfhead_CabinetSize));
        pfdici->cFolders = readU16(buf + cfhead_NumFolders);
        pfdici->cFiles = readU16(buf + cfhead_NumFiles);
        pfdici->setID = readU16(buf + cfhead_SetID);
        pfdici->iCabinet = readU16(buf + cfhead_CabinetIndex);
        pfdici->fReserve = (flags & cfheadRESERVE_PRESENT) ? TRUE : FALSE;
        pfdici->hasprev = (flags & cfheadPREV_CABINET) ? TRUE : FALSE;
        pfdici->hasnext = (flags & cfheadNEXT_CABINET) ? TRUE : FALSE;
    }
    return TRUE;
}

CABLIB_API BOOL DIAMONDAPI FDICopy(HFDI hfdi, char *pszCabinet, char *pszCabPath, int /*flags*/,
                                    PFNFDINOTIFY pfnfdin, PFNFDIDECRYPT /*pfnfdid*/, void *pvUser)
{
    const Context *ctx = contextOf(hfdi);
    if (!ctx)
        return FALSE;
    if (!pfnfdin) {
        ctx->fail(Status::UserAbort);
        return FALSE;
    }
    if (!ctx->open || !ctx->read || !ctx->seek || !ctx->close) {
        ctx->fail(Status::CabinetNotFound);
        return FALSE;
    }
    // Files are written through the client's write callback.
    if (!ctx->write) {
        ctx->fail(Status::TargetFile);
        return FALSE;
    }
    Status status = Status::Ok;
    try {
        CopyPass pass(*ctx, pszCabinet, pszCabPath, pfnfdin, pvUser);
        status = pass.run();
    } catch (const std::bad_alloc &) {
        status = Status::AllocFail;
    }
    if (status != Status::Ok) {
        ctx->fail(status);
        return FALSE;
    }
    return TRUE;
}

CABLIB_API BOOL DIAMONDAPI FDIDestroy(HFDI hfdi)
{
    Context *ctx = contextOf(hfdi);
    if (!ctx)
        return FALSE;
    const PFNFREE release = ctx->free;
    ctx->magic = 0;
    ctx->~Context();
    release(ctx);
    return TRUE;
}

} // extern "C"
