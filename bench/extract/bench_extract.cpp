// bench_extract - extracts cabinets through cabinet.so's FDI interface, the
// way the component drives it: the module is loaded from the executable's
// folder for each cabinet and released afterwards, the cabinet is read
// through plain file callbacks, every file is written to disk and gets its
// stored time stamp.
//
//   bench_extract CABINET OUTDIR           extract one cabinet
//   bench_extract --many CABDIR OUTDIR     extract every CABDIR/*.cab into
//                                          OUTDIR/<name>/, in one process
// Prints the peak resident memory to stderr with --rss as the first argument.
#include "platform/cabinet/fdifci.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// FDI hands a pointer to this back to notify as n->pv, so it has to outlive the FDICopy call. It
// sits on extract's stack around that call.
struct Pass {
    fs::path outDir;
    int failures = 0;
};

// FDI frees with memFree what it got from memAlloc, so the two must stay a matching pair.
void *DIAMONDAPI memAlloc(ULONG cb) { return std::malloc(cb); }
void DIAMONDAPI memFree(void *pv) { std::free(pv); }

// FDI handles here are plain descriptors widened to INT_PTR; -1 is what FDI takes for a failed
// open. The open and mode flags are ignored, as this callback only ever opens for reading.
INT_PTR DIAMONDAPI fileOpen(char *path, int, int)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    return fd < 0 ? -1 : fd;
}

// A count of 0 means end of file, and (UINT)-1 an error. FDI compares the count with what it asked
// for.
UINT DIAMONDAPI fileRead(INT_PTR hf, void *pv, UINT cb)
{
    const ssize_t n = ::read(static_cast<int>(hf), pv, cb);
    return n < 0 ? static_cast<UINT>(-1) : static_cast<UINT>(n);
}

// write() may take less than it was given, so the loop goes on from p + done until all cb bytes
// are out. With cb 100 and a first write of 60, the second call gets 40 bytes from offset 60. FDI
// takes any result but cb as a failure; a cb of 0 returns 0 without a call.
UINT DIAMONDAPI fileWrite(INT_PTR hf, void *pv, UINT cb)
{
    const char *p = static_cast<const char *>(pv);
    UINT done = 0;
    while (done < cb) {
        const ssize_t n = ::write(static_cast<int>(hf), p + done, cb - done);
        if (n <= 0)
            return static_cast<UINT>(-1);
        done += static_cast<UINT>(n);
    }
    return done;
}

int DIAMONDAPI fileClose(INT_PTR hf) { return ::close(static_cast<int>(hf)); }

LONG DIAMONDAPI fileSeek(INT_PTR hf, LONG dist, int type)
{
    const off_t at = ::lseek(static_cast<int>(hf), dist, type);
    return at < 0 ? -1 : static_cast<LONG>(at);
}

// Stored names use "\" between folders; names that would leave the output
// folder are refused.
bool targetPath(const Pass &pass, const char *stored, fs::path &out)
{
    std::string name = stored;
    std::replace(name.begin(), name.end(), '\\', '/');
    // Normalising folds inner ".." steps, so in a relative path any left over stand at the front
    // and the first component is enough to test. "a\..\b" becomes "b" and is accepted; "a\..\..\b"
    // becomes "../b" and is refused.
    const fs::path rel = fs::path(name).lexically_normal();
    if (rel.empty() || rel.is_absolute() || *rel.begin() == "..")
        return false;
    out = pass.outDir / rel;
    return true;
}

// Unpacks the DOS date and time words. Date 0x5A21 has year field 45, month 1 and day 1: tm_year
// counts from 1900 and the field from 1980, hence 45 + 80 = 125, and tm_mon counts from 0. Time
// 0x6A8F gives 13:20:30, the seconds being stored halved (15 * 2).
void setTime(int fd, USHORT date, USHORT time)
{
    std::tm tm{};
    tm.tm_year = ((date >> 9) & 0x7F) + 80;
    tm.tm_mon = ((date >> 5) & 0x0F) - 1;
    tm.tm_mday = date & 0x1F;
    tm.tm_hour = (time >> 11) & 0x1F;
    tm.tm_min = (time >> 5) & 0x3F;
    tm.tm_sec = (time & 0x1F) * 2;
    // The stored time is local and says nothing of daylight saving; -1 lets mktime work that out
    // for the date.
    tm.tm_isdst = -1;
    // The first entry is the access time, left as it is; only the modification time is set.
    const timespec times[2] = {{0, UTIME_OMIT}, {std::mktime(&tm), 0}};
    ::futimens(fd, times);
}

