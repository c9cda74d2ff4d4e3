// Damaged cabinets: each row breaks one thing.  FDICopy must fail with the
// published error number, without a crash, a hang, a write to anything the
// handler did not open, a leaked handle or leaked memory.
#include "cabcraft.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace fs = std::filesystem;
using namespace fdit;
using cabcraft::get16;
using cabcraft::put16;
using cabcraft::put32;

namespace {

// Two folders (MSZIP over several blocks, then stored) and three files.
cabcraft::Cabinet baseCabinet()
{
    cabcraft::Cabinet cab;
    cab.folders = {{cabcraft::kMszip}, {cabcraft::kStored}};
    cab.files = {{"first.htm", textBytes(70000, 41), 0}, {"second.jpg", randomBytes(3000, 42), 1},
                 {"third.txt", textBytes(500, 43), 0}};
    return cab;
}

struct Damage {
    const char *name;
    std::function<void(std::string &cab, const cabcraft::Layout &l)> apply;
    int erfOper;
};

constexpr size_t kFileSize = 0, kFileOffset = 4, kFileFolder = 8;
constexpr size_t kFolderBlocks = 4, kFolderType = 6;
constexpr size_t kDataSum = 0, kDataIn = 4, kDataOut = 6, kData = 8;

std::vector<Damage> damages()
{
    using L = cabcraft::Layout;
    return {
        {"empty_file", [](std::string &c, const L &) { c.clear(); }, FDIERROR_NOT_A_CABINET},
        {"not_a_cabinet", [](std::string &c, const L &) { c = "<html>no cabinet here</html>" + std::string(100, ' '); },
         FDIERROR_NOT_A_CABINET},
        {"short_header", [](std::string &c, const L &) { c.resize(20); }, FDIERROR_NOT_A_CABINET},
        {"major_version_2", [](std::string &c, const L &) { c[0x19] = 2; }, FDIERROR_UNKNOWN_CABINET_VERSION},
        {"folder_count_65535", [](std::string &c, const L &) { put16(c, 0x1A, 0xFFFF); }, FDIERROR_CORRUPT_CABINET},
        {"file_count_65535", [](std::string &c, const L &) { put16(c, 0x1C, 0xFFFF); }, FDIERROR_CORRUPT_CABINET},
        {"files_offset_past_end", [](std::string &c, const L &) { put32(c, 0x10, 0x7FFFFF00); },
         FDIERROR_CORRUPT_CABINET},
        {"files_offset_4g", [](std::string &c, const L &) { put32(c, 0x10, 0xFFFFFFFF); }, FDIERROR_CORRUPT_CABINET},
        {"header_reserve_too_big",
         [](std::string &c, const L &l) {
             c.insert(l.headerEnd, std::string("\xFF\xFF\x00\x00", 4));
             put16(c, 0x1E, 4);
         },
         FDIERROR_CORRUPT_CABINET},
        {"cabinet_name_without_nul",
         [](std::string &c, const L &l) {
             put16(c, 0x1E, 2);
             c.insert(l.headerEnd, std::string(300, 'n'));
         },
         FDIERROR_CORRUPT_CABINET},
        {"file_name_too_long",
         [](std::string &c, const L &l) { c.insert(l.fileRecords[0] + 16, std::string(300, 'a')); },
         FDIERROR_CORRUPT_CABINET},
        {"file_name_runs_to_end",
         [](std::string &c, const L &l) {
             c.resize(l.fileRecords[2] + 16 + 3); // the last name loses its NUL
         },
         FDIERROR_CORRUPT_CABINET},
        {"folder_index_out_of_range", [](std::string &c, const L &l) { put16(c, l.fileRecords[1] + kFileFolder, 2); },
         FDIERROR_CORRUPT_CABINET},
        {"file_size_4g", [](std::string &c, const L &l) { put32(c, l.fileRecords[0] + kFileSize, 0xFFFFFFFF); },
         FDIERROR_CORRUPT_CABINET},
        {"file_offset_overflows",
         [](std::string &c, const L &l) { put32(c, l.fileRecords[0] + kFileOffset, 0xFFFFFFF0); },
         FDIERROR_CORRUPT_CABINET},
        {"file_past_folder_blocks",
         [](std::string &c, const L &l) { put32(c, l.fileRecords[1] + kFileSize, 40000); },
         FDIERROR_CORRUPT_CABINET},
        {"folder_shorter_than_file",
         [](std::string &c, const L &l) { put32(c, l.fileRecords[0] + kFileSize, 70000 + 500 + 1000); },
         FDIERROR_CORRUPT_CABINET},
        {"zero_blocks", [](std::string &c, const L &l) { put16(c, l.folderRecords[0] + kFolderBlocks, 0); },
         FDIERROR_CORRUPT_CABINET},
        {"folder_data_past_end", [](std::string &c, const L &l) { put32(c, l.folderRecords[0], 0x7FFF0000); },
         FDIERROR_CORRUPT_CABINET},
        {"unknown_compression", [](std::string &c, const L &l) { put16(c, l.folderRecords[0] + kFolderType, 7); },
         FDIERROR_BAD_COMPR_TYPE},
        {"bad_checksum", [](std::string &c, const L &l) { c[l.blocks[0][1] + kData + 10] ^= 0x55; },
         FDIERROR_CORRUPT_CABINET},
        {"block_input_too_big",
         [](std::string &c, const L &l) {
             put16(c, l.blocks[0][0] + kDataIn, 40000);
             put32(c, l.blocks[0][0] + kDataSum, 0);
         },
         FDIERROR_CORRUPT_CABINET},
        {"block_output_too_big",
         [](std::string &c, const L &l) {
             put16(c, l.blocks[0][0] + kDataOut, 40000);
             put32(c, l.blocks[0][0] + kDataSum, 0);
         },
         FDIERROR_CORRUPT_CABINET},
        {"block_output_zero",
         [](std::string &c, const L &l) {
             put16(c, l.blocks[0][1] + kDataOut, 0);
             put32(c, l.blocks[0][1] + kDataSum, 0);
         },
         FDIERROR_CORRUPT_CABINET},
        {"block_output_understated",
         [](std::string &c, const L &l) {
             put16(c, l.blocks[0][0] + kDataOut, 30000);
             cabcraft::reseal(c, l.blocks[0][0]);
         },
         FDIERROR_MDI_FAIL},
        {"stored_block_sizes_differ",
         [](std::string &c, const L &l) {
             put16(c, l.blocks[1][0] + kDataOut, static_cast<uint16_t>(get16(c, l.blocks[1][0] + kDataOut) - 1));
             cabcraft::reseal(c, l.blocks[1][0]);
         },
         FDIERROR_CORRUPT_CABINET},
        {"mszip_without_ck",
         [](std::string &c, const L &l) {
             c[l.blocks[0][0] + kData] = 'X';
             cabcraft::reseal(c, l.blocks[0][0]);
         },
         FDIERROR_MDI_FAIL},
        {"mszip_garbage",
         [](std::string &c, const L &l) {
             const size_t at = l.blocks[0][0] + kData + 2;
             for (size_t i = 0; i < 64; ++i)
                 c[at + i] = static_cast<char>(0xFF - i);
             cabcraft::reseal(c, l.blocks[0][0]);
         },
         FDIERROR_MDI_FAIL},
        {"mszip_reference_before_folder_start",
         [](std::string &c, const L &l) {
             // The second block, which refers back into the first, comes
             // first: its back references reach before the folder began.
             const size_t a = l.blocks[0][0], b = l.blocks[0][1], e = l.blocks[0][2];
             c = c.substr(0, a) + c.substr(b, e - b) + c.substr(a, b - a) + c.substr(e);
         },
         FDIERROR_MDI_FAIL},
        {"lzx_garbage",
         [](std::string &c, const L &l) { put16(c, l.folderRecords[0] + kFolderType, 0x1503); }, FDIERROR_MDI_FAIL},
        {"quantum_garbage",
         [](std::string &c, const L &l) { put16(c, l.folderRecords[0] + kFolderType, 0x1572); }, FDIERROR_MDI_FAIL},
        {"split_block_in_single_cabinet",
         [](std::string &c, const L &l) {
             put16(c, l.blocks[1][0] + kDataOut, 0);
             put32(c, l.blocks[1][0] + kDataSum, 0);
         },
         FDIERROR_CORRUPT_CABINET},
    };
}

class FdiHostile : public ::testing::TestWithParam<Damage> {};

TEST_P(FdiHostile, FailsCleanly)
{
    cabcraft::Layout layout;
    std::string cab = cabcraft::build(baseCabinet(), &layout);
    GetParam().apply(cab, layout);
    TempDir dir;
    writeFile(dir / "bad.cab", cab);
    const CopyRun run = copyCabinet(dir / "bad.cab");
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.erf.erfOper, GetParam().erfOper);
    EXPECT_TRUE(run.erf.fError);
    EXPECT_EQ(run.targetsLeftOpen, 0);
    EXPECT_EQ(run.targetsClosedTwice, 0);
    EXPECT_EQ(run.writesToUnknownHandles, 0);
    EXPECT_EQ(run.cabinetHandlesLeftOpen, 0);
    EXPECT_EQ(run.blocksLeftAllocated, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, FdiHostile, ::testing::ValuesIn(damages()),
                         [](const auto &info) { return std::string(info.param.name); });

// Cut the cabinet at every length: each cut loses bytes some file needs, so
// every copy must fail, and none may misbehave on the way.
TEST(FdiHostileTruncation, EveryCutFails)
{
    cabcraft::Cabinet recipe;
    recipe.folders = {{cabcraft::kMszip, 2000, true}, {cabcraft::kStored, 700, true}};
    recipe.files = {{"a.htm", textBytes(5000, 51), 0}, {"b.bin", randomBytes(1500, 52), 1}, {"c.txt", "tail", 0}};
    const std::string whole = cabcraft::build(recipe);
    TempDir dir;
    for (size_t length = 0; length < whole.size(); ++length) {
        // A new file each time: truncating and rewriting one file makes ext4
        // flush it on close, which would make this loop take seconds.
        const fs::path path = dir / ("cut" + std::to_string(length) + ".cab");
        writeFile(path, whole.substr(0, length));
        const CopyRun run = copyCabinet(path);
        ASSERT_FALSE(run.ok) << "cut at " << length;
        ASSERT_TRUE(run.erf.erfOper == FDIERROR_NOT_A_CABINET || run.erf.erfOper == FDIERROR_CORRUPT_CABINET)
            << "cut at " << length << ": " << run.erf.erfOper;
        ASSERT_EQ(run.targetsLeftOpen + run.writesToUnknownHandles + run.cabinetHandlesLeftOpen, 0) << length;
        ASSERT_EQ(run.blocksLeftAllocated, 0) << length;
        fs::remove(path);
    }
    writeFile(dir / "whole.cab", whole);
    EXPECT_TRUE(copyCabinet(dir / "whole.cab").ok);
}

// Every file of this directory lies just before the end of the previous
// one, so each would make the folder decode again from its start.  The work
// spent on output nobody asked for is bounded, so the copy fails instead of
// running for as long as the file count allows.
TEST(FdiHostileWork, FilesListedBackwardsAreBounded)
{
    cabcraft::Cabinet recipe;
    recipe.files = {{"block.bin", std::string(32768, 'z')}};
    cabcraft::Layout layout;
    std::string cab = cabcraft::build(recipe, &layout);
    const size_t recordAt = layout.fileRecords[0];
    std::string record = cab.substr(recordAt, 16) + "x" + '\0';
    put32(record, kFileSize, 1);
    put32(record, kFileOffset, 32767);
    const int count = 2000;
    std::string records;
    for (int i = 0; i < count; ++i)
        records += record;
    // The directory goes after the data, where the files offset points.
    put32(cab, 0x10, static_cast<uint32_t>(cab.size()));
    put16(cab, 0x1C, count);
    cab += records;
    TempDir dir;
    writeFile(dir / "backwards.cab", cab);
    const CopyRun run = copyCabinet(dir / "backwards.cab");
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.erf.erfOper, FDIERROR_CORRUPT_CABINET);
    EXPECT_GT(run.files.size(), 100u) << "a handful of restarts is normal and must work";
    EXPECT_LT(run.files.size(), static_cast<size_t>(count));
    for (const Extracted &f : run.files)
        ASSERT_EQ(f.data, "z");
    EXPECT_EQ(run.targetsLeftOpen + run.writesToUnknownHandles + run.cabinetHandlesLeftOpen, 0);
}

