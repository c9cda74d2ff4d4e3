/*
 * Runs the cabinet module's FDI calls against callbacks that keep count, so a test can check the
 * extracted bytes and the library's housekeeping together. copyCabinet resets the shared g_state,
 * creates an FDI context and starts the copy; handler records the notifications and opens
 * in-memory targets, which fileWrite fills. After the context is destroyed, what remains in
 * g_state becomes the counters of CopyRun. That state is global to the process, so two runs must
 * not overlap. Temporary folders, repeatable test bytes, an MD5 and a recursive JSON reader
 * complete the helpers.
 */
#include "testsupport.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace fdit {

// ------------------------------------------------------------ the module

fs::path binDir()
{
#ifdef QUILLBOX_BIN_DIR
    // The configured folder is taken only if the module is in it; otherwise the folder of the
    // running test is used, whatever the current directory.
    if (fs::exists(fs::path(QUILLBOX_BIN_DIR) / "cabinet.so"))
        return QUILLBOX_BIN_DIR;
#endif
    return fs::read_symlink("/proc/self/exe").parent_path();
}

fs::path sharedDir()
{
#ifdef QUILLBOX_SHARED_DIR
    const fs::path dir = QUILLBOX_SHARED_DIR;
    // One of the two sub-folders is enough, so a caller that needs a particular one still has to
    // look for it.
    if (fs::is_directory(dir / "samples") || fs::is_directory(dir / "peer-cabs"))
        return dir;
#endif
    return {};
}

const FdiApi &FdiApi::get()
{
    // The first call loads the module and later calls get the same result, a failure included: it
    // is kept in error and not tried again.
    static const FdiApi api = [] {
        FdiApi a;
        const std::string path = (binDir() / "cabinet.so").string();
        // RTLD_NOW makes an unresolved symbol fail here, where dlerror can explain it, and not in
        // the middle of a test. The module is not unloaded, so the pointers stay usable.
        void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            a.error = dlerror();
            return a;
        }
        a.create = reinterpret_cast<PFNFDICREATE>(dlsym(module, "FDICreate"));
        a.isCabinet = reinterpret_cast<PFNFDIISCABINET>(dlsym(module, "FDIIsCabinet"));
        a.copy = reinterpret_cast<PFNFDICOPY>(dlsym(module, "FDICopy"));
        a.destroy = reinterpret_cast<PFNFDIDESTROY>(dlsym(module, "FDIDestroy"));
        if (!a.create || !a.isCabinet || !a.copy || !a.destroy)
            a.error = "an FDI entry point is missing from " + path;
        return a;
    }();
    return api;
}

// ------------------------------------------------------------ files

