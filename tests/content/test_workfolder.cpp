// The working-folder routines, on real folders in a temporary directory.
#include "fixturefiles.h"

#include "content/workfolder.h"
#include "platform/files/atomicfile.h"
#include "platform/platformerror.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace content;
using testfiles::entryNames;
using testfiles::readBytes;
using testfiles::writeBytes;

namespace {

// A folder like an unpacked package after an earlier one left a sub-folder:
// mixed letter case, a hidden file, a name without a dot and a sub-folder
// whose own content must never be touched.
class MixedFolder : public ::testing::Test
{
protected:
    // Builds Working with six files and a folder named sub.cab. That name matches "*.cab", so the
    // tests show whether a routine tells a folder from a file. ASSERT_TRUE leaves SetUp early when
    // the temporary directory could not be made, and gtest then skips the test body.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_folder = m_temp.path() + "/Working";
        QDir().mkpath(m_folder + "/sub.cab");
        // Each file holds its own name as its content, so a copy can be recognised by its bytes.
        for (const char *name : {"a.txt", "B.CAB", "c.cab", "noext", ".hidden", "photo.jpeg"})
            writeBytes(m_folder + "/" + name, name);
        writeBytes(m_folder + "/sub.cab/inner.cab", "inner");
    }
    QString path(const QString &name) const { return m_folder + "/" + name; }

    QTemporaryDir m_temp;
    QString m_folder;
};

// Takes the write permission away from everyone, the owner included. On Unix, deleting or
// replacing a file needs write access to its folder, not to the file, so a refusal seen after this
// call comes from the routine's own look at the permissions.
void makeReadOnly(const QString &path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

} // namespace

