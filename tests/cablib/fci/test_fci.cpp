// FCI as the component drives it: cabinets written through the caller's
// callbacks must extract byte for byte with independent readers, carry the
// parameters they were given, report progress, and fail with the published
// error numbers while leaving no temporary file or broken cabinet behind.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numeric>
#include <random>
#include <set>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "fciharness.h"
#include "sharedfolder.h"

using namespace fcitest;

namespace {

// an even number of seconds, as DOS times hold them
constexpr time_t sourceTime = 1623752430; // 2021-06-15 10:20:30 UTC

// The vector's order is the order of addition. The stored name reaches only the cabinet: on disk
// build() names the source by its index, so backslashes and UTF-8 bytes in stored never touch the
// source file's path.
struct Source {
    std::string stored; // name in the cabinet, '\' between folders
    Bytes data;
    bool execute = false;
};

// How a test cabinet is built: the parameters FCICreate gets and where the
// cabinet goes.
struct BuildSettings {
    // The low bits name the method; for LZX the value carries the window size as well, which is
    // why readers of this field go through the TCOMP macros.
    TCOMP compression = tcompTYPE_MSZIP;
    ULONG folderThreshold = 900000;
    // The largest positive 32-bit value, so a cabinet stays whole unless a test lowers it.
    ULONG maxCabinet = 0x7FFFFFFF;
    UINT reserveHeader = 0;
    UINT reserveFolder = 0;
    UINT reserveData = 0;
    USHORT setID = 12345;
    // Counted from 1 here, while the cabinet header counts from 0: 3 here is read back as 2.
    int iCab = 1;
    // A value given here must end in a slash, because the cabinet name is appended to it directly.
    // "./" is special: build() then hands the library an empty path.
    std::string cabFolder; // empty: the scratch folder
    std::string cabName = "out.cab";
};

// What one run of build() came to. The counts show how far it got, and erf holds what the library
// last reported, so a test can tell a failed create from a failed add or a failed flush.
struct Outcome {
    bool created = false;
    size_t added = 0;
    bool flushed = false;
    ERF erf{};
};

// One independent command-line reader and what may be expected of it. The two flags turn off
// checks a tool cannot pass, so a new tool needs them set according to what it can do.
struct Extractor {
    const char *tool;
    const char *command; // %C cabinet, %D target folder
    // When true, the extracted file's modification time must equal sourceTime.
    bool keepsTimes;
    // When false, the tool is left out for LZX cabinets but still reads stored and MSZIP ones.
    bool readsLzx;
};

const Extractor extractors[] = {
    {"cabextract", "cabextract -q -d %D %C", true, true},
    {"7zz", "7zz x -y -bso0 -bsp0 -o%D %C", false, true},
    {"bsdtar", "bsdtar -xf %C -C %D", false, true},
    {"gcab", "gcab -x -C %D %C", false, false},
};

// Works on its own copy of the template and fills each placeholder once. Both must be present:
// find() would return npos otherwise, and replace() throws std::out_of_range on that.
std::string fillIn(std::string command, const std::string &cab, const std::string &dir)
{
    command.replace(command.find("%D"), 2, quoted(dir));
    command.replace(command.find("%C"), 2, quoted(cab));
    return command;
}

// Maps a stored name to the relative path at which the readers are expected to write it:
// "pictures\deep\more.gif" becomes "pictures/deep/more.gif".
std::string extractedName(std::string stored)
{
    std::replace(stored.begin(), stored.end(), '\\', '/');
    return stored;
}

// The call at which an error row is expected to fail: creating the context, adding a file or
// flushing the cabinet.
enum class Stage { Create, Add, Flush };

// GoogleTest builds a new fixture for each test, so the folders and the recorder start out empty.
// Tests either run a whole cabinet through build() or take a context from createContext() and make
// the calls themselves; afterwards expectTidy() checks the leftovers and expectReadersReturn() the
// content.
class FciTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test calls through the
        // null function pointers of a module that did not load.
        ASSERT_TRUE(m_module.loaded()) << dlerror();
        ASSERT_FALSE(m_work.path().empty());
        ASSERT_FALSE(m_temps.path().empty());
        m_recorder.tempFolder = m_temps.path();
        // The switch is a global and outlives the fixture. It is cleared before and after each
        // test so that a row which makes allocation fail cannot spoil the next one.
        g_failAlloc = false;
    }
    void TearDown() override { g_failAlloc = false; }

    std::string sourcePath(size_t i) const { return m_work.file("src/" + std::to_string(i) + ".bin"); }
    std::string cabPath(const BuildSettings &settings) const
    {
        // Must agree with the folder and name build() puts into the CCAB, or the tests would look
        // for the cabinet somewhere else.
        return (settings.cabFolder.empty() ? m_work.path() + "/" : settings.cabFolder) + settings.cabName;
    }

    void writeSources(const std::vector<Source> &sources)
    {
        for (size_t i = 0; i < sources.size(); ++i) {
            writeFile(sourcePath(i), sources[i].data);
            // Access and modification time both get the fixed even second. An odd second would be
            // rounded by the two-second DOS time in the cabinet, and the comparison in
            // expectReadersReturn() would fail.
            const timeval times[2] = {{sourceTime, 0}, {sourceTime, 0}};
            utimes(sourcePath(i).c_str(), times);
        }
    }

    // Runs create, one addFile for each source, flushCabinet and destroy, stopping at the first
    // failure. It asserts nothing itself, so the same path serves tests that want success and
    // tests that want an error. Once a context exists it is destroyed whatever happened, so
    // expectTidy() can be called on return.
    Outcome build(const std::vector<Source> &sources, const BuildSettings &settings)
    {
        writeSources(sources);
        CCAB ccab{};
        ccab.cb = settings.maxCabinet;
        ccab.cbFolderThresh = settings.folderThreshold;
        ccab.cbReserveCFHeader = settings.reserveHeader;
        ccab.cbReserveCFFolder = settings.reserveFolder;
        ccab.cbReserveCFData = settings.reserveData;
        ccab.iCab = settings.iCab;
        ccab.setID = settings.setID;
        std::strcpy(ccab.szDisk, "CAB");
        std::snprintf(ccab.szCab, sizeof ccab.szCab, "%s", settings.cabName.c_str());
        const std::string folder = settings.cabFolder.empty() ? m_work.path() + "/" : settings.cabFolder;
        // With "./" the path goes in empty, which leaves the library a bare file name to open;
        // cabPath() still finds the result through "./".
        std::snprintf(ccab.szCabPath, sizeof ccab.szCabPath, "%s", folder == "./" ? "" : folder.c_str());

        Outcome out;
        // The ERF is handed over only here, yet addFile and flushCabinet report through it too. It
        // therefore has to stay in place until destroy; the same goes for the recorder, which the
        // callbacks receive as pv.
        HFCI hfci = m_module.create(&out.erf, testFilePlaced, testAlloc, testFree, testOpen, testRead, testWrite,
                                    testClose, testSeek, testDelete, testTempFile, &ccab, &m_recorder);
        out.created = hfci != nullptr;
        if (!hfci)
            return out;
        for (size_t i = 0; i < sources.size(); ++i) {
            // The interface takes plain char pointers, so it is given local writable copies and
            // not the const strings of the sources.
            std::string path = sourcePath(i);
            std::string stored = sources[i].stored;
            if (!m_module.addFile(hfci, path.data(), stored.data(), sources[i].execute, testNextCabinet, testStatus,
                                  testOpenInfo, settings.compression))
                break;
            ++out.added;
        }
        // Reached with fewer files after a failed add, in which case the flush is skipped and
        // flushed stays false. With no sources at all, 0 equals 0 and the flush does run, which is
        // how the cabinet without files gets made.
        if (out.added == sources.size())
            out.flushed = m_module.flushCabinet(hfci, FALSE, testNextCabinet, testStatus) != FALSE;
        m_module.destroy(hfci);
        return out;
    }

    // A context for a cabinet named `cabName` in the work folder, with the
    // component's folder threshold and every test callback; for tests that
    // drive the calls one by one rather than through build().
    HFCI createContext(ERF &erf, CCAB &ccab, const char *cabName)
    {
        // Clears whatever the caller's structure held. Fields not set below stay zero, among them
        // the set ID, the disk name and the reserve sizes, so these cabinets have no reserve
        // areas.
        ccab = CCAB{};
        ccab.cb = 0x7FFFFFFF;
        ccab.cbFolderThresh = 900000;
        ccab.iCab = 1;
        std::snprintf(ccab.szCabPath, sizeof ccab.szCabPath, "%s/", m_work.path().c_str());
        std::snprintf(ccab.szCab, sizeof ccab.szCab, "%s", cabName);
        return m_module.create(&erf, testFilePlaced, testAlloc, testFree, testOpen, testRead, testWrite, testClose,
                               testSeek, testDelete, testTempFile, &ccab, &m_recorder);
    }

    // Every temporary file the library asked for was deleted through the
    // delete callback, and every handle it opened was closed.
    void expectTidy()
    {
        // Meant to be called once the context is destroyed, when the library has no more reason to
        // hold a file. Sets are used because only membership matters, not the order of deletion or
        // how often a name was logged.
        const std::set<std::string> made(m_recorder.tempsMade.begin(), m_recorder.tempsMade.end());
        std::set<std::string> deleted(m_recorder.deleted.begin(), m_recorder.deleted.end());
        for (const std::string &t : made)
            EXPECT_TRUE(deleted.count(t)) << "temporary file not deleted: " << t;
        // Looks at the folder itself as well as the logs, so a file that was recreated after its
        // deletion, or left there without being logged, is caught too.
        EXPECT_TRUE(std::filesystem::is_empty(m_temps.path()));
        EXPECT_EQ(m_recorder.openHandles, 0);
    }

    // Every independent reader that knows the compression, and our own,
    // return every source byte for byte.
    void expectReadersReturn(const std::vector<Source> &sources, const BuildSettings &settings)
    {
        // An LZX value differs with its window, so the method has to be separated from the window
        // bits before it is compared.
        const bool lzx = CompressionTypeFromTCOMP(settings.compression) == tcompTYPE_LZX;
        const std::string cab = cabPath(settings);
        for (const Extractor &x : extractors) {
            if (lzx && !x.readsLzx)
                continue;
            if (!toolAvailable(x.tool)) {
                // A missing reader counts as a failure and not as a skip, because the test would
                // otherwise pass with fewer witnesses. The loop goes on so that the readers which
                // are installed still get their say.
                ADD_FAILURE() << x.tool << " is not installed";
                continue;
            }
            // The cabinet's name and the tool's are both part of the folder name, so a file left
            // by one reader can't stand in for one that another failed to write.
            const std::string dir = m_work.file(settings.cabName + "-x-" + x.tool);
            std::filesystem::create_directories(dir);
            // ASSERT returns from this helper only. The calling test goes on with its next
            // statement, and the remaining readers are not tried.
            ASSERT_EQ(runQuiet(fillIn(x.command, cab, dir)), 0) << x.tool << " failed on " << settings.cabName;
            for (const Source &s : sources) {
                const std::string path = dir + "/" + extractedName(s.stored);
                ASSERT_TRUE(fileExists(path)) << x.tool << ": " << s.stored << " missing";
                // Compared inside EXPECT_TRUE and not with EXPECT_EQ, which would print both byte
                // vectors when they differ.
                EXPECT_TRUE(readFile(path) == s.data) << x.tool << ": " << s.stored << " differs";
                if (!x.keepsTimes)
                    continue;
                struct stat st {};
                stat(path.c_str(), &st);
                EXPECT_EQ(st.st_mtime, sourceTime) << x.tool << ": " << s.stored;
            }
            std::filesystem::remove_all(dir);
        }
        // The -t run tests the cabinet without writing files. It names the cabinet as a whole, so
        // a bad checksum is reported apart from differences in single files.
        if (toolAvailable("cabextract")) {
            EXPECT_EQ(runQuiet("cabextract -q -t " + quoted(cab)), 0) << "checksums";
        }

        const std::string ours = m_work.file(settings.cabName + "-x-fdi");
        ASSERT_TRUE(m_module.extractWithFdi(cab, ours)) << "our own reader";
        for (const Source &s : sources)
            EXPECT_TRUE(readFile(ours + "/" + extractedName(s.stored)) == s.data) << "FDI: " << s.stored;
        std::filesystem::remove_all(ours);
    }

    CabinetModule m_module;
    ScratchDir m_work;
    ScratchDir m_temps;
    // Shared by all callbacks of a test and not cleared between builds: a test that builds several
    // cabinets sees the log entries of all of them together.
    Recorder m_recorder;
};

