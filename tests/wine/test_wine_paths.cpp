// Windows paths of a prefix mapped through its dosdevices links, letter case
// ignored on disk as Wine ignores it; and how the prefix is chosen.
#include "winetestsupport.h"

#include "platform/registry/registry.h"
#include "platform/registry/wineregistry.h"
#include "platform/wine/wineprefix.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>


namespace {

using winetest::ScopedEnvironment;

// A prefix as Wine lays it out, made by hand: drive C a folder of the
// prefix, drive D a folder elsewhere, E a link to nothing.
class WinePathTest : public ::testing::Test
{
protected:
    // Everything is made with plain folders and links, so these tests need no installed Wine.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_prefix = m_temp.filePath("prefix");
        m_other = m_temp.filePath("elsewhere");
        QDir().mkpath(m_prefix + "/dosdevices");
        QDir().mkpath(m_prefix + "/drive_c/Program Files/incredimail/DATA/Letter");
        QDir().mkpath(m_other + "/Mail");
        // The first argument is the link's target. This one is relative and counts from
        // dosdevices, so it leads to drive_c beside it.
        QFile::link("../drive_c", m_prefix + "/dosdevices/c:");
        QFile::link(m_other, m_prefix + "/dosdevices/d:");
        // The target is not created, so drive E exists as a name and leads nowhere.
        QFile::link(m_temp.filePath("gone"), m_prefix + "/dosdevices/e:");
        // A device link beside the drives, which must not be taken for one of them.
        QFile::link("/dev/ttyS0", m_prefix + "/dosdevices/com1");
    }

    // Canonical, because the temporary folder may itself lie behind a link. The rest is empty or
    // starts with a slash.
    QString drive(const QString &rest) const { return QDir(m_prefix + "/drive_c").canonicalPath() + rest; }

    QTemporaryDir m_temp;
    QString m_prefix, m_other;
};

TEST_F(WinePathTest, WindowsPathsMapThroughTheDriveLinksIgnoringLetterCase)
{
    const platform::WinePrefix prefix(m_prefix);
    const QString other = QDir(m_other).canonicalPath();
    struct Row
    {
        const char *windows;
        // An empty path means that the Windows path must not be mapped at all.
        QString unix;
    } rows[] = {
        {"C:\\Program Files\\IncrediMail\\Data", drive("/Program Files/incredimail/DATA")},
        {"c:\\PROGRAM FILES\\incrediMAIL\\data\\", drive("/Program Files/incredimail/DATA")},
        {"C:/Program Files/IncrediMail/Data/letter", drive("/Program Files/incredimail/DATA/Letter")},
        {"C:\\Program Files\\.\\Other\\..\\IncrediMail\\Data", drive("/Program Files/incredimail/DATA")},
        {"C:\\..\\..\\Program Files", drive("/Program Files")},
        // A folder that is not there stays as given below the last one that is.
        {"C:\\Program Files\\IncrediMail\\Missing\\Data", drive("/Program Files/incredimail/Missing/Data")},
        {"C:\\", drive("")},
        {"D:\\mail", other + "/Mail"},
        // No drive, no link, a link to nothing, not a Windows path at all.
        {"Q:\\Data", {}},
        {"E:\\Data", {}},
        {"C:Data", {}},
        {"\\\\server\\share\\Data", {}},
        {"/home/user/Data", {}},
        {"", {}},
    };
    // Dots are settled by name before the disk is searched: "Other" does not exist, yet "Other\.."
    // drops out, and ".." at the root of a drive stays at the root. "C:Data" has no backslash
    // after the colon, so it counts as relative and is refused.
    for (const Row &row : rows)
        EXPECT_EQ(prefix.unixPath(QString::fromLatin1(row.windows)), row.unix) << row.windows;

    // The way back keeps the letter case found on disk, and the root of a drive keeps its
    // backslash.
    EXPECT_EQ(prefix.windowsPath(drive("/Program Files/incredimail/DATA")), "C:\\Program Files\\incredimail\\DATA");
    EXPECT_EQ(prefix.windowsPath(drive("")), "C:\\");
    EXPECT_EQ(prefix.windowsPath(m_other + "/Mail"), "D:\\Mail");
    // The folder that holds both drives lies in neither of them, and this prefix has no drive for
    // the whole file system.
    EXPECT_EQ(prefix.windowsPath(m_temp.path()), QString()) << "no drive covers it";
}

TEST_F(WinePathTest, ThePrefixComesFromTheEnvironmentAndMustHoldAUserRegistry)
{
    const QByteArray prefix = QFile::encodeName(m_prefix);
    // Unset altogether, not just empty, so that a value from the developer's environment cannot
    // decide the test.
    ScopedEnvironment registryFile("QUILLBOX_REGISTRY", std::nullopt);
    {
        // The block ends this setting before the table below tries its own.
        ScopedEnvironment ours("QUILLBOX_WINEPREFIX", prefix);
        EXPECT_FALSE(platform::WinePrefix::fromEnvironment()) << "no user.reg yet";
    }
    // The file with Wine's header line is what turns the folder into a prefix that is accepted.
    QFile user(m_prefix + "/user.reg");
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write("WINE REGISTRY Version 2\n");
    user.close();

    const QByteArray home = QFile::encodeName(m_temp.path());
    QDir().mkpath(m_temp.filePath(".wine"));
    // Makes the .wine folder a valid prefix too. HOME then points at its parent, so the
    // developer's real one is not touched.
    QFile::copy(m_prefix + "/user.reg", m_temp.filePath(".wine/user.reg"));
    ScopedEnvironment homeFolder("HOME", home);
    struct Row
    {
        const char *name;
        // No value means the variable is unset, an empty one that it is set to nothing. The
        // difference counts: unset passes the choice on to the next place, while set to nothing
        // ends the search.
        std::optional<QByteArray> ours, wines;
        QString chosen; // empty: none
    } rows[] = {
        {"ours first", prefix, QByteArray("/nowhere"), m_prefix},
        {"Wine's next", std::nullopt, prefix, m_prefix},
        {"then ~/.wine", std::nullopt, std::nullopt, m_temp.filePath(".wine")},
        {"ours set empty: none", QByteArray(), prefix, {}},
        {"a prefix without user.reg: none", QByteArray("/nowhere"), prefix, {}},
        {"a relative prefix: none", std::nullopt, QByteArray("prefix"), {}},
    };
    // In the rows that expect none although our variable is set, WINEPREFIX names a valid prefix.
    // So a bad value of ours must not fall through to it.
    for (const Row &row : rows) {
        ScopedEnvironment ours("QUILLBOX_WINEPREFIX", row.ours);
        ScopedEnvironment wines("WINEPREFIX", row.wines);
        const auto found = platform::WinePrefix::fromEnvironment();
        // No prefix is turned into an empty string, which is what the rows without a choice
        // expect.
        EXPECT_EQ(found ? found->folder() : QString(), row.chosen) << row.name;
    }

    ScopedEnvironment ours("QUILLBOX_WINEPREFIX", prefix);
    EXPECT_TRUE(platform::activeWinePrefix());
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::WineRegistryStore>(platform::defaultRegistryStore()));
    // The file does not exist at this point; naming it is enough to switch from the prefix to the
    // other store.
    ScopedEnvironment file("QUILLBOX_REGISTRY", QFile::encodeName(m_temp.filePath("registry.reg")));
    EXPECT_FALSE(platform::activeWinePrefix()) << "a registry file of our own wins";
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::RegFileStore>(platform::defaultRegistryStore()));
}

} // namespace
