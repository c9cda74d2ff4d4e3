/*
 * Checks that the program folder resolves to the configured binary folder and that an environment
 * variable decides the newer-system answer.
 */
#include "platform/system.h"
#include "testhelpers.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace platform;
using namespace testing_platform;

namespace {

TEST(SystemTest, ProgramFolderIsTheExecutablesFolder)
{
    const QString expected = QFileInfo(QStringLiteral(QUILLBOX_BIN_DIR)).canonicalFilePath() + "/";
    EXPECT_EQ(QFileInfo(programFolder()).canonicalFilePath() + "/", expected);
    EXPECT_TRUE(programFolder().endsWith('/'));

    // The same answer is required before and after a QCoreApplication exists, so the lookup must
    // not depend on one.
    int argc = 1;
    char name[] = "test_platform";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    EXPECT_EQ(QFileInfo(programFolder()).canonicalFilePath() + "/", expected);
    EXPECT_TRUE(programFolder().endsWith('/'));
}

TEST(SystemTest, PortableModeTurnsTheNewerSystemOff)
{
    const std::pair<std::optional<QByteArray>, bool> rows[] = {
        {std::nullopt, true}, {"", true}, {"0", true}, {"1", false}, {"yes", false},
    };
    // A row's value lasts for one pass, since ScopedEnv restores the old state at its end.
    for (const auto &[value, newer] : rows) {
        ScopedEnv env("QUILLBOX_PORTABLE", value);
        EXPECT_EQ(isNewerSystem(), newer) << value.value_or("<unset>").toStdString();
    }
}

} // namespace
