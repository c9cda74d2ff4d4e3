/*
 * fdifci.h - the FDI (reading) and FCI (writing) interface of Quillbox's
 * cabinet library, cabinet.so.
 *
 * The records, callback forms, constants and entry points are those of the
 * published Microsoft cabinet SDK, with the Windows integer sizes kept on
 * every platform (LONG, ULONG and UINT 32 bits, USHORT 16, BOOL an int,
 * INT_PTR and handles pointer-sized), so that a caller written against the
 * published headers works with this library unchanged.  The library does no
 * file access of its own: every byte it reads or writes passes through the
 * caller's callbacks, and a handle is whatever the caller's open returns
 * (-1 means failure).
 *
 * Open flags and seek origins keep the published C run-time values, which
 * is why callers test the create bit 0x100 rather than O_CREAT.
 */
#ifndef QUILLBOX_FDIFCI_H
#define QUILLBOX_FDIFCI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define CABLIB_API __attribute__((visibility("default")))
#else
#define CABLIB_API
#endif
#define DIAMONDAPI

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t USHORT;
typedef uint32_t UINT;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef intptr_t INT_PTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* C run-time open flags, as the library passes them to the open callbacks. */
#define _O_RDONLY 0x0000
#define _O_WRONLY 0x0001
#define _O_RDWR 0x0002
#define _O_APPEND 0x0008
#define _O_CREAT 0x0100
#define _O_TRUNC 0x0200
#define _O_EXCL 0x0400
#define _O_BINARY 0x8000
#define _O_SEQUENTIAL 0x0020
/* permission mode, passed with _O_CREAT */
#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080

/* seek origins (the same numbers as SEEK_SET, SEEK_CUR, SEEK_END) */
#define CABLIB_SEEK_SET 0
#define CABLIB_SEEK_CUR 1
#define CABLIB_SEEK_END 2

/* file attributes stored in the cabinet */
#define _A_RDONLY 0x01
#define _A_HIDDEN 0x02
#define _A_SYSTEM 0x04
#define _A_ARCH 0x20
#define _A_EXEC 0x40
#define _A_NAME_IS_UTF 0x80

#define CB_MAX_CHUNK 32768U
#define CB_MAX_DISK 0x7fffffffL
#define CB_MAX_FILENAME 256
#define CB_MAX_CABINET_NAME 256
#define CB_MAX_CAB_PATH 256
#define CB_MAX_DISK_NAME 256

/* ------------------------------------------------------------------ common */

/* The error record.  erfOper holds an FDIERROR or FCIERROR value, erfType
 * an optional C run-time errno, fError is TRUE after a failure. */
typedef struct {
    int erfOper;
    int erfType;
    BOOL fError;
} ERF, *PERF;

/* Compression codes: type in bits 0-3, LZX window (power of two) in 8-12,
 * Quantum level in 4-7 and memory in 8-12. */
typedef USHORT TCOMP;
#define tcompMASK_TYPE 0x000F
#define tcompTYPE_NONE 0x0000
#define tcompTYPE_MSZIP 0x0001
#define tcompTYPE_QUANTUM 0x0002
#define tcompTYPE_LZX 0x0003
#define tcompBAD 0x000F
#define tcompMASK_LZX_WINDOW 0x1F00
#define tcompLZX_WINDOW_LO 0x0F00
#define tcompLZX_WINDOW_HI 0x1500
#define tcompSHIFT_LZX_WINDOW 8
#define tcompMASK_QUANTUM_LEVEL 0x00F0
#define tcompQUANTUM_LEVEL_LO 0x0010
#define tcompQUANTUM_LEVEL_HI 0x0070
#define tcompSHIFT_QUANTUM_LEVEL 4
#define tcompMASK_QUANTUM_MEM 0x1F00
#define tcompQUANTUM_MEM_LO 0x0A00
#define tcompQUANTUM_MEM_HI 0x1500
#define tcompSHIFT_QUANTUM_MEM 8
#define tcompMASK_RESERVED 0xE000