// An empty path stays empty: a separator added to it would turn "no folder" into the root folder.
TEST(AddBackslash, AppendsTheSeparatorOnlyWhereMissing)
{
    const struct { const char *in, *out; } rows[] = {
        {"/work/Working", "/work/Working/"},
        {"/work/Working/", "/work/Working/"},
        {"", ""},
        {"/", "/"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(AddBackslash(row.in), QString(row.out)) << row.in;
}

// Both "*.*" and the empty mask stand for every entry, with the hidden file, the name without a
// dot and the sub-folder among them. Letter case does not matter: "?.TXT" finds a.txt and "*.cab"
// finds B.CAB. A mask that matches nothing still returns true with an empty list, since false is
// kept for a folder that cannot be listed.
TEST_F(MixedFolder, FindFilesMatchesMasksTheWindowsWay)
{
    const struct { const char *mask; QStringList expected; } rows[] = {
        {"*.*", {".hidden", "B.CAB", "a.txt", "c.cab", "noext", "photo.jpeg", "sub.cab"}},
        {"", {".hidden", "B.CAB", "a.txt", "c.cab", "noext", "photo.jpeg", "sub.cab"}},
        {"*.cab", {"B.CAB", "c.cab", "sub.cab"}},
        {"?.TXT", {"a.txt"}},
        {"noext", {"noext"}},
        {"*.gif", {}},
    };
    for (const auto &row : rows) {
        QStringList list;
        ASSERT_TRUE(FindFiles(m_folder, row.mask, list)) << row.mask;
        // The test does not depend on the order FindFiles reports. The sort goes by character
        // code, which is why the expected lists put ".hidden" first and "B.CAB" before "a.txt".
        list.sort();
        EXPECT_EQ(list, row.expected) << row.mask;
    }
}

// Callers may collect several searches in one list, so a search adds to what is there and a failed
// one changes nothing.
TEST_F(MixedFolder, FindFilesAppendsAndLeavesTheListAloneForAMissingFolder)
{
    QStringList list{"kept"};
    EXPECT_FALSE(FindFiles(m_folder + "/missing", "*.*", list));
    EXPECT_FALSE(FindFiles(path("a.txt"), "*.*", list)); // a file is not a folder
    EXPECT_EQ(list, QStringList{"kept"});

    EXPECT_TRUE(FindFiles(m_folder, "a.txt", list));
    EXPECT_EQ(list, (QStringList{"kept", "a.txt"}));
}

// Three entries match "*.cab" (B.CAB, c.cab and the folder sub.cab), but the result is 2 because
// only files are deleted and counted. The second call then finds four files left: .hidden, a.txt,
// noext and photo.jpeg.
TEST_F(MixedFolder, DeleteFilesCountsOnlyMatchingFilesAndSparesSubFolders)
{
    EXPECT_EQ(DeleteFiles(m_folder, "*.cab"), 2);
    EXPECT_EQ(entryNames(m_folder),
              (QStringList{".hidden", "a.txt", "noext", "photo.jpeg", "sub.cab"}));
    EXPECT_EQ(entryNames(path("sub.cab")), QStringList{"inner.cab"});

    EXPECT_EQ(DeleteFiles(m_folder, "*.*"), 4); // the hidden file too
    EXPECT_EQ(entryNames(m_folder), QStringList{"sub.cab"});
    EXPECT_EQ(entryNames(path("sub.cab")), QStringList{"inner.cab"});

    EXPECT_EQ(DeleteFiles(m_folder + "/missing", "*.*"), 0);
}

// The result counts files really removed, not files matched: with a.txt read-only, "*.*" matches
// six files and returns 5. One refusal does not stop the others from being deleted.
TEST_F(MixedFolder, DeleteFilesRefusesAReadOnlyFileWithoutCountingIt)
{
    makeReadOnly(path("a.txt"));
    EXPECT_EQ(DeleteFiles(m_folder, "*.txt"), 0);
    EXPECT_TRUE(QFile::exists(path("a.txt")));
    EXPECT_EQ(DeleteFiles(m_folder, "*.*"), 5);
    EXPECT_EQ(entryNames(m_folder), (QStringList{"a.txt", "sub.cab"}));
}

TEST_F(MixedFolder, CopyFilesCopiesMatchingFilesAndReplacesExistingOnes)
{
    const QString target = m_temp.path() + "/Chosen";
    QDir().mkpath(target);
    // The old content is longer than the new (17 bytes against 5), so a copy that wrote over it
    // without cutting the file would leave a visible tail.
    writeBytes(target + "/c.cab", "old text of c.cab");

    EXPECT_EQ(CopyFiles(m_folder, target, "*.cab").copied, 2);
    EXPECT_EQ(entryNames(target), (QStringList{"B.CAB", "c.cab"}));
    EXPECT_EQ(readBytes(target + "/c.cab"), QByteArray("c.cab"));

    // The target may end in a separator or not. The count is 6 although B.CAB and c.cab are
    // already there from the first call: a replaced file counts as copied.
    EXPECT_EQ(CopyFiles(m_folder, target + "/", "*.*").copied, 6); // hidden too, never the sub-folder
    EXPECT_FALSE(QFileInfo::exists(target + "/sub.cab"));
}

// A missing target is not created on the way, and a missing source gives 0 like a mask without a
// match, so the count alone does not tell the two apart.
TEST_F(MixedFolder, CopyFilesIntoAMissingFolderCopiesNothing)
{
    EXPECT_EQ(CopyFiles(m_folder, m_temp.path() + "/missing", "*.*").copied, 0);
    EXPECT_FALSE(QFileInfo::exists(m_temp.path() + "/missing"));
    EXPECT_EQ(CopyFiles(m_folder + "/missing", m_temp.path(), "*.*").copied, 0);
}

// ---------------------------------------------------------------------------

namespace {

// Changes no line, so every difference in the file comes from RewriteTextFile itself, such as its
// line ends.
QString identity(const QString &line)
{
    return line;
}

// Turns "X~1" into "Noël_1". The "ë" is the one byte EB in Windows-1252 and the two bytes C3 AB in
// UTF-8, so the bytes written show which encoding the rewrite chose.
QString tildesAndMarker(const QString &line)
{
    const QString marked = ReplaceAll(ReplaceAll(line, "~", "_"), "X", QString::fromUtf8("No\xC3\xABl"));
    return ReplaceAll(marked, "W", QString::fromUtf8("\xCE\xA9")); // beyond Windows-1252
}

// UTF-16LE bytes of a text, without a byte-order mark.
QByteArray utf16(const char16_t *text)
{
    QByteArray bytes;
    // Writes the low byte first whatever the byte order of the machine. The loop ends at the first
    // zero unit, so a text cannot hold U+0000.
    for (; *text; ++text) {
        bytes += static_cast<char>(*text & 0xFF);
        bytes += static_cast<char>(*text >> 8);
    }
    return bytes;
}

const QByteArray utf16Bom = "\xFF\xFE";

} // namespace

class RewriteTextFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.isValid()); }
    // The hook is set through a free function and not held by the fixture, so it would outlive a
    // test that ends early and break the replacing step of later ones.
    void TearDown() override { platform::setBeforeReplaceHookForTesting({}); }
    QString path(const QString &name) const { return m_temp.path() + "/" + name; }
    QTemporaryDir m_temp;
};

