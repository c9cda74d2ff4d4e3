// The sample packages and other projects' cabinets from the shared folder
// list and extract as their manifests say.  Skipped where that folder is
// absent.
#include "sharedfolder.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace fdit;

namespace {

TEST(FdiSharedData, SamplePackagesMatchTheirManifest)
{
    const fs::path shared = sharedDir();
    QUILLBOX_REQUIRE_SHARED(!shared.empty() && fs::exists(shared / "samples/manifest.json"), "no shared samples");
    const Json manifest = Json::parse(readFile(shared / "samples/manifest.json"));
    const Json &packages = manifest["packages"];
    ASSERT_FALSE(packages.array.empty());
    for (const Json &package : packages.array) {
        const std::string path = package["path"].string;
        SCOPED_TRACE(path);
        CopyRun run;
        const std::vector<Extracted> got = extractAll(shared / "samples" / path, &run);
        ASSERT_TRUE(run.ok) << "erfOper " << run.erf.erfOper;
        EXPECT_EQ(run.targetsLeftOpen + run.writesToUnknownHandles + run.cabinetHandlesLeftOpen, 0);
        const Json &entries = package["entries"];
        ASSERT_EQ(got.size(), entries.array.size());
        for (size_t i = 0; i < got.size(); ++i) {
            const Json &entry = entries.array[i];
            EXPECT_EQ(got[i].name, entry["name"].string);
            EXPECT_EQ(got[i].data.size(), static_cast<size_t>(entry["size"].number));
            EXPECT_EQ(md5Hex(got[i].data), entry["md5"].string) << entry["name"].string;
        }
        // The copy-file notifications carry the stored attributes.
        size_t copy = 0;
        for (const Event &e : run.events) {
            if (e.type != fdintCOPY_FILE)
                continue;
            ASSERT_LT(copy, entries.array.size());
            EXPECT_EQ(e.attribs, static_cast<int>(entries.array[copy]["attribs"].number)) << e.psz1;
            ++copy;
        }
    }
}

class PeerCabinet : public ::testing::TestWithParam<bool> {};

// Every cabinet made by other tools (LZX and Quantum folders among them)
// extracts in stored order with the manifest's MD5s.  The second pass takes
// every other file only, so LZX and Quantum folders are entered in the
// middle and skipped over.
TEST_P(PeerCabinet, ExtractsAsTheManifestSays)
{
    const fs::path shared = sharedDir();
    QUILLBOX_REQUIRE_SHARED(!shared.empty() && fs::exists(shared / "peer-cabs/manifest.json"),
                            "no shared peer cabinets");
    const bool everyOther = GetParam();
    const Json manifest = Json::parse(readFile(shared / "peer-cabs/manifest.json"));
    ASSERT_FALSE(manifest.object.empty());
    for (const auto &[cabName, files] : manifest.object) {
        SCOPED_TRACE(cabName);
        Policy policy;
        if (everyOther)
            policy.onCopy = [](int i, const Event &) { return i % 2 == 1 ? kOpen : 0; };
        const CopyRun run = copyCabinet(shared / "peer-cabs" / cabName, policy);
        ASSERT_TRUE(run.ok) << "erfOper " << run.erf.erfOper;
        EXPECT_EQ(run.targetsLeftOpen + run.writesToUnknownHandles + run.cabinetHandlesLeftOpen, 0);
        std::vector<std::string> want;
        for (size_t i = everyOther ? 1 : 0; i < files.array.size(); i += everyOther ? 2 : 1)
            want.push_back(files.array[i]["md5"].string);
        ASSERT_EQ(run.files.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(md5Hex(run.files[i].data), want[i]) << run.files[i].name;
    }
}

INSTANTIATE_TEST_SUITE_P(Passes, PeerCabinet, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "every_other_file" : "all_files"; });

} // namespace
