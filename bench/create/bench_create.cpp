// bench_create - builds cabinets from folders through FCI in cabinet.so.
//
//   bench_create [--store | --lzx BITS] [--rss] OUT.cab FOLDER
//       one cabinet of every file under FOLDER (sorted, names relative to it)
//   bench_create [--store | --lzx BITS] [--rss] --each OUTDIR PARENT
//       one cabinet OUTDIR/<name>.cab per sub-folder of PARENT, all in this
//       process, as the program would build them one after another
//
// MSZIP unless --store or --lzx (a window of 2^BITS bytes, 15 to 21); --rss
// prints the peak resident memory at the end.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cabinet/fdifci.h"

namespace fs = std::filesystem;

namespace {

// The four entry points are valid only while the handle is open, so it is closed after the last
// cabinet is built.
struct Library {
    void *handle = nullptr;
    PFNFCICREATE create = nullptr;
    PFNFCIADDFILE addFile = nullptr;
    PFNFCIFLUSHCABINET flushCabinet = nullptr;
    PFNFCIDESTROY destroy = nullptr;
};

void *DIAMONDAPI memAlloc(ULONG cb)
{
    return std::malloc(cb);
}

void DIAMONDAPI memFree(void *p)
{
    std::free(p);
}

// FCI takes -1 as a wish to abort; 0 lets it go on.
int DIAMONDAPI filePlaced(PCCAB, char *, LONG, BOOL, void *)
{
    return 0;
}

// FCI passes the open flags with the values of the Microsoft C runtime, which differ from Linux's,
// so each one is translated. Reading has no bit of its own there and is what remains when neither
// writing flag is set.
INT_PTR DIAMONDAPI fileOpen(char *name, int flags, int, int *err, void *)
{
    int f = (flags & _O_RDWR) ? O_RDWR : (flags & _O_WRONLY) ? O_WRONLY : O_RDONLY;
    if (flags & _O_CREAT)
        f |= O_CREAT;
    if (flags & _O_TRUNC)
        f |= O_TRUNC;
    const int fd = ::open(name, f, 0644);
    *err = fd < 0 ? errno : 0;
    return fd < 0 ? -1 : fd;
}

UINT DIAMONDAPI fileRead(INT_PTR hf, void *buffer, UINT cb, int *err, void *)
{
    const ssize_t n = ::read(int(hf), buffer, cb);
    *err = n < 0 ? errno : 0;
    // FCI knows a failed transfer by all bits set, that is -1 as an unsigned number; 0 from a read
    // is simply the end of the file.
    return n < 0 ? UINT(-1) : UINT(n);
}

UINT DIAMONDAPI fileWrite(INT_PTR hf, void *buffer, UINT cb, int *err, void *)
{
    const ssize_t n = ::write(int(hf), buffer, cb);
    *err = n < 0 ? errno : 0;
    return n < 0 ? UINT(-1) : UINT(n);
}

int DIAMONDAPI fileClose(INT_PTR hf, int *err, void *)
{
    const int rc = ::close(int(hf));
    *err = rc < 0 ? errno : 0;
    return rc;
}

LONG DIAMONDAPI fileSeek(INT_PTR hf, LONG dist, int origin, int *err, void *)
{
    // The origin needs no translation, as start, current and end are 0, 1 and 2 on both sides.
    const off_t pos = ::lseek(int(hf), dist, origin);
    *err = pos < 0 ? errno : 0;
    return pos < 0 ? -1 : LONG(pos);
}

int DIAMONDAPI fileDelete(char *name, int *err, void *)
{
    *err = ::unlink(name) == 0 ? 0 : errno;
    return 0;
}

BOOL DIAMONDAPI tempFile(char *buffer, int size, void *)
{
    std::string templ = (fs::temp_directory_path() / "CABXXXXXX").string();
    // mkstemp creates the file and writes the name it chose over the six X's in place. FCI wants
    // only a name and opens it itself later, so the descriptor is closed again.
    const int fd = mkstemp(templ.data());
    if (fd < 0 || int(templ.size()) >= size)
        return FALSE;
    ::close(fd);
    // The terminating null is copied too, which is why the length must stay below the buffer's
    // size: a name of 14 characters needs 15 bytes.
    std::memcpy(buffer, templ.c_str(), templ.size() + 1);
    return TRUE;
}

// Refusing a further cabinet makes FCI stop with an error rather than split the output, so a
// result is always one file.
BOOL DIAMONDAPI nextCabinet(PCCAB, ULONG, void *)
{
    return FALSE;
}

LONG DIAMONDAPI status(UINT, ULONG, ULONG, void *)
{
    return 0;
}

// Opens the source and reports its time and attributes in one step. The descriptor returned
// becomes FCI's handle, which it reads through fileRead and gives back through fileClose.
INT_PTR DIAMONDAPI openInfo(char *name, USHORT *date, USHORT *time, USHORT *attribs, int *err, void *)
{
    struct stat st {};
    const int fd = ::open(name, O_RDONLY);
    if (fd < 0 || fstat(fd, &st) != 0) {
        *err = errno;
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    struct tm t {};
    // Cabinets keep local time in the packed DOS form. Years count from 1980, so a tm_year of 124
    // is stored as 44, and seconds are halved to fit: 14:30:10 becomes 14 * 2048 + 30 * 32 + 5 =
    // 29637.
    localtime_r(&st.st_mtime, &t);
    *date = USHORT(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    *time = USHORT((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    *attribs = _A_ARCH;
    *err = 0;
    return fd;
}

bool loadLibrary(Library &lib)
{
    // Looks beside the executable itself, so the current folder and the library search path play
    // no part.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string path = (self.parent_path() / "cabinet.so").string();
    lib.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle) {
        std::fprintf(stderr, "bench_create: %s\n", dlerror());
        return false;
    }
    lib.create = reinterpret_cast<PFNFCICREATE>(dlsym(lib.handle, "FCICreate"));
    lib.addFile = reinterpret_cast<PFNFCIADDFILE>(dlsym(lib.handle, "FCIAddFile"));
    lib.flushCabinet = reinterpret_cast<PFNFCIFLUSHCABINET>(dlsym(lib.handle, "FCIFlushCabinet"));
    lib.destroy = reinterpret_cast<PFNFCIDESTROY>(dlsym(lib.handle, "FCIDestroy"));
    // A name that is not found gives null, and one missing function is enough to refuse the
    // library.
    return lib.create && lib.addFile && lib.flushCabinet && lib.destroy;
}

std::vector<fs::path> filesUnder(const fs::path &folder)
{
    std::vector<fs::path> files;
    for (const auto &entry : fs::recursive_directory_iterator(folder, fs::directory_options::follow_directory_symlink))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // Directory iteration has no promised order; sorting gives the cabinet the same order on every
    // run, which matters because neighbouring files are compressed together.
    std::sort(files.begin(), files.end());
    return files;
}

bool buildCabinet(const Library &lib, const fs::path &cab, const fs::path &folder, TCOMP compression)
{
    CCAB ccab{};
    // The largest size the signed field holds, just under 2 GB, so that one cabinet takes
    // everything.
    ccab.cb = 0x7FFFFFFF;
    // After about 900,000 bytes of input FCI starts a new compression folder.
    ccab.cbFolderThresh = 900000;
    ccab.iCab = 1;
    ccab.setID = 12345;
    std::strcpy(ccab.szDisk, "CAB");
    // Made absolute so that a bare name still has a parent. FCI joins path and name as they are,
    // hence the slash at the end: /tmp/out.cab is passed as "/tmp/" and "out.cab".
    const fs::path absolute = fs::absolute(cab);
    std::snprintf(ccab.szCab, sizeof ccab.szCab, "%s", absolute.filename().c_str());
    std::snprintf(ccab.szCabPath, sizeof ccab.szCabPath, "%s/", absolute.parent_path().c_str());
    // FCI keeps this address and reports every later error here, so it has to live until the
    // context is destroyed.
    ERF erf{};
    HFCI hfci = lib.create(&erf, filePlaced, memAlloc, memFree, fileOpen, fileRead, fileWrite, fileClose, fileSeek,
                           fileDelete, tempFile, &ccab, nullptr);
    if (!hfci) {
        std::fprintf(stderr, "bench_create: FCICreate failed (%d)\n", erf.erfOper);
        return false;
    }
    bool ok = true;
    for (const fs::path &file : filesUnder(folder)) {
        // Both names are copies because FCI takes pointers to writable characters.
        std::string source = file.string();
        std::string stored = file.lexically_relative(folder).string();
        // Cabinets separate folders with backslashes: in/a/b.txt under the folder in is stored as
        // a\b.txt.
        std::replace(stored.begin(), stored.end(), '/', '\\');
        if (!lib.addFile(hfci, source.data(), stored.data(), FALSE, nextCabinet, status, openInfo, compression)) {
            std::fprintf(stderr, "bench_create: %s: error %d\n", source.c_str(), erf.erfOper);
            ok = false;
            break;
        }
    }
    // Adding files only gathers data; the flush writes the cabinet out. It is skipped after a
    // failed file, so no partial cabinet is completed.
    if (ok && !lib.flushCabinet(hfci, FALSE, nextCabinet, status)) {
        std::fprintf(stderr, "bench_create: %s: error %d\n", cab.c_str(), erf.erfOper);
        ok = false;
    }
    // Reached on success and failure alike, since the context and its temporary files have to be
    // released either way.
    lib.destroy(hfci);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    TCOMP compression = tcompTYPE_MSZIP;
    bool each = false, rss = false;
    std::vector<std::string> args;
    // Options may stand anywhere and the last compression named wins. An --lzx with nothing after
    // it counts as a plain argument; with 21 the window is 2,097,152 bytes.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--store")
            compression = tcompTYPE_NONE;
        else if (a == "--lzx" && i + 1 < argc)
            compression = TCOMP(TCOMPfromLZXWindow(std::atoi(argv[++i])));
        else if (a == "--each")
            each = true;
        else if (a == "--rss")
            rss = true;
        else
            args.push_back(a);
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bench_create [--store | --lzx BITS] [--rss] [--each] OUT FOLDER\n");
        return 2;
    }
    Library lib;
    if (!loadLibrary(lib))
        return 1;
    bool ok = true;
    if (each) {
        std::vector<fs::path> folders;
        for (const auto &entry : fs::directory_iterator(args[1]))
            if (entry.is_directory())
                folders.push_back(entry.path());
        std::sort(folders.begin(), folders.end());
        fs::create_directories(args[0]);
        // The build stands before the "&& ok", so a failed folder doesn't keep the later ones from
        // being built, yet still makes the run fail.
        for (const fs::path &f : folders)
            ok = buildCabinet(lib, fs::path(args[0]) / (f.filename().string() + ".cab"), f, compression) && ok;
    } else {
        ok = buildCabinet(lib, args[0], args[1], compression);
    }
    dlclose(lib.handle);
    if (rss) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // Linux gives the peak in kilobytes, so 51200 prints as 50.0 MB. It is the peak of the
        // whole process, with --each the highest over all cabinets.
        std::printf("peak RSS: %.1f MB\n", usage.ru_maxrss / 1024.0);
    }
    return ok ? 0 : 1;
}