// With the identity transform only the line rules show. In "a\rb\nc\r" both lone CRs vanish and
// the unfinished last line gains an end, which gives "ab" and "c", each with CR LF. From a Ctrl-Z
// on, nothing is converted.
TEST_F(RewriteTextFileTest, ReadsLinesByTheDosRulesAndEndsEachInCrLf)
{
    // The literals are split after \x1A because a hex escape takes in every hex digit that
    // follows, and a, b and c are hex digits.
    const struct { const char *why; QByteArray in, out; } rows[] = {
        {"empty stays empty", "", ""},
        {"LF alone", "a\nb\n", "a\r\nb\r\n"},
        {"CR LF kept", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"last line without end", "a\r\nb", "a\r\nb\r\n"},
        {"lone CR dropped", "a\rb\nc\r", "ab\r\nc\r\n"},
        {"CR before CR LF", "a\r\r\n", "a\r\n"},
        {"empty lines", "\n\r\n\n", "\r\n\r\n\r\n"},
        {"Ctrl-Z ends the text, the rest is kept", QByteArray("a\nb\x1A" "c\nd\n"), QByteArray("a\r\nb\r\n\x1A" "c\nd\n")},
        {"Ctrl-Z first", QByteArray("\x1A" "abc"), QByteArray("\x1A" "abc")},
        {"8-bit bytes untouched", "\xC9t\xE9 \x92\n", "\xC9t\xE9 \x92\r\n"},
    };
    for (const auto &row : rows) {
        writeBytes(path("Flavor.htm"), row.in);
        RewriteTextFile(m_temp.path(), "Flavor", "htm", identity);
        EXPECT_EQ(readBytes(path("Flavor.htm")), row.out) << row.why;
        // The file must be the only entry, so no temporary file is left beside it.
        EXPECT_EQ(entryNames(m_temp.path()), QStringList{"Flavor.htm"}) << row.why;
    }
}

TEST_F(RewriteTextFileTest, HasNoLineLengthLimit)
{
    // The tilde stands after 300000 other bytes: a line cut short would lose it, and a line read
    // in pieces would show extra CR LF pairs.
    const QByteArray longLine(300000, 'x');
    writeBytes(path("Content.ini"), longLine + "~\n");
    RewriteTextFile(m_temp.path(), "Content", "ini", tildesAndMarker);
    EXPECT_EQ(readBytes(path("Content.ini")), longLine + "_\r\n");
}

// The lookup ignores letter case, but the file is written back under the name it had, so no second
// Flavor.htm appears beside it.
TEST_F(RewriteTextFileTest, FindsTheFileWhateverItsLetterCaseAndKeepsItsName)
{
    writeBytes(path("FLAVOR.HTM"), "a~b\n");
    RewriteTextFile(m_temp.path(), "Flavor", "htm", tildesAndMarker);
    EXPECT_EQ(entryNames(m_temp.path()), QStringList{"FLAVOR.HTM"});
    EXPECT_EQ(readBytes(path("FLAVOR.HTM")), QByteArray("a_b\r\n"));
}

