// The registry: the VCL-style open/read/write rules over a store, and the
// REGEDIT4 file store itself.
#include "doubles/memoryregistrystore.h"
#include "platform/platformerror.h"
#include "platform/registry/registry.h"
#include "platform/registry/registrystore.h"
#include "testhelpers.h"

#include <QRegularExpression>

#include <sys/stat.h>

#include <thread>

using namespace platform;
using namespace testing_platform;

namespace {

// Tests the registry on two levels: the open, read and write rules of Registry over a store in
// memory, and the text file behind RegFileStore, often byte for byte. A Registry keeps a root and
// the open key, while the values live in a store passed in by shared pointer, so several Registry
// objects can work on one store and a test can look into it directly. The file tests also build
// separate stores on one path, so what one wrote has to reach the other through the file. Expected
// errors go through errorOf, which turns a caught PlatformError into its message and lets other
// exceptions pass.
template<typename F>
QString errorOf(F &&f)
{
    try {
        f();
    } catch (const PlatformError &error) {
        return error.message();
    }
    // A marker and not an empty text, so a missing exception can be told from one with an empty
    // message.
    return QStringLiteral("<no error>");
}

// ------------------------------------------------------------------ rules

class RegistryRulesTest : public ::testing::Test
{
protected:
    // New for each test and shared by the Registry objects in it. Tests keep this pointer to plant
    // values, make writes fail, or see what really reached the store.
    std::shared_ptr<doubles::MemoryRegistryStore> m_store = std::make_shared<doubles::MemoryRegistryStore>();
};

TEST_F(RegistryRulesTest, OpensCreatesAndIgnoresLetterCase)
{
    Registry reg(RootKey::CurrentUser, m_store);
    // Without the create flag a missing key is reported by the return value, not by an exception,
    // and no key becomes current.
    EXPECT_FALSE(reg.openKey("\\Software\\IncrediMail", false));
    EXPECT_FALSE(reg.hasCurrentKey());
    ASSERT_TRUE(reg.openKey("\\Software\\IncrediMail", true));
    reg.writeString("ApplicationPath", "/data/im");
    reg.closeKey();
    EXPECT_FALSE(reg.hasCurrentKey());

    // Other letter case and a trailing backslash still name the same key.
    ASSERT_TRUE(reg.openKey("SOFTWARE\\incredimail\\", false));
    EXPECT_EQ(reg.readString("applicationpath"), "/data/im");
    EXPECT_EQ(reg.readString("Missing"), "") << "a missing value reads as empty";
    // Nobody created this key by itself; it exists because a stored key lies below it.
    EXPECT_TRUE(reg.openKey("\\Software", false)) << "a key above a stored key exists";

    // Same store, other root: the root is part of a key's identity.
    Registry machine(RootKey::LocalMachine, m_store);
    EXPECT_FALSE(machine.openKey("\\Software\\IncrediMail", false)) << "the hives are apart";
}

TEST_F(RegistryRulesTest, RelativeKeysStartAtTheOpenKey)
{
    Registry reg(RootKey::CurrentUser, m_store);
    // With no key open, a path without a leading backslash starts at the root.
    ASSERT_TRUE(reg.openKey("Software\\IncrediMail", true));
    ASSERT_TRUE(reg.openKey("Content\\Letter", true));
    reg.writeString("Collection", "Spring");
    // Asks the store for the full path, which shows that the second open was joined to the first.
    // Reading through "reg" would succeed wherever the value had landed.
    EXPECT_EQ(m_store->stringAt(RootKey::CurrentUser, "Software\\IncrediMail\\Content\\Letter", "Collection"),
              "Spring");
    // The leading backslash leaves the open key and starts again at the root.
    ASSERT_TRUE(reg.openKey("\\Other", true));
    reg.writeString("X", "1");
    EXPECT_EQ(m_store->stringAt(RootKey::CurrentUser, "Other", "X"), "1");
    EXPECT_FALSE(reg.openKey("Missing", false));
    reg.writeString("Y", "2");
    EXPECT_EQ(m_store->stringAt(RootKey::CurrentUser, "Other", "Y"), "2") << "a failed open keeps the open key";
}

TEST_F(RegistryRulesTest, ErrorTextsNameTheValue)
{
    // Planted directly in the store, because Registry::writeString makes only strings and the test
    // needs a value of another kind.
    m_store->plant(RootKey::CurrentUser, "Software\\IncrediMail", "Count", {RegistryValue::Kind::Other, {}});
    Registry reg(RootKey::CurrentUser, m_store);
    // Without an open key, writing throws but reading just gives an empty text.
    EXPECT_EQ(errorOf([&] { reg.writeString("Display", "x"); }), "Failed to set data for 'Display'");
    EXPECT_EQ(reg.readString("Anything"), "") << "no key open: nothing to read";

    ASSERT_TRUE(reg.openKey("\\Software\\IncrediMail", false));
    EXPECT_EQ(errorOf([&] { reg.readString("Count"); }), "Invalid data type for 'Count'");

    m_store->failWrites = true;
    EXPECT_EQ(errorOf([&] { reg.writeString("Collection", "x"); }), "Failed to set data for 'Collection'");
    // Creating a key needs a write too, but openKey reports the failure by returning false where
    // writeString throws.
    EXPECT_FALSE(reg.openKey("\\Software\\IncrediMail\\Content\\Letter\\{ID}", true));
}

TEST_F(RegistryRulesTest, VolatileEnvironmentFollowsTheEnvironmentAndIsNeverStored)
{
    // An empty home of its own makes the expected fallback path known and independent of the user
    // running the test.
    QTemporaryDir home;
    ScopedEnv homeEnv("HOME", QFile::encodeName(home.path()));
    // An absolute path is taken, less its trailing slash. Unset, empty and relative values are all
    // treated as not set and fall back to .config below the home folder.
    const std::pair<std::optional<QByteArray>, QString> rows[] = {
        {QByteArray("/srv/config"), "/srv/config"},
        {QByteArray("/srv/config/"), "/srv/config"},
        {std::nullopt, home.path() + "/.config"},
        {QByteArray(""), home.path() + "/.config"},
        {QByteArray("relative/config"), home.path() + "/.config"},
    };
    for (const auto &[xdg, appData] : rows) {
        ScopedEnv env("XDG_CONFIG_HOME", xdg);
        Registry reg(RootKey::CurrentUser, m_store);
        // Opened with the create flag on purpose of the check below: even then the store must not
        // receive this key.
        ASSERT_TRUE(reg.openKey("\\Volatile Environment", true));
        EXPECT_EQ(reg.readString("AppData"), appData) << xdg.value_or("<unset>").toStdString();
        EXPECT_EQ(reg.readString("APPDATA"), appData);
        EXPECT_EQ(reg.readString("Other"), "");
        // The value is computed from the environment, so a write is refused with the ordinary
        // error text.
        EXPECT_EQ(errorOf([&] { reg.writeString("AppData", "/x"); }), "Failed to set data for 'AppData'");
    }
    Registry reg(RootKey::CurrentUser, m_store);
    EXPECT_TRUE(reg.openKey("\\volatile environment", false));
    // Covers all five rounds above: neither the opens with the create flag nor the refused writes
    // may have reached the store.
    EXPECT_EQ(m_store->writeCount(), 0);
    EXPECT_FALSE(m_store->keyExists(RootKey::CurrentUser, "Volatile Environment"));
}

// ------------------------------------------------------------------ file store

class RegFileStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path() const { return m_dir.filePath("registry.reg"); }
    // Every call makes a new store on the same path. No memory is shared between two of them, so a
    // value found through a second one must have come from the file.
    std::shared_ptr<RegFileStore> store() const { return std::make_shared<RegFileStore>(path()); }

