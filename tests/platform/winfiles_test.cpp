// File operations with Windows semantics on the Linux file system.
#include "platform/files/winfiles.h"
#include "testhelpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <thread>

using namespace platform;
using namespace testing_platform;

namespace {

// ------------------------------------------------------------------ masks

struct MaskCase
{
    const char *name;
    const char *mask;
    bool matches;
};

// GoogleTest finds this overload by the argument's type and uses it to show a failed case as text
// instead of raw bytes.
void PrintTo(const MaskCase &c, std::ostream *out)
{
    *out << '"' << c.name << "\" against \"" << c.mask << '"';
}

class MaskTest : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(MaskTest, MatchesLikeTheWindowsFileSearch)
{
    const MaskCase &c = GetParam();
    EXPECT_EQ(matchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.matches)
        << c.name << " against " << c.mask;
}

// A "?" does not stand for a dot: "a?c" would otherwise take "a.c" with the dot in the middle.
// Before a dot it may stand for nothing, so "a?.gif" takes "a.gif", but it never takes two
// characters, so "a12.gif" fails. "*.*" is a special case that takes "README", while "*.cab" still
// needs its dot and refuses "cab".
INSTANTIATE_TEST_SUITE_P(
    Masks, MaskTest,
    ::testing::Values(
        // "*.*" and the empty mask take every name, with or without a dot
        MaskCase{"Content.ini", "*.*", true}, MaskCase{"README", "*.*", true},
        MaskCase{".hidden", "*.*", true}, MaskCase{"README", "", true}, MaskCase{"a.b.c", "", true},
        MaskCase{"README", "*", true},
        // letter case is ignored, ASCII and beyond
        MaskCase{"FLAVOR.HTM", "flavor.htm", true}, MaskCase{"Sky.JPG", "*.jpg", true},
        MaskCase{"Été.gif", "éTÉ.GIF", true},
        // the extension must match as a whole
        MaskCase{"package.cab", "*.cab", true}, MaskCase{"old.package.cab", "*.cab", true},
        MaskCase{"package.cab.bak", "*.cab", false}, MaskCase{"package.cabx", "*.cab", false},
        MaskCase{"cab", "*.cab", false}, MaskCase{"x.mid", "*.wav", false},
        // "?" is one character, or none before a dot or at the end
        MaskCase{"a1.gif", "a?.gif", true}, MaskCase{"a.gif", "a?.gif", true},
        MaskCase{"a12.gif", "a?.gif", false}, MaskCase{"abc", "a?c", true}, MaskCase{"a.c", "a?c", false},
        // "*." finds names without a dot; "name.*" also finds "name"
        MaskCase{"README", "*.", true}, MaskCase{"read.me", "*.", false},
        MaskCase{"Thumbnail", "thumbnail.*", true}, MaskCase{"Thumbnail.gif", "thumbnail.*", true},
        MaskCase{"Thumbnails", "thumbnail.*", false},
        // "*" inside a name, and literal characters that are special elsewhere
        MaskCase{"Sky~1.jpg", "*~*", true}, MaskCase{"Sky.jpg", "*~*", false},
        MaskCase{"a[1].gif", "a[1].gif", true}, MaskCase{"a1.gif", "a[1].gif", false}));

// ------------------------------------------------------------------ fixture

bool onAnotherFileSystem(const QString &a, const QString &b)
{
    // Device numbers tell file systems apart. If either path cannot be examined the answer is
    // false, which makes the callers skip their test instead of failing it.
    struct stat first, second;
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 && ::stat(QFile::encodeName(b).constData(), &second) == 0
           && first.st_dev != second.st_dev;
}

// GoogleTest builds a new fixture object for each test, so each one starts with an empty folder of
// its own, removed when the object is destroyed.
class WinFilesTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The mode is set after the bytes are written, so a read-only file can still be filled, and by
    // chmod, so the umask has no say in it.
    QString makeFile(const QString &name, const QByteArray &bytes = "data", mode_t mode = 0644) const
    {
        const QString p = path(name);
        writeBytes(p, bytes);
        ::chmod(QFile::encodeName(p).constData(), mode);
        return p;
    }

    QTemporaryDir m_dir;
};

// ------------------------------------------------------------------ search