TEST_F(RewriteTextFileTest, FailureRaisesAnErrorAndLeavesTheOriginalUnchanged)
{
    const QByteArray original = "a~b\n";
    // The arrange step calls path() when it runs, not when the table is built, so it works on the
    // folder swapped in for its row.
    struct Row { const char *why; std::function<void()> arrange; };
    const Row rows[] = {
        {"original missing", [&] { QFile::remove(path("Flavor.htm")); }},
        {"the new text cannot take its place",
         [&] { platform::setBeforeReplaceHookForTesting([](const QString &temp, const QString &) { QFile::remove(temp); }); }},
        {"original read-only", [&] { makeReadOnly(path("Flavor.htm")); }},
    };
    for (const Row &row : rows) {
        // Each row starts in a new folder. After the swap, the previous one belongs to temp and is
        // removed at the end of the pass.
        QTemporaryDir temp;
        m_temp.swap(temp);
        writeBytes(path("Flavor.htm"), original);
        row.arrange();
        // Listed after arrange, because the first row has deleted the original by then. The
        // listing must be the same after the failure, which also rules out a temporary file left
        // behind.
        const QStringList before = entryNames(m_temp.path());
        EXPECT_THROW(RewriteTextFile(m_temp.path(), "Flavor", "htm", identity), platform::PlatformError)
            << row.why;
        EXPECT_EQ(entryNames(m_temp.path()), before) << row.why;
        if (before.contains("Flavor.htm")) {
            EXPECT_EQ(readBytes(path("Flavor.htm")), original) << row.why;
        }
        // Without this the next row would still lose its temporary file and fail for that reason
        // instead of the read-only original.
        platform::setBeforeReplaceHookForTesting({});
    }
}

// The mail client writes Content.ini in the ANSI code page, other tools in
// UTF-8 or UTF-16LE (which the INI layer reads too); the rewrite keeps each
// file's own encoding, and everything after a Ctrl-Z byte for byte.
TEST_F(RewriteTextFileTest, KeepsTheFilesEncodingAndWhatFollowsACtrlZ)
{
    // The last row guards the search for Ctrl-Z: U+1A41 is stored as 41 1A and U+411A as 1A 41, so
    // a search by bytes would end the text inside a character. It has to look at whole 16-bit
    // units. The row ending in E9 has a byte that opens a UTF-8 sequence but is followed by
    // nothing, so the file counts as Windows-1252.
    const struct { const char *why; QByteArray in, out; } rows[] = {
        {"Windows-1252", "\xC9t\xE9 X~1\n", "\xC9t\xE9 No\xEBl_1\r\n"},
        {"ASCII becomes Windows-1252", "X\n", "No\xEBl\r\n"},
        {"Windows-1252 whose last byte could start a UTF-8 sequence", "X \xE9", "No\xEBl \xE9\r\n"},
        {"UTF-8", "\xC3\x89t\xC3\xA9 X\n", "\xC3\x89t\xC3\xA9 No\xC3\xABl\r\n"},
        {"UTF-8 with its mark", "\xEF\xBB\xBFX~\n", "\xEF\xBB\xBFNo\xC3\xABl_\r\n"},
        {"UTF-16LE with its mark", utf16Bom + utf16(u"[General]\r\nDisplay=X~1\r\n"),
         utf16Bom + utf16(u"[General]\r\nDisplay=No\u00EBl_1\r\n")},
        {"UTF-16LE, a lone CR and no last line end", utf16Bom + utf16(u"a\rb~\nc"), utf16Bom + utf16(u"ab_\r\nc\r\n")},
        {"Windows-1252 after a Ctrl-Z", QByteArray("[General]\nDisplay=a~b\n\x1A[Later]\nKey=\xE9~\n"),
         QByteArray("[General]\r\nDisplay=a_b\r\n\x1A[Later]\nKey=\xE9~\n")},
        {"UTF-8 after a Ctrl-Z", QByteArray("\xC3\xA9~\x1A\xFF~"), QByteArray("\xC3\xA9_\r\n\x1A\xFF~")},
        {"UTF-16LE after a Ctrl-Z", utf16Bom + utf16(u"a~\r\n\u001A[Later]~\n"),
         utf16Bom + utf16(u"a_\r\n\u001A[Later]~\n")},
        {"UTF-16LE whose code unit holds a 0x1A byte", utf16Bom + utf16(u"\u1A41~\u411A\n"),
         utf16Bom + utf16(u"\u1A41_\u411A\r\n")},
    };
    for (const auto &row : rows) {
        writeBytes(path("Content.ini"), row.in);
        RewriteTextFile(m_temp.path(), "Content", "ini", tildesAndMarker);
        // Compared as hex so that a failure prints readable byte values.
        EXPECT_EQ(readBytes(path("Content.ini")).toHex(' '), row.out.toHex(' ')) << row.why;
        EXPECT_EQ(entryNames(m_temp.path()), QStringList{"Content.ini"}) << row.why;
    }

    // An ASCII page declared UTF-8 becomes UTF-8 when the caller says so.
    writeBytes(path("Content.ini"), "X\n");
    // Without the last argument the same input is written as Windows-1252, as the ASCII row of the
    // table shows.
    RewriteTextFile(m_temp.path(), "Content", "ini", tildesAndMarker, platform::TextEncoding::Utf8);
    EXPECT_EQ(readBytes(path("Content.ini")), QByteArray("No\xC3\xABl\r\n"));
}