    QTemporaryDir m_dir;
};

TEST_F(RegFileStoreTest, NewFileIsPlainRegedit4)
{
    Registry reg(RootKey::CurrentUser, store());
    ASSERT_TRUE(reg.openKey("\\Software\\IncrediMail", true));
    reg.writeString("ApplicationPath", "C:\\IncrediMail\\Data");
    // An empty name means the key's default value, which the file writes as "@" without quotes.
    reg.writeString("", "default");
    // The file doubles each backslash, and the C++ literal doubles it again, so one backslash of
    // the value shows up as four here. A new file uses LF line ends, with a blank line between
    // header and section.
    EXPECT_EQ(readBytes(path()), "REGEDIT4\n"
                                 "\n"
                                 "[HKEY_CURRENT_USER\\Software\\IncrediMail]\n"
                                 "\"ApplicationPath\"=\"C:\\\\IncrediMail\\\\Data\"\n"
                                 "@=\"default\"\n");
}

TEST_F(RegFileStoreTest, AwkwardValuesRoundTrip)
{
    // Each row could break a simple line parser: a final backslash would escape the closing quote,
    // a value looks like a section line, and a name contains quotes, a backslash and "=".
    const std::pair<QString, QString> rows[] = {
        {"Path", "C:\\Program Files\\IncrediMail\\"},
        {"Quote", "Say \"hi\" \\\" twice"},
        {"Letters", QString::fromUtf16(u"Été Œuvre 日本 😀")},
        {"Empty", ""},
        {"Blanks", "  two sides  "},
        {"Brackets", "[HKEY_LOCAL_MACHINE\\Fake]"},
        {"Name \"with\" \\ odd=chars", "v"},
        {QString::fromUtf16(u"Clé"), "accented name"},
    };
    {
        Registry reg(RootKey::CurrentUser, store());
        ASSERT_TRUE(reg.openKey(QString::fromUtf16(u"\\Software\\IncrediMail\\Content\\Letter\\{ÉA-1}"), true));
        for (const auto &[name, value] : rows)
            reg.writeString(name, value);
    }
    // The writer is gone and this is a new store, so everything is parsed from disk. The key is
    // asked for with a small accented letter, so ignoring case has to work beyond ASCII.
    Registry reader(RootKey::CurrentUser, store());
    ASSERT_TRUE(reader.openKey(QString::fromUtf16(u"\\software\\incredimail\\content\\letter\\{éa-1}"), false));
    for (const auto &[name, value] : rows)
        EXPECT_EQ(reader.readString(name), value) << name.toStdString();
    EXPECT_TRUE(readBytes(path()).contains("\"Letters\"=\"\xC3\x89t\xC3\xA9")) << "the file is UTF-8";
    // Each quote and each backslash gets a backslash in front. The value's backslash followed by a
    // quote therefore becomes three backslashes and a quote in the file.
    EXPECT_TRUE(readBytes(path()).contains("\"Quote\"=\"Say \\\"hi\\\" \\\\\\\" twice\""));
}

