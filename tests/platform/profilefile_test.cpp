// INI files with the Windows profile-function rules.
#include "platform/files/atomicfile.h"
#include "platform/files/profilefile.h"
#include "platform/platformerror.h"
#include "testhelpers.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

using namespace platform;
using namespace testing_platform;

namespace {

// Drives ProfileFile against real files in a temporary directory and compares both the values read
// and the exact bytes left on disk. The base fixture supplies the directory and builds paths in
// it. Two parameterized suites derive from it and run tables of cases through one body for reading
// and one for writing. The remaining tests set up encodings, links, threads, failing targets and a
// dying process by hand. The failure tests work through a hook that runs just before the old file
// is replaced; it is state shared beyond one ProfileFile, so the fixture clears it after each
// test.
class ProfileFileTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test goes on with paths in a
    // directory that was never made.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Runs also when the body stopped early at a fatal assertion, where a reset at the end of the
    // body would be skipped.
    void TearDown() override { setBeforeReplaceHookForTesting({}); }

    // Joins the name to the directory and creates nothing, so a test can name a file that must not
    // exist yet.
    QString path(const QString &name = QStringLiteral("Content.ini")) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// ------------------------------------------------------------------ reading

// A Content.ini as packages carry it, with the things the rules are about:
// Windows-1252 text, odd spacing, a repeated section and key, comments, keys
// before the first section, the "$\" and "$/" sections of stationery.
const QByteArray kPackageIni = "Orphan=before any section\r\n"
                               "[General]\r\n"
                               "; Display=commented out\r\n"
                               "  Collection  =  Spring Flowers  \r\n"
                               "Display=\xC9t\xE9 \x93Tulips\x94\r\n"
                               "display=second key of the name\r\n"
                               "ID={4F2A-11}\r\n"
                               "Quoted=\"  kept inside  \"\r\n"
                               "Single='x'\r\n"
                               "Unbalanced=\"x\r\n"
                               "Empty=\r\n"
                               "\r\n"
                               "[ $\\ ]\r\n"
                               "Path=backslash section\r\n"
                               "[$/]\r\n"
                               "Path=slash section\r\n"
                               "[general]\r\n"
                               "Collection=second section of the name\r\n"
                               "Extra=only in the second section\r\n";

struct ReadCase
{
    const char *section;
    const char *key;
    // Expected back when the section or key is not found. It is trimmed like a stored value: "Yes"
    // with two blanks behind it comes back as "Yes".
    const char *defaultValue;
    // UTF-16, so accents and curly quotes are compared as characters, whatever bytes the file
    // holds for them.
    const char16_t *expected;
};

// GoogleTest finds this overload through the argument's namespace and uses it to describe a
// failing case; without it the struct would be printed as raw bytes.
void PrintTo(const ReadCase &c, std::ostream *out)
{
    *out << '[' << c.section << "] " << c.key;
}

// WithParamInterface adds only GetParam(). TestWithParam would bring in a second ::testing::Test
// base beside the fixture's.
class ProfileReadTest : public ProfileFileTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(ProfileReadTest, ReadsLikeTheWindowsProfileFunctions)
{
    writeBytes(path(), kPackageIni);
    const ReadCase &c = GetParam();
    EXPECT_EQ(ProfileFile(path()).readString(c.section, c.key, c.defaultValue), QString::fromUtf16(c.expected));
}

// The first match wins: "Collection" gives "Spring Flowers", and "Extra", which stands only in the
// second [general], gives the default. A matching pair of quotes is stripped and the blanks inside
// it stay, but a lone quote is part of the value. "Empty" counts as found, so its default is not
// used. A key before the first section can't be reached with an empty section name.
INSTANTIATE_TEST_SUITE_P(
    Reads, ProfileReadTest,
    ::testing::Values(ReadCase{"General", "Collection", "", u"Spring Flowers"},
                      ReadCase{"GENERAL", "collection", "", u"Spring Flowers"},
                      ReadCase{"General", "Display", "", u"Été “Tulips”"},
                      ReadCase{"General", "ID", "", u"{4F2A-11}"},
                      ReadCase{"General", "Quoted", "", u"  kept inside  "},
                      ReadCase{"General", "Single", "", u"x"},
                      ReadCase{"General", "Unbalanced", "", u"\"x"},
                      ReadCase{"General", "Empty", "default", u""},
                      ReadCase{"General", "Extra", "default", u"default"},
                      ReadCase{"General", "Missing", "Yes", u"Yes"},
                      ReadCase{"General", "Missing", "Yes  ", u"Yes"},
                      ReadCase{"Nowhere", "Collection", "", u""},
                      ReadCase{"", "Orphan", "none", u"none"},
                      ReadCase{"$\\", "Path", "", u"backslash section"},
                      ReadCase{"$/", "Path", "", u"slash section"}));

// A missing file acts like one without the section: the default comes back and nothing is thrown.
TEST_F(ProfileFileTest, MissingFileGivesTheDefault)
{
    EXPECT_EQ(ProfileFile(path("Qbx.ini")).readString("Balloons", "Show", "Yes"), "Yes");
    EXPECT_FALSE(QFile::exists(path("Qbx.ini"))) << "reading creates nothing";
}

TEST_F(ProfileFileTest, LongValuesAreCutAt2047Characters)
{
    // The file keeps all 3000 characters; the cut applies to what is returned, which is the first
    // 2047 of them, without an error.
    const QByteArray longValue(3000, 'v');
    writeBytes(path(), "[General]\r\nDisplay=" + longValue + "\r\n");
    EXPECT_EQ(ProfileFile(path()).readString("General", "Display", ""), QString(2047, 'v'));
}

TEST_F(ProfileFileTest, ReadsEveryEncodingOfTheSameText)
{
    // The UTF-16 row needs explicit sizes, since its ASCII characters contain zero bytes that
    // would end a plain C string. Its text is 27 units long (9 + 2 + 11 + 3 + 2), so 54 bytes. In
    // the Windows-1252 rows the byte C9 is followed by "t", which is not valid UTF-8, so the two
    // encodings can be told apart without a mark. The last row also mixes a lone CR with LF and
    // has no final line end.
    const std::pair<const char *, QByteArray> rows[] = {
        {"Windows-1252", "[General]\r\nCollection=\xC9t\xE9\r\n"},
        {"UTF-8", "[General]\r\nCollection=\xC3\x89t\xC3\xA9\r\n"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF[General]\r\nCollection=\xC3\x89t\xC3\xA9\r\n"},
        {"UTF-16LE", QByteArray("\xFF\xFE", 2)
                         + QByteArray(reinterpret_cast<const char *>(u"[General]\r\nCollection=Été\r\n"), 2 * 27)},
        {"LF and CR line ends", "[Other]\rA=1\n[General]\nCollection=\xC9t\xE9"},
    };
    for (const auto &[what, bytes] : rows) {
        writeBytes(path(), bytes);
        EXPECT_EQ(ProfileFile(path()).readString("general", "COLLECTION", ""), QString::fromUtf16(u"Été")) << what;
    }
}

// ------------------------------------------------------------------ writing

struct WriteCase
{
    const char *why;
    // With no value here the write has to create the file itself.
    std::optional<QByteArray> before; // no file when empty
    const char *section;
    const char *key;
    const char16_t *value;
    // The whole file, not just the changed line, so a stray change anywhere else fails the case.
    QByteArray after;
};

void PrintTo(const WriteCase &c, std::ostream *out)
{
    *out << c.why;
}

class ProfileWriteTest : public ProfileFileTest, public ::testing::WithParamInterface<WriteCase>
{
};

// Each row makes one write and then checks three things: the bytes on disk, the value read back
// through the same object, and the folder's contents.
TEST_P(ProfileWriteTest, ChangesOnlyWhatTheWriteIsAbout)
{
    const WriteCase &c = GetParam();
    if (c.before)
        writeBytes(path(), *c.before);
    ProfileFile ini(path());
    ini.writeString(c.section, c.key, QString::fromUtf16(c.value));
    EXPECT_EQ(readBytes(path()), c.after);
    // What is read back can differ from what was written: a line break becomes a blank and outer
    // blanks are trimmed. "Title\nID=evil" reads as "Title ID=evil", and a single blank reads as
    // "". The default "unread" shows that an emptied value is still found.
    EXPECT_EQ(ini.readString(c.section, c.key, "unread"), QString::fromUtf16(c.value).replace('\n', ' ').trimmed());
    EXPECT_EQ(folderNames(m_dir.path()), QStringList{"Content.ini"}) << "no temporary file is left";
}

// The blanks around "=" and behind the old value tell two rules apart: replacing Collection keeps
// the former and drops the latter, while a write to another key keeps both.
const QByteArray kContentIni = "; made by the mail client\r\n"
                               "[General]\r\n"
                               "Collection = Old \xC9t\xE9  \r\n"
                               "Display=Old Title\r\n"
                               "\r\n"
                               "[Media]\r\n"
                               "Replace=Sky~1.jpg\r\n";

// New keys go below the last line of their section that isn't blank, so "File" lands under
// "Display=Old Title" and above the empty line. A last line without a line end gets one first:
// "A=1" becomes "A=1", CRLF, "B=2", CRLF. Line ends follow the file, and a new file gets CRLF.
// When a character doesn't fit Windows-1252 the whole file is converted, so the old C9 turns into
// C3 89. In new rows, mind that a hex escape swallows every hex digit that follows it.
INSTANTIATE_TEST_SUITE_P(
    Writes, ProfileWriteTest,
    ::testing::Values(
        WriteCase{"value replaced in place, spacing and other bytes kept", kContentIni, "general", "COLLECTION",
                  u"Crème", "; made by the mail client\r\n[General]\r\nCollection = Cr\xE8me\r\nDisplay=Old Title\r\n"
                            "\r\n[Media]\r\nReplace=Sky~1.jpg\r\n"},
        WriteCase{"empty value", kContentIni, "General", "Display", u"",
                  "; made by the mail client\r\n[General]\r\nCollection = Old \xC9t\xE9  \r\nDisplay=\r\n"
                  "\r\n[Media]\r\nReplace=Sky~1.jpg\r\n"},
        WriteCase{"new key after the section's last line, before its blank line", kContentIni, "General", "File",
                  u"_Spring-Tulips.imf",
                  "; made by the mail client\r\n[General]\r\nCollection = Old \xC9t\xE9  \r\nDisplay=Old Title\r\n"
                  "File=_Spring-Tulips.imf\r\n\r\n[Media]\r\nReplace=Sky~1.jpg\r\n"},
        WriteCase{"new key in a last section without a final line end", "[General]\r\nA=1", "General", "B", u"2",
                  "[General]\r\nA=1\r\nB=2\r\n"},
        WriteCase{"new key before a Ctrl-Z, which ends the text for DOS-rules readers",
                  "[General]\r\nA=1\r\n\x1a\r\nC=3\r\n[More]\r\n", "General", "B", u"2",
                  "[General]\r\nA=1\r\nB=2\r\n\x1a\r\nC=3\r\n[More]\r\n"},
        WriteCase{"new key in an empty section", "[General]\r\n\r\n[Next]\r\n", "General", "B", u"2",
                  "[General]\r\nB=2\r\n\r\n[Next]\r\n"},
        WriteCase{"new section at the end", kContentIni, "Message", "Line1", u" ",
                  kContentIni + "[Message]\r\nLine1= \r\n"},
        WriteCase{"new section after a last line without a line end", "[A]\r\nX=1", "B", "Y", u"2",
                  "[A]\r\nX=1\r\n[B]\r\nY=2\r\n"},
        WriteCase{"blank value emptied", "[Message]\r\nLine1= \r\nLine2= \r\n", "Message", "Line1", u"",
                  "[Message]\r\nLine1=\r\nLine2= \r\n"},
        WriteCase{"new file", std::nullopt, "Balloons", "Show", u"Yes", "[Balloons]\r\nShow=Yes\r\n"},
        WriteCase{"LF file stays LF", "[General]\nA=1\n", "General", "B", u"2", "[General]\nA=1\nB=2\n"},
        WriteCase{"backslash section", "[$\\]\r\nA=1\r\n", "$\\", "A", u"2", "[$\\]\r\nA=2\r\n"},
        WriteCase{"slash section added", "[$\\]\r\nA=1\r\n", "$/", "A", u"3", "[$\\]\r\nA=1\r\n[$/]\r\nA=3\r\n"},
        WriteCase{"ASCII file takes Windows-1252", "[General]\r\n", "General", "Display", u"Été",
                  "[General]\r\nDisplay=\xC9t\xE9\r\n"},
        WriteCase{"UTF-8 file stays UTF-8", "[General]\r\nCollection=\xC3\x89t\xC3\xA9\r\n", "General", "Display",
                  u"Crème", "[General]\r\nCollection=\xC3\x89t\xC3\xA9\r\nDisplay=Cr\xC3\xA8me\r\n"},
        WriteCase{"1252 file takes a character outside the code page as UTF-8",
                  "[General]\r\nCollection=\xC9t\xE9\r\n", "General", "Display", u"日本",
                  "[General]\r\nCollection=\xC3\x89t\xC3\xA9\r\nDisplay=\xE6\x97\xA5\xE6\x9C\xAC\r\n"},
        WriteCase{"line breaks in a value cannot make new keys", "[General]\r\n", "General", "Display",
                  u"Title\nID=evil", "[General]\r\nDisplay=Title ID=evil\r\n"}));

TEST_F(ProfileFileTest, Utf16FileIsWrittenInUtf16)
{
    // Builds the expected file with its byte order mark. The length counts 16-bit units up to the
    // terminator and is doubled for bytes; it must be passed, as half the bytes of ASCII text are
    // zero.
    const auto utf16 = [](const char16_t *text) {
        return QByteArray("\xFF\xFE", 2)
               + QByteArray(reinterpret_cast<const char *>(text), 2 * qsizetype(std::char_traits<char16_t>::length(text)));
    };
    writeBytes(path(), utf16(u"[General]\r\nDisplay=Old\r\n"));
    ProfileFile ini(path());
    ini.writeString("General", "Display", QString::fromUtf16(u"Été 日本"));
    // A second write to a file that is already UTF-16: the new section must be appended in the
    // same encoding, without another byte order mark.
    ini.writeString("$\\", "Flag", "1");
    EXPECT_EQ(readBytes(path()), utf16(u"[General]\r\nDisplay=Été 日本\r\n[$\\]\r\nFlag=1\r\n"));
}

// The settings file as start-up creates it: five values in order.
TEST_F(ProfileFileTest, SettingsFileCreatedValueByValue)
{
    // No file exists yet. The first write creates it, the next adds [Message], and later keys go
    // below the previous one, so the order of calls becomes the order in the file.
    ProfileFile ini(path("Qbx.ini"));
    ini.writeString("Balloons", "Show", "Yes");
    for (const char *line : {"Line1", "Line2", "Line3", "Line4"})
        ini.writeString("Message", line, " ");
    EXPECT_EQ(readBytes(path("Qbx.ini")),
              "[Balloons]\r\nShow=Yes\r\n[Message]\r\nLine1= \r\nLine2= \r\nLine3= \r\nLine4= \r\n");
    EXPECT_EQ(ini.readString("Message", "Line1", "x"), "") << "a blank value reads as empty";
}

// Several values at once give the bytes of the same writes one by one,
// also where the text changes the file's encoding half-way.
TEST_F(ProfileFileTest, SeveralValuesAtOnceEqualTheWritesOneByOne)
{
    // The accented value still fits Windows-1252, but the last one does not. Written singly, the
    // file is first saved in the code page and later converted to UTF-8; the combined write has to
    // arrive at the same bytes.
    const QList<std::pair<QString, QString>> values{
        {"Collection", QString::fromUtf8("\xc3\x89t\xc3\xa9")}, {"File", "new.imf"}, {"Display", QString::fromUtf16(u"日本")}};
    // The first start has one key to replace and two to add. The second has no section at all,
    // only a line end from which both ways must take the same LF style.
    for (const QByteArray &start : {QByteArray("[General]\r\nDisplay=Old\r\nID=7\r\n"), QByteArray("\n")}) {
        writeBytes(path("one.ini"), start);
        writeBytes(path("all.ini"), start);
        for (const auto &[key, value] : values)
            ProfileFile(path("one.ini")).writeString("General", key, value);
        ProfileFile(path("all.ini")).writeStrings("General", values);
        EXPECT_EQ(readBytes(path("all.ini")), readBytes(path("one.ini"))) << start.toStdString();
    }
}

TEST_F(ProfileFileTest, WriteKeepsPermissionsAndLinks)
{
    writeBytes(path("real.ini"), "[A]\r\nX=1\r\n");
    ::chmod(QFile::encodeName(path("real.ini")).constData(), 0640);
    // The link's target is relative, so it has to be resolved against the link's own folder and
    // not the working directory.
    ASSERT_EQ(::symlink("real.ini", QFile::encodeName(path("link.ini")).constData()), 0);
    ProfileFile(path("link.ini")).writeString("A", "X", "2");
    EXPECT_EQ(readBytes(path("real.ini")), "[A]\r\nX=2\r\n");
    // Had the write replaced the link by a plain file, this would be empty.
    EXPECT_EQ(QFileInfo(path("link.ini")).symLinkTarget(), path("real.ini"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path("real.ini")).constData(), &st), 0);
    // The mask removes the file-type bits from st_mode. 0640 is neither 0644 nor 0600, the usual
    // modes of a newly created file, so a match means the mode was carried over.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Two writers at once must not lose each other's values.
TEST_F(ProfileFileTest, ConcurrentWritersLoseNothing)
{
    constexpr int kKeys = 40;
    // Each thread has its own ProfileFile on the one shared path. A write replaces the entire
    // file, so reading, changing and replacing must be one guarded step, or one thread would put
    // back a copy without the other's newest key.
    auto writer = [this](const char *section) {
        ProfileFile ini(path());
        for (int i = 0; i < kKeys; ++i)
            ini.writeString(section, QStringLiteral("Key%1").arg(i), QString::number(i));
    };
    std::thread a(writer, "A");
    std::thread b(writer, "B");
    // Both threads must end before the check, and before the fixture they use through "this" goes
    // away.
    a.join();
    b.join();
    ProfileFile ini(path());
    for (int i = 0; i < kKeys; ++i) {
        EXPECT_EQ(ini.readString("A", QStringLiteral("Key%1").arg(i), "lost"), QString::number(i));
        EXPECT_EQ(ini.readString("B", QStringLiteral("Key%1").arg(i), "lost"), QString::number(i));
    }
}

// ------------------------------------------------------------------ failures

// We run as root, for whom permission bits on a folder stop nothing; these
// failures hold for root too.
TEST_F(ProfileFileTest, FailedWriteRaisesTheErrorWithThePath)
{
    writeBytes(path("plain-file"), "not a folder");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.ini"));
    writeBytes(path("locked.ini"), "[A]\r\nX=1\r\n");
    ::chmod(QFile::encodeName(path("locked.ini")).constData(), 0444);
    // In order: the parent is a plain file, the parent is missing, the target is a folder, the
    // target is read-only. A rename needs rights on the folder and none on the old file, so
    // refusing the last one takes a look at the file's own mode.
    const QString rows[] = {path("plain-file/Qbx.ini"), path("missing/Qbx.ini"), path("folder.ini"),
                            path("locked.ini")};
    for (const QString &target : rows) {
        try {
            ProfileFile(target).writeString("A", "X", "2");
            ADD_FAILURE() << "no error for " << target.toStdString();
        } catch (const PlatformError &error) {
            // The message carries the path exactly as the caller gave it, also where the cause
            // lies in the parent folder.
            EXPECT_EQ(error.message(), "Unable to write to " + target);
        }
    }
    EXPECT_EQ(readBytes(path("locked.ini")), "[A]\r\nX=1\r\n");
    // Neither a temporary file nor the folder "missing" may have appeared.
    EXPECT_EQ(folderNames(m_dir.path()), (QStringList{"folder.ini", "locked.ini", "plain-file"}));
}

// A crash after the temporary file is written but before it replaces the old
// file: the old file must be whole, and the next write must work.
TEST_F(ProfileFileTest, CrashBeforeTheRenameLeavesTheOldFileWhole)
{
    writeBytes(path(), kContentIni);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set only in the child, whose memory is a copy, so the parent's writes below run without
        // it. _exit skips destructors and exit handlers; otherwise the child would delete the
        // parent's temporary directory. The code 42 differs from the 0 used when the write
        // finishes without reaching the hook.
        setBeforeReplaceHookForTesting([](const QString &, const QString &) { ::_exit(42); });
        ProfileFile(path()).writeString("General", "Display", "New Title");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code below has a meaning only when the child exited and was not ended by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 42) << "the crash happened at the seam";

    EXPECT_EQ(readBytes(path()), kContentIni);
    ProfileFile ini(path());
    EXPECT_EQ(ini.readString("General", "Display", ""), "Old Title");
    // Works in the folder as the child left it, so nothing it left behind may block a later write.
    ini.writeString("General", "Display", "New Title");
    EXPECT_EQ(ini.readString("General", "Display", ""), "New Title");
}

TEST_F(ProfileFileTest, FailureAtTheLastStepRemovesTheTemporaryFile)
{
    writeBytes(path(), kContentIni);
    // This is no PlatformError, so the cleanup must hold for any exception, and the caller must
    // get this one unchanged.
    setBeforeReplaceHookForTesting([](const QString &, const QString &) { throw std::runtime_error("disk gone"); });
    EXPECT_THROW(ProfileFile(path()).writeString("General", "Display", "New"), std::runtime_error);
    EXPECT_EQ(readBytes(path()), kContentIni);
    // Unlike the crash above, a thrown error unwinds the stack, which gives the write its chance
    // to remove the temporary file.
    EXPECT_EQ(folderNames(m_dir.path()), QStringList{"Content.ini"});
}

} // namespace