// A file read in Windows-1252 is never written in another encoding, where
// every reader would see other characters: a text it cannot hold fails, and
// the file stays as it was.
TEST_F(RewriteTextFileTest, TextTheEncodingCannotHoldLeavesTheFileAsItWas)
{
    const LineTransform omega = [](const QString &line) { return QString(line).replace(u'W', u'\u03A9'); };
    // The first text already holds a Windows-1252 byte and the second is plain ASCII. ASCII text
    // does not switch to UTF-8 on its own to make room for the new character.
    for (const QByteArray &before : {QByteArray("\xC9 W\n"), QByteArray("ASCII W\n")}) {
        writeBytes(path("Content.ini"), before);
        EXPECT_THROW(RewriteTextFile(m_temp.path(), "Content", "ini", omega), platform::PlatformError);
        EXPECT_EQ(readBytes(path("Content.ini")), before);
    }
}

// Each row runs through both the byte and the text overload, which must agree. An empty search
// leaves the text as it is, where a plain search loop might find a match at every position and
// never end.
TEST(ReplaceAll, IsLiteralCaseSensitiveAndDoesNotRescan)
{
    const struct { const char *text, *search, *replacement, *expected; } rows[] = {
        {"Seasons <X-FCOL>Seasons</X-FCOL>", "Seasons", "Summer", "Summer <X-FCOL>Summer</X-FCOL>"},
        {"aaa", "aa", "b", "ba"},           // left to right, no overlap
        {"ab", "a", "aa", "aab"},           // the replacement is not searched again
        {"Abc abc", "abc", "x", "Abc x"},   // case-sensitive
        {"a.c abc", ".", "-", "a-c abc"},   // no pattern characters
        {"abc", "", "x", "abc"},            // an empty search never matches
        {"", "a", "b", ""},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(ReplaceAll(QByteArray(row.text), row.search, row.replacement), QByteArray(row.expected))
            << row.text << " / " << row.search;
        EXPECT_EQ(ReplaceAll(QString(row.text), row.search, row.replacement), QString(row.expected))
            << row.text << " / " << row.search;
    }
}

// ---------------------------------------------------------------------------

class TildeFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_folder = m_temp.path() + "/Working";
        QDir().mkpath(m_folder);
    }
    QString path(const QString &name) const { return m_folder + "/" + name; }

    QTemporaryDir m_temp;
    QString m_folder;
};