// A store written by hand and by the registry editor: the write changes the
// one line of its value and leaves comments, other kinds, other hives and
// line ends alone.
const QByteArray kHandWritten = "REGEDIT4\r\n"
                                "\r\n"
                                "; the mail client's keys\r\n"
                                "[HKEY_LOCAL_MACHINE\\Software\\IncrediMail]\r\n"
                                "\"CommonDataPath\"=\"D:\\\\Common\"\r\n"
                                "\r\n"
                                "[HKEY_CURRENT_USER\\SOFTWARE\\IncrediMail]\r\n"
                                "\"applicationpath\"=\"D:\\\\Old\"\r\n"
                                "\"Count\"=dword:00000002\r\n"
                                "\"Blob\"=hex:01,02,\\\r\n"
                                "  03,04\r\n"
                                "\"Expand\"=hex(2):25,41,00\r\n"
                                "\r\n"
                                "[HKEY_CLASSES_ROOT\\.imf]\r\n"
                                "@=\"IncrediMail.Letter\"\r\n";

struct FileWriteCase
{
    const char *why;
    // Opened with the create flag, so a row may name a key the file doesn't have yet.
    const char *key;
    const char *name;
    const char *value;
    // The complete expected file, so comments, other kinds and other hives are checked along with
    // the value.
    QByteArray after;
};

