/*
 * Loads the cabinet module at run time and gives its FCI and FDI interfaces callbacks built on
 * POSIX files, so that tests can build cabinets, unpack them and provoke failures. The FCI
 * callbacks receive a Recorder through pv, which both logs what the library did and holds the
 * switches for forced errors; the FDI side passes the target folder through pv instead. Handles
 * are plain file descriptors on both sides. The remaining helpers make scratch folders, repeatable
 * test data of differing compressibility, shell calls and little-endian reads.
 */
#include "fciharness.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fcitest {

// The allocation callback gets no context pointer, so this switch has to be global and stays on
// until a test clears it.
bool g_failAlloc = false;

CabinetModule::CabinetModule()
{
    // The module keeps a thread-local variable; unloading it leaves a stale
    // entry in the thread's TLS vector, which LeakSanitizer's exit scan may
    // trip over.  Keeping the module mapped until exit avoids that.
    m_handle = dlopen(QUILLBOX_BIN_DIR "/cabinet.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!m_handle)
        return;
    // dlsym gives null for a missing export, which is why extractWithFdi checks its three entry
    // points before use.
    create = reinterpret_cast<PFNFCICREATE>(dlsym(m_handle, "FCICreate"));
    addFile = reinterpret_cast<PFNFCIADDFILE>(dlsym(m_handle, "FCIAddFile"));
    flushCabinet = reinterpret_cast<PFNFCIFLUSHCABINET>(dlsym(m_handle, "FCIFlushCabinet"));
    flushFolder = reinterpret_cast<decltype(flushFolder)>(dlsym(m_handle, "FCIFlushFolder"));
    destroy = reinterpret_cast<PFNFCIDESTROY>(dlsym(m_handle, "FCIDestroy"));
    fdiCreate = reinterpret_cast<PFNFDICREATE>(dlsym(m_handle, "FDICreate"));
    fdiCopy = reinterpret_cast<PFNFDICOPY>(dlsym(m_handle, "FDICopy"));
    fdiDestroy = reinterpret_cast<PFNFDIDESTROY>(dlsym(m_handle, "FDIDestroy"));
}

CabinetModule::~CabinetModule()
{
    if (m_handle)
        dlclose(m_handle);
}

namespace {

// Declared early because fdiOpen needs it before its definition.
int posixFlags(int flags);

void *DIAMONDAPI fdiAlloc(ULONG cb)
{
    return std::malloc(cb);
}

INT_PTR DIAMONDAPI fdiOpen(char *name, int flags, int)
{
    const int fd = ::open(name, posixFlags(flags), 0644);
    return fd < 0 ? -1 : fd;
}

UINT DIAMONDAPI fdiRead(INT_PTR hf, void *buffer, UINT cb)
{
    const ssize_t n = ::read(int(hf), buffer, cb);
    return n < 0 ? UINT(-1) : UINT(n);
}

UINT DIAMONDAPI fdiWrite(INT_PTR hf, void *buffer, UINT cb)
{
    const ssize_t n = ::write(int(hf), buffer, cb);
    return n < 0 ? UINT(-1) : UINT(n);
}

int DIAMONDAPI fdiClose(INT_PTR hf)
{
    return ::close(int(hf));
}

LONG DIAMONDAPI fdiSeek(INT_PTR hf, LONG dist, int origin)
{
    const off_t pos = ::lseek(int(hf), dist, origin);
    return pos < 0 ? -1 : LONG(pos);
}

// For a file to copy, the returned descriptor is what the library then writes to; -1 aborts and 0
// would skip the file. Cabinet names use backslashes, so "sub\a.txt" becomes folder/sub/a.txt and
// sub is created first. The library leaves closing to the close notification, where TRUE reports
// success. Zero lets the other notifications continue.
INT_PTR DIAMONDAPI fdiNotify(FDINOTIFICATIONTYPE type, PFDINOTIFICATION n)
{
    const std::string &folder = *static_cast<const std::string *>(n->pv);
    if (type == fdintCOPY_FILE) {
        std::string name = n->psz1;
        std::replace(name.begin(), name.end(), '\\', '/');
        const std::string path = folder + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        return fd < 0 ? -1 : fd;
    }
    if (type == fdintCLOSE_FILE_INFO) {
        ::close(int(n->hf));
        return TRUE;
    }
    return 0;
}

Recorder &rec(void *pv)
{
    return *static_cast<Recorder *>(pv);
}

// The numeric values differ between the two sides, so each flag is tested and mapped by itself.
// Read-only is zero and cannot be tested as a bit, hence the fall-through to O_RDONLY. Flags not
// listed are dropped.
int posixFlags(int flags)
{
    // published C run-time values to POSIX ones
    int out = (flags & _O_RDWR) ? O_RDWR : (flags & _O_WRONLY) ? O_WRONLY : O_RDONLY;
    if (flags & _O_CREAT)
        out |= O_CREAT;
    if (flags & _O_TRUNC)
        out |= O_TRUNC;
    if (flags & _O_EXCL)
        out |= O_EXCL;
    return out;
}

} // namespace

bool CabinetModule::extractWithFdi(const std::string &cabinet, const std::string &folder) const
{
    if (!fdiCreate || !fdiCopy || !fdiDestroy)
        return false;
    ERF erf{};
    HFDI hfdi = fdiCreate(fdiAlloc, std::free, fdiOpen, fdiRead, fdiWrite, fdiClose, fdiSeek, cpuUNKNOWN, &erf);
    if (!hfdi)
        return false;
    const std::filesystem::path cab(cabinet);
    // FDICopy wants name and folder apart and joins them without adding a separator:
    // "/tmp/x/out.cab" becomes "out.cab" and "/tmp/x/". The strings are local copies because it
    // takes non-const pointers.
    std::string name = cab.filename().string();
    std::string path = cab.parent_path().string() + "/";
    std::string target = folder;
    const BOOL ok = fdiCopy(hfdi, name.data(), path.data(), 0, fdiNotify, nullptr, &target);
    fdiDestroy(hfdi);
    return ok != FALSE;
}

void *DIAMONDAPI testAlloc(ULONG cb)
{
    return g_failAlloc ? nullptr : std::malloc(cb);
}

void DIAMONDAPI testFree(void *p)
{
    std::free(p);
}

int DIAMONDAPI testFilePlaced(PCCAB, char *name, LONG size, BOOL, void *pv)
{
    rec(pv).placed.emplace_back(name, size);
    return 0;
}

INT_PTR DIAMONDAPI testOpen(char *name, int flags, int, int *err, void *pv)
{
    // Logged untranslated and before the open, so a test sees the flags the library asked for even
    // when opening fails.
    if (flags & _O_CREAT)
        rec(pv).createFlags.push_back(flags);
    const int fd = ::open(name, posixFlags(flags), 0644);
    *err = fd < 0 ? errno : 0;
    if (fd >= 0)
        ++rec(pv).openHandles;
    return fd < 0 ? -1 : fd;
}

UINT DIAMONDAPI testRead(INT_PTR hf, void *buffer, UINT cb, int *err, void *pv)
{
    // Limited to handles from testOpenInfo, so that reads of the library's temporary files still
    // work.
    if (rec(pv).failSourceRead && rec(pv).sourceHandles.count(hf)) {
        *err = EIO;
        return UINT(-1);
    }
    const ssize_t n = ::read(int(hf), buffer, cb);
    *err = n < 0 ? errno : 0;
    return n < 0 ? UINT(-1) : UINT(n);
}

UINT DIAMONDAPI testWrite(INT_PTR hf, void *buffer, UINT cb, int *err, void *)
{
    const ssize_t n = ::write(int(hf), buffer, cb);
    *err = n < 0 ? errno : 0;
    return n < 0 ? UINT(-1) : UINT(n);
}

int DIAMONDAPI testClose(INT_PTR hf, int *err, void *pv)
{
    // The system reuses descriptor numbers; a stale entry would make testRead fail an unrelated
    // file opened later under the same number.
    rec(pv).sourceHandles.erase(hf);
    const int rc = ::close(int(hf));
    *err = rc < 0 ? errno : 0;
    if (rc == 0)
        --rec(pv).openHandles;
    return rc;
}

LONG DIAMONDAPI testSeek(INT_PTR hf, LONG dist, int origin, int *err, void *)
{
    const off_t pos = ::lseek(int(hf), dist, origin);
    *err = pos < 0 ? errno : 0;
    return pos < 0 ? -1 : LONG(pos);
}

int DIAMONDAPI testDelete(char *name, int *err, void *pv)
{
    rec(pv).deleted.emplace_back(name);
    *err = ::unlink(name) == 0 ? 0 : errno;
    return 0;
}

BOOL DIAMONDAPI testTempFile(char *buffer, int size, void *pv)
{
    Recorder &r = rec(pv);
    if (r.failTempName)
        return FALSE;
    std::string templ = r.tempFolder + "/CABXXXXXX";
    const int fd = mkstemp(templ.data());
    // The terminating zero needs room too: a 20-character path requires a size of at least 21.
    if (fd < 0 || int(templ.size()) >= size)
        return FALSE;
    ::close(fd);
    std::memcpy(buffer, templ.c_str(), templ.size() + 1);
    r.tempsMade.push_back(templ);
    return TRUE;
}

BOOL DIAMONDAPI testNextCabinet(PCCAB ccab, ULONG, void *pv)
{
    ++rec(pv).nextCabinetCalls;
    std::snprintf(ccab->szCab, sizeof ccab->szCab, "next%d.cab", ccab->iCab);
    return rec(pv).nextCabinetAnswer;
}

LONG DIAMONDAPI testStatus(UINT type, ULONG cb1, ULONG cb2, void *pv)
{
    // Recorded before the answer, so the call that triggers an abort is in the log as well.
    rec(pv).status.push_back({type, cb1, cb2});
    return type == rec(pv).abortOnStatus ? -1 : 0;
}

INT_PTR DIAMONDAPI testOpenInfo(char *name, USHORT *date, USHORT *time, USHORT *attribs, int *err, void *pv)
{
    Recorder &r = rec(pv);
    struct stat st {};
    if (r.failOpenInfo || ::stat(name, &st) != 0) {
        *err = ENOENT;
        return -1;
    }
    struct tm local {};
    // Packs local time in DOS format, with years counted from 1980 and seconds in steps of two. 15
    // March 2024 gives 44<<9 | 3<<5 | 15 = 0x586F, and 13:45:30 gives 13<<11 | 45<<5 | 15 =
    // 0x6DAF.
    localtime_r(&st.st_mtime, &local);
    *date = USHORT(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    *time = USHORT((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    *attribs = USHORT(_A_ARCH | r.extraAttributes);
    const int fd = ::open(name, O_RDONLY);
    *err = fd < 0 ? errno : 0;
    if (fd < 0)
        return -1;
    // Counted like a handle from testOpen, because testClose lowers the same counter for both.
    ++r.openHandles;
    r.sourceHandles.insert(fd);
    return fd;
}

ScratchDir::ScratchDir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "fcitest-XXXXXX").string();
    // On failure m_path stays empty, which keeps the destructor from removing anything.
    if (mkdtemp(templ.data()))
        m_path = templ;
}

ScratchDir::~ScratchDir()
{
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ec;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ec);
}

void writeFile(const std::string &path, const Bytes &data)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
}

