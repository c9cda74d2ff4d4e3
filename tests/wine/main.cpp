// The Wine tests run with a QApplication (the warning window) and remove
// their shared prefix at the end.
#include "winetestsupport.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class SharedPrefixCleanup : public ::testing::Environment
{
public:
    void TearDown() override { winetest::removeSharedPrefix(); }
};

} // namespace

int main(int argc, char **argv)
{
    // As under a service or a bare session, whatever the developer's own
    // locale: the values with "é" must still reach Wine intact.
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"})
        qunsetenv(name);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new SharedPrefixCleanup);
    return RUN_ALL_TESTS();
}