// ------------------------------------------------------------ interop

struct InteropRow {
    const char *name;
    // A function and not the data itself, so the bytes are made when the test runs and not while
    // the table is set up at program start.
    std::function<std::vector<Source>()> sources;
    // Applied after the compression has been set, so a row changes only what it names and
    // otherwise runs with the defaults.
    std::function<void(BuildSettings &)> tweak;
};

// Thirteen files of 486941 bytes in all. That is below the default folder threshold of 900000, so
// they share a folder unless a row lowers the threshold.
std::vector<Source> manyFiles()
{
    std::vector<Source> out;
    // 32767, 32768 and 32769 sit on and beside the 32 KB block size, and 65536 is two whole
    // blocks. The zeros put an empty file first and another between files with data, where a
    // record must be written though no bytes follow.
    const size_t sizes[] = {0, 1, 100, 5000, 32767, 32768, 32769, 70000, 65536, 0, 200000};
    for (size_t i = 0; i < std::size(sizes); ++i)
        out.push_back({"f" + std::to_string(i) + ".htm", textBytes(sizes[i], uint32_t(i))});
    out.push_back({"pictures\\noise.jpg", noiseBytes(45000, 7)});
    out.push_back({"pictures\\deep\\more.gif", noiseBytes(3000, 8)});
    return out;
}