Bytes readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string &path)
{
    return std::filesystem::exists(path);
}

// The same seed gives the same bytes, as mt19937 is fully specified; adding or reordering rng
// calls changes the data. The last word is cut to hit the size exactly.
Bytes textBytes(size_t size, uint32_t seed)
{
    static const char *const words[] = {"stationery ", "letter ", "greeting ", "<P>", "</P>\r\n", "happy ",
                                        "birthday ", "season ", "<FONT face=Arial>", "flowers ", "summer ", "dear "};
    std::mt19937 rng(seed);
    Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        const char *w = words[rng() % (sizeof words / sizeof *words)];
        for (const char *p = w; *p && out.size() < size; ++p)
            out.push_back(uint8_t(*p));
        if (rng() % 7 == 0 && out.size() < size)
            out.push_back(uint8_t('0' + rng() % 10));
    }
    return out;
}

Bytes noiseBytes(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes out(size);
    for (uint8_t &b : out)
        b = uint8_t(rng());
    return out;
}

// With 26 equally likely letters a byte carries about 4.7 bits, so entropy coding gains while
// repeated strings are rare.
Bytes lettersBytes(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes out(size);
    for (uint8_t &b : out)
        b = uint8_t('a' + rng() % 26);
    return out;
}

// Builds sine bursts as 16-bit little-endian samples. The amplitude stays below 14000 and so fits
// int16_t; the noise mask is 0, 1, 3 or 7 and disturbs at most the low three bits. Samples add two
// bytes, so size 5 grows to 6 and is cut back at the end.
Bytes soundBytes(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes out;
    out.reserve(size + 1);
    while (out.size() < size) {
        const unsigned period = 20 + rng() % 200;
        const double amplitude = 1500 + rng() % 12500;
        const unsigned noiseMask = (1u << (rng() % 4)) - 1;
        const unsigned periods = 1 + rng() % 60;
        for (unsigned i = 0; i < period * periods && out.size() < size; ++i) {
            const double phase = 2 * 3.14159265358979 * (i % period) / period;
            const auto sample = uint16_t(int16_t(amplitude * std::sin(phase)) ^ int16_t(rng() & noiseMask));
            out.push_back(uint8_t(sample));
            out.push_back(uint8_t(sample >> 8));
        }
    }
    out.resize(size);
    return out;
}

bool toolAvailable(const std::string &tool)
{
    return runQuiet("command -v " + tool) == 0;
}

// Returns the raw status from std::system, where 0 means success; on Linux an exit code of 1
// arrives as 256.
int runQuiet(const std::string &command)
{
    return std::system((command + " > /dev/null 2>&1").c_str());
}

std::string quoted(const std::string &s)
{
    std::string out = "'";
    for (char c : s) {
        // A single quote cannot be escaped inside single quotes, so the string is closed, an
        // escaped quote added and the string reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Using at() makes a read past the end throw instead of returning stray memory. Bytes 34 12 give
// 0x1234.
uint16_t le16(const Bytes &b, size_t off)
{
    return uint16_t(b.at(off) | b.at(off + 1) << 8);
}

uint32_t le32(const Bytes &b, size_t off)
{
    // The high half is widened to unsigned before the shift, since a value from 0x8000 up would
    // not fit a 32-bit int after it.
    return uint32_t(le16(b, off)) | uint32_t(le16(b, off + 2)) << 16;
}

} // namespace fcitest