void PrintTo(const FileWriteCase &c, std::ostream *out)
{
    *out << c.why;
}

class RegFileWriteTest : public RegFileStoreTest, public ::testing::WithParamInterface<FileWriteCase>
{
};

TEST_P(RegFileWriteTest, OnlyTheValueChanges)
{
    const FileWriteCase &c = GetParam();
    writeBytes(path(), kHandWritten);
    Registry reg(RootKey::CurrentUser, store());
    // The flag matters only for the row with a new key. For the others the expected bytes show
    // that opening an existing key adds nothing.
    ASSERT_TRUE(reg.openKey(c.key, true));
    reg.writeString(c.name, c.value);
    EXPECT_EQ(readBytes(path()), c.after);
    EXPECT_EQ(reg.readString(c.name), c.value);
    EXPECT_EQ(folderNames(m_dir.path()), QStringList{"registry.reg"});
}

// Gives a changed copy of the hand-written store. Every occurrence is replaced, so "from" must be
// long enough to occur once; if it doesn't occur at all, the copy is unchanged and the case would
// expect a write without effect.
QByteArray handWrittenWith(const QByteArray &from, const QByteArray &to)
{
    QByteArray bytes = kHandWritten;
    return bytes.replace(from, to);
}

// Replacing keeps the name as the file spells it: asked for as "ApplicationPath", it stays
// "applicationpath". The two lines of "Blob" shrink to one, as the continuation belongs to the old
// value. "Display" goes below "Expand", the section's last value, and above the blank line. A new
// key gets a blank line and a section at the end, spelled as the caller wrote it although the file
// has "SOFTWARE".
INSTANTIATE_TEST_SUITE_P(
    Writes, RegFileWriteTest,
    ::testing::Values(
        FileWriteCase{"replace, keeping the name's spelling", "\\Software\\IncrediMail", "ApplicationPath",
                      "E:\\New \"x\"",
                      handWrittenWith("\"applicationpath\"=\"D:\\\\Old\"", "\"applicationpath\"=\"E:\\\\New \\\"x\\\"\"")},
        FileWriteCase{"a value of another kind becomes a string", "\\Software\\IncrediMail", "Blob", "text",
                      handWrittenWith("\"Blob\"=hex:01,02,\\\r\n  03,04", "\"Blob\"=\"text\"")},
        FileWriteCase{"new value after the section's last value", "\\Software\\IncrediMail", "Display", "Tulips",
                      handWrittenWith("25,41,00\r\n", "25,41,00\r\n\"Display\"=\"Tulips\"\r\n")},
        FileWriteCase{"new key at the end, in the file's line ends", "Software\\IncrediMail\\Content\\Letter\\{X}",
                      "Collection", "Spring",
                      kHandWritten + "\r\n[HKEY_CURRENT_USER\\Software\\IncrediMail\\Content\\Letter\\{X}]\r\n"
                                     "\"Collection\"=\"Spring\"\r\n"}));