// 20000 random letters five times: alone they shrink only to about 60 %,
// the copies to almost nothing, but each block after the first only by
// referring to the previous block (deflate reaches back about 32500 bytes).
Bytes repeatedBlock()
{
    // One period is shorter than a 32768-byte block, so a copy always begins 20000 bytes after its
    // model, within deflate's reach even when a block boundary lies between them.
    Bytes period = lettersBytes(20000, 99);
    Bytes out;
    for (int i = 0; i < 5; ++i)
        out.insert(out.end(), period.begin(), period.end());
    return out;
}

// Two tones as 16-bit samples with a little noise: bytes of about 7.5 bits
// of entropy, which take the shorter match search that sound gets, beside
// text, which takes the longer one, with history across the change.
Bytes toneBytes(size_t size, uint32_t seed)
{
    // The samples stay in range: the tones add up to at most 8500 either way and the noise to 2,
    // well inside 16 bits. The generator is written out here, so a seed gives the same noise with
    // any standard library.
    Bytes out;
    uint32_t state = seed;
    for (size_t t = 0; out.size() < size; ++t) {
        state = state * 1103515245u + 12345u;
        const double wave = 6000 * std::sin(2 * M_PI * 440 * double(t) / 22050) +
                            2500 * std::sin(2 * M_PI * 660 * double(t) / 22050);
        const auto sample = int16_t(int(wave) + int(state >> 16) % 5 - 2);
        // Low byte first, as 16-bit sound is stored. The high byte is taken from the unsigned
        // value so that the shift does not depend on the sign.
        out.push_back(uint8_t(sample));
        out.push_back(uint8_t(uint16_t(sample) >> 8));
    }
    // The loop adds two bytes at a time and can overshoot an odd size by one: for 150001 it stops
    // at 150002 and the last byte is cut off.
    out.resize(size);
    return out;
}

const InteropRow interopRows[] = {
    {"OneFile", [] { return std::vector<Source>{{"Flavor.htm", textBytes(100000, 1)}}; }, [](BuildSettings &) {}},
    {"ManyFiles", manyFiles, [](BuildSettings &) {}},
    {"EmptyFileOnly", [] { return std::vector<Source>{{"empty.txt", {}}}; }, [](BuildSettings &) {}},
    {"Exactly32K", [] { return std::vector<Source>{{"a.wav", textBytes(32768, 2)}}; }, [](BuildSettings &) {}},
    {"ThreeBlocksExactly",
     [] { return std::vector<Source>{{"a.wav", textBytes(98304, 3)}, {"b.wav", textBytes(65536, 4)}}; },
     [](BuildSettings &) {}},
    {"RepeatsAcrossBlocks", [] { return std::vector<Source>{{"r.txt", repeatedBlock()}}; }, [](BuildSettings &) {}},
    {"SoundBetweenText",
     [] {
         // The sound runs from offset 40000 to 190001. Neither is a multiple of 32768, so the
         // change of character falls inside a block both times, and the odd length puts the
         // following text on an odd offset.
         return std::vector<Source>{
             {"a.htm", textBytes(40000, 5)}, {"b.wav", toneBytes(150001, 6)}, {"c.htm", textBytes(50000, 7)}};
     },
     [](BuildSettings &) {}},
    {"FolderThresholdCrossed", manyFiles, [](BuildSettings &s) { s.folderThreshold = 40000; }},
    {"ReserveAreas", manyFiles,
     [](BuildSettings &s) {
         // Sizes that are not round in binary, so that a reader or writer which miscounts a
         // reserve area lands on the wrong byte. The threshold adds more folders, each with a
         // folder reserve of its own.
         s.reserveHeader = 100;
         s.reserveFolder = 20;
         s.reserveData = 8;
         s.folderThreshold = 60000;
     }},
};

// GoogleTest finds this by argument lookup and prints the row's name in messages; without it the
// row would be shown as raw bytes.
void PrintTo(const InteropRow &row, std::ostream *os)
{
    *os << row.name;
}


// Each row is crossed with each listed compression: nine rows by four settings give 36 tests.
class FciInterop : public FciTest, public ::testing::WithParamInterface<std::tuple<InteropRow, TCOMP>> {};

TEST_P(FciInterop, ExtractsByteIdenticallyWithIndependentReaders)
{
    const auto &[row, compression] = GetParam();
    BuildSettings settings;
    settings.compression = compression;
    row.tweak(settings);
    const std::vector<Source> sources = row.sources();
    const Outcome out = build(sources, settings);
    // Stops here when the build failed, since reading back a cabinet that was not written would
    // only bury the error number under further failures.
    ASSERT_TRUE(out.flushed) << "erfOper " << out.erf.erfOper;
    EXPECT_FALSE(out.erf.fError);
    expectTidy();
    expectReadersReturn(sources, settings);
}

// Becomes part of a test name, where GoogleTest accepts letters, digits and underscores only. The
// window is given in bits, so the 32 KB one is "Lzx15" and the 2 MB one "Lzx21".
std::string compressionName(TCOMP compression)
{
    if (compression == tcompTYPE_NONE)
        return "Stored";
    if (compression == tcompTYPE_MSZIP)
        return "MsZip";
    return "Lzx" + std::to_string(LZXCompressionWindowFromTCOMP(compression));
}

INSTANTIATE_TEST_SUITE_P(Rows, FciInterop,
                         ::testing::Combine(::testing::ValuesIn(interopRows),
                                            ::testing::Values(TCOMP(tcompTYPE_NONE), TCOMP(tcompTYPE_MSZIP),
                                                              TCOMP(TCOMPfromLZXWindow(15)),
                                                              TCOMP(TCOMPfromLZXWindow(21)))),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                    + compressionName(std::get<1>(info.param));
                         });

// ------------------------------------------------------------------ LZX

// Inputs that reach every path of the LZX writer: stored, verbatim and
// aligned blocks in one folder, text and sound searched each their way,
// matches up to the window's reach and runs past it, and folder lengths on
// either side of frame boundaries.
class LzxRoundTrip : public FciTest, public ::testing::WithParamInterface<TCOMP> {
protected:
    unsigned windowBits() const { return LZXCompressionWindowFromTCOMP(GetParam()); }
    // 15 bits give 32768 bytes and 21 bits give 2097152.
    uint32_t window() const { return 1u << windowBits(); }
    // Takes the settings by value because it overwrites the compression with the test's parameter;
    // the caller's copy keeps its other changes for the next cabinet.
    void buildAndRead(const std::vector<Source> &sources, BuildSettings settings)
    {
        settings.compression = GetParam();
        const Outcome out = build(sources, settings);
        ASSERT_TRUE(out.flushed) << settings.cabName << ": erfOper " << out.erf.erfOper;
        const Bytes cab = readFile(cabPath(settings));
        // Folder records are 8 bytes each from 0x24 on, with the compression type 6 bytes in, so
        // the second folder's is at 0x32. This holds only without reserve areas, which move and
        // lengthen the records; no test of this class sets any.
        for (uint16_t f = 0; f < le16(cab, 0x1A); ++f)
            EXPECT_EQ(le16(cab, 0x24 + 8 * f + 6), settings.compression) << "the folder names the window";
        expectReadersReturn(sources, settings);
    }
};