TEST_F(WinFilesTest, FindEntriesListsEveryKindWithItsAttributes)
{
    makeFile("Content.ini");
    makeFile("flavor.HTM");
    makeFile(".hidden");
    makeFile("locked.gif", "x", 0444);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("Sub.htm"));

    // The entry already in the list shows that findEntries adds to its output and does not clear
    // it.
    std::vector<FoundEntry> entries{{"kept", 0}};
    ASSERT_TRUE(findEntries(m_dir.path(), "*.*", entries));
    std::map<QString, uint32_t> found;
    for (const FoundEntry &e : entries)
        found[e.name] = e.attributes;
    // Four files, one folder and the entry put in beforehand make six.
    EXPECT_EQ(found.size(), 6u) << "appends, keeps what the list held, no \".\" or \"..\"";
    EXPECT_EQ(found.at("kept"), 0u);
    EXPECT_EQ(found.at("Content.ini"), 0u);
    EXPECT_EQ(found.at(".hidden"), uint32_t(faHidden));
    EXPECT_EQ(found.at("locked.gif"), uint32_t(faReadOnly));
    // Only the folder bit is compared, so other bits on the folder do not matter here.
    EXPECT_EQ(found.at("Sub.htm") & faDirectory, uint32_t(faDirectory));

    std::vector<FoundEntry> pages;
    // The folder is given with a trailing slash this time. The mask takes the folder "Sub.htm" as
    // well as "flavor.HTM", since a search selects by name and not by kind.
    ASSERT_TRUE(findEntries(m_dir.path() + "/", "*.htm", pages));
    std::vector<QString> names;
    for (const FoundEntry &e : pages)
        names.push_back(e.name);
    // A directory has no promised order, so the names are sorted before comparing. QString orders
    // by code unit, which puts "S" before "f".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<QString>{"Sub.htm", "flavor.HTM"}));
}

TEST_F(WinFilesTest, FindEntriesRefusesWhatIsNotAFolder)
{
    const QString file = makeFile("plain.txt");
    // A missing path, a plain file and a null string must all be refused, and the list must come
    // back with just the entry it held.
    for (const QString &folder : {path("missing"), file, QString()}) {
        std::vector<FoundEntry> entries{{"kept", 0}};
        EXPECT_FALSE(findEntries(folder, "*.*", entries)) << folder.toStdString();
        EXPECT_EQ(entries.size(), 1u);
    }
    std::vector<FoundEntry> none;
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("empty"));
    EXPECT_TRUE(findEntries(path("empty"), "*.cab", none)) << "an empty folder is still a folder";
    EXPECT_TRUE(none.empty());
}

TEST_F(WinFilesTest, AttributesAndExistence)
{
    const QString file = makeFile("a.txt");
    const QString locked = makeFile("b.txt", "x", 0444);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(".dir"));
    ::symlink("nowhere", QFile::encodeName(path("dangling")).constData());

    EXPECT_EQ(fileAttributes(file), 0);
    EXPECT_EQ(fileAttributes(locked), faReadOnly);
    EXPECT_EQ(fileAttributes(path(".dir")), faDirectory | faHidden);
    // Zero already means an ordinary file with no attributes, so a missing entry needs the
    // separate value -1.
    EXPECT_EQ(fileAttributes(path("missing")), -1);
    EXPECT_NE(fileAttributes(path("dangling")), -1) << "a dangling link is still an entry";

    EXPECT_TRUE(fileExists(file));
    EXPECT_FALSE(fileExists(path(".dir")));
    EXPECT_FALSE(fileExists(path("A.TXT"))) << "the exact test keeps letter case";
    EXPECT_TRUE(directoryExists(path(".dir")));
    EXPECT_FALSE(directoryExists(file));
    EXPECT_FALSE(directoryExists(path("missing")));
}

// ------------------------------------------------------------------ delete

struct DeleteCase
{
    const char *what;
    bool deleted;
};

void PrintTo(const DeleteCase &c, std::ostream *out)
{
    *out << c.what;
}

