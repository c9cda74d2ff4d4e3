// The registry of a Wine prefix: the file format with Wine's escapes, the
// write that keeps every other byte, and the choice between the files and
// Wine's own "reg" while its server runs, against a real prefix.
#include "winetestsupport.h"

#include "platform/platformerror.h"
#include "platform/registry/registry.h"
#include "platform/registry/wineregistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::Registry;
using platform::RegistryValue;
using platform::RootKey;
using platform::WineRegFileStore;

namespace {

using winetest::readFile;
using winetest::writeFile;

// As Wine writes it: escapes for "\", the quote, control characters and
// letters outside ASCII; the other value types; a binary value over lines.
const QByteArray userReg = QByteArrayLiteral(
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[Software\\\\IncrediMail] 1797316420\n"
    "#time=1dd8c8349e13fd8\n"
    "\"ApplicationPath\"=\"C:\\\\Program Files\\\\IncrediMail\\\\Data\"\n"
    "\"Quoted\"=\"say \\\"hi\\\"\"\n"
    "\"Lines\"=\"one\\ntwo\\tend\"\n"
    "\"Accents\"=\"Caf\\xe9 \\x00e9t\\xe9\"\n"
    "\"Octal\"=\"a\\1b\\0012\"\n"
    "\"Expand\"=str(2):\"%USERPROFILE%\\\\Mail\"\n"
    "\"Wide\"=hex(2):41,00,42,00,00,00\n"
    "\"Count\"=dword:00000001\n"
    "\"Multi\"=str(7):\"a\\0b\\0\"\n"
    "\"Blob\"=hex:01,02,\\\n"
    "  03,04\n"
    "@=\"the default\"\n"
    "\n"
    "[Software\\\\Odd\\[1\\]\\\\Caf\\xe9] 1797316420\n"
    "\"Na\\\"me\"=\"x\"\n"
    "\n"
    "[Software\\\\Unrelated] 1797316420\n"
    "#time=1dd8c8349e13fd8\n"
    "\"Keep\"=\"me\"\n");

// Works on two files in a temporary folder through the file store alone, so no Wine is needed.
class WineRegFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_user = m_temp.filePath("user.reg");
        // Just the path: system.reg is not written here, and the tests rely on its absence until
        // one of them makes it.
        m_system = m_temp.filePath("system.reg");
        writeFile(m_user, userReg);
    }

    // Looks in the current user's part, which the store keeps in user.reg. An empty name asks for
    // the key's default value.
    std::optional<RegistryValue> value(const QString &key, const QString &name)
    {
        return m_store.value(RootKey::CurrentUser, key, name);
    }

    QTemporaryDir m_temp;
    QString m_user, m_system;
    // Built before SetUp runs, when m_user and m_system are still empty, so the paths are taken
    // from m_temp again. For that m_temp has to be declared above it.
    WineRegFileStore m_store{m_temp.filePath("user.reg"), m_temp.filePath("system.reg")};
};