Bytes runOf(size_t size, uint8_t value)
{
    // The parentheses matter: with braces the two values would be taken as a list of elements and
    // not as a count and a fill byte.
    return Bytes(size, value);
}

// Stretches of text, noise, letters, runs, sound and copies of earlier stretches
// from near and far, so that one file changes character many times.
Bytes mixedBytes(std::mt19937 &rng, size_t size)
{
    Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        // Each piece is 1 to 30000 bytes, cut to what is still needed, so the result has exactly
        // the requested size and the loop always moves forward.
        const size_t length = std::min<size_t>(size - out.size(), 1 + rng() % 30000);
        Bytes piece;
        switch (rng() % 6) {
        case 0:
            piece = textBytes(length, rng());
            break;
        case 1:
            piece = noiseBytes(length, rng());
            break;
        case 2:
            piece = lettersBytes(length, rng());
            break;
        case 3:
            piece = runOf(length, uint8_t(rng()));
            break;
        case 4:
            piece = soundBytes(length, rng());
            break;
        default:
            // There is nothing to copy from yet, and the remainder by out.size() below would
            // divide by zero.
            if (out.empty()) {
                piece = textBytes(length, rng());
                break;
            }
            const size_t from = rng() % out.size();
            // A copy that runs past the end of out goes on from its own start, as an overlapping
            // match does. With 100 bytes in out, from 90 and length 25, the first 10 bytes are
            // out[90] to out[99]; the 11th is piece[0], so those 10 repeat.
            for (size_t i = 0; i < length; ++i)
                piece.push_back(i + from < out.size() ? out[from + i] : piece[i - (out.size() - from)]);
            break;
        }
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

TEST_P(LzxRoundTrip, FixedShapesComeBackFromEveryReader)
{
    // A block that comes back after more than a window: its copy must not
    // be coded as a match, which no reader could follow.
    const Bytes far = noiseBytes(3000, 5);
    Bytes beyond = far;
    // The second copy begins window() + 3000 bytes after the first, 35768 for the 32 KB window.
    // The filler is a run, so it costs next to nothing in the cabinet.
    const Bytes gap = runOf(window(), 'x');
    beyond.insert(beyond.end(), gap.begin(), gap.end());
    beyond.insert(beyond.end(), far.begin(), far.end());
    // Besides "beyond.bin", the list holds an empty file ahead of all data, noise on either side
    // of a frame's length, and a run of zeros 40000 bytes longer than the window.
    const std::vector<Source> sources = {
        {"empty.txt", {}},
        {"one.txt", {'!'}},
        {"text.htm", textBytes(100000, 1)},
        {"noise32767.jpg", noiseBytes(32767, 2)},
        {"noise32769.jpg", noiseBytes(32769, 3)},
        {"repeats.txt", repeatedBlock()},
        {"longrun.bin", runOf(window() + 40000, 0)},
        {"tones.wav", soundBytes(150000, 4)},
        {"beyond.bin", beyond},
    };
    BuildSettings settings;
    settings.cabName = "shapes.cab";
    buildAndRead(sources, settings);
    settings.cabName = "shapes-split.cab";
    // The same sources again, now with folders that end early, so compression has to start afresh
    // with an empty window several times.
    settings.folderThreshold = 30000;
    buildAndRead(sources, settings);
    // Back to the default for the two cabinets below, which try a single byte and no byte at all
    // as the entire content.
    settings.folderThreshold = BuildSettings{}.folderThreshold;
    settings.cabName = "one.cab";
    buildAndRead({{"one.txt", {'!'}}}, settings);
    settings.cabName = "empty.cab";
    buildAndRead({{"empty.txt", {}}}, settings);
}

// Text whose only long repeats lie exactly at the window's largest offset
// (its size less 3), the earlier copy in the window's previous pass: 7-Zip's
// decoder copies such matches wrongly for some lengths and says nothing, so
// the writer never uses that offset; every reader gives back the bytes.
TEST_P(LzxRoundTrip, RepeatsAtTheLargestOffsetComeBackFromEveryReader)
{
    // 32765 for the 32 KB window.
    const uint32_t largest = window() - 3;
    Bytes data;
    uint32_t seed = 78;
    size_t pass = 1;
    for (const size_t length : {9, 12, 17, 20}) {
        // For the 32 KB window the first pair lies at 16387 and 49152, which differ by 32765 with
        // a multiple of 32768 between them. The next pair, with pass at 3, lies at 81923 and
        // 114688, well after the 49161 bytes written by then, so the filler length below stays
        // positive.
        const size_t second = pass * window() + window() / 2;
        const size_t first = second - largest;
        // Noise between stretches of lower-case letters, with a new seed each time, so the block
        // is unlikely to have a nearer copy that the writer would prefer.
        const Bytes block = noiseBytes(length, seed++);
        const Bytes before = lettersBytes(first - data.size(), seed++);
        data.insert(data.end(), before.begin(), before.end());
        data.insert(data.end(), block.begin(), block.end());
        const Bytes between = lettersBytes(second - data.size(), seed++);
        data.insert(data.end(), between.begin(), between.end());
        data.insert(data.end(), block.begin(), block.end());
        pass += 2; // the next first copy comes after this second one
    }
    BuildSettings settings;
    settings.cabName = "largest-offset.cab";
    buildAndRead({{"layout.txt", data}}, settings);
}

// Generated folders: a few files each, their total near a frame boundary
// or anywhere, now and then a folder threshold that splits them.
TEST_P(LzxRoundTrip, GeneratedFoldersComeBackFromEveryReader)
{
    // A fixed seed for each window: a failure comes back on the next run, while different windows
    // see different data.
    std::mt19937 rng(1000 + windowBits());
    for (int round = 0; round < 6; ++round) {
        const size_t files = 1 + rng() % 4;
        const size_t frames = rng() % 7;
        size_t total = frames * 32768;
        // Even rounds land within 3 bytes of a frame boundary: two frames, 65536, become 65533 to
        // 65539. Odd rounds, and even ones that drew zero frames, take any total below 200000; the
        // test for 3 keeps the unsigned subtraction from wrapping.
        total = round % 2 == 0 && total >= 3 ? total - 3 + rng() % 7 : rng() % 200000;
        std::vector<Source> sources;
        size_t left = total;
        for (size_t i = 0; i < files; ++i) {
            // The last file takes whatever is left, so the sizes add up to total. The draw can
            // give 0 or everything, so empty files turn up in any position.
            const size_t size = i + 1 == files ? left : rng() % (left + 1);
            left -= size;
            sources.push_back({"g" + std::to_string(i) + ".bin", mixedBytes(rng, size)});
        }
        BuildSettings settings;
        settings.cabName = "generated" + std::to_string(round) + ".cab";
        if (rng() % 3 == 0)
            settings.folderThreshold = 10000 + rng() % 50000;
        // Adds the round's make-up to failures reported from inside buildAndRead(), which
        // otherwise would not show the sizes drawn.
        SCOPED_TRACE(settings.cabName + ", " + std::to_string(total) + " bytes in " + std::to_string(files) + " files");
        buildAndRead(sources, settings);
    }
}

// Every LZX window, 32 KB to 2 MB, each test named after its window.
const auto everyLzxWindow = ::testing::Values(TCOMP(TCOMPfromLZXWindow(15)), TCOMP(TCOMPfromLZXWindow(16)),
                                              TCOMP(TCOMPfromLZXWindow(17)), TCOMP(TCOMPfromLZXWindow(18)),
                                              TCOMP(TCOMPfromLZXWindow(19)), TCOMP(TCOMPfromLZXWindow(20)),
                                              TCOMP(TCOMPfromLZXWindow(21)));
std::string windowName(const ::testing::TestParamInfo<TCOMP> &info)
{
    return compressionName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Windows, LzxRoundTrip, everyLzxWindow, windowName);

// ------------------------------------------------- every reader, at length

// Inputs large and varied enough to reach each window's far end, built at
// every window and read back byte for byte by every reader: the benchmark's
// text set (made by ../shared/bench/make-corpus.py), text whose long repeats
// lie all over the window, sampled sound, and seeded mixes.  A reader that
// misdecodes some rare construct (7-Zip did, at the largest offset) shows
// here.  Slow: the quick loop leaves it out.
class LzxWideInterop : public LzxRoundTrip {};

// Words in lines, with stretches copied from anywhere within the window
// (the far end included) and beyond it.
Bytes textWithLongRepeats(size_t size, uint32_t window, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes out = textBytes(std::min<size_t>(size, 50000), seed);
    while (out.size() < size) {
        // The size check keeps reach above 64, so taking up to 63 off it for a far copy still
        // leaves a positive distance.
        if (rng() % 3 == 0 && out.size() > 64) {
            const uint32_t reach = uint32_t(std::min<size_t>(out.size(), window));
            // Near the far end a third of the time, anywhere else otherwise.
            const uint32_t back = rng() % 3 == 0 ? reach - rng() % std::min<uint32_t>(reach, 64) : 1 + rng() % reach;
            // The distance lies between 1 and reach, and reach is at most out.size(), so this
            // cannot go below zero.
            const size_t from = out.size() - back;
            const size_t length = 3 + rng() % 300;
            // Byte by byte on purpose: when length exceeds the distance, the loop reads bytes it
            // has just appended. A distance of 5 and a length of 12 repeat the last 5 bytes twice
            // and then 2 more.
            for (size_t i = 0; i < length && out.size() < size; ++i)
                out.push_back(out[from + i]);
        } else {
            const Bytes words = textBytes(20 + rng() % 2000, rng());
            out.insert(out.end(), words.begin(), words.end());
        }
    }
    // A stretch of words is added whole and may overshoot the size, so the end is cut back.
    out.resize(size);
    return out;
}

TEST_P(LzxWideInterop, LargeInputsComeBackFromEveryReader)
{
    // Three windows' worth, so the writer goes round the window more than once, with a floor for
    // the small ones: windows of 15 to 17 bits use 600000, 18 bits gives 786432 and 21 bits
    // 6291456.
    const size_t reach = std::max<size_t>(3 * size_t(window()), 600000);
    std::vector<Source> sources = {
        {"repeats.txt", textWithLongRepeats(reach, window(), 2000 + windowBits())},
        {"sampled.wav", soundBytes(reach, 3000 + windowBits())},
    };
    std::mt19937 rng(4000 + windowBits());
    for (int i = 0; i < 3; ++i)
        sources.push_back({"mix" + std::to_string(i) + ".bin", mixedBytes(rng, reach / 2 + rng() % reach)});
    BuildSettings settings;
    settings.cabName = "wide.cab";
    buildAndRead(sources, settings);
}

TEST_P(LzxWideInterop, TheBenchmarkTextSetComesBackFromEveryReader)
{
    const std::string corpusTool = QUILLBOX_SHARED_DIR "/bench/make-corpus.py";
    QUILLBOX_REQUIRE_SHARED(fileExists(corpusTool), "no ../shared/bench/make-corpus.py");
    ASSERT_EQ(runQuiet("command -v python3"), 0) << "python3 is needed to make the benchmark corpus";
    const std::string corpus = m_work.file("corpus");
    ASSERT_EQ(runQuiet("python3 " + quoted(corpusTool) + " " + quoted(corpus)), 0);
    std::vector<Source> sources;
    // The iteration order is unspecified, so the order of files in the cabinet may differ between
    // machines. Only the file name is stored, without its folders.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(corpus + "/mixed")) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file()
            && (extension == ".htm" || extension == ".txt" || extension == ".xml" || extension == ".csv"))
            sources.push_back({entry.path().filename().string(), readFile(entry.path().string())});
    }
    // The contents are in memory by now, and build() writes its own copies of them.
    std::filesystem::remove_all(corpus);
    // Without a lower bound, a corpus script that produced little or nothing would let the test
    // pass on next to no data.
    ASSERT_GE(sources.size(), 40u) << "the text set";
    BuildSettings settings;
    settings.cabName = "textset.cab";
    buildAndRead(sources, settings);
}

