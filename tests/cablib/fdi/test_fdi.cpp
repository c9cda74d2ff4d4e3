// Reading cabinets through FDI: interop with independent writers, the
// notifications and the handler's answers.
#include "cabcraft.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace fs = std::filesystem;
using namespace fdit;

namespace {

void expectCleanRun(const CopyRun &run)
{
    EXPECT_EQ(run.targetsLeftOpen, 0);
    EXPECT_EQ(run.targetsClosedTwice, 0);
    EXPECT_EQ(run.writesToUnknownHandles, 0);
    EXPECT_EQ(run.cabinetHandlesLeftOpen, 0);
    EXPECT_EQ(run.blocksLeftAllocated, 0);
}

std::string slashes(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Files whose sizes sit on and around the 32 KB block border, empty ones,
// and both compressible and incompressible data.
std::vector<std::pair<std::string, std::string>> sourceFiles()
{
    return {{"Content.ini", textBytes(252, 1)},
            {"empty.txt", ""},
            {"one.bin", "x"},
            {"block.htm", textBytes(32768, 2)},
            {"block-plus-one.htm", textBytes(32769, 3)},
            {"pictures/sky.jpg", randomBytes(70000, 4)},
            {"long.htm", textBytes(200000, 5)}};
}

class GcabInterop : public ::testing::TestWithParam<bool> {};

// gcab is an independent writer; what it stores must come back byte for
// byte, in its order, with the sizes it recorded.
TEST_P(GcabInterop, ExtractsWhatGcabStored)
{
    if (runCommand("command -v gcab >/dev/null") != 0)
        GTEST_SKIP() << "gcab is not installed";
    TempDir dir;
    std::string names;
    for (const auto &[name, data] : sourceFiles()) {
        writeFile(dir / ("src/" + name), data);
        names += " '" + name + "'";
    }
    const fs::path cab = dir / "out.cab";
    const std::string flag = GetParam() ? " -z" : "";
    ASSERT_EQ(runCommand("cd '" + (dir / "src").string() + "' && gcab -c" + flag + " '" + cab.string() + "'" + names), 0);

    CopyRun run;
    const std::vector<Extracted> got = extractAll(cab, &run);
    ASSERT_TRUE(run.ok) << "erfOper " << run.erf.erfOper;
    expectCleanRun(run);
    const auto want = sourceFiles();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(slashes(got[i].name), want[i].first);
        EXPECT_TRUE(got[i].data == want[i].second) << want[i].first;
    }
}

INSTANTIATE_TEST_SUITE_P(StoredAndMszip, GcabInterop, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "mszip" : "stored"; });

// Our own writer covers what gcab never writes: several folders of mixed
// kinds, reserve areas, small blocks, MSZIP with and without history and no
// checksums.  cabextract -t checks each fixture independently first.
struct CraftCase {
    const char *name;
    cabcraft::Cabinet cab;
};

cabcraft::Cabinet craftedBase()
{
    cabcraft::Cabinet cab;
    cab.files = {{"Flavor.htm", textBytes(40000, 11)},
                 {"images\\border.bmp", textBytes(57654, 12)},
                 {"snd.wav", randomBytes(5000, 13)},
                 {"zero.txt", ""}};
    return cab;
}

std::vector<CraftCase> craftCases()
{
    std::vector<CraftCase> cases;
    cases.push_back({"mszip_history", craftedBase()});
    auto c = craftedBase();
    c.folders[0].history = false;
    cases.push_back({"mszip_no_history", c});
    c = craftedBase();
    c.folders[0].compression = cabcraft::kStored;
    cases.push_back({"stored", c});
    c = craftedBase();
    c.folders = {{cabcraft::kStored, 32768, true}, {cabcraft::kMszip, 1000, true}, {cabcraft::kMszip, 32768, false}};
    c.files[1].folder = 1;
    c.files[2].folder = 2;
    c.files[3].folder = 1;
    cases.push_back({"three_folders_small_blocks", c});
    c = craftedBase();
    c.reserve = true;
    c.headerReserve = 20;
    c.folderReserve = 3;
    c.dataReserve = 8;
    cases.push_back({"reserve_areas", c});
    c = craftedBase();
    c.checksums = false;
    cases.push_back({"no_checksums", c});
    return cases;
}

class CraftedInterop : public ::testing::TestWithParam<CraftCase> {};