// Deleting a value takes its lines, continuation lines included, and keeps
// every other byte; a value that is not there is deleted already.
TEST_F(RegFileStoreTest, DeletingAValueTakesOnlyItsLines)
{
    writeBytes(path(), kHandWritten);
    const auto regStore = store();
    EXPECT_TRUE(regStore->deleteValue(RootKey::CurrentUser, "Software\\IncrediMail", "BLOB"));
    // The continuation line must go as well; left alone, it would be a line of bytes without a
    // name.
    EXPECT_EQ(readBytes(path()), handWrittenWith("\"Blob\"=hex:01,02,\\\r\n  03,04\r\n", ""));
    EXPECT_TRUE(regStore->deleteValue(RootKey::CurrentUser, "Software\\IncrediMail", "ApplicationPath"));
    EXPECT_FALSE(regStore->value(RootKey::CurrentUser, "Software\\IncrediMail", "ApplicationPath"));
    // The same key path under the other root still has its value, so the deletions stayed in their
    // hive.
    EXPECT_EQ(regStore->value(RootKey::LocalMachine, "Software\\IncrediMail", "CommonDataPath")->data, "D:\\Common");
    const QByteArray before = readBytes(path());
    // A missing value and a missing key both count as success, and the comparison below shows that
    // neither changes a byte.
    EXPECT_TRUE(regStore->deleteValue(RootKey::CurrentUser, "Software\\IncrediMail", "Missing"));
    EXPECT_TRUE(regStore->deleteValue(RootKey::CurrentUser, "Software\\Nowhere", "Missing"));
    EXPECT_EQ(readBytes(path()), before);
}

TEST_F(RegFileStoreTest, ReadsTheKindsOfAHandWrittenFile)
{
    writeBytes(path(), kHandWritten);
    Registry reg(RootKey::CurrentUser, store());
    ASSERT_TRUE(reg.openKey("\\Software\\IncrediMail", false));
    EXPECT_EQ(reg.readString("ApplicationPath"), "D:\\Old");
    // The bytes 25, 41, 00 are "%", "A" and a terminator that is dropped. In this format each byte
    // is one character.
    EXPECT_EQ(reg.readString("Expand"), "%A") << "an expandable string is a string";
    EXPECT_EQ(errorOf([&] { reg.readString("Count"); }), "Invalid data type for 'Count'");
    // The error names the value as the caller spelled it, not as the file does.
    EXPECT_EQ(errorOf([&] { reg.readString("blob"); }), "Invalid data type for 'blob'");

    Registry machine(RootKey::LocalMachine, store());
    ASSERT_TRUE(machine.openKey("\\Software\\IncrediMail", false));
    EXPECT_EQ(machine.readString("CommonDataPath"), "D:\\Common");
    // This name exists only under the current user, so it must not be found here.
    EXPECT_EQ(machine.readString("ApplicationPath"), "");
}

// A file cut off inside a binary value ends in a line that still promises a
// continuation.  A value written after it must not become part of it: the
// write is reported done, so it has to read back, and the cut-off value
// stays as it was.
TEST_F(RegFileStoreTest, ValueAfterACutOffBinaryValueReadsBack)
{
    // The cut-off value is put right behind this section's first value, so each tail is the end of
    // the section that gets the new value.
    const QByteArray head = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\IncrediMail]\r\n"
                            "\"Count\"=dword:00000002\r\n";
    // Each tail leaves a backslash with no continuation behind it. In the last row a section line
    // follows at once, and it has to be read as a section and not as more bytes.
    const struct {
        const char *why;
        QByteArray tail;
    } rows[] = {
        {"binary value cut after its backslash", "\"Blob\"=hex:01,02,\\\r\n"},
        {"no line end after the backslash", "\"Blob\"=hex:01,02,\\"},
        {"cut in a continuation line", "\"Blob\"=hex:01,02,\\\r\n  03,04,\\\r\n"},
        {"string kept as bytes, cut off", "\"Blob\"=hex(2):25,00,\\\r\n"},
        {"followed by another key", "\"Blob\"=hex:01,\\\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"X\"=\"y\"\r\n"},
    };
    for (const auto &row : rows) {
        writeBytes(path(), head + row.tail);
        // Builds a new store on every call, so "before" and "after" are both parsed from the file
        // as it is at that moment.
        const auto blob = [this] { return store()->value(RootKey::CurrentUser, "Software\\IncrediMail", "Blob"); };
        const std::optional<RegistryValue> before = blob();
        ASSERT_TRUE(before.has_value()) << row.why;
        Registry reg(RootKey::CurrentUser, store());
        ASSERT_TRUE(reg.openKey("\\Software\\IncrediMail", false)) << row.why;
        // The new line lands directly behind the cut-off value. If the backslash still promised a
        // continuation there, this line would be read as bytes of "Blob" and the value would be
        // lost.
        reg.writeString("Display", "Tulips");
        EXPECT_EQ(reg.readString("Display"), "Tulips") << row.why;
        const std::optional<RegistryValue> after = blob();
        ASSERT_TRUE(after.has_value()) << row.why;
        // Compared with the earlier reading and not with fixed bytes: the write may change how the
        // cut-off value is spelled, but not its kind or data.
        EXPECT_EQ(after->kind, before->kind) << row.why;
        EXPECT_EQ(after->data, before->data) << row.why;
        if (row.tail.contains("Other")) {
            Registry other(RootKey::CurrentUser, store());
            ASSERT_TRUE(other.openKey("\\Software\\Other", false)) << row.why;
            EXPECT_EQ(other.readString("X"), "y") << "the next key is not swallowed";
        }
    }
}