bool anyNegativeSize(const CopyRun &run)
{
    return std::any_of(run.events.begin(), run.events.end(), [](const Event &e) { return e.cb < 0; });
}

bool anyCopyFile(const CopyRun &run)
{
    return std::any_of(run.events.begin(), run.events.end(), [](const Event &e) { return e.type == fdintCOPY_FILE; });
}

// The special folder indexes mark a file that goes on in a neighbouring
// cabinet.  They exempt a record from the size checks only where the header
// names that neighbour, and no size of 2 GB or more is ever announced, since
// handlers receive it as a signed number.
struct ContinuedRow {
    uint16_t folderIndex;
    bool neighboursNamed;
};

class FdiContinuedSize : public ::testing::TestWithParam<ContinuedRow> {};

TEST_P(FdiContinuedSize, HugeSizeIsCorruptNeverNegative)
{
    cabcraft::Cabinet recipe = baseCabinet();
    recipe.files[1].storedFolderIndex = GetParam().folderIndex;
    if (GetParam().neighboursNamed) {
        recipe.previous = {{"prev.cab", "disk 1"}};
        recipe.next = {{"next.cab", "disk 3"}};
    }
    cabcraft::Layout layout;
    std::string cab = cabcraft::build(recipe, &layout);
    put32(cab, layout.fileRecords[1] + kFileSize, 0x80000000u);
    TempDir dir;
    writeFile(dir / "continued.cab", cab);
    const CopyRun run = copyCabinet(dir / "continued.cab");
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.erf.erfOper, FDIERROR_CORRUPT_CABINET);
    EXPECT_FALSE(anyNegativeSize(run));
    EXPECT_FALSE(anyCopyFile(run)) << "the directory is checked before any file is announced";
    EXPECT_EQ(run.targetsOpened, 0);
    EXPECT_EQ(run.cabinetHandlesLeftOpen, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, FdiContinuedSize,
                         ::testing::Values(ContinuedRow{0xFFFD, false}, ContinuedRow{0xFFFD, true},
                                           ContinuedRow{0xFFFE, false}, ContinuedRow{0xFFFE, true},
                                           ContinuedRow{0xFFFF, false}, ContinuedRow{0xFFFF, true}),
                         [](const auto &info) {
                             char name[32];
                             std::snprintf(name, sizeof name, "index_%04X_%s", info.param.folderIndex,
                                           info.param.neighboursNamed ? "neighbours" : "alone");
                             return std::string(name);
                         });