INSTANTIATE_TEST_SUITE_P(Windows, LzxWideInterop, everyLzxWindow, windowName);

// ------------------------------------------------------ cabinet layout

TEST_F(FciTest, HeaderCarriesTheParameters)
{
    // Values that differ from the defaults and from one another, so a field left unset or written
    // in another's place shows up.
    BuildSettings settings;
    settings.setID = 4242;
    settings.iCab = 3;
    settings.reserveHeader = 100;
    settings.reserveFolder = 20;
    settings.reserveData = 8;
    settings.folderThreshold = 40000;
    ASSERT_TRUE(build(manyFiles(), settings).flushed);
    const Bytes cab = readFile(cabPath(settings));
    ASSERT_GE(cab.size(), 40u);
    EXPECT_EQ(std::string(cab.begin(), cab.begin() + 4), "MSCF");
    EXPECT_EQ(le32(cab, 0x08), cab.size());
    EXPECT_EQ(cab[0x18], 3);
    EXPECT_EQ(cab[0x19], 1);
    EXPECT_GE(le16(cab, 0x1A), 3) << "the threshold should have split the data into folders";
    EXPECT_EQ(le16(cab, 0x1C), manyFiles().size());
    EXPECT_EQ(le16(cab, 0x1E), 0x0004) << "reserve present, no previous or next cabinet";
    EXPECT_EQ(le16(cab, 0x20), 4242);
    EXPECT_EQ(le16(cab, 0x22), 2) << "the header counts cabinets from 0";
    // These four bytes are there only because flag 0x0004 is set: a 16-bit size for the header
    // reserve, then one byte each for folder and data. Without the flag the folder records begin
    // at this offset.
    EXPECT_EQ(le16(cab, 0x24), 100);
    EXPECT_EQ(cab[0x26], 20);
    EXPECT_EQ(cab[0x27], 8);
}