INT_PTR DIAMONDAPI notify(FDINOTIFICATIONTYPE type, PFDINOTIFICATION n)
{
    auto *pass = static_cast<Pass *>(n->pv);
    switch (type) {
    case fdintCOPY_FILE: {
        fs::path target;
        // 0 tells FDI to skip this file and go on, so a refused name does not make FDICopy fail.
        // The -1 further down, for a file that cannot be created, aborts the whole cabinet.
        if (!targetPath(*pass, n->psz1, target))
            return 0;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        return fd < 0 ? -1 : fd;
    }
    case fdintCLOSE_FILE_INFO:
        // The stamp goes on after the last write, which would otherwise move the time again, and
        // before close, as it needs the open descriptor.
        setTime(static_cast<int>(n->hf), n->date, n->time);
        ::close(static_cast<int>(n->hf));
        return TRUE;
    default:
        return 0;
    }
}

// Takes the folder from the running executable, so the current directory does not matter.
// read_symlink throws if the link cannot be read.
fs::path moduleDir()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

bool extract(const fs::path &cabinet, const fs::path &outDir)
{
    const std::string module = (moduleDir() / "cabinet.so").string();
    // RTLD_NOW resolves every symbol here, so a module with an unresolved function fails at this
    // point and not halfway through a cabinet.
    void *lib = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "bench_extract: %s\n", dlerror());
        return false;
    }
    auto create = reinterpret_cast<PFNFDICREATE>(dlsym(lib, "FDICreate"));
    auto copy = reinterpret_cast<PFNFDICOPY>(dlsym(lib, "FDICopy"));
    auto destroy = reinterpret_cast<PFNFDIDESTROY>(dlsym(lib, "FDIDestroy"));
    bool ok = false;
    ERF erf{};
    if (create && copy && destroy) {
        HFDI hfdi = create(memAlloc, memFree, fileOpen, fileRead, fileWrite, fileClose, fileSeek, cpu80386, &erf);
        if (hfdi) {
            Pass pass{outDir};
            // FDICopy takes folder and file name apart and joins them as plain text, so the folder
            // needs its closing slash. Both are local strings because the interface wants writable
            // char pointers.
            std::string dir = fs::absolute(cabinet).parent_path().string() + "/";
            std::string name = cabinet.filename().string();
            ok = copy(hfdi, name.data(), dir.data(), 0, notify, nullptr, &pass);
            destroy(hfdi);
        }
    }
    // Comes after destroy, whose code lies in the module. erf is on this stack and can still be
    // read below.
    dlclose(lib);
    if (!ok)
        std::fprintf(stderr, "bench_extract: %s failed, FDI error %d\n", cabinet.c_str(), erf.erfOper);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    bool rss = false;
    if (!args.empty() && args[0] == "--rss") {
        rss = true;
        args.erase(args.begin());
    }
    int failures = 0;
    if (args.size() == 3 && args[0] == "--many") {
        std::vector<fs::path> cabs;
        for (const auto &entry : fs::directory_iterator(args[1])) {
            if (entry.path().extension() == ".cab")
                cabs.push_back(entry.path());
        }
        // Directory order is unspecified; sorting makes each run take the cabinets in the same
        // order.
        std::sort(cabs.begin(), cabs.end());
        for (const fs::path &cab : cabs)
            failures += !extract(cab, fs::path(args[2]) / cab.stem());
    } else if (args.size() == 2) {
        failures += !extract(args[0], args[1]);
    } else {
        std::fprintf(stderr, "usage: bench_extract [--rss] CABINET OUTDIR | [--rss] --many CABDIR OUTDIR\n");
        return 2;
    }
    if (rss) {
        // ru_maxrss is the highest value over the whole process, in kilobytes on Linux, so with
        // --many it covers all the cabinets together.
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::fprintf(stderr, "peak RSS: %ld KB\n", usage.ru_maxrss);
    }
    return failures == 0 ? 0 : 1;
}