// WinFilesTest is a plain fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class DeleteTest : public WinFilesTest, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(DeleteTest, RefusesWhatWindowsRefuses)
{
    // The case's text selects the setup below. "missing" matches no branch, so nothing is created
    // and target names a file that does not exist.
    const QString what = GetParam().what;
    QString target = path("target");
    if (what == "file")
        makeFile("target");
    else if (what == "hidden file")
        target = makeFile(".target");
    else if (what == "read-only file")
        makeFile("target", "x", 0444);
    else if (what == "folder")
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("target"));
    else if (what == "link to a read-only file")
        ::symlink(QFile::encodeName(makeFile("real", "x", 0444)).constData(), QFile::encodeName(target).constData());

    // lstat looks at the entry itself. stat would follow the link and report on the file behind
    // it, hiding whether the link was deleted.
    struct stat st;
    const bool existed = ::lstat(QFile::encodeName(target).constData(), &st) == 0;
    EXPECT_EQ(deleteFile(target), GetParam().deleted) << what.toStdString();
    const bool remains = ::lstat(QFile::encodeName(target).constData(), &st) == 0;
    // An entry remains only if it was there and the delete was refused: a folder gives true and
    // true, so it stays, while a missing file gives false whatever deleteFile returned.
    EXPECT_EQ(remains, existed && !GetParam().deleted);
    if (what == "link to a read-only file") {
        EXPECT_TRUE(fileExists(path("real"))) << "deleting a link leaves its target";
    }
}

// The link row expects success although the file behind it has mode 0444: the read-only refusal
// applies to the entry named, not to what a link points at.
INSTANTIATE_TEST_SUITE_P(Deletes, DeleteTest,
                         ::testing::Values(DeleteCase{"file", true}, DeleteCase{"hidden file", true},
                                           DeleteCase{"read-only file", false}, DeleteCase{"folder", false},
                                           DeleteCase{"missing", false},
                                           DeleteCase{"link to a read-only file", true}));

// ------------------------------------------------------------------ move

TEST_F(WinFilesTest, MoveNeverReplacesATarget)
{
    struct Row
    {
        const char *why;
        bool sourceExists;
        bool targetExists;
        bool moved;
    };
    const Row rows[] = {
        {"free target", true, false, true},
        {"taken target", true, true, false},
        {"missing source", false, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why);
        QTemporaryDir dir;
        const QString from = dir.filePath("Content.ucd");
        const QString to = dir.filePath("Content.old");
        if (row.sourceExists)
            writeBytes(from, "source");
        if (row.targetExists)
            writeBytes(to, "target");
        EXPECT_EQ(moveFile(from, to), row.moved);
        // After a move the old name is gone and the new one holds the source's bytes. After a
        // refusal both files must be unchanged. With no source there is nothing to compare beyond
        // the return value.
        if (row.moved) {
            EXPECT_FALSE(QFile::exists(from));
            EXPECT_EQ(readBytes(to), "source");
        } else if (row.sourceExists) {
            EXPECT_EQ(readBytes(from), "source");
            EXPECT_EQ(readBytes(to), row.targetExists ? QByteArray("target") : QByteArray("<missing>"));
        }
    }
}

TEST_F(WinFilesTest, MoveRenamesFoldersAndIntoMissingFoldersFails)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder"));
    EXPECT_TRUE(moveFile(path("folder"), path("renamed")));
    EXPECT_TRUE(directoryExists(path("renamed")));
    makeFile("a.cab");
    // The missing folder is not created on the way, and the source must survive the failure.
    EXPECT_FALSE(moveFile(path("a.cab"), path("missing/a.imf")));
    EXPECT_TRUE(fileExists(path("a.cab")));
}