TEST_P(CraftedInterop, ExtractsEveryFile)
{
    const cabcraft::Cabinet &recipe = GetParam().cab;
    TempDir dir;
    const fs::path cab = dir / "crafted.cab";
    writeFile(cab, cabcraft::build(recipe));
    if (runCommand("command -v cabextract >/dev/null") == 0) {
        ASSERT_EQ(runCommand("cabextract -q -t '" + cab.string() + "' >/dev/null 2>&1"), 0) << "fixture is not valid";
    }

    CopyRun run;
    const std::vector<Extracted> got = extractAll(cab, &run);
    ASSERT_TRUE(run.ok) << "erfOper " << run.erf.erfOper;
    expectCleanRun(run);
    ASSERT_EQ(got.size(), recipe.files.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, recipe.files[i].name);
        EXPECT_TRUE(got[i].data == recipe.files[i].data) << recipe.files[i].name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CraftedInterop, ::testing::ValuesIn(craftCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Files listed out of their folder order (and twice over the same bytes)
// make the reader go back in a folder, which means decoding it again.
TEST(FdiCopy, FilesOutOfFolderOrderComeOutRight)
{
    auto recipe = craftedBase();
    recipe.files[0].data = textBytes(100000, 21);
    std::string cab = cabcraft::build(recipe);
    cabcraft::Layout layout;
    cab = cabcraft::build(recipe, &layout);
    // Swap the first and the third file record's size and offset, so the
    // listing goes forward, back, then forward again.
    auto swapRecords = [&](size_t a, size_t b) {
        for (size_t k = 0; k < 8; ++k)
            std::swap(cab[layout.fileRecords[a] + k], cab[layout.fileRecords[b] + k]);
    };
    swapRecords(0, 2);
    TempDir dir;
    writeFile(dir / "order.cab", cab);
    CopyRun run;
    const auto got = extractAll(dir / "order.cab", &run);
    ASSERT_TRUE(run.ok) << run.erf.erfOper;
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(got[0].data == recipe.files[2].data);
    EXPECT_TRUE(got[1].data == recipe.files[1].data);
    EXPECT_TRUE(got[2].data == recipe.files[0].data);
    expectCleanRun(run);
}

// Blocks that end in a sync flush rather than a final deflate block, as some
// writers make them, still read; so does a folder long enough to be decoded
// in many pieces, with files crossing every kind of block border.
TEST(FdiMszip, UnusualButValidFoldersRead)
{
    auto flushed = craftedBase();
    flushed.folders[0].syncFlush = true;
    cabcraft::Cabinet large;
    for (int i = 0; i < 24; ++i) {
        const std::string data = i % 3 == 2 ? randomBytes(40000 + 977 * i, 300 + i) : textBytes(50000 + 1313 * i, 300 + i);
        large.files.push_back({"part" + std::to_string(i) + ".bin", data});
    }
    for (const cabcraft::Cabinet &recipe : {flushed, large}) {
        TempDir dir;
        writeFile(dir / "valid.cab", cabcraft::build(recipe));
        CopyRun run;
        const auto got = extractAll(dir / "valid.cab", &run);
        ASSERT_TRUE(run.ok) << run.erf.erfOper;
        expectCleanRun(run);
        ASSERT_EQ(got.size(), recipe.files.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i].data == recipe.files[i].data) << recipe.files[i].name;
    }
}

// Damage far into a long folder fails the copy at the file that needs the
// damaged block; every file before it has been written whole and closed.
TEST(FdiMszip, DamageLateInALongFolderKeepsTheFilesBeforeIt)
{
    cabcraft::Cabinet recipe;
    for (int i = 0; i < 12; ++i)
        recipe.files.push_back({"page" + std::to_string(i) + ".htm", textBytes(100000, 400 + i)});
    cabcraft::Layout layout;
    std::string cab = cabcraft::build(recipe, &layout);
    const size_t damaged = 30; // of 37 blocks; file 9 starts in block 27
    cab[layout.blocks[0][damaged] + 8 + 40] ^= 0x5A;
    cabcraft::reseal(cab, layout.blocks[0][damaged]);
    TempDir dir;
    writeFile(dir / "late.cab", cab);
    CopyRun run;
    const auto got = extractAll(dir / "late.cab", &run);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.erf.erfOper, FDIERROR_MDI_FAIL);
    const size_t whole = damaged * 32768 / 100000;
    ASSERT_GE(got.size(), whole - 2);
    ASSERT_LE(got.size(), whole);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(got[i].data == recipe.files[i].data) << i;
    EXPECT_EQ(run.targetsLeftOpen + run.writesToUnknownHandles + run.cabinetHandlesLeftOpen, 0);
}

