/* Lists, extracts and builds cabinets through the system's cabinet.dll, for
 * comparing our cabinet library with it.
 *
 *   cabtool list CABINET              one "name<TAB>size" line per file
 *   cabtool extract CABINET FOLDER    every file into FOLDER (names flat)
 *   cabtool build CABINET none|mszip FILE...
 *
 * Paths are Windows paths.  Exit code 0 on success. */
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <fdi.h>
#include <fci.h>

/* Set by main before readCabinet runs and read by notify; FDICopy is given no user pointer, so
   file scope carries them. `g_folder` stays null when listing, where notify returns before using
   it. */
static const char *g_folder;
static int g_listOnly;
static int g_failed;

static void *DIAMONDAPI memAlloc(ULONG cb) { return malloc(cb); }
static void DIAMONDAPI memFree(void *p) { free(p); }

/* The library's own flags lack a promise of binary mode, so _O_BINARY is added: in text mode the C
   runtime would translate line ends and corrupt cabinet data. */
static INT_PTR DIAMONDAPI fdiOpen(char *name, int flags, int mode) { return _open(name, flags | _O_BINARY, mode); }
/* A failed _read returns -1, which becomes 0xFFFFFFFF as a UINT, the value FDI takes as an error. */
static UINT DIAMONDAPI fdiRead(INT_PTR hf, void *pv, UINT cb) { return (UINT)_read((int)hf, pv, cb); }
static UINT DIAMONDAPI fdiWrite(INT_PTR hf, void *pv, UINT cb) { return (UINT)_write((int)hf, pv, cb); }
static int DIAMONDAPI fdiClose(INT_PTR hf) { return _close((int)hf); }
static LONG DIAMONDAPI fdiSeek(INT_PTR hf, LONG dist, int seektype) { return _lseek((int)hf, dist, seektype); }

/* FDICopy calls this for each step. For fdintCOPY_FILE the answer decides what happens: 0 skips
   the file, -1 stops the whole copy, and another value is the handle the data is written to. */
static INT_PTR DIAMONDAPI notify(FDINOTIFICATIONTYPE type, PFDINOTIFICATION info)
{
    char path[MAX_PATH * 2];
    switch (type) {
    case fdintCOPY_FILE:
        if (g_listOnly) {
            printf("%s\t%ld\n", info->psz1, (long)info->cb);
            /* Skipping every file makes a listing: names and sizes are printed, nothing is
               unpacked. */
            return 0;
        }
        snprintf(path, sizeof path, "%s\\%s", g_folder, info->psz1);
        {
            INT_PTR hf = _open(path, _O_BINARY | _O_CREAT | _O_WRONLY | _O_TRUNC, _S_IREAD | _S_IWRITE);
            if (hf < 0)
                g_failed = 1;
            return hf;
        }
    case fdintCLOSE_FILE_INFO:
        /* The handle opened above comes back here once its data is written, and closing it is this
           callback's job. The stored date is not applied, so a file keeps its time of extraction. */
        _close((int)info->hf);
        return TRUE;
    default:
        return 0;
    }
}

/* Returns 0 on success, 1 when copying fails, 2 for an unusable path and 3 when no FDI context can
   be made; main passes this on as the exit code. */
static int readCabinet(const char *cabinet)
{
    char path[MAX_PATH];
    const char *slash = strrchr(cabinet, '\\');
    ERF erf;
    HFDI hfdi;
    BOOL ok;
    /* FDICopy wants name and folder apart, the folder with its closing backslash: C:\t\a.cab
       becomes "a.cab" and "C:\t\", 5 characters. A path without a backslash is refused, and `>=`
       keeps room for the final null. */
    if (!slash || (size_t)(slash - cabinet + 1) >= sizeof path)
        return 2;
    memcpy(path, cabinet, (size_t)(slash - cabinet + 1));
    path[slash - cabinet + 1] = 0;
    hfdi = FDICreate(memAlloc, memFree, fdiOpen, fdiRead, fdiWrite, fdiClose, fdiSeek, cpuUNKNOWN, &erf);
    if (!hfdi)
        return 3;
    ok = FDICopy(hfdi, (char *)slash + 1, path, 0, notify, NULL, NULL);
    FDIDestroy(hfdi);
    if (!ok) {
        /* `erf` belongs to this function, so it can still be read after FDIDestroy. */
        fprintf(stderr, "FDICopy failed: %d\n", erf.erfOper);
        return 1;
    }
    return g_failed;
}

static int DIAMONDAPI filePlaced(PCCAB ccab, char *name, LONG cb, BOOL continuation, void *pv)
{
    (void)ccab; (void)name; (void)cb; (void)continuation; (void)pv;
    return 0;
}
/* The FCI callbacks differ from the FDI ones in reporting errno through `err`, which is written
   only on failure. */