TEST_F(WineRegFileTest, ReadsWineEscapesAndTellsStringsFromOtherTypes)
{
    const QString key = QStringLiteral("software\\INCREDIMAIL"); // names ignore case
    struct Row
    {
        const char *name;
        // No text still means that the value must be found. It is the kind that has to differ, not
        // the presence.
        std::optional<QString> text; // nothing: a value that is not a string
    } rows[] = {
        {"ApplicationPath", QStringLiteral("C:\\Program Files\\IncrediMail\\Data")},
        {"quoted", QStringLiteral("say \"hi\"")},
        {"Lines", QStringLiteral("one\ntwo\tend")},
        {"Accents", QStringLiteral("Caf\u00e9 \u00e9t\u00e9")},
        {"Octal", QStringLiteral("a\u0001b\u00012")},
        {"Expand", QStringLiteral("%USERPROFILE%\\Mail")},
        {"Wide", QStringLiteral("AB")},
        {"", QStringLiteral("the default")},
        {"Count", std::nullopt},
        {"Multi", std::nullopt},
        {"Blob", std::nullopt},
    };
    // In "Octal" an escape ends after three digits, so "\0012" is character 1 followed by "2".
    // "Wide" holds little-endian UTF-16, so 41,00,42,00,00,00 is "AB" with its closing zero
    // dropped. "Expand" comes back with its variable name as written.
    for (const Row &row : rows) {
        const auto found = value(key, QString::fromLatin1(row.name));
        ASSERT_TRUE(found) << row.name;
        EXPECT_EQ(found->kind == RegistryValue::Kind::String, row.text.has_value()) << row.name;
        if (row.text) {
            EXPECT_EQ(found->data, *row.text) << row.name;
        }
    }
    EXPECT_FALSE(value(key, "Missing"));
    // In the file the brackets of the key and the quote in the value's name are escaped. The
    // caller uses the plain names.
    const auto odd = value(QStringLiteral("Software\\Odd[1]\\Caf\u00e9"), "Na\"me");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->data, "x");

    // "Software" has no section of its own in the file and exists through the keys below it.
    EXPECT_TRUE(m_store.keyExists(RootKey::CurrentUser, "Software"));
    EXPECT_TRUE(m_store.keyExists(RootKey::CurrentUser, "SOFTWARE\\incredimail"));
    // The beginning of a name is not a key: a match has to end at a backslash or at the end of the
    // name.
    EXPECT_FALSE(m_store.keyExists(RootKey::CurrentUser, "Software\\Incredi"));
    EXPECT_FALSE(m_store.keyExists(RootKey::LocalMachine, "Software")) << "system.reg is missing";
}

TEST_F(WineRegFileTest, ANonStringValueGivesTheRegistryClassError)
{
    auto store = std::make_shared<WineRegFileStore>(m_user, m_system);
    Registry registry(RootKey::CurrentUser, store);
    ASSERT_TRUE(registry.openKey("\\Software\\IncrediMail", true));
    EXPECT_EQ(registry.readString("ApplicationPath"), "C:\\Program Files\\IncrediMail\\Data");
    // EXPECT_THROW would not show the message, so the exception is caught by hand. FAIL leaves the
    // test if nothing was thrown.
    try {
        registry.readString("Count");
        FAIL() << "a dword read as a string";
    } catch (const platform::PlatformError &e) {
        EXPECT_EQ(e.message(), "Invalid data type for 'Count'");
    }
}