// ------------------------------------------------------------ notifications

TEST(FdiNotify, OrderAndFieldsPassThroughRaw)
{
    cabcraft::Cabinet recipe;
    recipe.setID = 0xBEEF;
    recipe.cabinetIndex = 0;
    recipe.next = {{"next.cab", "Disk 2"}};
    // Raw words that are no valid DOS date or time, the UTF-8 name flag and
    // the execute flag all pass through unchanged.
    recipe.files = {{"a.txt", "alpha", 0, 0xFFFF, 0xFFFF, _A_EXEC | _A_NAME_IS_UTF | _A_RDONLY},
                  {"b\xC3\xA9.txt", "beta", 0, 0, 0, _A_ARCH | _A_NAME_IS_UTF}};
    TempDir dir;
    writeFile(dir / "n.cab", cabcraft::build(recipe));
    const CopyRun run = copyCabinet(dir / "n.cab");
    ASSERT_TRUE(run.ok);
    expectCleanRun(run);

    std::vector<FDINOTIFICATIONTYPE> order;
    for (const Event &e : run.events)
        order.push_back(e.type);
    EXPECT_EQ(order, (std::vector<FDINOTIFICATIONTYPE>{fdintCABINET_INFO, fdintCOPY_FILE, fdintCLOSE_FILE_INFO,
                                                        fdintCOPY_FILE, fdintCLOSE_FILE_INFO}));
    const Event &info = run.events[0];
    EXPECT_EQ(info.psz1, "next.cab");
    EXPECT_EQ(info.psz2, "Disk 2");
    EXPECT_EQ(info.psz3, dir.path().string() + "/");
    EXPECT_EQ(info.setID, 0xBEEF);
    EXPECT_EQ(info.iCabinet, 0);

    const Event &copy = run.events[1];
    EXPECT_EQ(copy.psz1, "a.txt");
    EXPECT_EQ(copy.cb, 5);
    EXPECT_EQ(copy.date, 0xFFFF);
    EXPECT_EQ(copy.time, 0xFFFF);
    EXPECT_EQ(copy.attribs, _A_EXEC | _A_NAME_IS_UTF | _A_RDONLY);
    EXPECT_EQ(copy.iFolder, 0);
    const Event &close = run.events[2];
    EXPECT_EQ(close.psz1, "a.txt");
    EXPECT_EQ(close.attribs, _A_NAME_IS_UTF | _A_RDONLY);
    EXPECT_EQ(close.cb, 1);
    EXPECT_EQ(close.date, 0xFFFF);
    EXPECT_NE(close.hf, 0);

    EXPECT_EQ(run.events[3].psz1, "b\xC3\xA9.txt");
    EXPECT_EQ(run.events[3].date, 0);
    EXPECT_EQ(run.events[4].cb, 0);
    EXPECT_EQ(run.events[4].attribs, _A_ARCH | _A_NAME_IS_UTF);
}

struct HandlerCase {
    const char *name;
    Policy policy;
    BOOL ok;
    int erfOper;
    std::vector<int> written; // indexes of the files that must come out
};

std::vector<HandlerCase> handlerCases()
{
    auto answer = [](std::vector<INT_PTR> answers) {
        return [answers](int i, const Event &) { return i < static_cast<int>(answers.size()) ? answers[i] : kOpen; };
    };
    std::vector<HandlerCase> cases;
    cases.push_back({"list_only", Policy{answer({0, 0, 0, 0}), {}}, TRUE, 0, {}});
    cases.push_back({"skip_some", Policy{answer({0, kOpen, 0, kOpen}), {}}, TRUE, 0, {1, 3}});
    cases.push_back({"abort_on_copy", Policy{answer({kOpen, -1}), {}}, FALSE, FDIERROR_USER_ABORT, {0}});
    cases.push_back({"close_refused", Policy{{}, [](int) -> INT_PTR { return FALSE; }}, FALSE, FDIERROR_USER_ABORT, {0}});
    Policy info;
    info.onCabinetInfo = -1;
    cases.push_back({"abort_on_cabinet_info", info, FALSE, FDIERROR_USER_ABORT, {}});
    Policy failing;
    failing.failWrites = true;
    cases.push_back({"target_write_fails", failing, FALSE, FDIERROR_TARGET_FILE, {}});
    return cases;
}