// A value cut off at the end of the file reads the same after a key is
// added behind it: a string that holds "=hex" and ends in "\" is still one
// line, and the "\" ending a cut-off binary value is no part of its data.
TEST_F(RegFileStoreTest, CutOffValueAtTheEndReadsTheSameAfterANewKey)
{
    // The first line is a string without its closing quote: the doubled backslash reads as one and
    // the lone last one is kept. The other two hold the bytes 25, 00, 41, which give three
    // characters with a null in the middle. The length 3 has to be passed, since the null would
    // otherwise end the expected text after "%".
    const struct {
        const char *line;
        RegistryValue::Kind kind;
        QString reads;
    } rows[] = {
        {"\"Path\"=\"D:\\\\Commo=hex:01,\\", RegistryValue::Kind::String, QStringLiteral("D:\\Commo=hex:01,\\")},
        {"\"Path\"=hex(1):25,00,41\\", RegistryValue::Kind::String, QString::fromUtf16(u"%\u0000A", 3)},
        {"\"Path\"=hex(1):25,00,\\\r\n  41\\", RegistryValue::Kind::String, QString::fromUtf16(u"%\u0000A", 3)},
    };
    for (const auto &row : rows) {
        writeBytes(path(), "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Test]\r\n" + QByteArray(row.line) + "\r\n");
        const auto value = [this] { return store()->value(RootKey::LocalMachine, "Software\\Test", "Path"); };
        const std::optional<RegistryValue> before = value();
        ASSERT_TRUE(before.has_value()) << row.line;
        EXPECT_EQ(before->kind, row.kind) << row.line;
        EXPECT_EQ(before->data, row.reads) << row.line;
        // Adds a section under another root, so the cut-off line is no longer last and has
        // something behind it that a careless reader could join to it.
        ASSERT_TRUE(store()->setString(RootKey::CurrentUser, "Software\\IncrediMail", "Display", "Tulips"));
        const std::optional<RegistryValue> after = value();
        ASSERT_TRUE(after.has_value()) << row.line;
        EXPECT_EQ(after->kind, before->kind) << row.line;
        EXPECT_EQ(after->data, before->data) << row.line;
        EXPECT_EQ(store()->value(RootKey::CurrentUser, "Software\\IncrediMail", "Display")->data, "Tulips");
    }
}