TEST_F(WineRegFileTest, AWriteChangesOneValueAndKeepsEveryOtherByte)
{
    // An existing value, whose line alone changes.
    ASSERT_TRUE(m_store.setString(RootKey::CurrentUser, "software\\incredimail", "applicationpath", "D:\\Mail"));
    // This copy gets each change in turn, so every comparison also covers the writes before it.
    // Key and value were given in small letters here, yet the spelling in the file stays, as does
    // the key's time stamp.
    QByteArray expected = userReg;
    expected.replace("\"ApplicationPath\"=\"C:\\\\Program Files\\\\IncrediMail\\\\Data\"",
                     "\"ApplicationPath\"=\"D:\\\\Mail\"");
    EXPECT_EQ(readFile(m_user), expected);

    // A value that is not a string becomes one, its continuation line too.
    ASSERT_TRUE(m_store.setString(RootKey::CurrentUser, "Software\\IncrediMail", "Blob", "b"));
    // The old value took two lines joined by a backslash. Had the second been left behind, the
    // file would hold a stray "03,04".
    expected.replace("\"Blob\"=hex:01,02,\\\n  03,04", "\"Blob\"=\"b\"");
    EXPECT_EQ(readFile(m_user), expected);

    // A new value goes after the key's last line.
    ASSERT_TRUE(m_store.setString(RootKey::CurrentUser, "Software\\Unrelated", "Added", "v"));
    // The new line stands directly below the last value of its key, and the "#time" line above is
    // left as it was.
    expected.replace("\"Keep\"=\"me\"\n", "\"Keep\"=\"me\"\n\"Added\"=\"v\"\n");
    EXPECT_EQ(readFile(m_user), expected);

    // A new key goes at the end, stamped as Wine stamps its keys.
    const QString text = QStringLiteral("Caf\u00e9 \"1\"\\2\n");
    ASSERT_TRUE(m_store.setString(RootKey::CurrentUser, "Software\\IncrediMail\\Content\\Letter\\7", "Display", text));
    const QByteArray written = readFile(m_user);
    // The bracket is followed by a stamp that depends on the clock, so the text is checked up to
    // there and from the value on, not as a whole.
    ASSERT_TRUE(written.startsWith(expected + "\n[Software\\\\IncrediMail\\\\Content\\\\Letter\\\\7] ")) << written.constData();
    EXPECT_TRUE(written.contains("\n#time=")) << written.constData();
    // The four special characters in turn: the accent becomes "\xe9", each quote and the backslash
    // get a backslash in front, and the line break becomes "\n" within the one line.
    EXPECT_TRUE(written.endsWith("\"Display\"=\"Caf\\xe9 \\\"1\\\"\\\\2\\n\"\n")) << written.constData();
    EXPECT_EQ(value("Software\\IncrediMail\\Content\\Letter\\7", "Display")->data, text);
    EXPECT_EQ(value("Software\\Unrelated", "Keep")->data, "me");

    // "\x" takes four digits where a hex digit follows, so it cannot run on.
    ASSERT_TRUE(m_store.setString(RootKey::CurrentUser, "Software\\Unrelated", "Hex", QStringLiteral("\u00e9a\u00e9 ")));
    // The first accent is followed by "a", and "\xe9a" would read back as the single character
    // U+0E9A, so it is written "\x00e9". The second is followed by a space and keeps the short
    // form.
    EXPECT_TRUE(readFile(m_user).contains("\"Hex\"=\"\\x00e9a\\xe9 \"\n"));
    EXPECT_EQ(value("Software\\Unrelated", "Hex")->data, QStringLiteral("\u00e9a\u00e9 "));
}