class FdiHandler : public ::testing::TestWithParam<HandlerCase> {};

TEST_P(FdiHandler, AnswersAreHonoured)
{
    const HandlerCase &c = GetParam();
    const auto recipe = craftedBase();
    TempDir dir;
    writeFile(dir / "h.cab", cabcraft::build(recipe));
    const CopyRun run = copyCabinet(dir / "h.cab", c.policy);
    EXPECT_EQ(run.ok, c.ok);
    if (!c.ok) {
        EXPECT_EQ(run.erf.erfOper, c.erfOper);
        EXPECT_TRUE(run.erf.fError);
    }
    ASSERT_EQ(run.files.size(), c.written.size());
    for (size_t i = 0; i < c.written.size(); ++i) {
        EXPECT_EQ(run.files[i].name, recipe.files[c.written[i]].name);
        EXPECT_TRUE(run.files[i].data == recipe.files[c.written[i]].data);
    }
    expectCleanRun(run);
}

INSTANTIATE_TEST_SUITE_P(Cases, FdiHandler, ::testing::ValuesIn(handlerCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// A file begun in the previous cabinet is announced, not copied; a file that
// goes on into the next one is announced with the next cabinet's names, and
// the copy then fails cleanly because reading across cabinets is not done.
TEST(FdiSpanning, ContinuedFilesAreAnnouncedAndFailCleanly)
{
    cabcraft::Cabinet recipe;
    recipe.cabinetIndex = 1;
    recipe.previous = {{"one.cab", "Disk 1"}};
    recipe.next = {{"three.cab", "Disk 3"}};
    recipe.folders = {{cabcraft::kMszip}, {cabcraft::kMszip}};
    recipe.files = {{"tail-of-prev.bin", textBytes(3000, 31), 0},
                  {"whole.txt", textBytes(2000, 32), 1},
                  {"head-of-next.bin", textBytes(4000, 33), 1}};
    recipe.files[0].storedFolderIndex = 0xFFFD;
    recipe.files[2].storedFolderIndex = 0xFFFE;
    TempDir dir;
    writeFile(dir / "two.cab", cabcraft::build(recipe));

    const CopyRun run = copyCabinet(dir / "two.cab");
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.erf.erfOper, FDIERROR_WRONG_CABINET);
    expectCleanRun(run);
    std::vector<FDINOTIFICATIONTYPE> order;
    for (const Event &e : run.events)
        order.push_back(e.type);
    EXPECT_EQ(order, (std::vector<FDINOTIFICATIONTYPE>{fdintCABINET_INFO, fdintPARTIAL_FILE, fdintCOPY_FILE,
                                                        fdintCLOSE_FILE_INFO, fdintCOPY_FILE, fdintNEXT_CABINET}));
    EXPECT_EQ(run.events[1].psz1, "tail-of-prev.bin");
    EXPECT_EQ(run.events[1].psz2, "one.cab");
    EXPECT_EQ(run.events[1].psz3, "Disk 1");
    EXPECT_EQ(run.events[4].iFolder, 0xFFFE);
    EXPECT_EQ(run.events[5].psz1, "three.cab");
    EXPECT_EQ(run.events[5].psz2, "Disk 3");
    ASSERT_EQ(run.files.size(), 1u);
    EXPECT_TRUE(run.files[0].data == recipe.files[1].data);

    // Listing such a cabinet, and skipping the continued file, works.
    Policy skipContinued;
    skipContinued.onCopy = [](int, const Event &e) { return e.iFolder == 0xFFFE ? 0 : kOpen; };
    const CopyRun skipped = copyCabinet(dir / "two.cab", skipContinued);
    EXPECT_TRUE(skipped.ok);
    expectCleanRun(skipped);
}

// ------------------------------------------------------------ FDIIsCabinet

TEST(FdiIsCabinet, ReadsOnlyTheHeader)
{
    const FdiApi &api = FdiApi::get();
    ASSERT_TRUE(api.error.empty()) << api.error;
    cabcraft::Cabinet recipe = craftedBase();
    recipe.setID = 777;
    recipe.cabinetIndex = 3;
    recipe.previous = {{"p.cab", "d"}};
    recipe.reserve = true;
    recipe.headerReserve = 4;
    TempDir dir;
    const std::string bytes = cabcraft::build(recipe);
    writeFile(dir / "good.cab", bytes);
    writeFile(dir / "empty.cab", "");
    writeFile(dir / "text.cab", "MSC but not a cabinet at all, just text that is long enough");
    std::string v2 = bytes;
    v2[0x19] = 2;
    writeFile(dir / "v2.cab", v2);

    struct Row {
        const char *file;
        BOOL ok;
        int erfOper;
    } rows[] = {{"good.cab", TRUE, 0},
                {"empty.cab", FALSE, FDIERROR_NOT_A_CABINET},
                {"text.cab", FALSE, FDIERROR_NOT_A_CABINET},
                {"v2.cab", FALSE, FDIERROR_UNKNOWN_CABINET_VERSION}};
    for (const Row &row : rows) {
        ERF erf{};
        HFDI hfdi = api.create(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, cpu80386, &erf);
        EXPECT_EQ(hfdi, nullptr) << "callbacks are required";
        EXPECT_TRUE(erf.fError);
        hfdi = api.create([](ULONG cb) { return malloc(cb); }, [](void *p) { free(p); },
                          [](char *, int, int) -> INT_PTR { return -1; },
                          [](INT_PTR hf, void *pv, UINT cb) { return static_cast<UINT>(::read(hf, pv, cb)); },
                          [](INT_PTR, void *, UINT) { return static_cast<UINT>(-1); },
                          [](INT_PTR hf) { return ::close(hf); },
                          [](INT_PTR hf, LONG d, int t) { return static_cast<LONG>(::lseek(hf, d, t)); }, cpu80386,
                          &erf);
        ASSERT_NE(hfdi, nullptr);
        const int fd = ::open((dir / row.file).c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        FDICABINETINFO info{};
        EXPECT_EQ(api.isCabinet(hfdi, fd, &info), row.ok) << row.file;
        if (row.ok) {
            EXPECT_EQ(info.cbCabinet, static_cast<LONG>(bytes.size()));
            EXPECT_EQ(info.cFolders, 1);
            EXPECT_EQ(info.cFiles, 4);
            EXPECT_EQ(info.setID, 777);
            EXPECT_EQ(info.iCabinet, 3);
            EXPECT_TRUE(info.fReserve);
            EXPECT_TRUE(info.hasprev);
            EXPECT_FALSE(info.hasnext);
            EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 36) << "read past the header";
        } else {
            EXPECT_EQ(erf.erfOper, row.erfOper) << row.file;
            EXPECT_TRUE(erf.fError);
        }
        ::close(fd);
        EXPECT_TRUE(api.destroy(hfdi));
    }
}


// ------------------------------------------------ like the platform's library

// A client that reads cabinets from memory, as many do: its seek callback
// knows SEEK_SET and SEEK_CUR only and takes any other origin as SEEK_SET,
// and its files are buffers.  It notes every origin and open mode it gets.
namespace memoryclient {

std::map<std::string, std::string> cabinets; // by the name FDICopy opens
struct OpenFile {
    std::string data;
    long at = 0;
    bool target = false;
    std::string name;
};
std::map<INT_PTR, OpenFile> files;
std::map<std::string, std::string> written;
std::vector<int> origins;
std::vector<int> openModes;
INT_PTR nextHandle = 100;

INT_PTR open(char *name, int, int mode)
{
    openModes.push_back(mode);
    const auto found = cabinets.find(fs::path(name).filename().string());
    if (found == cabinets.end())
        return -1;
    files[nextHandle] = {found->second, 0, false, {}};
    return nextHandle++;
}
UINT read(INT_PTR hf, void *pv, UINT cb)
{
    OpenFile &file = files.at(hf);
    const size_t n = std::min<size_t>(cb, file.data.size() - std::min<size_t>(file.at, file.data.size()));
    std::memcpy(pv, file.data.data() + file.at, n);
    file.at += long(n);
    return UINT(n);
}
UINT write(INT_PTR hf, void *pv, UINT cb)
{
    files.at(hf).data.append(static_cast<const char *>(pv), cb);
    return cb;
}
int close(INT_PTR hf)
{
    if (files.at(hf).target)
        written[files.at(hf).name] = files.at(hf).data;
    files.erase(hf);
    return 0;
}
LONG seek(INT_PTR hf, LONG distance, int origin)
{
    origins.push_back(origin);
    OpenFile &file = files.at(hf);
    file.at = origin == SEEK_CUR ? file.at + distance : distance; // anything else as SEEK_SET
    return file.at;
}
INT_PTR notify(FDINOTIFICATIONTYPE type, PFDINOTIFICATION info)
{
    if (type == fdintCOPY_FILE) {
        files[nextHandle] = {{}, 0, true, info->psz1};
        return nextHandle++;
    }
    if (type == fdintCLOSE_FILE_INFO) {
        close(info->hf);
        return TRUE;
    }
    return 0;
}

} // namespace memoryclient

// Three ways a client written for the platform's library meets it: the
// cabinet is read with SEEK_SET and SEEK_CUR only (never SEEK_END), a context
// is made without the file callbacks a client does not use, and the cabinet
// is opened with the mode _S_IREAD | _S_IWRITE.
TEST(FdiLikeThePlatform, AMemoryClientIsServedAsThePlatformServesIt)
{
    namespace mc = memoryclient;
    const FdiApi &api = FdiApi::get();
    ASSERT_TRUE(api.error.empty()) << api.error;
    const auto allocate = [](ULONG cb) { return malloc(cb); };
    const auto release = [](void *p) { free(p); };

    mc::cabinets = {{"crafted.cab", cabcraft::build(craftedBase())}};
    const fs::path shared = sharedDir();
    if (!shared.empty() && fs::exists(shared / "peer-cabs/mszip_lzx_qtm.cab")) // LZX and Quantum go through libmspack
        mc::cabinets["peer.cab"] = readFile(shared / "peer-cabs/mszip_lzx_qtm.cab");
    for (const auto &[name, bytes] : mc::cabinets) {
        SCOPED_TRACE(name);
        mc::written.clear();
        mc::origins.clear();
        mc::openModes.clear();
        ERF erf{};
        HFDI hfdi = api.create(allocate, release, mc::open, mc::read, mc::write, mc::close, mc::seek, cpu80386, &erf);
        ASSERT_NE(hfdi, nullptr);
        char cabinet[256], path[256] = "";
        std::snprintf(cabinet, sizeof cabinet, "%s", name.c_str());
        EXPECT_TRUE(api.copy(hfdi, cabinet, path, 0, mc::notify, nullptr, nullptr)) << "erfOper " << erf.erfOper;
        EXPECT_FALSE(mc::written.empty());
        if (name == "crafted.cab") {
            EXPECT_TRUE(mc::written["Flavor.htm"] == craftedBase().files[0].data) << "Flavor.htm differs";
        }
        for (const int origin : mc::origins)
            EXPECT_TRUE(origin == SEEK_SET || origin == SEEK_CUR) << "asked for origin " << origin;
        for (const int mode : mc::openModes)
            EXPECT_EQ(mode, _S_IREAD | _S_IWRITE);
        EXPECT_TRUE(api.destroy(hfdi));
    }

    // Only read and seek for FDIIsCabinet: the context is made, the error
    // structure is left alone, and FDICopy, which needs the rest, fails with
    // an FDI error instead of calling through a null pointer.
    ERF erf{};
    erf.erfOper = 1234;
    HFDI hfdi = api.create(allocate, release, nullptr, mc::read, nullptr, nullptr, mc::seek, cpu80386, &erf);
    ASSERT_NE(hfdi, nullptr);
    EXPECT_TRUE(erf.erfOper == 1234 || erf.erfOper == 0);
    mc::files[1] = {mc::cabinets.at("crafted.cab"), 0, false, {}};
    FDICABINETINFO info{};
    EXPECT_TRUE(api.isCabinet(hfdi, 1, &info));
    EXPECT_EQ(info.cFiles, 4);
    char cabinet[] = "crafted.cab", path[] = "";
    EXPECT_FALSE(api.copy(hfdi, cabinet, path, 0, mc::notify, nullptr, nullptr));
    EXPECT_TRUE(erf.fError);
    EXPECT_EQ(erf.erfOper, FDIERROR_CABINET_NOT_FOUND);
    EXPECT_TRUE(api.destroy(hfdi));
    mc::files.clear();
}

} // namespace