#define CompressionTypeFromTCOMP(tc) ((tc) & tcompMASK_TYPE)
#define CompressionLevelFromTCOMP(tc) (((tc) & tcompMASK_QUANTUM_LEVEL) >> tcompSHIFT_QUANTUM_LEVEL)
#define CompressionMemoryFromTCOMP(tc) (((tc) & tcompMASK_QUANTUM_MEM) >> tcompSHIFT_QUANTUM_MEM)
#define TCOMPfromTypeLevelMemory(t, l, m) (((m) << tcompSHIFT_QUANTUM_MEM) | ((l) << tcompSHIFT_QUANTUM_LEVEL) | (t))
#define LZXCompressionWindowFromTCOMP(tc) (((tc) & tcompMASK_LZX_WINDOW) >> tcompSHIFT_LZX_WINDOW)
#define TCOMPfromLZXWindow(w) (((w) << tcompSHIFT_LZX_WINDOW) | (tcompTYPE_LZX))

/* ---------------------------------------------------------------------- FDI */

typedef enum {
    FDIERROR_NONE,
    FDIERROR_CABINET_NOT_FOUND,
    FDIERROR_NOT_A_CABINET,
    FDIERROR_UNKNOWN_CABINET_VERSION,
    FDIERROR_CORRUPT_CABINET,
    FDIERROR_ALLOC_FAIL,
    FDIERROR_BAD_COMPR_TYPE,
    FDIERROR_MDI_FAIL,
    FDIERROR_TARGET_FILE,
    FDIERROR_RESERVE_MISMATCH,
    FDIERROR_WRONG_CABINET,
    FDIERROR_USER_ABORT,
    FDIERROR_EOF
} FDIERROR;

typedef void *HFDI;

typedef struct {
    LONG cbCabinet;  /* total length of the cabinet file */
    USHORT cFolders; /* count of folders in the cabinet */
    USHORT cFiles;   /* count of files in the cabinet */
    USHORT setID;
    USHORT iCabinet; /* number of this cabinet in its set */
    BOOL fReserve;   /* TRUE when the header has a reserved area */
    BOOL hasprev;
    BOOL hasnext;
} FDICABINETINFO, *PFDICABINETINFO;

typedef enum { fdidtNEW_CABINET, fdidtNEW_FOLDER, fdidtDECRYPT } FDIDECRYPTTYPE;

typedef struct {
    FDIDECRYPTTYPE fdidt;
    void *pvUser;
    union {
        struct {
            void *pHeaderReserve;
            USHORT cbHeaderReserve;
            USHORT setID;
            int iCabinet;
        } cabinet;
        struct {
            void *pFolderReserve;
            USHORT cbFolderReserve;
            USHORT iFolder;
        } folder;
        struct {
            void *pDataReserve;
            USHORT cbDataReserve;
            void *pbData;
            USHORT cbData;
            BOOL fSplit;
            USHORT cbPartial;
        } decrypt;
    };
} FDIDECRYPT, *PFDIDECRYPT;

typedef void *(DIAMONDAPI *PFNALLOC)(ULONG cb);
typedef void(DIAMONDAPI *PFNFREE)(void *pv);
typedef INT_PTR(DIAMONDAPI *PFNOPEN)(char *pszFile, int oflag, int pmode);
typedef UINT(DIAMONDAPI *PFNREAD)(INT_PTR hf, void *pv, UINT cb);
typedef UINT(DIAMONDAPI *PFNWRITE)(INT_PTR hf, void *pv, UINT cb);
typedef int(DIAMONDAPI *PFNCLOSE)(INT_PTR hf);
typedef LONG(DIAMONDAPI *PFNSEEK)(INT_PTR hf, LONG dist, int seektype);
typedef int(DIAMONDAPI *PFNFDIDECRYPT)(PFDIDECRYPT pfdid);

typedef struct {
    LONG cb;        /* uncompressed size of the file */
    char *psz1;     /* stored name, or the next cabinet's name */
    char *psz2;     /* next disk's name, or the first cabinet of a partial file */
    char *psz3;     /* cabinet path */
    void *pv;       /* the caller's context from FDICopy */
    INT_PTR hf;     /* the handle of a file to close */
    USHORT date;    /* MS-DOS date */
    USHORT time;    /* MS-DOS time */
    USHORT attribs; /* stored attributes */
    USHORT setID;
    USHORT iCabinet;
    USHORT iFolder;
    FDIERROR fdie;
} FDINOTIFICATION, *PFDINOTIFICATION;