static INT_PTR DIAMONDAPI fciOpen(char *name, int flags, int mode, int *err, void *pv)
{
    int hf = _open(name, flags | _O_BINARY, mode);
    (void)pv;
    if (hf < 0)
        *err = errno;
    return hf;
}
static UINT DIAMONDAPI fciRead(INT_PTR hf, void *mem, UINT cb, int *err, void *pv)
{
    int n = _read((int)hf, mem, cb);
    (void)pv;
    if (n < 0)
        *err = errno;
    return (UINT)n;
}
static UINT DIAMONDAPI fciWrite(INT_PTR hf, void *mem, UINT cb, int *err, void *pv)
{
    int n = _write((int)hf, mem, cb);
    (void)pv;
    if (n < 0)
        *err = errno;
    return (UINT)n;
}
static int DIAMONDAPI fciClose(INT_PTR hf, int *err, void *pv) { (void)err; (void)pv; return _close((int)hf); }
static LONG DIAMONDAPI fciSeek(INT_PTR hf, LONG dist, int seektype, int *err, void *pv)
{
    (void)err; (void)pv;
    return _lseek((int)hf, dist, seektype);
}
static int DIAMONDAPI fciDelete(char *name, int *err, void *pv) { (void)err; (void)pv; return remove(name); }
static BOOL DIAMONDAPI tempFile(char *buffer, int size, void *pv)
{
    char folder[MAX_PATH];
    char name[MAX_PATH];
    (void)pv;
    /* FCI creates the file itself and refuses one that exists. */
    if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "fci", 0, name))
        return FALSE;
    /* GetTempFileNameA with 0 as its number creates an empty file to claim the name, so it is
       deleted again. */
    DeleteFileA(name);
    /* `size` counts the final null, so a name of exactly `size` characters is already too long. */
    if ((int)strlen(name) >= size)
        return FALSE;
    strcpy(buffer, name);
    return TRUE;
}
/* FALSE would abort the build if FCI asked for a further cabinet; the limits set in buildCabinet
   keep everything in one. */
static BOOL DIAMONDAPI nextCabinet(PCCAB ccab, ULONG previous, void *pv) { (void)ccab; (void)previous; (void)pv; return FALSE; }
static LONG DIAMONDAPI progress(UINT type, ULONG cb1, ULONG cb2, void *pv) { (void)type; (void)cb1; (void)cb2; (void)pv; return 0; }
/* Gives FCI the file's date and attributes along with an open handle, which FCI later closes
   through fciClose. */
static INT_PTR DIAMONDAPI openInfo(char *name, USHORT *date, USHORT *time, USHORT *attribs, int *err, void *pv)
{
    FILETIME written, local;
    int hf = _open(name, _O_RDONLY | _O_BINARY);
    (void)pv;
    if (hf < 0) {
        *err = errno;
        return -1;
    }
    GetFileTime((HANDLE)_get_osfhandle(hf), NULL, NULL, &written);
    /* Cabinets keep DOS dates in local time, while GetFileTime gives UTC. */
    FileTimeToLocalFileTime(&written, &local);
    FileTimeToDosDateTime(&local, date, time);
    *attribs = _A_ARCH;
    return hf;
}

static int buildCabinet(const char *cabinet, const char *type, int count, char **files)
{
    CCAB ccab;
    ERF erf;
    HFCI hfci;
    const char *slash = strrchr(cabinet, '\\');
    /* Anything but "mszip" means no compression. */
    TCOMP compression = strcmp(type, "mszip") == 0 ? tcompTYPE_MSZIP : tcompTYPE_NONE;
    int i;
    if (!slash || (size_t)(slash - cabinet + 1) >= sizeof ccab.szCabPath)
        return 2;
    memset(&ccab, 0, sizeof ccab);
    /* The largest signed 32-bit value, 2147483647 bytes, for both limits, so that neither the
       cabinet nor a folder in it is split for size. */
    ccab.cb = 0x7FFFFFFF;
    ccab.cbFolderThresh = 0x7FFFFFFF;
    ccab.iCab = 1;
    ccab.iDisk = 1;
    ccab.setID = 1616;
    memcpy(ccab.szCabPath, cabinet, (size_t)(slash - cabinet + 1));
    strcpy(ccab.szCab, slash + 1);
    /* FCI keeps using `erf` and `ccab` through the context, so both must live until FCIDestroy. */
    hfci = FCICreate(&erf, filePlaced, memAlloc, memFree, fciOpen, fciRead, fciWrite, fciClose, fciSeek, fciDelete,
                     tempFile, &ccab, NULL);
    if (!hfci)
        return 3;
    for (i = 0; i < count; ++i) {
        /* Only the part after the last backslash is stored: C:\t\b.wav goes in as "b.wav". Inputs
           from different folders can therefore end up under the same name. */
        const char *stored = strrchr(files[i], '\\');
        if (!FCIAddFile(hfci, files[i], (char *)(stored ? stored + 1 : files[i]), FALSE, nextCabinet, progress,
                        openInfo, compression)) {
            fprintf(stderr, "FCIAddFile %s failed: %d\n", files[i], erf.erfOper);
            FCIDestroy(hfci);
            return 1;
        }
    }
    /* FCIAddFile only gathers data; the cabinet is completed here, so this must come after the
       last file and before FCIDestroy. */
    if (!FCIFlushCabinet(hfci, FALSE, nextCabinet, progress)) {
        fprintf(stderr, "FCIFlushCabinet failed: %d\n", erf.erfOper);
        FCIDestroy(hfci);
        return 1;
    }
    FCIDestroy(hfci);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "list") == 0) {
        g_listOnly = 1;
        return readCabinet(argv[2]);
    }
    if (argc == 4 && strcmp(argv[1], "extract") == 0) {
        g_folder = argv[3];
        return readCabinet(argv[2]);
    }
    /* Four arguments come before the files, so argc of 5 means one file, and at least one is
       required. */
    if (argc >= 5 && strcmp(argv[1], "build") == 0)
        return buildCabinet(argv[2], argv[3], argc - 4, argv + 4);
    fprintf(stderr, "usage: cabtool list|extract|build ...\n");
    return 2;
}