// The later format keeps string bytes in UTF-16LE.
TEST_F(RegFileStoreTest, ReadsTheLaterFormatsWideStrings)
{
    // The header decides how string bytes are read. Here two bytes make one character, low byte
    // first: 25,00 is "%", 41,00 is "A", c9,00 is the accented letter, and the last pair is the
    // terminator.
    writeBytes(path(), "Windows Registry Editor Version 5.00\r\n\r\n"
                       "[HKEY_CURRENT_USER\\Software\\IncrediMail]\r\n"
                       "\"ApplicationPath\"=hex(2):25,00,41,00,c9,00,00,00\r\n");
    Registry reg(RootKey::CurrentUser, store());
    ASSERT_TRUE(reg.openKey("\\Software\\IncrediMail", false));
    EXPECT_EQ(reg.readString("ApplicationPath"), QString::fromUtf16(u"%AÉ"));
    reg.writeString("Display", "x");
    EXPECT_TRUE(readBytes(path()).startsWith("Windows Registry Editor Version 5.00\r\n")) << "its header is kept";
}

TEST_F(RegFileStoreTest, StoresSeeEachOthersWrites)
{
    Registry first(RootKey::CurrentUser, store());
    Registry second(RootKey::CurrentUser, store());
    ASSERT_TRUE(first.openKey("\\Software\\IncrediMail", true));
    // No create flag: this store has to find the key the other one has just put into the file.
    ASSERT_TRUE(second.openKey("\\Software\\IncrediMail", false));
    first.writeString("ApplicationPath", "/one");
    EXPECT_EQ(second.readString("ApplicationPath"), "/one");
    second.writeString("ApplicationPath", "/two");
    EXPECT_EQ(first.readString("ApplicationPath"), "/two");

    // another program rewrites the file behind our back
    writeBytes(path(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\IncrediMail]\n\"ApplicationPath\"=\"/three\"\n");
    // The key is still open from before, but its value must come from the file as it is now and
    // not from anything remembered.
    EXPECT_EQ(first.readString("ApplicationPath"), "/three");
}

TEST_F(RegFileStoreTest, ConcurrentWritersLoseNothing)
{
    constexpr int kValues = 30;
    // Each thread has its own Registry and its own store, so a lock inside one store object would
    // not keep them apart. ASSERT_TRUE leaves only this lambda, which is allowed because it
    // returns nothing.
    auto writer = [this](const QString &key) {
        Registry reg(RootKey::CurrentUser, store());
        ASSERT_TRUE(reg.openKey(key, true));
        for (int i = 0; i < kValues; ++i)
            reg.writeString(QStringLiteral("V%1").arg(i), QString::number(i));
    };
    std::thread a(writer, "\\A");
    std::thread b(writer, "\\B");
    // Both writers have to finish before the file is checked and before the fixture they refer to
    // is destroyed.
    a.join();
    b.join();
    for (const char *key : {"\\A", "\\B"}) {
        Registry reg(RootKey::CurrentUser, store());
        ASSERT_TRUE(reg.openKey(key, false));
        for (int i = 0; i < kValues; ++i)
            EXPECT_EQ(reg.readString(QStringLiteral("V%1").arg(i)), QString::number(i)) << key;
    }
}

// After many writes the file must still read as a REGEDIT4 file: the header,
// a blank line, then only section lines, value lines and blank lines.
TEST_F(RegFileStoreTest, FileStaysValidRegedit4)
{
    Registry reg(RootKey::CurrentUser, store());
    for (const char *key : {"\\Software\\IncrediMail", "\\Software\\IncrediMail\\Content\\Sound\\1", "\\Empty"}) {
        ASSERT_TRUE(reg.openKey(key, true));
        // Stored raw, the line break would split this value over two lines. The overwrite that
        // follows could then leave the second half behind, and the line check below would fail on
        // it.
        reg.writeString("Collection", "a \"b\" \\ c\nd");
        reg.writeString("Collection", "second");
        reg.writeString("", "default");
    }
    Registry machine(RootKey::LocalMachine, store());
    ASSERT_TRUE(machine.openKey("\\Software\\IncrediMail", true));
    machine.writeString("CommonDataPath", "C:\\x\\");

    const QStringList lines = QString::fromUtf8(readBytes(path())).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "REGEDIT4");
    EXPECT_EQ(lines[1], "");
    // A root name, then one or more parts, each a backslash and a name without backslash or
    // closing bracket.
    const QRegularExpression section(R"(^\[HKEY_(CURRENT_USER|LOCAL_MACHINE)(\\[^\\\]]+)+\]$)");
    // Either "@" or a quoted name, then a quoted value. Inside the quotes a quote or backslash is
    // accepted only as part of an escaped pair, so text ending in a single backslash doesn't
    // match. Other kinds are left out, because this test writes only strings.
    const QRegularExpression value(R"(^(@|"([^"\\]|\\.)*")="([^"\\]|\\.)*"$)");
    int sections = 0;
    for (const QString &line : lines.mid(2)) {
        if (line.isEmpty())
            continue;
        if (section.match(line).hasMatch())
            ++sections;
        else
            EXPECT_TRUE(value.match(line).hasMatch()) << line.toStdString();
    }
    // Three keys of the current user and one of the machine. Keys that merely lie above them get
    // no section, and repeated writes must not add a second one.
    EXPECT_EQ(sections, 4) << "each key has one section";
}