typedef enum {
    fdintCABINET_INFO,
    fdintPARTIAL_FILE,
    fdintCOPY_FILE,
    fdintCLOSE_FILE_INFO,
    fdintNEXT_CABINET,
    fdintENUMERATE
} FDINOTIFICATIONTYPE;

typedef INT_PTR(DIAMONDAPI *PFNFDINOTIFY)(FDINOTIFICATIONTYPE fdint, PFDINOTIFICATION pfdin);

#define cpuUNKNOWN (-1)
#define cpu80286 (0)
#define cpu80386 (1)

CABLIB_API HFDI DIAMONDAPI FDICreate(PFNALLOC pfnalloc, PFNFREE pfnfree, PFNOPEN pfnopen, PFNREAD pfnread,
                                      PFNWRITE pfnwrite, PFNCLOSE pfnclose, PFNSEEK pfnseek, int cpuType,
                                      PERF perf);
CABLIB_API BOOL DIAMONDAPI FDIIsCabinet(HFDI hfdi, INT_PTR hf, PFDICABINETINFO pfdici);
CABLIB_API BOOL DIAMONDAPI FDICopy(HFDI hfdi, char *pszCabinet, char *pszCabPath, int flags,
                                    PFNFDINOTIFY pfnfdin, PFNFDIDECRYPT pfnfdid, void *pvUser);
CABLIB_API BOOL DIAMONDAPI FDIDestroy(HFDI hfdi);

/* ---------------------------------------------------------------------- FCI */

typedef enum {
    FCIERR_NONE,
    FCIERR_OPEN_SRC,
    FCIERR_READ_SRC,
    FCIERR_ALLOC_FAIL,
    FCIERR_TEMP_FILE,
    FCIERR_BAD_COMPR_TYPE,
    FCIERR_CAB_FILE,
    FCIERR_USER_ABORT,
    FCIERR_MCI_FAIL,
    FCIERR_CAB_FORMAT_LIMIT
} FCIERROR;

typedef void *HFCI;

/* The cabinet parameters; 804 bytes with the padding of the published
 * layout. */
typedef struct {
    ULONG cb;             /* largest size of a cabinet */
    ULONG cbFolderThresh; /* a new folder starts once a folder holds this many compressed bytes */
    UINT cbReserveCFHeader;
    UINT cbReserveCFFolder;
    UINT cbReserveCFData;
    int iCab;
    int iDisk;
    int fFailOnIncompressible;
    USHORT setID;
    char szDisk[CB_MAX_DISK_NAME];
    char szCab[CB_MAX_CABINET_NAME];
    char szCabPath[CB_MAX_CAB_PATH];
} CCAB, *PCCAB;

#define statusFile 0
#define statusFolder 1
#define statusCabinet 2

typedef int(DIAMONDAPI *PFNFCIFILEPLACED)(PCCAB pccab, char *pszFile, LONG cbFile, BOOL fContinuation,
                                          void *pv);
typedef void *(DIAMONDAPI *PFNFCIALLOC)(ULONG cb);
typedef void(DIAMONDAPI *PFNFCIFREE)(void *memory);
typedef INT_PTR(DIAMONDAPI *PFNFCIOPEN)(char *pszFile, int oflag, int pmode, int *err, void *pv);
typedef UINT(DIAMONDAPI *PFNFCIREAD)(INT_PTR hf, void *memory, UINT cb, int *err, void *pv);
typedef UINT(DIAMONDAPI *PFNFCIWRITE)(INT_PTR hf, void *memory, UINT cb, int *err, void *pv);
typedef int(DIAMONDAPI *PFNFCICLOSE)(INT_PTR hf, int *err, void *pv);
typedef LONG(DIAMONDAPI *PFNFCISEEK)(INT_PTR hf, LONG dist, int seektype, int *err, void *pv);
typedef int(DIAMONDAPI *PFNFCIDELETE)(char *pszFile, int *err, void *pv);
typedef BOOL(DIAMONDAPI *PFNFCIGETTEMPFILE)(char *pszTempName, int cbTempName, void *pv);
typedef BOOL(DIAMONDAPI *PFNFCIGETNEXTCABINET)(PCCAB pccab, ULONG cbPrevCab, void *pv);
typedef LONG(DIAMONDAPI *PFNFCISTATUS)(UINT typeStatus, ULONG cb1, ULONG cb2, void *pv);
typedef INT_PTR(DIAMONDAPI *PFNFCIGETOPENINFO)(char *pszName, USHORT *pdate, USHORT *ptime, USHORT *pattribs,
                                               int *err, void *pv);

