/*
 * fuzz_fci_roundtrip.cpp - builds a cabinet with FCI from names and contents
 * the input chooses, reads it back with FDI and requires the same files, in
 * the same order, with the same bytes.
 *
 * Input: one byte of choices (compression in the low bits, a new folder
 * before each file when 0x10 is set), then records of a one-byte name
 * length, the name, a two-byte little-endian data length and the data.
 */
#include "fuzzcheck.h"
#include "memfs.h"

#include <utility>

using namespace fuzzsupport;

namespace {

// One file as stored name and contents. parse fills it from the input and readNotify from the
// extracted cabinet, so the two lists can be compared index by index.
struct Source {
    std::string storedName;
    Bytes data;
};

// Needs size >= 1, since reading starts after the choices byte. For example, after that byte 1,
// 'a', 3, 0, 'x', 'y' gives the name "a" and an announced length of 3, which is cut to the 2 bytes
// present. Truncated records are therefore still used.
std::vector<Source> parse(const uint8_t *data, size_t size)
{
    std::vector<Source> sources;
    size_t at = 1;
    while (at < size && sources.size() < 24) {
        const size_t nameLength = data[at++];
        std::string name(reinterpret_cast<const char *>(data + at), std::min(nameLength, size - at));
        at += name.size();
        for (char &c : name) {
            // Names reach FCI as C strings, so an embedded NUL would cut the stored name short and
            // the final comparison would fail.
            if (c == '\0')
                c = '_';
        }
        if (name.empty())
            name = "file" + std::to_string(sources.size());
        size_t dataLength = 0;
        // With fewer than two bytes left the data is empty and nothing is consumed here; a single
        // leftover byte becomes the next record's name length.
        if (at + 2 <= size) {
            dataLength = data[at] | (size_t{data[at + 1]} << 8);
            at += 2;
        }
        dataLength = std::min(dataLength, size - std::min(at, size));
        sources.push_back({name, Bytes(data + at, data + at + dataLength)});
        at += dataLength;
    }
    return sources;
}

MemFs *fsOf(void *pv) { return static_cast<MemFs *>(pv); }

// The allocation callbacks receive no user pointer, so they find the file system through
// currentFs(), while the file callbacks get it as pv.
void *DIAMONDAPI fciAlloc(ULONG cb) { return currentFs()->alloc(cb); }
void DIAMONDAPI fciFree(void *p) { currentFs()->free(p); }
int DIAMONDAPI fciPlaced(PCCAB, char *, LONG, BOOL, void *) { return 0; }
INT_PTR DIAMONDAPI fciOpen(char *name, int flags, int, int *err, void *pv)
{
    const INT_PTR hf = fsOf(pv)->openFile(name, flags);
    *err = hf == -1 ? 2 : 0;
    return hf;
}
UINT DIAMONDAPI fciRead(INT_PTR hf, void *b, UINT cb, int *err, void *pv)
{
    *err = 0;
    return fsOf(pv)->read(hf, b, cb);
}
UINT DIAMONDAPI fciWrite(INT_PTR hf, void *b, UINT cb, int *err, void *pv)
{
    *err = 0;
    return fsOf(pv)->write(hf, b, cb);
}
int DIAMONDAPI fciClose(INT_PTR hf, int *err, void *pv)
{
    *err = 0;
    return fsOf(pv)->close(hf);
}
LONG DIAMONDAPI fciSeek(INT_PTR hf, LONG d, int o, int *err, void *pv)
{
    *err = 0;
    return fsOf(pv)->seek(hf, d, o);
}
// erase returns the number of entries removed, so deleting an unknown name reports failure.
int DIAMONDAPI fciDelete(char *name, int *err, void *pv)
{
    *err = 0;
    return fsOf(pv)->files.erase(name) == 1 ? 0 : -1;
}
// Only chooses a name. The counter keeps names distinct within a build, and the "temp" prefix
// keeps them apart from "src" and "out.cab", which the check for leftovers relies on.
BOOL DIAMONDAPI fciTempFile(char *buffer, int size, void *)
{
    static unsigned counter = 0;
    const std::string name = "temp" + std::to_string(counter++);
    // The terminator must fit too: "temp7" has 5 characters and needs a size of at least 6.
    if (static_cast<int>(name.size()) >= size)
        return FALSE;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return TRUE;
}
// Refuses a second cabinet, so a request for one would fail the build.
BOOL DIAMONDAPI fciNextCabinet(PCCAB, ULONG, void *) { return FALSE; }
LONG DIAMONDAPI fciStatus(UINT, ULONG, ULONG, void *) { return 0; }
// Gives every file the same date, time and attributes, and returns an open handle that FCI reads
// and later closes through fciClose.
INT_PTR DIAMONDAPI fciOpenInfo(char *name, USHORT *date, USHORT *time, USHORT *attribs, int *err, void *pv)
{
    *date = 0x30D5;
    *time = 0x4BC0;
    *attribs = 0x20;
    const INT_PTR hf = fsOf(pv)->openFile(name, _O_RDONLY);
    *err = hf == -1 ? 2 : 0;
    return hf;
}

// State passed to readNotify as n->pv. Entries in open are not removed at close, so its size
// numbers the targets out0, out1 and so on without reuse.
struct ReadBack {
    MemFs *fs;
    std::vector<std::pair<std::string, INT_PTR>> open;
    std::vector<Source> files;
};

INT_PTR DIAMONDAPI readNotify(FDINOTIFICATIONTYPE type, PFDINOTIFICATION n)
{
    auto *back = static_cast<ReadBack *>(n->pv);
    if (type == fdintCOPY_FILE) {
        const std::string target = "out" + std::to_string(back->open.size());
        const INT_PTR hf = back->fs->openFile(target.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY);
        back->open.emplace_back(n->psz1, hf);
        return hf;
    }
    if (type == fdintCLOSE_FILE_INFO) {
        // The contents are copied out before the close, while the handle can still be looked up.
        back->files.push_back({n->psz1, *back->fs->handle(n->hf).file});
        back->fs->close(n->hf);
        return TRUE;
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choices = data[0];
    // The LZX window size sits above the low byte: 15 << 8 and 21 << 8 are the smallest and
    // largest windows the format allows. A choices byte of 0x12 picks kinds[2] and a folder per
    // file.
    static const TCOMP kinds[] = {tcompTYPE_NONE, tcompTYPE_MSZIP,
                                  static_cast<TCOMP>(tcompTYPE_LZX | (15 << 8)),
                                  static_cast<TCOMP>(tcompTYPE_LZX | (21 << 8))};
    const TCOMP compression = kinds[choices & 3];
    const bool folderPerFile = (choices & 0x10) != 0;
    const std::vector<Source> sources = parse(data, size);

    MemFs fs;
    // Must be set before FCICreate, which already allocates, and is cleared on each later return
    // because fs is local.
    currentFs() = &fs;
    for (size_t i = 0; i < sources.size(); ++i)
        fs.files["src" + std::to_string(i)] = std::make_shared<Bytes>(sources[i].data);

    ERF erf{};
    CCAB ccab{};
    // At most 24 files of up to 65535 bytes come nowhere near either limit, so the sizes force no
    // new cabinet or folder.
    ccab.cb = 0x7FFFFFFF;
    ccab.cbFolderThresh = 0x7FFFFFFF;
    ccab.setID = 77;
    std::strcpy(ccab.szCab, "out.cab");
    HFCI hfci = FCICreate(&erf, fciPlaced, fciAlloc, fciFree, fciOpen, fciRead, fciWrite, fciClose, fciSeek,
                          fciDelete, fciTempFile, &ccab, &fs);
    FUZZ_CHECK(hfci != nullptr);
    bool built = true;
    for (size_t i = 0; i < sources.size() && built; ++i) {
        std::string source = "src" + std::to_string(i);
        std::string stored = sources[i].storedName;
        // The first file has nothing before it to flush. Once a step fails, built skips the later
        // ones, so erf keeps that step's error.
        if (folderPerFile && i > 0)
            built = FCIFlushFolder(hfci, fciNextCabinet, fciStatus);
        built = built && FCIAddFile(hfci, source.data(), stored.data(), FALSE, fciNextCabinet, fciStatus,
                                    fciOpenInfo, compression);
    }
    built = built && FCIFlushCabinet(hfci, FALSE, fciNextCabinet, fciStatus);
    // The context is destroyed even after a failed build, and before the checks that no handle or
    // allocation remains.
    FUZZ_CHECK(FCIDestroy(hfci));
    FUZZ_CHECK(fs.open.empty());
    if (!built) {
        // A writer without LZX refuses it; nothing else may fail here.
        FUZZ_CHECK((compression & tcompMASK_TYPE) == tcompTYPE_LZX && erf.erfOper == FCIERR_BAD_COMPR_TYPE);
        FUZZ_CHECK(fs.allocations == 0);
        currentFs() = nullptr;
        return 0;
    }
    for (const auto &[name, file] : fs.files)
        FUZZ_CHECK(name.rfind("src", 0) == 0 || name == "out.cab"); // temporary files removed
    FUZZ_CHECK(fs.allocations == 0);

    ReadBack back{&fs, {}, {}};
    ERF readErf{};
    HFDI hfdi = FDICreate(fdicb::alloc, fdicb::free, fdicb::open, fdicb::read, fdicb::write, fdicb::close,
                          fdicb::seek, cpu80386, &readErf);
    FUZZ_CHECK(hfdi != nullptr);
    char cabinet[] = "out.cab";
    char path[] = "";
    const BOOL copied = FDICopy(hfdi, cabinet, path, 0, readNotify, nullptr, &back);
    if (!copied)
        std::fprintf(stderr, "FDI error %d\n", static_cast<int>(readErf.erfOper));
    FUZZ_CHECK(copied);
    FUZZ_CHECK(FDIDestroy(hfdi));
    // Checked first so that indexing back.files below stays in range. Comparing by position also
    // covers the order and files that share a name.
    FUZZ_CHECK(back.files.size() == sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        FUZZ_CHECK(back.files[i].storedName == sources[i].storedName);
        FUZZ_CHECK(back.files[i].data == sources[i].data);
    }
    FUZZ_CHECK(fs.open.empty());
    FUZZ_CHECK(fs.allocations == 0);
    currentFs() = nullptr;
    return 0;
}
