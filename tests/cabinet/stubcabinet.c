/*
 * A stand-in for cabinet.so with only the FCI entry points.  It writes no
 * cabinet: FCIAddFile asks the open-information callback about the source,
 * as a real library does, and appends one line to the file named by
 * QUILLBOX_STUB_LOG: "<compression code> <attributes> <stored name in hex>".
 * With QUILLBOX_STUB_FAIL set to a number, FCIAddFile fails with that
 * operation error instead.  Having no FDI entry points, it also stands for a
 * module that is present but not a cabinet library.
 */
#include "platform/cabinet/fdifci.h"

#include <stdio.h>
#include <stdlib.h>

typedef struct {
    PERF erf;
    PFNFCICLOSE close;
    void *pv;
} StubContext;

__attribute__((visibility("default"))) HFCI FCICreate(PERF perf, PFNFCIFILEPLACED placed, PFNFCIALLOC alloc,
                                                      PFNFCIFREE release, PFNFCIOPEN open, PFNFCIREAD read,
                                                      PFNFCIWRITE write, PFNFCICLOSE close, PFNFCISEEK seek,
                                                      PFNFCIDELETE remove, PFNFCIGETTEMPFILE temp, PCCAB ccab,
                                                      void *pv)
{
    (void)placed, (void)alloc, (void)release, (void)open, (void)read, (void)write, (void)seek, (void)remove,
        (void)temp, (void)ccab;
    StubContext *context = calloc(1, sizeof *context);
    if (!context)
        return NULL;
    context->erf = perf;
    context->close = close;
    context->pv = pv;
    return context;
}

__attribute__((visibility("default"))) BOOL FCIAddFile(HFCI hfci, char *source, char *name, BOOL execute,
                                                       PFNFCIGETNEXTCABINET next, PFNFCISTATUS status,
                                                       PFNFCIGETOPENINFO openInfo, TCOMP code)
{
    (void)execute, (void)next, (void)status;
    StubContext *context = hfci;
    const char *fail = getenv("QUILLBOX_STUB_FAIL");
    if (fail && *fail) {
        context->erf->erfOper = atoi(fail);
        context->erf->fError = TRUE;
        return FALSE;
    }
    USHORT date = 0, time = 0, attribs = 0;
    int err = 0;
    INT_PTR handle = openInfo(source, &date, &time, &attribs, &err, context->pv);
    if (handle == -1) {
        context->erf->erfOper = FCIERR_OPEN_SRC;
        context->erf->fError = TRUE;
        return FALSE;
    }
    context->close(handle, &err, context->pv);
    const char *logPath = getenv("QUILLBOX_STUB_LOG");
    FILE *log = logPath ? fopen(logPath, "a") : NULL;
    if (log) {
        fprintf(log, "%u %u ", (unsigned)code, (unsigned)attribs);
        for (const unsigned char *p = (const unsigned char *)name; *p; ++p)
            fprintf(log, "%02x", *p);
        fputc('\n', log);
        fclose(log);
    }
    return TRUE;
}

__attribute__((visibility("default"))) BOOL FCIFlushCabinet(HFCI hfci, BOOL getNext, PFNFCIGETNEXTCABINET next,
                                                            PFNFCISTATUS status)
{
    (void)hfci, (void)getNext, (void)next, (void)status;
    return TRUE;
}

__attribute__((visibility("default"))) BOOL FCIDestroy(HFCI hfci)
{
    free(hfci);
    return TRUE;
}