CABLIB_API HFCI DIAMONDAPI FCICreate(PERF perf, PFNFCIFILEPLACED pfnfcifp, PFNFCIALLOC pfna, PFNFCIFREE pfnf,
                                      PFNFCIOPEN pfnopen, PFNFCIREAD pfnread, PFNFCIWRITE pfnwrite,
                                      PFNFCICLOSE pfnclose, PFNFCISEEK pfnseek, PFNFCIDELETE pfndelete,
                                      PFNFCIGETTEMPFILE pfnfcigtf, PCCAB pccab, void *pv);
/* FCIAddFile stores pszFileName as the bytes given.  The stored attributes
 * are those the open-information callback reports, kept to read-only,
 * hidden, system and archive, plus _A_EXEC when fExecute is set, plus
 * _A_NAME_IS_UTF only when the callback's attributes include 0x80: the
 * caller decides whether a name is UTF-8.  typeCompress may be none, MSZIP
 * or LZX with a window of 2^15 to 2^21 bytes (TCOMPfromLZXWindow(15) to
 * TCOMPfromLZXWindow(21)); anything else, Quantum included, fails with
 * FCIERR_BAD_COMPR_TYPE.  An LZX folder is one stream, compressed on the
 * calling thread; a different window starts a new folder.  A build that would
 * outgrow CCAB.cb fails, since one cabinet is all this library writes
 * (FCIERR_USER_ABORT when the next-cabinet callback refuses,
 * FCIERR_CAB_FORMAT_LIMIT when it agrees). */
CABLIB_API BOOL DIAMONDAPI FCIAddFile(HFCI hfci, char *pszSourceFile, char *pszFileName, BOOL fExecute,
                                       PFNFCIGETNEXTCABINET pfnfcignc, PFNFCISTATUS pfnfcis,
                                       PFNFCIGETOPENINFO pfnfcigoi, TCOMP typeCompress);
CABLIB_API BOOL DIAMONDAPI FCIFlushCabinet(HFCI hfci, BOOL fGetNextCab, PFNFCIGETNEXTCABINET pfnfcignc,
                                            PFNFCISTATUS pfnfcis);
CABLIB_API BOOL DIAMONDAPI FCIFlushFolder(HFCI hfci, PFNFCIGETNEXTCABINET pfnfcignc, PFNFCISTATUS pfnfcis);
CABLIB_API BOOL DIAMONDAPI FCIDestroy(HFCI hfci);

/* Entry-point types, for callers that look the functions up by name. */
typedef HFDI(DIAMONDAPI *PFNFDICREATE)(PFNALLOC, PFNFREE, PFNOPEN, PFNREAD, PFNWRITE, PFNCLOSE, PFNSEEK, int, PERF);
typedef BOOL(DIAMONDAPI *PFNFDIISCABINET)(HFDI, INT_PTR, PFDICABINETINFO);
typedef BOOL(DIAMONDAPI *PFNFDICOPY)(HFDI, char *, char *, int, PFNFDINOTIFY, PFNFDIDECRYPT, void *);
typedef BOOL(DIAMONDAPI *PFNFDIDESTROY)(HFDI);
typedef HFCI(DIAMONDAPI *PFNFCICREATE)(PERF, PFNFCIFILEPLACED, PFNFCIALLOC, PFNFCIFREE, PFNFCIOPEN, PFNFCIREAD,
                                       PFNFCIWRITE, PFNFCICLOSE, PFNFCISEEK, PFNFCIDELETE, PFNFCIGETTEMPFILE,
                                       PCCAB, void *);
typedef BOOL(DIAMONDAPI *PFNFCIADDFILE)(HFCI, char *, char *, BOOL, PFNFCIGETNEXTCABINET, PFNFCISTATUS,
                                        PFNFCIGETOPENINFO, TCOMP);
typedef BOOL(DIAMONDAPI *PFNFCIFLUSHCABINET)(HFCI, BOOL, PFNFCIGETNEXTCABINET, PFNFCISTATUS);
typedef BOOL(DIAMONDAPI *PFNFCIDESTROY)(HFCI);

#ifdef __cplusplus
}
#endif

#endif /* QUILLBOX_FDIFCI_H */