TEST_F(FciTest, WithoutReservesTheHeaderHasNoReserveFields)
{
    ASSERT_TRUE(build({{"a.txt", textBytes(10, 1)}}, BuildSettings{}).flushed);
    const Bytes cab = readFile(cabPath(BuildSettings{}));
    EXPECT_EQ(le16(cab, 0x1E), 0);
    // 0x24 + 8 is 0x2C, so the file records begin right after the single 8-byte folder record; any
    // reserve field would push them further.
    EXPECT_EQ(le32(cab, 0x10), 0x24u + 8) << "file records follow the header and the one folder";
    EXPECT_EQ(le16(cab, 0x22), 0);
}

// Attributes: the DOS ones the caller reports, _A_EXEC on request, the UTF-8
// flag only when the caller reports it; a directory bit never reaches the
// cabinet.
TEST_F(FciTest, StoresAttributesTheCallerAskedFor)
{
    // 0x10 is the directory bit, which the expected values below leave out.
    m_recorder.extraAttributes = _A_RDONLY | _A_NAME_IS_UTF | 0x10;
    std::vector<Source> sources = {{"run.exe", textBytes(10, 1), true}, {"caf\xc3\xa9.txt", textBytes(10, 2)}};
    ASSERT_TRUE(build(sources, BuildSettings{}).flushed);
    const Bytes cab = readFile(cabPath(BuildSettings{}));
    size_t rec = le32(cab, 0x10);
    EXPECT_EQ(le16(cab, rec + 0x0E), _A_RDONLY | _A_ARCH | _A_EXEC | _A_NAME_IS_UTF);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&cab[rec + 0x10])), "run.exe");
    // A file record is 16 fixed bytes followed by the name and its zero byte: "run.exe" takes 7 +
    // 1.
    rec += 0x10 + 8;
    EXPECT_EQ(le16(cab, rec + 0x0E), _A_RDONLY | _A_ARCH | _A_NAME_IS_UTF);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&cab[rec + 0x10])), "caf\xc3\xa9.txt");

    m_recorder.extraAttributes = 0;
    // The second build uses the same path. With the old cabinet gone, the bytes read below can
    // only come from the new one.
    std::filesystem::remove(cabPath(BuildSettings{}));
    ASSERT_TRUE(build({{"caf\xc3\xa9.txt", textBytes(10, 2)}}, BuildSettings{}).flushed);
    const Bytes plain = readFile(cabPath(BuildSettings{}));
    EXPECT_EQ(le16(plain, le32(plain, 0x10) + 0x0E), _A_ARCH) << "no UTF-8 flag unless the caller sets it";
}

TEST_F(FciTest, PreviousBlockServesAsHistory)
{
    ASSERT_TRUE(build({{"r.txt", repeatedBlock()}}, BuildSettings{}).flushed);
    const auto size = std::filesystem::file_size(cabPath(BuildSettings{}));
    // about 12 KB for the first period; without history every block needs
    // as much again
    EXPECT_LT(size, 16000u);
}

TEST_F(FciTest, EmptyBuildWritesACabinetWithoutFiles)
{
    // No addFile call is made; the result is the 36-byte header alone, without a folder or file
    // record.
    ASSERT_TRUE(build({}, BuildSettings{}).flushed);
    const Bytes cab = readFile(cabPath(BuildSettings{}));
    ASSERT_EQ(cab.size(), 0x24u);
    EXPECT_EQ(le32(cab, 0x08), 0x24u);
    EXPECT_EQ(le16(cab, 0x1A), 0);
    EXPECT_EQ(le16(cab, 0x1C), 0);
    expectTidy();
}

TEST_F(FciTest, BareCabinetNameLandsInTheCurrentFolder)
{
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(m_work.path());
    BuildSettings settings;
    settings.cabFolder = "./";
    const Outcome out = build({{"a.txt", textBytes(1000, 1)}}, settings);
    // Restored before any assertion can leave the test. The current folder belongs to the whole
    // process, and later tests would otherwise start in a scratch folder that is about to be
    // removed.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(out.flushed);
    EXPECT_TRUE(fileExists(m_work.file("out.cab")));
}

// ------------------------------------------------------------ progress

TEST_F(FciTest, StatusReportsEveryBlockFolderAndTheCabinet)
{
    BuildSettings settings;
    // Low enough for several folders, so the count of folder reports is checked against more than
    // one.
    settings.folderThreshold = 60000;
    const std::vector<Source> sources = manyFiles();
    ASSERT_TRUE(build(sources, settings).flushed);
    const Bytes cab = readFile(cabPath(settings));

    uint64_t total = 0;
    for (const Source &s : sources)
        total += s.data.size();
    // Block reports carry the compressed size in cb1 and the uncompressed size in cb2. Adding up
    // cb2 must give the total of the sources, so a block that is left out or reported twice breaks
    // the sum.
    uint64_t reported = 0;
    int folders = 0, cabinets = 0;
    for (const StatusEvent &e : m_recorder.status) {
        if (e.type == statusFile) {
            EXPECT_LE(e.cb2, 32768u);
            EXPECT_GT(e.cb1, 0u);
            reported += e.cb2;
        } else if (e.type == statusFolder) {
            ++folders;
        } else if (e.type == statusCabinet) {
            ++cabinets;
            EXPECT_EQ(e.cb2, cab.size());
        }
    }
    EXPECT_EQ(reported, total);
    EXPECT_EQ(folders, le16(cab, 0x1A));
    EXPECT_EQ(cabinets, 1);
    // The cabinet's report comes last, after those for its blocks and folders.
    EXPECT_EQ(m_recorder.status.back().type, UINT(statusCabinet));

    // Each source must be reported placed once, in the order added, under its stored name with the
    // backslashes intact.
    ASSERT_EQ(m_recorder.placed.size(), sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(m_recorder.placed[i].first, sources[i].stored);
        EXPECT_EQ(size_t(m_recorder.placed[i].second), sources[i].data.size());
    }
    // Only these three bits are compared; the library may add others to its open calls.
    for (int flags : m_recorder.createFlags)
        EXPECT_EQ(flags & (_O_RDWR | _O_CREAT | _O_BINARY), _O_RDWR | _O_CREAT | _O_BINARY);
}

