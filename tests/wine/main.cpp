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
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new SharedPrefixCleanup);
    return RUN_ALL_TESTS();
}