TEST_F(WinFilesTest, MoveRaceHasExactlyOneWinner)
{
    constexpr int kMovers = 4;
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        // Each round uses a new target name, so the name is free when the movers start.
        const QString target = path(QStringLiteral("target%1").arg(round));
        std::vector<QString> sources;
        // Each source holds its mover's number, so the target's bytes later tell whose file
        // arrived.
        for (int i = 0; i < kMovers; ++i)
            sources.push_back(makeFile(QStringLiteral("source%1-%2").arg(round).arg(i), QByteArray::number(i)));
        // Serves as a starting gate: each thread counts itself in and waits until all four are
        // there, so that the moves overlap instead of running one after another.
        std::atomic<int> ready{0};
        // Elements of vector<char> are separate objects, so each thread may write its own without
        // a lock. vector<bool> packs its values into shared words, and the same writes would be a
        // data race.
        std::vector<char> won(kMovers, 0);
        std::vector<std::thread> movers;
        for (int i = 0; i < kMovers; ++i) {
            // The index is captured by value because the loop goes on changing it. The rest is
            // captured by reference and outlives the threads, which are joined within the round.
            movers.emplace_back([&, i] {
                ++ready;
                while (ready.load() < kMovers)
                    std::this_thread::yield();
                won[i] = moveFile(sources[i], target);
            });
        }
        for (std::thread &t : movers)
            t.join();
        // Each result is stored as 0 or 1, so the count is the number of moves that reported
        // success. If mover 2 won, the target must read "2" and only source 2 may be gone.
        ASSERT_EQ(std::count(won.begin(), won.end(), 1), 1) << "round " << round;
        const int winner = int(std::find(won.begin(), won.end(), 1) - won.begin());
        EXPECT_EQ(readBytes(target), QByteArray::number(winner));
        for (int i = 0; i < kMovers; ++i)
            EXPECT_EQ(QFile::exists(sources[i]), i != winner) << "a loser keeps its file";
    }
}

// The working folder and the mail client's folder may lie on different file
// systems; Windows moves a file across volumes by copying it.
TEST_F(WinFilesTest, MoveAcrossFileSystems)
{
    // /dev/shm is usually a memory file system of its own. A plain rename cannot cross to it, so
    // the move has to copy. Where both folders share one device the test would prove nothing and
    // is skipped.
    QTemporaryDir other(QStringLiteral("/dev/shm/quillbox-move-XXXXXX"));
    if (!other.isValid() || !onAnotherFileSystem(m_dir.path(), other.path()))
        GTEST_SKIP() << "no second file system at /dev/shm";

    // Mode 0640 differs from makeFile's default of 0644, so the check below shows the bits were
    // carried over.
    const QString from = makeFile("new.cab", "cabinet bytes", 0640);
    const QString to = other.filePath("new.imf");
    ASSERT_TRUE(moveFile(from, to));
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(readBytes(to), "cabinet bytes");
    struct stat moved;
    ASSERT_EQ(::stat(QFile::encodeName(to).constData(), &moved), 0);
    EXPECT_EQ(moved.st_mode & 07777, 0640u) << "the permission bits travel with the file";

    // The target name is now taken. The copying path must refuse it just as a rename on one file
    // system does, leaving both files as they were.
    const QString again = makeFile("again.cab", "second");
    EXPECT_FALSE(moveFile(again, to)) << "no replacing across file systems either";
    EXPECT_EQ(readBytes(to), "cabinet bytes");
    EXPECT_EQ(readBytes(again), "second");
}