// -------------------------------------------------------------- errors

struct ErrorRow {
    const char *name;
    // Sets one fault, either a switch in the recorder or the allocation global, or a bad value in
    // the settings. It runs before build(), so even the create call sees it.
    std::function<void(Recorder &, BuildSettings &)> arrange;
    int expected;
    Stage stage;
};

// The window rows use LZX codes of 14 and 22 bits, one step outside the range of 15 to 21.
const ErrorRow errorRows[] = {
    {"SourceDoesNotOpen", [](Recorder &r, BuildSettings &) { r.failOpenInfo = true; }, FCIERR_OPEN_SRC, Stage::Add},
    {"SourceReadFails", [](Recorder &r, BuildSettings &) { r.failSourceRead = true; }, FCIERR_READ_SRC, Stage::Add},
    {"NoMemoryForTheContext", [](Recorder &, BuildSettings &) { g_failAlloc = true; }, FCIERR_ALLOC_FAIL, Stage::Create},
    {"TempFileRefused", [](Recorder &r, BuildSettings &) { r.failTempName = true; }, FCIERR_TEMP_FILE, Stage::Add},
    {"LzxWindowTooSmall", [](Recorder &, BuildSettings &s) { s.compression = 0x0E03; }, FCIERR_BAD_COMPR_TYPE, Stage::Add},
    {"LzxWindowTooLarge", [](Recorder &, BuildSettings &s) { s.compression = 0x1603; }, FCIERR_BAD_COMPR_TYPE, Stage::Add},
    {"QuantumCode", [](Recorder &, BuildSettings &s) { s.compression = 0x0A12; }, FCIERR_BAD_COMPR_TYPE, Stage::Add},
    {"BadCode", [](Recorder &, BuildSettings &s) { s.compression = tcompBAD; }, FCIERR_BAD_COMPR_TYPE, Stage::Add},
    {"CabinetFolderMissing", [](Recorder &, BuildSettings &s) { s.cabFolder = "/nonexistent-quillbox-folder/"; },
     FCIERR_CAB_FILE, Stage::Flush},
    {"AbortOnBlock", [](Recorder &r, BuildSettings &) { r.abortOnStatus = statusFile; }, FCIERR_USER_ABORT, Stage::Add},
    {"AbortOnFolder", [](Recorder &r, BuildSettings &) { r.abortOnStatus = statusFolder; }, FCIERR_USER_ABORT,
     Stage::Flush},
    {"AbortOnCabinet", [](Recorder &r, BuildSettings &) { r.abortOnStatus = statusCabinet; }, FCIERR_USER_ABORT,
     Stage::Flush},
    {"TooLargeNextCabinetRefused", [](Recorder &, BuildSettings &s) { s.maxCabinet = 20000; }, FCIERR_USER_ABORT,
     Stage::Add},
    {"TooLargeNextCabinetGranted",
     [](Recorder &r, BuildSettings &s) {
         // The 100000 bytes of noise in the test's second source don't shrink, so they cannot fit
         // in 20000. Granting another cabinet changes only the error: the format limit is reported
         // instead of a user abort.
         s.maxCabinet = 20000;
         r.nextCabinetAnswer = TRUE;
     },
     FCIERR_CAB_FORMAT_LIMIT, Stage::Add},
    {"HeaderReserveTooLarge", [](Recorder &, BuildSettings &s) { s.reserveHeader = 60001; }, FCIERR_CAB_FORMAT_LIMIT,
     Stage::Create},
};

void PrintTo(const ErrorRow &row, std::ostream *os)
{
    *os << row.name;
}

class FciErrors : public FciTest, public ::testing::WithParamInterface<ErrorRow> {};

TEST_P(FciErrors, FailWithThePublishedNumberAndLeaveNothingBehind)
{
    const ErrorRow &row = GetParam();
    BuildSettings settings;
    row.arrange(m_recorder, settings);
    // Together 101000 bytes, more than three 32 KB blocks, so full blocks are written while files
    // are still being added; this is what lets the block abort strike at the Add stage.
    const std::vector<Source> sources = {{"a.txt", textBytes(1000, 1)}, {"b.bin", noiseBytes(100000, 2)}};
    const Outcome out = build(sources, settings);
    EXPECT_EQ(out.created, row.stage != Stage::Create);
    if (row.stage == Stage::Add) {
        // Not an exact count, because the failing file depends on the fault: a refused open stops
        // the first file, while others can wait until the second brings enough data.
        EXPECT_LT(out.added, sources.size());
    }
    EXPECT_FALSE(out.flushed);
    EXPECT_TRUE(out.erf.fError);
    EXPECT_EQ(out.erf.erfOper, row.expected);
    EXPECT_FALSE(fileExists(cabPath(settings))) << "no cabinet, whole or partial, after a failure";
    // Picks out the row where the next cabinet is granted: the library must ask once and then give
    // up, not keep asking for cabinets that would be too small as well.
    if (row.expected == FCIERR_CAB_FORMAT_LIMIT && row.stage == Stage::Add) {
        EXPECT_EQ(m_recorder.nextCabinetCalls, 1);
    }
    expectTidy();
}

INSTANTIATE_TEST_SUITE_P(Rows, FciErrors, ::testing::ValuesIn(errorRows),
                         [](const auto &info) { return std::string(info.param.name); });

// A failure before anything was taken in leaves the context usable: the
// component may skip the file and go on.
TEST_F(FciTest, RejectedFileLeavesTheBuildUsable)
{
    const std::vector<Source> sources = {{"a.txt", textBytes(5000, 1)}, {"b.txt", textBytes(7000, 2)}};
    writeSources(sources);
    CCAB ccab;
    ERF erf{};
    HFCI hfci = createContext(erf, ccab, "out.cab");
    ASSERT_NE(hfci, nullptr);
    // missing.txt is not written anywhere, so its open fails in earnest and not through a switch.
    std::string a = sourcePath(0), b = sourcePath(1), missing = m_work.file("missing.txt");
    std::string nameA = "a.txt", nameB = "b.txt", nameM = "m.txt";
    EXPECT_TRUE(m_module.addFile(hfci, a.data(), nameA.data(), FALSE, testNextCabinet, testStatus, testOpenInfo, 1));
    EXPECT_FALSE(
        m_module.addFile(hfci, missing.data(), nameM.data(), FALSE, testNextCabinet, testStatus, testOpenInfo, 1));
    EXPECT_EQ(erf.erfOper, FCIERR_OPEN_SRC);
    // The file itself is good and is added again below with a valid type. This shows that the
    // refusal left neither data nor a record of it behind.
    EXPECT_FALSE(m_module.addFile(hfci, b.data(), nameB.data(), FALSE, testNextCabinet, testStatus, testOpenInfo,
                                  0x1603));
    EXPECT_EQ(erf.erfOper, FCIERR_BAD_COMPR_TYPE);
    EXPECT_TRUE(m_module.addFile(hfci, b.data(), nameB.data(), FALSE, testNextCabinet, testStatus, testOpenInfo, 1));
    EXPECT_TRUE(m_module.flushCabinet(hfci, FALSE, testNextCabinet, testStatus));
    m_module.destroy(hfci);
    expectTidy();

    // The library's own results have been checked by this point; only reading the cabinet back
    // depends on the tool.
    if (!toolAvailable("cabextract"))
        GTEST_SKIP() << "cabextract is not installed";
    const std::string dir = m_work.file("x");
    std::filesystem::create_directories(dir);
    ASSERT_EQ(runQuiet("cabextract -q -d " + quoted(dir) + " " + quoted(m_work.file("out.cab"))), 0);
    EXPECT_TRUE(readFile(dir + "/a.txt") == sources[0].data);
    EXPECT_TRUE(readFile(dir + "/b.txt") == sources[1].data);
    // The refused file must not have left an entry in the cabinet.
    EXPECT_FALSE(fileExists(dir + "/m.txt"));
}