// In the texts every tilde is replaced, not only those in file names: "~~" in the comment becomes
// "__" and "~home" becomes "_home". The folder old~dir keeps its name, since only files are
// renamed.
TEST_F(TildeFolder, RenamesTheTildePictureAndEveryTildeInBothTexts)
{
    writeBytes(path("Sky~1.jpg"), "jpeg");
    writeBytes(path("Flavor.htm"), "<BODY background=Sky~1.jpg>\n<!-- ~~ -->\n");
    writeBytes(path("Content.ini"), "[Flavor]\r\nBackground=Sky~1.jpg\r\nNote=~home\r\n");
    QDir().mkpath(path("old~dir"));

    RenameTildeFiles(m_folder, "*.*");

    EXPECT_EQ(entryNames(m_folder), (QStringList{"Content.ini", "Flavor.htm", "Sky_1.jpg", "old~dir"}));
    EXPECT_EQ(readBytes(path("Sky_1.jpg")), QByteArray("jpeg"));
    EXPECT_EQ(readBytes(path("Flavor.htm")), QByteArray("<BODY background=Sky_1.jpg>\r\n<!-- __ -->\r\n"));
    EXPECT_EQ(readBytes(path("Content.ini")), QByteArray("[Flavor]\r\nBackground=Sky_1.jpg\r\nNote=_home\r\n"));
}

// A rename never overwrites: a~b.gif stays because a_b.gif exists. The texts are rewritten all the
// same, whatever the letter case of their names, and from then on refer to a_b.gif.
TEST_F(TildeFolder, ATakenNameKeepsBothFilesButTheTextsAreStillRewritten)
{
    writeBytes(path("a~b.gif"), "tilde");
    writeBytes(path("a_b.gif"), "underscore");
    writeBytes(path("flavor.htm"), "<img src=a~b.gif>");
    writeBytes(path("CONTENT.INI"), "x=a~b.gif");

    RenameTildeFiles(m_folder, "*.*");

    EXPECT_EQ(readBytes(path("a~b.gif")), QByteArray("tilde"));
    EXPECT_EQ(readBytes(path("a_b.gif")), QByteArray("underscore"));
    EXPECT_EQ(readBytes(path("flavor.htm")), QByteArray("<img src=a_b.gif>\r\n"));
    EXPECT_EQ(readBytes(path("CONTENT.INI")), QByteArray("x=a_b.gif\r\n"));
    EXPECT_EQ(entryNames(m_folder).size(), 4);
}

TEST_F(TildeFolder, WithoutTildeNamesTheTextsKeepTheirBytes)
{
    // Both texts hold something a rewrite would change, such as lone CRs or a last line without an
    // end. Equal bytes afterwards therefore prove that the texts were not rewritten at all, and a
    // tilde in a text alone is no reason to do so.
    const QByteArray flavor = "<p>~ stays</p>\n\rodd\r";
    const QByteArray ini = "[General]\nDisplay=a~b\x1A tail";
    writeBytes(path("Flavor.htm"), flavor);
    writeBytes(path("Content.ini"), ini);
    writeBytes(path("sun.gif"), "gif");

    RenameTildeFiles(m_folder, "*.*");

    EXPECT_EQ(readBytes(path("Flavor.htm")), flavor);
    EXPECT_EQ(readBytes(path("Content.ini")), ini);
    EXPECT_EQ(entryNames(m_folder), (QStringList{"Content.ini", "Flavor.htm", "sun.gif"}));
}

// RewriteTextFile throws for a missing file, but a folder without the two texts is normal here:
// the picture or sound is renamed and no error comes out.
TEST_F(TildeFolder, MissingTextsAreSkipped)
{
    writeBytes(path("x~.wav"), "wav");
    RenameTildeFiles(m_folder, "*.*");
    EXPECT_EQ(entryNames(m_folder), QStringList{"x_.wav"});
}