// A move to another file system killed at any moment leaves the target name
// empty or holding the whole file, never a piece of it, and the source is
// gone only once the whole copy stands under the target's name.
TEST_F(WinFilesTest, AMoveAcrossFileSystemsKilledLeavesNoPieceUnderTheTargetsName)
{
    QTemporaryDir other(QStringLiteral("/dev/shm/quillbox-move-XXXXXX"));
    if (!other.isValid() || !onAnotherFileSystem(m_dir.path(), other.path()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    // 24 << 20 is 25165824 bytes, large enough for a copy to take measurable time. The bytes start
    // uninitialized and are all set by the loop that follows.
    QByteArray bytes(24 << 20, Qt::Uninitialized);
    // The bytes vary with their position, so a cut-off or zero-filled piece does not compare
    // equal. The product is computed in 64 bits and peaks near 6.7e16, far from overflow.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 2654435761u) >> 13);
    // How long one move takes here, so that the kills spread over it.
    const QString probe = other.filePath(QStringLiteral("probe.cab"));
    // The probe goes in the same direction as the moves below, from the second file system to the
    // fixture's folder, so its time is a fair measure for them.
    writeBytes(probe, bytes);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(moveFile(probe, path(QStringLiteral("probe.imf"))));
    const qint64 moveNs = timer.nsecsElapsed();
    // The probe's target must go, or the search for leftovers at the end would find a name without
    // the expected prefix.
    QFile::remove(path(QStringLiteral("probe.imf")));
    int whole = 0, none = 0;
    // The wait before the kill grows by a tenth of the measured time per round: none in round 0,
    // one full move in round 10 and 2.9 times that in round 29. For a move of 30 ms, round 5 waits
    // 15 ms.
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const QString from = other.filePath(QStringLiteral("new%1.cab").arg(round));
        const QString to = path(QStringLiteral("new%1.imf").arg(round));
        writeBytes(from, bytes);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, which runs no destructors, so it cannot remove the
        // temporary folders the parent still uses.
        if (child == 0)
            ::_exit(moveFile(from, to) ? 0 : 1);
        // From the start of the copy to well after its end.
        ::usleep(useconds_t(moveNs / 1000 * round / 10));
        ::kill(child, SIGKILL);
        // Waiting makes sure the child has ended before the files are examined. Until then its
        // process number stays reserved, so the kill is harmless even if the move had already
        // finished.
        int status = 0;
        ::waitpid(child, &status, 0);
        // A source still present beside a whole target is accepted, since the kill may fall
        // between the two last steps of the move. Only a missing target demands that the source is
        // there.
        const bool sourceThere = QFile::exists(from);
        if (QFile::exists(to)) {
            EXPECT_EQ(readBytes(to), bytes) << "a piece of the file under the target's name";
            ++whole;
        } else {
            EXPECT_TRUE(sourceThere) << "the file is gone from both places";
            ++none;
        }
        // Both names are cleared after each round, so the folder ends up holding nothing but what
        // killed copies left behind.
        QFile::remove(from);
        QFile::remove(to);
    }
    // What a killed copy leaves is hidden and is no package's name.
    for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(name.startsWith(QStringLiteral(".qbx."))) << name.toStdString();
    // Both outcomes must have occurred at least once, or the checks in one of the branches above
    // never ran.
    EXPECT_GT(none, 0) << "no kill came during the copy";
    EXPECT_GT(whole, 0) << "no move finished";
}

// ------------------------------------------------------------------ copy

TEST_F(WinFilesTest, CopyReplacesTheTargetUnlessWindowsWouldRefuse)
{
    struct Row
    {
        const char *why;
        const char *target; // relative to the folder
        const char *existing; // bytes already at the target, or null
        mode_t existingMode;
        bool copied;
    };
    // The old contents in the second row have 28 bytes against 7 in "picture", so an overwrite
    // that did not shorten the file would show.
    const Row rows[] = {
        {"new target", "out/a.gif", nullptr, 0, true},
        {"existing target", "out/a.gif", "old contents that are longer", 0644, true},
        {"read-only target", "out/a.gif", "old", 0444, false},
        {"missing target folder", "missing/a.gif", nullptr, 0, false},
        {"copy onto itself", "src/a.gif", "picture", 0644, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("src");
        QDir(dir.path()).mkdir("out");
        const QString from = dir.filePath("src/a.gif");
        writeBytes(from, "picture");
        ::chmod(QFile::encodeName(from).constData(), 0640);
        const QString to = dir.filePath(row.target);
        // In the row that copies a file onto itself the target is the source, which is already
        // written and keeps its mode 0640.
        if (row.existing && to != from) {
            writeBytes(to, row.existing);
            ::chmod(QFile::encodeName(to).constData(), row.existingMode);
        }
        // Taken before the copy, so that the row copying onto itself also proves the time did not
        // change.
        const QDateTime stamp = QFileInfo(from).lastModified();

        EXPECT_EQ(copyFile(from, to), row.copied);
        EXPECT_EQ(readBytes(from), "picture");
        if (row.copied) {
            EXPECT_EQ(readBytes(to), "picture");
            EXPECT_EQ(QFileInfo(to).lastModified(), stamp) << "the copy keeps the last-write time";
        } else if (row.existing) {
            EXPECT_EQ(readBytes(to), row.existing);
        }
        // One file is expected in "out" when the row's target lies there and was either copied or
        // present before. The rows for a missing folder and for the copy onto itself expect none.
        EXPECT_EQ(folderNames(dir.filePath("out")).size(), QString(row.target).startsWith("out/") && (row.copied || row.existing) ? 1 : 0)
            << "no temporary file is left behind";
    }
}

// Only a regular file (or a link to one) is copied.  A FIFO must not block
// the caller waiting for a writer, nor a device such as /dev/zero copy
// without end.
TEST_F(WinFilesTest, CopyTakesOnlyRegularFiles)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder"));
    const QString file = makeFile("a.wav");
    // Nobody ever opens this FIFO for writing, so a plain blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(file, path("link.wav")));
    ASSERT_TRUE(QFile::link(path("pipe"), path("pipelink")));
    const struct { const char *why; QString source; bool regular; } rows[] = {
        {"regular file", file, true},
        {"link to a regular file", path("link.wav"), true},
        {"folder", path("folder"), false},
        {"missing", path("missing"), false},
        {"FIFO", path("pipe"), false},
        {"link to a FIFO", path("pipelink"), false},
        {"endless character device", "/dev/zero", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.why);
        // Removes the previous row's copy, so that the last check speaks for this row alone.
        QFile::remove(path("copy"));
        EXPECT_EQ(isRegularFile(row.source), row.regular);
        EXPECT_EQ(copyFile(row.source, path("copy")), row.regular);
        EXPECT_EQ(QFile::exists(path("copy")), row.regular);
    }
    EXPECT_FALSE(copyFile(file, path("folder"))) << "a folder is not replaced by a file";
    EXPECT_TRUE(directoryExists(path("folder")));
}

// ------------------------------------------------------------------ letter case

TEST_F(WinFilesTest, LookupIgnoresLetterCaseAndPrefersTheExactName)
{
    // "a.txt" and "A.TXT" can stand side by side only where the file system tells letter case
    // apart.
    makeFile("CONTENT.INI");
    makeFile("flavor.htm");
    makeFile("a.txt");
    makeFile("A.TXT");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("Thumbnail.gif"));

    struct Row
    {
        const char *asked;
        const char *found; // "" for none
    };
    // "A.txt" equals neither file exactly but matches both when case is ignored. The row pins the
    // answer to "A.TXT", the lower of the two by code unit, whatever order the directory is read
    // in.
    const Row rows[] = {
        {"Content.ini", "CONTENT.INI"}, {"Flavor.htm", "flavor.htm"}, {"CONTENT.INI", "CONTENT.INI"},
        {"a.txt", "a.txt"},             {"A.TXT", "A.TXT"},           {"A.txt", "A.TXT"},
        {"thumbnail.GIF", "Thumbnail.gif"}, {"Missing.ini", ""},      {"", ""},
    };
    for (const Row &row : rows) {
        // No match is expected as a null string. QString treats null and empty as equal, so either
        // passes.
        const QString expected = *row.found ? path(row.found) : QString();
        EXPECT_EQ(findIgnoreCase(m_dir.path(), row.asked), expected) << row.asked;
    }
    // A trailing slash on the folder must not end up doubled in the result.
    EXPECT_EQ(findIgnoreCase(m_dir.path() + "/", "content.ini"), path("CONTENT.INI"));

    EXPECT_TRUE(fileExistsIgnoreCase(path("Content.ini")));
    EXPECT_TRUE(fileExistsIgnoreCase(path("FLAVOR.HTM")));
    // The folder "Thumbnail.gif" matches by name, and findIgnoreCase returns it above, but this
    // test also asks for a file.
    EXPECT_FALSE(fileExistsIgnoreCase(path("thumbnail.gif"))) << "a folder is not a file";
    EXPECT_FALSE(fileExistsIgnoreCase(path("nothing.imf")));
    EXPECT_FALSE(fileExistsIgnoreCase(path("missing/Content.ini")));
}

TEST_F(WinFilesTest, CreateDirectoryMakesOneLevel)
{
    EXPECT_TRUE(createDirectory(path("Quillbox")));
    EXPECT_TRUE(directoryExists(path("Quillbox")));
    EXPECT_FALSE(createDirectory(path("Quillbox"))) << "exists already";
    // The parent "a" does not exist, so the call must fail, and the next line checks that it was
    // not created along the way.
    EXPECT_FALSE(createDirectory(path("a/b")));
    EXPECT_FALSE(directoryExists(path("a")));
    EXPECT_FALSE(createDirectory(QString()));
}

} // namespace