// A continued file whose header names no neighbour is damage even at a
// plausible size: nothing would ever supply the rest of it.
TEST(FdiContinuedSize, ContinuedWithoutNeighbourIsCorrupt)
{
    for (const uint16_t index : {uint16_t{0xFFFD}, uint16_t{0xFFFE}, uint16_t{0xFFFF}}) {
        cabcraft::Cabinet recipe = baseCabinet();
        recipe.files[2].storedFolderIndex = index;
        TempDir dir;
        writeFile(dir / "alone.cab", cabcraft::build(recipe));
        const CopyRun run = copyCabinet(dir / "alone.cab");
        EXPECT_FALSE(run.ok) << index;
        EXPECT_EQ(run.erf.erfOper, FDIERROR_CORRUPT_CABINET) << index;
        EXPECT_FALSE(anyCopyFile(run)) << index;
    }
}

// Names are handed over in the published 256-byte buffers, and no writer
// stores a longer one, so a longer name makes the cabinet corrupt as a
// whole; it fails before anything is written, and names up to the limit
// extract with their neighbours.
TEST(FdiLongName, RefusedWholeBeyondTheLimitExtractedUpToIt)
{
    const struct {
        size_t length;
        bool accepted;
    } rows[] = {{200, true}, {255, true}, {256, false}, {1000, false}};
    for (const auto &row : rows) {
        cabcraft::Cabinet recipe = baseCabinet();
        recipe.files[1].name = std::string(row.length - 4, 'n') + ".jpg";
        TempDir dir;
        writeFile(dir / "long.cab", cabcraft::build(recipe));
        const CopyRun run = copyCabinet(dir / "long.cab");
        EXPECT_EQ(run.ok != FALSE, row.accepted) << row.length;
        if (row.accepted) {
            ASSERT_EQ(run.files.size(), 3u) << row.length;
            EXPECT_EQ(run.files[1].name, recipe.files[1].name);
        } else {
            EXPECT_EQ(run.erf.erfOper, FDIERROR_CORRUPT_CABINET) << row.length;
            EXPECT_EQ(run.targetsOpened, 0) << row.length;
        }
        EXPECT_EQ(run.cabinetHandlesLeftOpen, 0);
    }
}