// A failure after data was taken in abandons the cabinet: later calls fail
// with the same error instead of writing a cabinet that lacks a file.
TEST_F(FciTest, FailedReadBreaksTheBuildForGood)
{
    const std::vector<Source> sources = {{"a.txt", textBytes(5000, 1)}};
    writeSources(sources);
    CCAB ccab;
    ERF erf{};
    HFCI hfci = createContext(erf, ccab, "out.cab");
    ASSERT_NE(hfci, nullptr);
    std::string a = sourcePath(0), name = "a.txt";
    m_recorder.failSourceRead = true;
    EXPECT_FALSE(m_module.addFile(hfci, a.data(), name.data(), FALSE, testNextCabinet, testStatus, testOpenInfo, 1));
    m_recorder.failSourceRead = false;
    // With the switch off and the error cleared, nothing outside the context can cause a failure
    // any more. The read error reported below must therefore be one the context remembered.
    erf = ERF{};
    EXPECT_FALSE(m_module.flushCabinet(hfci, FALSE, testNextCabinet, testStatus));
    EXPECT_EQ(erf.erfOper, FCIERR_READ_SRC);
    m_module.destroy(hfci);
    EXPECT_FALSE(fileExists(m_work.file("out.cab")));
    expectTidy();
}

} // namespace

namespace {

// After a flush the context starts a separate cabinet, named by the
// next-cabinet callback and numbered on; nothing spans the two.
TEST_F(FciTest, FilesAfterAFlushGoToTheNextCabinet)
{
    const std::vector<Source> sources = {{"a.txt", textBytes(40000, 1)}, {"b.txt", textBytes(50000, 2)}};
    writeSources(sources);
    CCAB ccab;
    ERF erf{};
    HFCI hfci = createContext(erf, ccab, "first.cab");
    ASSERT_NE(hfci, nullptr);
    // Lets the callback agree to a further cabinet; its default answer is a refusal.
    m_recorder.nextCabinetAnswer = TRUE;
    for (size_t i = 0; i < sources.size(); ++i) {
        std::string path = sourcePath(i), name = sources[i].stored;
        ASSERT_TRUE(m_module.addFile(hfci, path.data(), name.data(), FALSE, testNextCabinet, testStatus, testOpenInfo,
                                     tcompTYPE_MSZIP));
        // Flushing after each file gives each a cabinet of its own: the first under the name given
        // at creation, the second under the one the callback supplies.
        ASSERT_TRUE(m_module.flushCabinet(hfci, FALSE, testNextCabinet, testStatus));
    }
    EXPECT_TRUE(m_module.flushCabinet(hfci, FALSE, testNextCabinet, testStatus)) << "nothing left to write";
    m_module.destroy(hfci);
    // Three flushes but a single request: the second cabinet needs a name, while the last flush,
    // with nothing added since, starts no third one.
    EXPECT_EQ(m_recorder.nextCabinetCalls, 1);
    expectTidy();

    const Bytes second = readFile(m_work.file("next2.cab"));
    ASSERT_GE(second.size(), 0x24u);
    EXPECT_EQ(le16(second, 0x1C), 1);
    EXPECT_EQ(le16(second, 0x1E), 0) << "no continuation flags";
    // The context began with iCab 1, stored as 0, so the second cabinet is stored as 1.
    EXPECT_EQ(le16(second, 0x22), 1);
    const std::string dir = m_work.file("x");
    // Each cabinet is opened on its own, which works only if neither needs the other for its data.
    ASSERT_TRUE(m_module.extractWithFdi(m_work.file("first.cab"), dir));
    ASSERT_TRUE(m_module.extractWithFdi(m_work.file("next2.cab"), dir));
    EXPECT_TRUE(readFile(dir + "/a.txt") == sources[0].data);
    EXPECT_TRUE(readFile(dir + "/b.txt") == sources[1].data);
}

} // namespace

namespace {

// The file count is a 16-bit field: the 65536th file is refused with the
// format-limit error, and the cabinet of the first 65535 is still written.
TEST_F(FciTest, FileCountLimitIsRefusedCleanly)
{
    // One empty file serves all 65535 additions under the same name. Repeated names are accepted,
    // and with no data to compress the loop stays cheap.
    writeSources({{"e", {}}});
    CCAB ccab;
    ERF erf{};
    HFCI hfci = createContext(erf, ccab, "out.cab");
    ASSERT_NE(hfci, nullptr);
    std::string path = sourcePath(0), name = "e";
    for (int i = 0; i < 65535; ++i) {
        ASSERT_TRUE(m_module.addFile(hfci, path.data(), name.data(), FALSE, testNextCabinet, testStatus, testOpenInfo,
                                     tcompTYPE_NONE))
            << i;
    }
    EXPECT_FALSE(m_module.addFile(hfci, path.data(), name.data(), FALSE, testNextCabinet, testStatus, testOpenInfo,
                                  tcompTYPE_NONE));
    EXPECT_EQ(erf.erfOper, FCIERR_CAB_FORMAT_LIMIT);
    // The refusal must not count as a broken build, unlike a failed read: the files already taken
    // in are still written.
    EXPECT_TRUE(m_module.flushCabinet(hfci, FALSE, testNextCabinet, testStatus));
    m_module.destroy(hfci);
    const Bytes cab = readFile(m_work.file("out.cab"));
    EXPECT_EQ(le16(cab, 0x1C), 65535);
    // Header, one folder record, and 18 bytes a file: 16 fixed and 2 for "e" with its zero byte.
    // That makes 36 + 8 + 1179630 = 1179674, so a trace of the refused file would show in the
    // size.
    EXPECT_EQ(cab.size(), 0x24u + 8 + 65535u * (16 + 2));
    expectTidy();
}

} // namespace