TEST_F(WineRegFileTest, OnlyWinesOwnFilesAreWritten)
{
    EXPECT_FALSE(m_store.setString(RootKey::LocalMachine, "Software\\IncrediMail", "CommonDataPath", "C:\\x"));
    // "<missing>" is what the helper readFile returns for a file that is not there.
    EXPECT_EQ(readFile(m_system), QByteArray("<missing>")) << "a missing file is not made";

    // An exported registry file names the key as well, but starts with another header than Wine's.
    // It must be neither read nor changed.
    writeFile(m_system, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n");
    EXPECT_FALSE(m_store.keyExists(RootKey::LocalMachine, "Software"));
    EXPECT_FALSE(m_store.createKey(RootKey::LocalMachine, "Software\\IncrediMail"));
    EXPECT_EQ(readFile(m_system), QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n"));
}

// --- A real prefix --------------------------------------------------------

using WinePrefixRegistryTest = winetest::PrefixTest;

TEST_F(WinePrefixRegistryTest, ReadsAndWritesWhatWineItselfSeesWithTheServerStoppedAndRunning)
{
    // Holds what is easily lost in quoting: a space, quotes, a letter outside ASCII, and a
    // backslash at the very end, where it could swallow the closing quote.
    const QString special = QStringLiteral("C:\\a \"q\" \u00e9\\");
    ASSERT_EQ(winetest::runWine({"reg", "add", "HKCU\\Software\\QuillboxProbe", "/v", "Special", "/d", special, "/f"}).exitCode, 0);
    // A number, so that reading it as a string has to throw in both passes.
    ASSERT_EQ(winetest::runWine({"reg", "add", "HKCU\\Software\\QuillboxProbe", "/v", "Number", "/t", "REG_DWORD", "/d", "5", "/f"}).exitCode, 0);
    // The 32-bit client's machine-wide key, where its installer puts it.
    ASSERT_EQ(winetest::runWine({"reg", "add", "HKLM\\Software\\QuillboxProbe", "/v", "CommonDataPath", "/d", "C:\\Common", "/f", "/reg:32"}).exitCode, 0);

    // The same steps run along both ways, through the files and through "reg", and have to give
    // the same answers.
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "server running" : "server stopped");
        if (running)
            winetest::startServer();
        else
            winetest::stopServer();
        // Makes sure that the pass really tests the way its name says.
        ASSERT_EQ(m_prefix->serverRunning(), running);

        auto store = std::make_shared<platform::WineRegistryStore>(*m_prefix);
        Registry registry(RootKey::CurrentUser, store);
        ASSERT_TRUE(registry.openKey("\\Software\\QuillboxProbe", false));
        EXPECT_EQ(registry.readString("Special"), special);
        EXPECT_THROW(registry.readString("Number"), platform::PlatformError);
        // A missing value reads as an empty string, while a value of the wrong type throws.
        EXPECT_EQ(registry.readString("Missing"), QString());
        // A separate object, so that the failed opening does not disturb the key held open by
        // registry.
        EXPECT_FALSE(Registry(RootKey::CurrentUser, store).openKey("\\Software\\QuillboxProbe\\Nothing", false));
        Registry machine(RootKey::LocalMachine, store);
        // The key is asked for by its plain name, although "/reg:32" put it into the 32-bit part
        // of the registry. The store has to find it there.
        ASSERT_TRUE(machine.openKey("\\Software\\QuillboxProbe", false));
        EXPECT_EQ(machine.readString("CommonDataPath"), "C:\\Common");

        // One key for each pass, so the second cannot read what the first has written.
        const QString key = running ? QStringLiteral("\\Software\\QuillboxProbe\\Running")
                                    : QStringLiteral("\\Software\\QuillboxProbe\\Stopped");
        ASSERT_TRUE(registry.openKey(key, true));
        registry.writeString("Written", special);
        registry.closeKey();
        if (!running) {
            // Has to be checked before queryValue below, which starts a server. With none running,
            // the value must already be in the file.
            EXPECT_TRUE(readFile(m_prefix->userRegistryPath()).contains("\"Written\"=\"C:\\\\a \\\"q\\\" \\xe9\\\\\""));
        }
        // The key starts with a backslash, so "HKCU" can be put straight in front. The six
        // characters compared, up to the first quote, come before the accent, which the console
        // may show differently.
        EXPECT_EQ(winetest::queryValue("HKCU" + key, "Written").left(6), QStringLiteral("C:\\a \"")) << "Wine sees it";
    }
    winetest::stopServer();
    // What went through "reg" reached the file when the server ended.
    const auto written = WineRegFileStore(m_prefix->userRegistryPath(), m_prefix->systemRegistryPath())
                             .value(RootKey::CurrentUser, "Software\\QuillboxProbe\\Running", "Written");
    // This reads the file alone, without Wine, and so finds the value that the second pass sent
    // through "reg" while the server ran.
    ASSERT_TRUE(written);
    EXPECT_EQ(written->data, special);
}

TEST_F(WinePrefixRegistryTest, TheServerIsSeenOnlyWhileItRuns)
{
    // Another test may have left a server running in the prefix, so a known state comes first.
    winetest::stopServer();
    EXPECT_FALSE(m_prefix->serverRunning());
    // The places where a server would be looked for can be named even while none runs.
    EXPECT_FALSE(m_prefix->serverFolders().isEmpty());
    winetest::startServer();
    EXPECT_TRUE(m_prefix->serverRunning());
    // Asked while the prefix's own server runs, so the answer has to depend on the folder and not
    // on whether some Wine server is there.
    EXPECT_FALSE(platform::WinePrefix(QDir::tempPath()).serverRunning()) << "another folder has no server";
    winetest::stopServer();
    EXPECT_FALSE(m_prefix->serverRunning());
}

} // namespace
