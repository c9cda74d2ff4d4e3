/*
 * fci.cpp - the FCI entry points of cabinet.so: build one cabinet from
 * files read through the caller's callbacks.
 *
 * What this FCI does, where the published interface leaves room:
 * - Compression: tcompTYPE_NONE, tcompTYPE_MSZIP and tcompTYPE_LZX with
 *   windows of 2^15 to 2^21 bytes.  Every other code (Quantum, other LZX
 *   windows, tcompBAD, unknown numbers) fails with FCIERR_BAD_COMPR_TYPE.
 *   MSZIP blocks use the previous block of the same folder as deflate
 *   history, which every MSZIP reader supports.  An LZX folder is one
 *   stream, so a change of window starts a new folder.
 * - One cabinet per flush, never a set: data that would make the cabinet
 *   larger than CCAB.cb makes FCI ask the next-cabinet callback, as the
 *   interface demands, and then fail - with FCIERR_USER_ABORT when the
 *   callback refuses, with FCIERR_CAB_FORMAT_LIMIT when it agrees.  A cb of
 *   0 means the format's own limit.  After FCIFlushCabinet further files go
 *   to a new, separate cabinet, named by the next-cabinet callback.
 * - Folders: a new folder starts before a file when the compression code
 *   changes or the open folder's compressed bytes (plus those waiting for a
 *   block) have reached CCAB.cbFolderThresh.
 * - Stored names are bytes, passed through as given (1 to 255 of them).
 *   The UTF-8 name attribute (_A_NAME_IS_UTF) is set only when the
 *   attributes from the open-information callback include it; fExecute
 *   adds _A_EXEC; of the other attributes read-only, hidden, system and
 *   archive are kept.
 * - The header's cabinet number is CCAB.iCab - 1: callers count from 1, the
 *   format from 0.
 * - Format limits (65535 files or folders per cabinet, a folder's 65535
 *   blocks, reserve sizes, name lengths) fail with FCIERR_CAB_FORMAT_LIMIT.
 * - fFailOnIncompressible and iDisk are accepted and not used.
 * - Worker threads compress MSZIP blocks, but every callback runs on the
 *   calling thread, and no thread outlives the call that started it.  LZX
 *   is compressed on the calling thread: its state passes from block to
 *   block of a folder.
 */
#include <new>

#include "cablib/fci/fci_context.h"
#include "platform/cabinet/fdifci.h"

namespace {

fci::Context *contextOf(HFCI hfci)
{
    return static_cast<fci::Context *>(hfci);
}

void setError(PERF perf, FCIERROR error)
{
    if (!perf)
        return;
    perf->erfOper = error;
    perf->erfType = 0;
    perf->fError = TRUE;
}

} // namespace

extern "C" {

CABLIB_API HFCI DIAMONDAPI FCICreate(PERF perf, PFNFCIFILEPLACED pfnfcifp, PFNFCIALLOC pfna, PFNFCIFREE pfnf,
                                      PFNFCIOPEN pfnopen, PFNFCIREAD pfnread, PFNFCIWRITE pfnwrite,
                                      PFNFCICLOSE pfnclose, PFNFCISEEK pfnseek, PFNFCIDELETE pfndelete,
                                      PFNFCIGETTEMPFILE pfnfcigtf, PCCAB pccab, void *pv)
{
    if (perf) {
        perf->erfOper = FCIERR_NONE;
        perf->erfType = 0;
        perf->fError = FALSE;
    }
    if (!pfnfcifp || !pfna || !pfnf || !pfnopen || !pfnread || !pfnwrite || !pfnclose || !pfnseek || !pfndelete
        || !pfnfcigtf || !pccab) {
        setError(perf, FCIERR_ALLOC_FAIL); // no context can be made without them
        return nullptr;
    }
    void *memory = pfna(sizeof(fci::Context));
    if (!memory) {
        setError(perf, FCIERR_ALLOC_FAIL);
        return nullptr;
    }
    const fci::Callbacks callbacks{pfnfcifp, pfna, pfnf, pfnopen, pfnread, pfnwrite,
                                   pfnclose, pfnseek, pfndelete, pfnfcigtf, pv};
    auto *context = new (memory) fci::Context(perf, callbacks, *pccab);
    if (!context->validateParameters()) {
        context->~Context();
        pfnf(memory);
        return nullptr;
    }
    return context;
}

CABLIB_API BOOL DIAMONDAPI FCIAddFile(HFCI hfci, char *pszSourceFile, char *pszFileName, BOOL fExecute,
                                       PFNFCIGETNEXTCABINET pfnfcignc, PFNFCISTATUS pfnfcis,
                                       PFNFCIGETOPENINFO pfnfcigoi, TCOMP typeCompress)
{
    fci::Context *context = contextOf(hfci);
    if (!context)
        return FALSE;
    try {
        return context->addFile(pszSourceFile, pszFileName, fExecute != FALSE, pfnfcignc, pfnfcis, pfnfcigoi,
                                typeCompress);
    } catch (const std::bad_alloc &) {
        return context->failOutOfMemory();
    }
}

CABLIB_API BOOL DIAMONDAPI FCIFlushFolder(HFCI hfci, PFNFCIGETNEXTCABINET pfnfcignc, PFNFCISTATUS pfnfcis)
{
    fci::Context *context = contextOf(hfci);
    if (!context)
        return FALSE;
    try {
        return context->flushFolder(pfnfcignc, pfnfcis);
    } catch (const std::bad_alloc &) {
        return context->failOutOfMemory();
    }
}

CABLIB_API BOOL DIAMONDAPI FCIFlushCabinet(HFCI hfci, BOOL fGetNextCab, PFNFCIGETNEXTCABINET pfnfcignc,
                                            PFNFCISTATUS pfnfcis)
{
    fci::Context *context = contextOf(hfci);
    if (!context)
        return FALSE;
    try {
        return context->flushCabinet(fGetNextCab != FALSE, pfnfcignc, pfnfcis);
    } catch (const std::bad_alloc &) {
        return context->failOutOfMemory();
    }
}

// Deletes whatever temporary files a failed or unfinished build left and
// hands the context's memory back to the caller's free.
CABLIB_API BOOL DIAMONDAPI FCIDestroy(HFCI hfci)
{
    fci::Context *context = contextOf(hfci);
    if (!context)
        return FALSE;
    PFNFCIFREE release = context->callbacks().free;
    context->~Context();
    release(context);
    return TRUE;
}

} // extern "C"