// A folder that counts far more blocks than the cabinet holds would let a
// file of a few bytes claim gigabytes; the claim fails before any target is
// opened rather than after a long write.
TEST(FdiHostileWork, BlockCountBeyondTheDataFailsBeforeWriting)
{
    cabcraft::Cabinet recipe;
    recipe.folders = {{cabcraft::kStored}};
    recipe.files = {{"small.txt", "tiny"}, {"huge.bin", "0123456789"}};
    cabcraft::Layout layout;
    std::string cab = cabcraft::build(recipe, &layout);
    put16(cab, layout.folderRecords[0] + kFolderBlocks, 0xFFFF);
    put32(cab, layout.fileRecords[1] + kFileSize, 0xFFFF * 32768u - 4);
    TempDir dir;
    writeFile(dir / "claims.cab", cab);
    const CopyRun run = copyCabinet(dir / "claims.cab");
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.erf.erfOper, FDIERROR_CORRUPT_CABINET);
    EXPECT_FALSE(anyCopyFile(run));
    EXPECT_EQ(run.targetsOpened, 0);
}

TEST(FdiHostileTruncation, MissingCabinetIsNotFound)
{
    TempDir dir;
    const CopyRun run = copyCabinet(dir / "absent.cab");
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.erf.erfOper, FDIERROR_CABINET_NOT_FOUND);
    EXPECT_TRUE(run.events.empty());
}

} // namespace