TempDir::TempDir()
{
    // mkdtemp replaces the X's in place, so the string must be writable and holds the real folder
    // name afterwards.
    std::string pattern = (fs::temp_directory_path() / "fdi-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload does not report a failed removal by throwing, which in a destructor
    // would end the program.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

void writeFile(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string randomBytes(size_t size, uint32_t seed)
{
    // The standard fixes mt19937's sequence, so a size and seed give the same bytes on each run.
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char &c : s)
        c = static_cast<char>(rng() & 0xFF);
    return s;
}

// Compressible text, so that MSZIP blocks refer back across block borders.
std::string textBytes(size_t size, uint32_t seed)
{
    static const char *words[] = {"summer ", "letter ", "stationery ", "<P>", "greetings ", "\r\n", "the ", "sun "};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size)
        s += words[rng() % 8];
    // The last word may overshoot the size, so the text is cut to it exactly.
    s.resize(size);
    return s;
}

int runCommand(const std::string &command)
{
    const int rc = std::system(command.c_str());
    // std::system returns a wait status, not an exit code; -1 stands for a shell that did not exit
    // normally.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// ------------------------------------------------------------ callbacks

namespace {

// Targets live in memory; their handles start far above any descriptor.
constexpr INT_PTR kFirstTarget = 0x10000000;

// A target stays in the map after its close, so that a second close and a late write can still be
// recognised.
struct Target {
    std::string name;
    std::string data;
    int closes = 0;
};

struct State {
    std::map<INT_PTR, Target> targets;
    INT_PTR nextTarget = kFirstTarget;
    std::set<int> cabinetFds;
    int writesToUnknown = 0;
    bool failWrites = false;
    long liveBlocks = 0;
};

State g_state;

// Only successful allocations are counted, and memFree ignores null in its count, so liveBlocks
// returns to 0 exactly when frees match allocations.
void *DIAMONDAPI memAlloc(ULONG cb)
{
    void *p = std::malloc(cb);
    if (p)
        ++g_state.liveBlocks;
    return p;
}

void DIAMONDAPI memFree(void *pv)
{
    if (pv)
        --g_state.liveBlocks;
    std::free(pv);
}

INT_PTR DIAMONDAPI fileOpen(char *pszFile, int oflag, int)
{
    // The library only ever reads; anything else would be a fault.
    if ((oflag & (_O_WRONLY | _O_RDWR | _O_CREAT | _O_TRUNC)) != 0)
        return -1;
    const int fd = ::open(pszFile, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    g_state.cabinetFds.insert(fd);
    return fd;
}

UINT DIAMONDAPI fileRead(INT_PTR hf, void *pv, UINT cb)
{
    // A handle that fileOpen did not give out is refused, so a wrong one cannot reach some other
    // descriptor of the test process.
    if (!g_state.cabinetFds.count(static_cast<int>(hf)))
        return static_cast<UINT>(-1);
    const ssize_t n = ::read(static_cast<int>(hf), pv, cb);
    return n < 0 ? static_cast<UINT>(-1) : static_cast<UINT>(n);
}

UINT DIAMONDAPI fileWrite(INT_PTR hf, void *pv, UINT cb)
{
    auto it = g_state.targets.find(hf);
    // A closed target counts as unknown. This test comes before failWrites, so a run with refused
    // writes still reports stray ones.
    if (it == g_state.targets.end() || it->second.closes > 0) {
        ++g_state.writesToUnknown;
        return static_cast<UINT>(-1);
    }
    if (g_state.failWrites)
        return static_cast<UINT>(-1);
    it->second.data.append(static_cast<const char *>(pv), cb);
    return cb;
}

int DIAMONDAPI fileClose(INT_PTR hf)
{
    auto it = g_state.targets.find(hf);
    if (it != g_state.targets.end()) {
        ++it->second.closes;
        return 0;
    }
    // Erasing before closing makes a second close return -1 instead of closing a number the system
    // may have given out again.
    if (!g_state.cabinetFds.erase(static_cast<int>(hf)))
        return -1;
    return ::close(static_cast<int>(hf));
}

LONG DIAMONDAPI fileSeek(INT_PTR hf, LONG dist, int seektype)
{
    if (!g_state.cabinetFds.count(static_cast<int>(hf)))
        return -1;
    const int whence = seektype == CABLIB_SEEK_CUR ? SEEK_CUR : seektype == CABLIB_SEEK_END ? SEEK_END : SEEK_SET;
    const off_t at = ::lseek(static_cast<int>(hf), dist, whence);
    // The callback answers with a LONG, so a position above 0x7FFFFFFF is reported as a failure
    // and not truncated.
    return at < 0 || at > 0x7FFFFFFF ? -1 : static_cast<LONG>(at);
}

// Copies and closes are numbered separately: if the first of three files is skipped and the others
// are closed, onCopy sees 0, 1, 2 and onClose sees 0, 1.
struct HandlerContext {
    const Policy *policy;
    CopyRun *run;
    int copies = 0;
    int closes = 0;
};

std::string text(const char *s)
{
    // Building a std::string from null is undefined, so null becomes empty and an Event cannot
    // tell the two apart.
    return s ? s : "";
}

INT_PTR DIAMONDAPI handler(FDINOTIFICATIONTYPE type, PFDINOTIFICATION n)
{
    auto *hc = static_cast<HandlerContext *>(n->pv);
    Event e;
    e.type = type;
    e.cb = n->cb;
    e.psz1 = text(n->psz1);
    e.psz2 = text(n->psz2);
    e.psz3 = text(n->psz3);
    e.hf = n->hf;
    e.date = n->date;
    e.time = n->time;
    e.attribs = n->attribs;
    e.setID = n->setID;
    e.iCabinet = n->iCabinet;
    e.iFolder = n->iFolder;
    e.fdie = n->fdie;
    // Recorded before any answer is chosen, so a notification that aborts the run is in the list
    // too.
    hc->run->events.push_back(e);
    const Policy &p = *hc->policy;
    switch (type) {
    case fdintCABINET_INFO:
        return p.onCabinetInfo;
    case fdintPARTIAL_FILE:
        return p.onPartial;
    case fdintNEXT_CABINET:
        return p.onNextCabinet;
    case fdintCOPY_FILE: {
        const int index = hc->copies++;
        const INT_PTR answer = p.onCopy ? p.onCopy(index, e) : kOpen;
        if (answer != kOpen)
            return answer;
        // Handles count up from kFirstTarget and are not reused within a run, so a stale handle
        // cannot hit a newer target.
        const INT_PTR hf = g_state.nextTarget++;
        g_state.targets[hf].name = e.psz1;
        ++hc->run->targetsOpened;
        return hf;
    }
    case fdintCLOSE_FILE_INFO: {
        const int index = hc->closes++;
        auto it = g_state.targets.find(n->hf);
        if (it != g_state.targets.end()) {
            hc->run->files.push_back({it->second.name, it->second.data});
            // Going through the same fileClose as the library means that a close by the library as
            // well brings the count to 2, which shows in targetsClosedTwice.
            fileClose(n->hf);
        }
        return p.onClose ? p.onClose(index) : TRUE;
    }
    default:
        return 0;
    }
}

} // namespace

// Throws when the module or the FDI context cannot be had. A copy that fails does not throw: ok is
// FALSE, erf holds the error, and the files closed until then are kept.
CopyRun copyCabinet(const fs::path &cabinet, const Policy &policy)
{
    const FdiApi &api = FdiApi::get();
    if (!api.error.empty())
        throw std::runtime_error(api.error);
    // The reset must precede create, whose allocations already go through memAlloc and are
    // counted.
    g_state = State{};
    g_state.failWrites = policy.failWrites;
    CopyRun run;
    HandlerContext hc{&policy, &run};
    HFDI hfdi = api.create(memAlloc, memFree, fileOpen, fileRead, fileWrite, fileClose, fileSeek, cpu80386, &run.erf);
    if (!hfdi)
        throw std::runtime_error("FDICreate failed");
    std::string dir = cabinet.parent_path().string() + "/";
    std::string name = cabinet.filename().string();
    run.ok = api.copy(hfdi, name.data(), dir.data(), 0, handler, nullptr, &hc);
    // The context's own blocks are released here, so the figures below have to be taken
    // afterwards.
    api.destroy(hfdi);
    for (const auto &[hf, t] : g_state.targets) {
        run.targetsClosedTwice += t.closes > 1;
        run.targetsLeftOpen += t.closes == 0;
    }
    run.writesToUnknownHandles = g_state.writesToUnknown;
    run.cabinetHandlesLeftOpen = static_cast<int>(g_state.cabinetFds.size());
    // Leaked descriptors are closed after they were counted, so one bad run does not use up the
    // test process's supply.
    for (int fd : g_state.cabinetFds)
        ::close(fd);
    run.blocksLeftAllocated = g_state.liveBlocks;
    return run;
}

std::vector<Extracted> extractAll(const fs::path &cabinet, CopyRun *runOut)
{
    CopyRun run = copyCabinet(cabinet);
    // The files are copied out first because run may be moved from next. Success is not checked
    // here; a caller that cares passes runOut and looks at ok.
    std::vector<Extracted> files = run.files;
    if (runOut)
        *runOut = std::move(run);
    return files;
}

// ------------------------------------------------------------ MD5

std::string md5Hex(const std::string &data)
{
    static const int shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                   5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                   4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                   6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    uint32_t k[64];
    // MD5's constants are the whole part of 2^32 times |sin(i + 1)|: i = 0 gives 0.84147 *
    // 4294967296, which is 0xd76aa478.
    for (int i = 0; i < 64; ++i)
        k[i] = static_cast<uint32_t>(std::fabs(std::sin(i + 1.0)) * 4294967296.0);
    std::string msg = data;
    const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    // One 0x80 byte, zeros up to 56 modulo 64 and 8 length bytes fill whole chunks: 3 bytes become
    // 64, while 56 bytes become 128.
    msg += '\x80';
    while (msg.size() % 64 != 56)
        msg += '\0';
    for (int i = 0; i < 8; ++i)
        msg += static_cast<char>((bits >> (8 * i)) & 0xFF);
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (size_t chunk = 0; chunk < msg.size(); chunk += 64) {
        uint32_t m[16];
        for (int i = 0; i < 16; ++i) {
            const auto *p = reinterpret_cast<const uint8_t *>(msg.data() + chunk + 4 * i);
            // The top byte is widened to unsigned first, since shifting 0x80 or more by 24 would
            // overflow an int.
            m[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            f += a + k[i] + m[g];
            a = d;
            d = c;
            c = b;
            // A left rotation; the shifts lie between 4 and 23, so neither shift count reaches 32.
            b += (f << shifts[i]) | (f >> (32 - shifts[i]));
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d;
    }
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (uint32_t word : h) {
        for (int i = 0; i < 4; ++i) {
            const uint8_t byte = (word >> (8 * i)) & 0xFF;
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

// ------------------------------------------------------------ JSON

namespace {

// One cursor, m_at, moves through the text, and each parsing method leaves it behind what it
// consumed. The text is held by reference and must outlive the parser.
class JsonParser {
public:
    explicit JsonParser(const std::string &t) : m_t(t) {}
    Json value()
    {
        space();
        Json j;
        const char c = peek();
        if (c == '{') {
            j.type = Json::Type::Object;
            ++m_at;
            // An empty object is settled here because the loop below expects at least one member.
            if (!accept('}')) {
                do {
                    space();
                    std::string key = string();
                    expect(':');
                    j.object.emplace_back(std::move(key), value());
                } while (accept(','));
                expect('}');
            }
        } else if (c == '[') {
            j.type = Json::Type::Array;
            ++m_at;
            if (!accept(']')) {
                do
                    j.array.push_back(value());
                while (accept(','));
                expect(']');
            }
        } else if (c == '"') {
            j.type = Json::Type::String;
            j.string = string();
        } else if (m_t.compare(m_at, 4, "true") == 0 || m_t.compare(m_at, 5, "false") == 0) {
            j.type = Json::Type::Bool;
            j.boolean = c == 't';
            m_at += j.boolean ? 4 : 5;
        } else if (m_t.compare(m_at, 4, "null") == 0) {
            m_at += 4;
        } else {
            j.type = Json::Type::Number;
            size_t used = 0;
            // stod gets at most 40 characters, not a copy of the whole rest, and used tells how
            // far to advance. Text that is no number makes it throw.
            j.number = std::stod(m_t.substr(m_at, 40), &used);
            m_at += used;
        }
        space();
        return j;
    }

private:
    char peek() const
    {
        if (m_at >= m_t.size())
            throw std::runtime_error("JSON ends early");
        return m_t[m_at];
    }
    void space()
    {
        while (m_at < m_t.size() && std::strchr(" \t\r\n", m_t[m_at]))
            ++m_at;
    }
    bool accept(char c)
    {
        space();
        if (m_at < m_t.size() && m_t[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    void expect(char c)
    {
        if (!accept(c))
            throw std::runtime_error(std::string("JSON: expected ") + c);
    }
    // Encodes a code point in one to four bytes: 0xE9 becomes 0xC3 0xA9.
    static void appendUtf8(std::string &s, uint32_t cp)
    {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    uint32_t hex4()
    {
        const uint32_t v = static_cast<uint32_t>(std::stoul(m_t.substr(m_at, 4), nullptr, 16));
        m_at += 4;
        return v;
    }
    std::string string()
    {
        expect('"');
        std::string s;
        for (;;) {
            char c = peek();
            ++m_at;
            if (c == '"')
                return s;
            if (c != '\\') {
                s += c;
                continue;
            }
            c = peek();
            ++m_at;
            switch (c) {
            case 'n': s += '\n'; break;
            case 't': s += '\t'; break;
            case 'r': s += '\r'; break;
            case 'b': s += '\b'; break;
            case 'f': s += '\f'; break;
            case 'u': {
                uint32_t cp = hex4();
                if (cp >= 0xD800 && cp < 0xDC00 && m_t.compare(m_at, 2, "\\u") == 0) {
                    m_at += 2;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (hex4() - 0xDC00);
                }
                appendUtf8(s, cp);
                break;
            }
            // Quote, backslash and slash stand for themselves after a backslash.
            default: s += c; break;
            }
        }
    }

    const std::string &m_t;
    size_t m_at = 0;
};

} // namespace

// A missing key gives a shared Null value, so lookups can be chained without checks. With
// duplicate keys the first one wins.
const Json &Json::operator[](const std::string &key) const
{
    static const Json none;
    for (const auto &[k, v] : object) {
        if (k == key)
            return v;
    }
    return none;
}

Json Json::parse(const std::string &text)
{
    return JsonParser(text).value();
}

} // namespace fdit