TEST_F(RegFileStoreTest, AFileThatIsNotARegistryFileIsLeftAlone)
{
    writeBytes(path(), "[Balloons]\nShow=Yes\n");
    Registry reg(RootKey::CurrentUser, store());
    // The text has sections and values but no registry header, so the open fails even with the
    // create flag and does not start a new store over it.
    EXPECT_FALSE(reg.openKey("\\Software\\IncrediMail", true));
    EXPECT_EQ(readBytes(path()), "[Balloons]\nShow=Yes\n");
}

TEST_F(RegFileStoreTest, UnwritableStoreFailsWithTheValueName)
{
    writeBytes(m_dir.filePath("not-a-folder"), "x");
    // The parent of this path is a plain file, so no folder can be made there and creating a key
    // must fail.
    Registry nowhere(RootKey::CurrentUser, std::make_shared<RegFileStore>(m_dir.filePath("not-a-folder/r.reg")));
    EXPECT_FALSE(nowhere.openKey("\\Software\\IncrediMail", true));

    writeBytes(path(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\IncrediMail]\n");
    ::chmod(QFile::encodeName(path()).constData(), 0444);
    Registry reg(RootKey::CurrentUser, store());
    // The section is already in the file, so opening it needs no write and succeeds; the read-only
    // mode shows only at the write below.
    ASSERT_TRUE(reg.openKey("\\Software\\IncrediMail", false));
    EXPECT_EQ(errorOf([&] { reg.writeString("Display", "x"); }), "Failed to set data for 'Display'");
}

TEST_F(RegFileStoreTest, DefaultStoreFollowsTheEnvironment)
{
    {
        // This variable names the store file itself. The folder "moved" does not exist yet.
        ScopedEnv env("QUILLBOX_REGISTRY", QFile::encodeName(m_dir.filePath("moved/elsewhere.reg")));
        Registry reg;
        ASSERT_TRUE(reg.openKey("\\Software\\IncrediMail", true));
        // Nothing has been written but the key, so creating a key alone already saves the file.
        EXPECT_TRUE(QFile::exists(m_dir.filePath("moved/elsewhere.reg"))) << "its folder is made as needed";
    }
    // Removed explicitly, so that a setting in the environment of the test run can't lead the
    // second half to another file.
    ScopedEnv unset("QUILLBOX_REGISTRY", std::nullopt);
    ScopedEnv xdg("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("config")));
    // Built after the variables changed. The path must be worked out anew here, although a default
    // store with another path was already used in this process.
    Registry reg;
    ASSERT_TRUE(reg.openKey("\\Software\\IncrediMail", true));
    reg.writeString("ApplicationPath", "/data");
    EXPECT_TRUE(readBytes(m_dir.filePath("config/quillbox/registry.reg")).startsWith("REGEDIT4\n"));
}

} // namespace
