// Convert's rules on their own (names, the page's marker lines) and the
// operation's safety where the window cannot reach: the client index files,
// a second Convert, a damaged selection and a disk that fills up while the
// cabinet is written.  The whole road through the window is in tests/app.
#include "fixturefiles.h"

#include "cabinet/cabfiles.h"
#include "content/convertjournal.h"
#include "content/convertpackage.h"
#include "content/convertundo.h"
#include "content/kinds.h"
#include "content/packagecharset.h"
#include "content/workfolder.h"
#include "doubles/memoryregistrystore.h"
#include "doubles/recordingshell.h"
#include "platform/files/winfiles.h"
#include "platform/registry/registrystore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <map>
#include <sys/resource.h>

using namespace content;
using testfiles::entryNames;
using testfiles::readBytes;
using testfiles::writeBytes;

namespace {

// Each row fills a fresh Letter folder with the names in `existing` and asks packageNames for the
// next free name. The target path has its ASCII letters lowered, while the cabinet and the file
// entry keep the typed case. A number goes on all of them and on the title: with
// _spring_flowers-tulips.imf taken, "Tulips" becomes "Tulips#1" and the target ends in
// tulips#1.imf.
TEST(PackageNames, FollowTheNamingRules)
{
    const struct Row {
        const char *name;
        const char *collection, *title;
        QStringList existing; // in the Letter folder
        // `title_` is the expected title after numbering, `title` above the typed one. Forbidden
        // characters stay in it, as only the file names have each replaced by an underscore: the
        // eight characters of the "forbidden characters" row give eight underscores.
        const char *target, *cabinet, *fileEntry, *title_;
    } rows[] = {
        {"the example", "Spring Flowers", "Tulips", {}, "_spring_flowers-tulips.imf", "_Spring_Flowers-Tulips.cab",
         "_Spring_Flowers-Tulips.imf", "Tulips"},
        {"the example taken once", "Spring Flowers", "Tulips", {"_spring_flowers-tulips.imf"},
         "_spring_flowers-tulips#1.imf", "_Spring_Flowers-Tulips#1.cab", "_Spring_Flowers-Tulips#1.imf", "Tulips#1"},
        {"the example taken twice", "Spring Flowers", "Tulips",
         {"_spring_flowers-tulips.imf", "_spring_flowers-tulips#1.imf"}, "_spring_flowers-tulips#2.imf",
         "_Spring_Flowers-Tulips#2.cab", "_Spring_Flowers-Tulips#2.imf", "Tulips#2"},
        {"a gap in the numbers is not filled backwards", "Spring Flowers", "Tulips",
         {"_spring_flowers-tulips.imf", "_spring_flowers-tulips#2.imf"}, "_spring_flowers-tulips#1.imf",
         "_Spring_Flowers-Tulips#1.cab", "_Spring_Flowers-Tulips#1.imf", "Tulips#1"},
        {"both boxes empty (old values empty too)", "", "", {}, "_-.imf", "_-.cab", "_-.imf", ""},
        {"only a title: the old collection stands", "Seasons", "Tulips", {}, "_seasons-tulips.imf",
         "_Seasons-Tulips.cab", "_Seasons-Tulips.imf", "Tulips"},
        {"upper case", "SPRING", "TULIPS", {}, "_spring-tulips.imf", "_SPRING-TULIPS.cab", "_SPRING-TULIPS.imf",
         "TULIPS"},
        {"accented letters stay as typed", "\xc3\x89t\xc3\xa9", "Plage \xc3\x9c", {},
         "_\xc3\x89t\xc3\xa9-plage_\xc3\x9c.imf", "_\xc3\x89t\xc3\xa9-Plage_\xc3\x9c.cab",
         "_\xc3\x89t\xc3\xa9-Plage_\xc3\x9c.imf", "Plage \xc3\x9c"},
        {"the selected package's own name", "Seasons", "Summer", {"_seasons-summer.imf"}, "_seasons-summer#1.imf",
         "_Seasons-Summer#1.cab", "_Seasons-Summer#1.imf", "Summer#1"},
        {"forbidden characters in the file name only", "a/b\\c:d", "*?\"<>|\t\x01", {}, "_a_b_c_d-________.imf",
         "_a_b_c_d-________.cab", "_a_b_c_d-________.imf", "*?\"<>|\t\x01"},
        {"a folder climb stays in the folder", "..", "../../x", {}, "_..-.._.._x.imf", "_..-.._.._x.cab",
         "_..-.._.._x.imf", "../../x"},
        {"taken in another letter case", "Spring Flowers", "Tulips", {"_SPRING_Flowers-TULIPS.IMF"},
         "_spring_flowers-tulips#1.imf", "_Spring_Flowers-Tulips#1.cab", "_Spring_Flowers-Tulips#1.imf", "Tulips#1"},
    };
    // Numbers are tried upwards from #1 and the first free one is taken, so with the plain name
    // and #2 present the result is #1.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir client;
        const QString folder = client.path() + "/Letter";
        QDir().mkpath(folder);
        for (const QString &name : row.existing)
            writeBytes(folder + "/" + name, "taken");

        // The existence check is passed in and ignores letter case. On a case-sensitive file
        // system a plain check would not see _SPRING_Flowers-TULIPS.IMF as the same name, and the
        // last row would get no number.
        const PackageNames names = packageNames(folder, ".imf", QString::fromUtf8(row.collection),
                                                QString::fromUtf8(row.title), platform::fileExistsIgnoreCase);

        EXPECT_EQ(names.targetPath, folder + "/" + QString::fromUtf8(row.target));
        EXPECT_EQ(names.cabinetName, QString::fromUtf8(row.cabinet));
        EXPECT_EQ(names.fileEntry, QString::fromUtf8(row.fileEntry));
        EXPECT_EQ(names.numberedTitle, QString::fromUtf8(row.title_));
        // Guards the rows with slashes and dots: "../../x" has to end up as the plain text
        // ".._.._x" inside one file name, so the parent of the target is still the Letter folder.
        EXPECT_EQ(QFileInfo(names.targetPath).path(), folder) << "the name leaves the kind folder";
    }
}

// A file name made only of dots could mean the folder itself or its parent, so the whole of it
// collapses to one underscore, whatever its length. Dots within a longer name stay, and an empty
// text stays empty instead of becoming an underscore.
TEST(PackageNames, ANameOfDotsAloneIsNoName)
{
    for (const char *dots : {".", "..", "..."})
        EXPECT_EQ(safeFileName(dots), QStringLiteral("_")) << dots;
    EXPECT_EQ(safeFileName("a.b"), QStringLiteral("a.b"));
    EXPECT_EQ(safeFileName(""), QString());
}

// An opening marker in angle brackets narrows the replacement to one kind of value, tested in the
// order file, collection, title. Without one, a line that still mentions X-FCOL or X-FDIS gets
// both the collection and the title replaced, and a line with no marker is returned as it came.
TEST(FlavorLine, TheFirstMatchingMarkerDecides)
{
    // The values go in pairs of old and new: the package's file name, then the collection, then
    // the title. In the rows "Seasons" therefore turns into "Holidays" and "Summer" into
    // "Beach#1".
    const FlavorValues values{"summer.imf", "_Seasons-Beach#1.imf", "Seasons", "Holidays", "Summer", "Beach#1"};
    const struct Row {
        const char *name, *line, *expected;
    } rows[] = {
        {"file marker", "<X-FILE>summer.imf</X-FILE>", "<X-FILE>_Seasons-Beach#1.imf</X-FILE>"},
        {"file marker: both occurrences, nothing else", "<X-FILE>summer.imf Seasons Summer summer.imf",
         "<X-FILE>_Seasons-Beach#1.imf Seasons Summer _Seasons-Beach#1.imf"},
        {"collection marker", "<X-FCOL>Seasons</X-FCOL>", "<X-FCOL>Holidays</X-FCOL>"},
        {"collection marker: the title stays", "<X-FCOL>Seasons Summer", "<X-FCOL>Holidays Summer"},
        {"title marker", "<X-FDIS>Summer</X-FDIS>", "<X-FDIS>Beach#1</X-FDIS>"},
        {"both markers: only the collection", "<X-FCOL>Seasons</X-FCOL><X-FDIS>Summer</X-FDIS>",
         "<X-FCOL>Holidays</X-FCOL><X-FDIS>Summer</X-FDIS>"},
        {"closing tag alone: both", "Seasons Summer</X-FDIS>", "Holidays Beach#1</X-FDIS>"},
        {"marker without brackets: both", "X-FCOL Seasons, Summer", "X-FCOL Holidays, Beach#1"},
        {"letter case counts", "<x-fcol>Seasons Summer", "<x-fcol>Seasons Summer"},
        {"no marker", "<p>Seasons Summer summer.imf</p>", "<p>Seasons Summer summer.imf</p>"},
        {"empty line", "", ""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(flavorLine(QString::fromUtf8(row.line), values), QString::fromUtf8(row.expected)) << row.name;

    // With an empty old text there is nothing to look for, so that replacement has to be skipped
    // and must not put the new collection into the line.
    FlavorValues emptyOld = values;
    emptyOld.oldCollection.clear();
    EXPECT_EQ(flavorLine("<X-FCOL></X-FCOL>", emptyOld), QStringLiteral("<X-FCOL></X-FCOL>"))
        << "an empty old collection changes nothing";
    // Only a closing tag is present, so both values are due: the empty collection is passed over
    // and the title is still replaced.
    EXPECT_EQ(flavorLine("Summer</X-FCOL>", emptyOld), QStringLiteral("Beach#1</X-FCOL>"));
}

using Files = std::map<QString, QByteArray>;

// A Select already done: the package unpacked in the working folder, the
// package file in its kind folder, the request filled as the window would.
class ConvertTest : public ::testing::Test
{
protected:
    // Tests that need several conversions call prepare again with a folder of their own, which
    // replaces the paths and the request set here.
    void SetUp() override { prepare(m_temp.path()); }

    // Builds the client folder with one subfolder per kind, the working folder, and a Letter
    // request that points at them. The registry, the cabinet and the shell recorder are not reset,
    // so their values and counts carry over when a test calls this more than once. The caller has
    // to keep the root folder alive until its checks are done.
    void prepare(const QString &root, const QString &working = {})
    {
        m_client = root + "/Client";
        // A working folder given by the caller may lie on another file system than the client's;
        // the full-disk test uses this to make only the working folder small.
        m_working = working.isEmpty() ? root + "/Working" : working;
        for (int kind = 0; kind < kindCount; ++kind)
            QDir().mkpath(m_client + "/" + contentKind(kind).subFolder);
        QDir().mkpath(m_working);
        // Starting from an empty request drops what an earlier round set, such as new texts,
        // nearestForm or trashReplaced. Options of a test must therefore be set after this call.
        m_request = {};
        m_request.kind = kindLetter;
        m_request.clientDataFolder = m_client;
        m_request.workingFolder = m_working;
        m_request.programFolder = root + "/Program/";
    }

    // Needs prepare first, for the folders and the request. The files go straight into the working
    // folder by name, without subfolders, and the old collection and title are taken from the
    // arguments, not read from Content.ini; a test with other values in its files has to pass them
    // here too.
    void selectUnpacked(const Files &files, const QString &collection = "Seasons", const QString &title = "Summer")
    {
        m_selected = m_client + "/Letter/summer.imf";
        // The package file is plain text, not a cabinet, because Convert works from the unpacked
        // files. The fixed text lets later checks recognise this very file after it was moved,
        // trashed or put back.
        writeBytes(m_selected, "the selected package");
        for (const auto &[name, bytes] : files)
            writeBytes(m_working + "/" + name, bytes);
        m_request.selectedPackagePath = m_selected;
        m_request.selectedPackageName = "summer.imf";
        m_request.oldCollection = collection;
        m_request.oldTitle = title;
        // This ID becomes the last part of the registry key, so the tests look for the values
        // under Content\Letter\100417.
        m_request.registryID = "100417";
    }

    // Runs on the fixture's current request and doubles, so two calls in a row act like pressing
    // Convert twice without a new Select.
    ConvertResult convert() { return convertPackage(m_request, m_cabinet, m_registry, m_shell); }

    // What a failed Convert must leave: the selected package, the unpacked
    // files and no new cabinet anywhere.
    void expectNothingLost(const QStringList &unpacked)
    {
        // Comparing the bytes also catches a package that was replaced under its old name, which a
        // check for existence would let through.
        EXPECT_EQ(readBytes(m_selected), QByteArray("the selected package"));
        // The whole list is compared, hidden files included, so a partly moved package or a
        // temporary file left in the Letter folder fails here.
        EXPECT_EQ(entryNames(m_client + "/Letter"), QStringList{"summer.imf"});
        // The names come back sorted with capitals before small letters, and `unpacked` has to be
        // given in that order: "Content.ini" before "big.jpg".
        EXPECT_EQ(entryNames(m_working), unpacked);
        // Nothing may have been handed to the shell to open. The recorder lives as long as the
        // test, so this holds only where no earlier conversion in the same test succeeded.
        EXPECT_TRUE(m_shell.calls().empty());
    }

    QTemporaryDir m_temp;
    QString m_client, m_working, m_selected;
    ConvertRequest m_request;
    TCABFile m_cabinet;
    // Shared by all rounds of a test. Checks on writeCount therefore compare with a count taken
    // just before the conversion instead of expecting an absolute number, unless it is the first
    // one.
    doubles::MemoryRegistryStore m_registry;
    RecordingShellOpener m_shell;
};

// Its Content.ini agrees with the default texts and the ID that selectUnpacked puts in the
// request. The page carries a collection line only.
const Files smallPackage{{"Content.ini", "[General]\r\nCollection=Seasons\r\nDisplay=Summer\r\nID=100417\r\n"},
                         {"Flavor.htm", "<X-FCOL>Seasons</X-FCOL>\r\n"}};

// Content.old is removed first, then Content.ucd is renamed to it, then Content.xml if the name is
// still free. With both index files present the .ucd takes the name and the .xml stays where it
// is; an old Content.old on its own just disappears.
TEST_F(ConvertTest, TheClientIndexFilesAreMovedAsideWithoutReplacing)
{
    const struct Row {
        QStringList before, after;
        const char *oldHolds;
    } rows[] = {
        {{"Content.ucd", "Content.xml"}, {"Content.old", "Content.xml"}, "Content.ucd"},
        {{"Content.xml"}, {"Content.old"}, "Content.xml"},
        {{"Content.old"}, {}, nullptr},
        {{"Content.old", "Content.ucd"}, {"Content.old"}, "Content.ucd"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.before.join(", ").toStdString());
        // A conversion uses up its selection, so each row gets a client folder of its own.
        QTemporaryDir root;
        prepare(root.path());
        selectUnpacked(smallPackage);
        // Each index file holds its own name as content. After the renames, the text in
        // Content.old tells which of them it came from.
        for (const QString &name : row.before)
            writeBytes(m_client + "/" + name, name.toUtf8());

        ASSERT_EQ(convert().outcome, ConvertOutcome::Converted);

        // The client folder also holds the kind subfolders; the filter leaves just the index files
        // for the comparison.
        QStringList after = entryNames(m_client).filter("Content.");
        EXPECT_EQ(after, row.after);
        if (row.oldHolds) {
            EXPECT_EQ(readBytes(m_client + "/Content.old"), QByteArray(row.oldHolds));
        }
    }
}

// The first conversion moved the selected package away, so the unchanged request now names a file
// that is gone. That is answered with a notice, not an error, and before anything is written: the
// folder, the registry count and the shell calls stay as the first conversion left them.
TEST_F(ConvertTest, ConvertAgainWithoutANewSelectShowsTheNotice)
{
    selectUnpacked(smallPackage);
    ASSERT_EQ(convert().outcome, ConvertOutcome::Converted);
    const QStringList letters = entryNames(m_client + "/Letter");
    const int writes = m_registry.writeCount();

    // The window still holds the converted package's path.
    const ConvertResult again = convert();

    EXPECT_EQ(again.outcome, ConvertOutcome::NothingSelected);
    // The notice is four entries long, with the last two empty; the list is compared whole, so the
    // blank entries count.
    EXPECT_EQ(again.notice, (QStringList{convertNoticeLine1, convertNoticeLine2, "", ""}));
    EXPECT_EQ(again.error, QString());
    // An unset value means that the text boxes are left alone, which differs from a set but empty
    // text.
    EXPECT_FALSE(again.newCollection.has_value());
    EXPECT_EQ(entryNames(m_client + "/Letter"), letters);
    EXPECT_EQ(m_registry.writeCount(), writes);
    // The one call belongs to the first conversion; the second opened nothing.
    EXPECT_EQ(m_shell.calls().size(), 1u);
}

// A selection the disk or the folder cut short is refused too, and the
// message blames what failed, not the package.
TEST_F(ConvertTest, ASelectionCutShortByTheDiskBlamesTheDisk)
{
    selectUnpacked(smallPackage);
    // selectionDamaged stays false from prepare. A problem text on its own is enough to refuse,
    // and the flag only decides which of the two messages is given.
    m_request.selectionProblem = "The working folder \"/gone\" does not exist.";
    const ConvertResult result = convert();
    EXPECT_EQ(result.outcome, ConvertOutcome::Refused);
    // Both values go in with one arg call, so a percent sign with a digit inside the problem text
    // would not be taken for a placeholder.
    EXPECT_EQ(result.error, notUnpackedSelectionMessage.arg("summer.imf", m_request.selectionProblem));
    EXPECT_FALSE(result.error.contains("damaged"));
    expectNothingLost({"Content.ini", "Flavor.htm"});
}

// Sets the problem text together with the damage flag. The refusal has to come before every step
// that changes something, so the checks cover the unpacked Content.ini, the client's index file,
// the registry and the package folder.
TEST_F(ConvertTest, ADamagedSelectionIsRefusedAndNothingChanges)
{
    selectUnpacked(smallPackage);
    // A conversion that goes through would rename this file to Content.old. Finding it in place
    // shows that the refusal came before the index step.
    writeBytes(m_client + "/Content.xml", "index");
    m_request.selectionProblem = "the data of Flavor.htm";
    m_request.selectionDamaged = true;
    m_request.newCollection = "Holidays";

    const ConvertResult result = convert();

    EXPECT_EQ(result.outcome, ConvertOutcome::Refused);
    EXPECT_EQ(result.error, damagedSelectionMessage.arg("summer.imf", "the data of Flavor.htm"));
    EXPECT_FALSE(result.newCollection.has_value()) << "the boxes keep what the user typed";
    EXPECT_EQ(readBytes(m_working + "/Content.ini"), smallPackage.at("Content.ini"));
    EXPECT_TRUE(QFileInfo::exists(m_client + "/Content.xml"));
    EXPECT_EQ(m_registry.writeCount(), 0);
    expectNothingLost({"Content.ini", "Flavor.htm"});
}

// On Linux, removing or renaming a file needs write permission on its folder, not on the file, so
// a plain delete would succeed here. The package stays because its own read-only mode is
// respected. The conversion still counts as done, with both packages in place and one warning that
// names the old one.
TEST_F(ConvertTest, AReadOnlySelectedPackageStaysAndTheUserIsWarned)
{
    selectUnpacked(smallPackage);
    QFile::setPermissions(m_selected, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);

    const ConvertResult result = convert();

    EXPECT_EQ(result.outcome, ConvertOutcome::Converted);
    EXPECT_EQ(result.warnings, QStringList{selectedNotDeletedMessage.arg(m_selected)});
    EXPECT_TRUE(QFileInfo::exists(m_selected));
    EXPECT_TRUE(QFileInfo::exists(result.targetPath));
}

// The replaced package is not deleted for good: it lies in the desktop's
// trash, with the record a file manager needs to put it back; the caller may
// ask for deletion instead.
TEST_F(ConvertTest, TheReplacedPackageGoesToTheTrash)
{
    // The desktop's home trash keeps the files in "files" and, for each, a record of the same name
    // plus .trashinfo in "info". File managers need both to offer the file for restoring.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    selectUnpacked(smallPackage);
    const ConvertResult result = convert();
    ASSERT_EQ(result.outcome, ConvertOutcome::Converted) << result.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_selected));
    ASSERT_FALSE(result.trashedPath.isEmpty());
    EXPECT_TRUE(result.trashedPath.startsWith(trash + "/files/")) << result.trashedPath.toStdString();
    EXPECT_EQ(readBytes(result.trashedPath), QByteArray("the selected package"));
    const QString info = trash + "/info/" + QFileInfo(result.trashedPath).fileName() + ".trashinfo";
    const QByteArray record = readBytes(info);
    EXPECT_TRUE(record.startsWith("[Trash Info]\n")) << record.toStdString();
    // The path is percent-encoded in the record, with the slashes left as they are, so names with
    // spaces or accents survive there.
    EXPECT_TRUE(record.contains("\nPath=" + QUrl::toPercentEncoding(m_selected, "/") + "\n")) << record.toStdString();
    EXPECT_TRUE(record.contains("\nDeletionDate=")) << record.toStdString();

    // A second package of the same name gets a name of its own there.
    QTemporaryDir root;
    // The new client folder holds another summer.imf, which goes to the same trash. The name is
    // taken there by the first package, so the second must get a different one, and the first must
    // keep its content.
    prepare(root.path());
    selectUnpacked(smallPackage);
    const ConvertResult second = convert();
    ASSERT_EQ(second.outcome, ConvertOutcome::Converted);
    EXPECT_NE(second.trashedPath, result.trashedPath);
    EXPECT_EQ(readBytes(result.trashedPath), QByteArray("the selected package"));

    // Deleted outright when asked.
    QTemporaryDir third;
    prepare(third.path());
    selectUnpacked(smallPackage);
    // Set after prepare, which would reset it. The package is then removed directly, and an empty
    // trashedPath tells the caller that there is nothing to restore.
    m_request.trashReplaced = false;
    const ConvertResult deleted = convert();
    ASSERT_EQ(deleted.outcome, ConvertOutcome::Converted);
    EXPECT_TRUE(deleted.trashedPath.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_selected));
}

// Undo brings the selected package back from the trash to where it lay, sets
// the registry back (a value that was not there goes again) and removes the
// new package.  While the package cannot come back (its name taken since, or
// the trash emptied) nothing at all is changed.
TEST_F(ConvertTest, UndoPutsThePackageAndTheRegistryBackOrChangesNothing)
{
    const QString key = "Software\\IncrediMail\\Content\\Letter\\100417";
    // `meanwhile` runs between the conversion and its undo and plays the part of another program.
    // `undone` says whether the undo may still go through afterwards.
    const struct Row {
        const char *name;
        std::function<void(const ConvertResult &, const QString &selected)> meanwhile;
        bool undone;
    } rows[] = {
        {"nothing in the way", [](const ConvertResult &, const QString &) {}, true},
        {"a file of the package's name since",
         [](const ConvertResult &, const QString &selected) { writeBytes(selected, "another file"); }, false},
        {"the trash emptied",
         [](const ConvertResult &result, const QString &) { QFile::remove(result.trashedPath); }, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir root;
        prepare(root.path());
        selectUnpacked(smallPackage);
        // Only Collection exists beforehand, so the undo has to do two different things: write
        // "Seasons" back and delete Display. The rows share one store and Display is not cleared
        // between them. The refused rows leave "Beach" behind, so the row that expects Display to
        // be absent comes first.
        m_registry.plant(platform::RootKey::CurrentUser, key, "Collection",
                         {platform::RegistryValue::Kind::String, "Seasons"});
        m_request.newCollection = "Holidays";
        m_request.newTitle = "Beach";
        const ConvertResult result = convert();
        ASSERT_EQ(result.outcome, ConvertOutcome::Converted) << result.error.toStdString();
        ASSERT_TRUE(result.undo.possible());
        // The trashed file lies in the trash's "files" folder, so its record is reached one level
        // up, under "info".
        const QString trashInfo = QFileInfo(result.trashedPath).path() + "/../info/"
            + QFileInfo(result.trashedPath).fileName() + ".trashinfo";
        row.meanwhile(result, m_selected);

        const UndoResult undone = undoConvert(result.undo, m_registry);

        EXPECT_EQ(undone.undone, row.undone);
        // Holds for the refused rows as well: a refusal is told through `undone` and the message,
        // and `problems` stays empty.
        EXPECT_TRUE(undone.problems.isEmpty()) << undone.problems.join("; ").toStdString();
        if (row.undone) {
            EXPECT_EQ(readBytes(m_selected), QByteArray("the selected package"));
            EXPECT_FALSE(QFileInfo::exists(result.trashedPath));
            EXPECT_FALSE(QFileInfo::exists(trashInfo)) << "a file manager would offer it back again";
            EXPECT_FALSE(QFileInfo::exists(result.targetPath));
            EXPECT_EQ(m_registry.stringAt(platform::RootKey::CurrentUser, key, "Collection"), "Seasons");
            EXPECT_EQ(m_registry.stringAt(platform::RootKey::CurrentUser, key, "Display"), std::nullopt);
            EXPECT_EQ(undone.message, undoneMessage.arg(m_selected));
        } else {
            EXPECT_EQ(undone.message, undoOriginalNotBackMessage.arg(m_selected));
            // If the new package were removed while the old one cannot return, the user would be
            // left with neither. The registry keeps the new texts too, so that it goes on
            // describing the package that is in place.
            EXPECT_TRUE(QFileInfo::exists(result.targetPath)) << "the new package went with the old one gone";
            EXPECT_EQ(m_registry.stringAt(platform::RootKey::CurrentUser, key, "Collection"), "Holidays");
            EXPECT_EQ(m_registry.stringAt(platform::RootKey::CurrentUser, key, "Display"), "Beach");
        }
    }

    // Deleted outright, a package cannot come back: no undo is offered.
    QTemporaryDir root;
    prepare(root.path());
    selectUnpacked(smallPackage);
    m_request.trashReplaced = false;
    const ConvertResult deleted = convert();
    ASSERT_EQ(deleted.outcome, ConvertOutcome::Converted);
    EXPECT_FALSE(deleted.undo.possible());
    // Calling undo on a result that offers none is allowed: it reports that nothing was undone and
    // leaves the new package and its file alone.
    EXPECT_FALSE(undoConvert(deleted.undo, m_registry).undone);
    EXPECT_TRUE(QFileInfo::exists(deleted.targetPath));
}

// The registry is written before the package is built (the order the mail
// client sees); when a later step fails, the values written go back at once,
// a value that was not there included, and no journal is left.
TEST_F(ConvertTest, AFailureAfterTheRegistryStepPutsTheOldValuesBack)
{
    const QString key = "Software\\IncrediMail\\Content\\Letter\\100417";
    const QString journals = m_temp.path() + "/Settings";
    selectUnpacked(smallPackage);
    // Display is left out on purpose of the check below: rolling back has to restore Collection to
    // "Seasons" and remove Display, not leave it empty.
    m_registry.plant(platform::RootKey::CurrentUser, key, "Collection", {platform::RegistryValue::Kind::String, "Seasons"});
    m_request.newCollection = "Holidays";
    m_request.newTitle = "Beach";
    m_request.journalFolder = journals;
    // No library lies at this path, so building the cabinet fails. That step comes after the
    // registry was written, which puts the failure exactly where the roll-back is needed.
    m_cabinet.setLibraryPath(m_temp.path() + "/no/cabinet.so");

    const ConvertResult result = convert();

    EXPECT_EQ(result.outcome, ConvertOutcome::Failed);
    EXPECT_EQ(m_registry.stringAt(platform::RootKey::CurrentUser, key, "Collection"), "Seasons");
    EXPECT_EQ(m_registry.stringAt(platform::RootKey::CurrentUser, key, "Display"), std::nullopt);
    // Hidden files are listed as well, so a journal or temporary file under a dotted name would be
    // noticed. A journal left here would make the next start roll back a second time.
    EXPECT_TRUE(QDir(journals).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(readBytes(m_selected), QByteArray("the selected package"));
}

// A conversion killed between the registry step and its package left its
// journal: the next start puts the old values back where the package is not
// in place, and keeps the new ones where it is.  A live conversion's journal
// is not touched.
TEST(ConvertJournalTest, AKilledConversionIsUndoneAtTheNextStart)
{
    QTemporaryDir dir;
    const QString key = "Software\\IncrediMail\\Content\\Letter\\{J}";
    // Leaves behind what a kill leaves: a begun journal and both registry values written, with the
    // owning process gone. It runs in a forked child because the replay has to find the journal's
    // owner dead. The target path decides later whether the replay takes the conversion for
    // finished.
    const auto killedConversion = [&](const QString &target) {
        const pid_t child = ::fork();
        if (child == 0) {
            platform::RegFileStore store(dir.filePath("registry.reg"));
            // The journal is begun before the first write, while the store still holds the old
            // values that a replay has to put back.
            const auto journal = ConvertJournal::begin(dir.filePath("settings"), target, key, store);
            const bool written = journal && store.setString(platform::RootKey::CurrentUser, key, "Collection", "New")
                                 && store.setString(platform::RootKey::CurrentUser, key, "Display", "Newer");
            ::_exit(written ? 0 : 1); // no finish, no roll-back: as a kill leaves it
        }
        // Waiting here makes sure that the child has ended before the parent replays. A child that
        // failed to write its journal or values returns false, and the test stops there instead of
        // checking a state that was never set up.
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    platform::RegFileStore store(dir.filePath("registry.reg"));
    ASSERT_TRUE(store.setString(platform::RootKey::CurrentUser, key, "Collection", "Old"));

    ASSERT_TRUE(killedConversion(dir.filePath("not-there.imf")));
    // This store object was created before the child wrote to the file, and still has to see the
    // child's value.
    EXPECT_EQ(store.value(platform::RootKey::CurrentUser, key, "Display")->data, "Newer");
    // The result counts the values put back: Collection is set to "Old" again and Display, which
    // did not exist before, is removed. That makes two.
    EXPECT_EQ(replayConvertJournals(dir.filePath("settings"), store), 2);
    EXPECT_EQ(store.value(platform::RootKey::CurrentUser, key, "Collection")->data, "Old");
    EXPECT_FALSE(store.value(platform::RootKey::CurrentUser, key, "Display"));
    EXPECT_TRUE(QDir(dir.filePath("settings")).entryList(QDir::Files).isEmpty());

    // A file at the target path is what marks the conversion as complete. The replay then restores
    // nothing and returns 0, yet still removes the journal, so that it is not looked at again.
    writeBytes(dir.filePath("in-place.imf"), "the new package");
    ASSERT_TRUE(killedConversion(dir.filePath("in-place.imf")));
    EXPECT_EQ(replayConvertJournals(dir.filePath("settings"), store), 0);
    EXPECT_EQ(store.value(platform::RootKey::CurrentUser, key, "Display")->data, "Newer");
    EXPECT_TRUE(QDir(dir.filePath("settings")).entryList(QDir::Files).isEmpty());

    // This journal belongs to the running test process, so its owner is alive although the target
    // does not exist yet. A replay that looked at the target alone would roll back a conversion
    // still at work.
    const auto live = ConvertJournal::begin(dir.filePath("settings"), dir.filePath("later.imf"), key, store);
    ASSERT_TRUE(live);
    EXPECT_EQ(replayConvertJournals(dir.filePath("settings"), store), 0);
    EXPECT_FALSE(QDir(dir.filePath("settings")).entryList({"*.journal"}, QDir::Files).isEmpty());
    // Finishing removes the journal and keeps the registry values as they are.
    live->finish();
    EXPECT_TRUE(QDir(dir.filePath("settings")).entryList(QDir::Files).isEmpty());
}

// Without an ID the package's key would be the kind's own, shared by every
// package of the kind, and an ID that is no plain key name reaches other
// keys: nothing is written, the package is converted all the same, and the
// outcome says that the registry was left alone.
TEST_F(ConvertTest, APackageWithoutAnIdLeavesTheRegistryAlone)
{
    const char *kindKey = "Software\\IncrediMail\\Content\\Letter";
    // One character more than the 255 that a Windows registry key name may have.
    const QString tooLong(256, u'7');
    // The IDs are, in turn: none, blanks only, a path climbing out of the kind's key, an opening
    // bracket as used for key lines in registry files, a line break that would split such a line,
    // and a name that is too long.
    for (const QString &id : {QString(), QStringLiteral("   "), QStringLiteral("..\\..\\..\\Microsoft\\Windows\\Run]"),
                             QStringLiteral("[x"), QStringLiteral("a\nb"), tooLong}) {
        SCOPED_TRACE(id.toStdString());
        QTemporaryDir root;
        prepare(root.path());
        selectUnpacked(smallPackage);
        m_request.registryID = id;
        m_request.newCollection = "Holidays";
        m_request.newTitle = "Beach";
        // Stands in the key that an empty ID would lead to. If the package's title were written
        // there, this value would change for the whole kind.
        m_registry.plant(platform::RootKey::CurrentUser, kindKey, "Display",
                         {platform::RegistryValue::Kind::String, "the kind's own"});
        // Taken after the value was planted and anew for each ID, so the comparison covers the
        // conversion alone.
        const int writes = m_registry.writeCount();

        const ConvertResult result = convert();

        EXPECT_EQ(result.outcome, ConvertOutcome::Converted) << result.error.toStdString();
        EXPECT_EQ(result.warnings, QStringList{noRegistryIdMessage});
        EXPECT_EQ(m_registry.writeCount(), writes);
        EXPECT_EQ(m_registry.stringAt(platform::RootKey::CurrentUser, kindKey, "Display"), "the kind's own");
        EXPECT_EQ(m_registry.stringAt(platform::RootKey::CurrentUser, kindKey, "Collection"), std::nullopt);
        // The new texts still decide the file name: only the registry step is left out, and the
        // rest of the conversion runs to its end.
        EXPECT_TRUE(QFileInfo::exists(m_client + "/Letter/_holidays-beach.imf"));
        EXPECT_FALSE(QFileInfo::exists(m_selected));
    }
}

// What the package's files hold decides what the new texts may hold: the
// encoding Content.ini is in, and the page's bytes with its declared charset.
TEST(PackageCharset, IsTheNarrowestOfWhatTheFilesAreReadIn)
{
    using platform::TextEncoding;
    // Plain ASCII without a byte order mark counts as windows-1252, so in the rows that use it the
    // page is what can narrow the result.
    const QByteArray plainIni = "[General]\r\nCollection=Seasons\r\n";
    const struct Row {
        const char *why;
        QByteArray ini, page;
        // `holds` is the narrower limit of the two files: a UTF-8 page beside this ANSI
        // Content.ini gives windows-1252. It drops to ASCII when the page's bytes contradict its
        // label or its code page is not one that is written. Utf8 sets no limit on the characters.
        // `asciiPageBecomes` follows the page's declaration alone, which is why it can differ.
        TextEncoding holds, asciiPageBecomes;
    } rows[] = {
        {"ASCII files and no declaration", plainIni, "<p>Seasons</p>", TextEncoding::Windows1252,
         TextEncoding::Windows1252},
        {"the page declares windows-1252", plainIni,
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">", TextEncoding::Windows1252,
         TextEncoding::Windows1252},
        {"iso-8859-1 is read as windows-1252", plainIni, "<META CHARSET='ISO-8859-1'>", TextEncoding::Windows1252,
         TextEncoding::Windows1252},
        {"a code page Quillbox does not write", plainIni, "<meta charset=\"windows-1250\">\xB3", TextEncoding::Ascii,
         TextEncoding::Windows1252},
        {"UTF-8 bytes under a windows-1252 label", plainIni, "<meta charset=windows-1252>\xC5\x81", TextEncoding::Ascii,
         TextEncoding::Windows1252},
        {"UTF-8 throughout", "\xEF\xBB\xBF[General]\r\nCollection=\xC3\x89t\xC3\xA9\r\n",
         "<meta charset=\"utf-8\"><p>\xC3\x89t\xC3\xA9</p>", TextEncoding::Utf8, TextEncoding::Utf8},
        {"a UTF-8 page, an ANSI Content.ini", plainIni, "<meta charset=\"utf-8\">", TextEncoding::Windows1252,
         TextEncoding::Utf8},
        {"a page declaring UTF-8 in 8-bit bytes", "\xEF\xBB\xBF[General]\r\n", "<meta charset=utf-8>\xE9",
         TextEncoding::Ascii, TextEncoding::Utf8},
        {"no page: Content.ini alone", "\xFF\xFE[\0G\0]\0", {}, TextEncoding::Utf8, TextEncoding::Windows1252},
    };
    for (const Row &row : rows) {
        QTemporaryDir folder;
        writeBytes(folder.path() + "/Content.ini", row.ini);
        // An empty page means that no Flavor.htm is written at all, so the last row tests a
        // package with Content.ini alone.
        if (!row.page.isEmpty())
            writeBytes(folder.path() + "/Flavor.htm", row.page);
        const PackageCharset charset = packageCharset(folder.path());
        EXPECT_EQ(charset.holds, row.holds) << row.why;
        EXPECT_EQ(charset.pageAsciiBecomes, row.asciiPageBecomes) << row.why;
    }
}

// charactersNotHeld lists each unsupported character once, in order of first appearance: "Nowy Rok
// źdźbło" has ź twice and gives "źł". nearestForm replaces just those characters, so ó stays in
// "Lódz" for windows-1252. Where a character has a known spelling that is used, as EUR for the
// euro sign; otherwise it becomes a question mark.
TEST(NearestForm, KeepsWhatFitsAndSpellsTheRest)
{
    using platform::TextEncoding;
    const struct Row {
        QString text;
        TextEncoding encoding;
        QString missing, nearest;
    } rows[] = {
        {u"Zimowe Łódź"_qs, TextEncoding::Windows1252, u"Łź"_qs, u"Zimowe Lódz"_qs},
        {u"Nowy Rok źdźbło"_qs, TextEncoding::Windows1252, u"źł"_qs, u"Nowy Rok zdzblo"_qs},
        {u"Œuvre – 5 €"_qs, TextEncoding::Windows1252, u""_qs, u"Œuvre – 5 €"_qs},
        {u"Œuvre – 5 €"_qs, TextEncoding::Ascii, u"Œ–€"_qs, u"OEuvre - 5 EUR"_qs},
        {u"ǅemal"_qs, TextEncoding::Ascii, u"ǅ"_qs, u"Dzemal"_qs},
        {u"z\u0301dz"_qs, TextEncoding::Windows1252, u"\u0301"_qs, u"zdz"_qs},
        {u"日本 😀"_qs, TextEncoding::Windows1252, u"日本😀"_qs, u"?? ?"_qs},
        {u"Łódź"_qs, TextEncoding::Utf8, u""_qs, u"Łódź"_qs},
    };
    // Two rows depend on whole characters instead of code units. The emoji takes two UTF-16 units
    // but gives one question mark, and the combining accent after z is dropped without a mark in
    // its place, leaving "zdz".
    for (const Row &row : rows) {
        EXPECT_EQ(charactersNotHeld(row.text, row.encoding), row.missing) << row.text.toStdString();
        EXPECT_EQ(nearestForm(row.text, row.encoding), row.nearest) << row.text.toStdString();
    }
    // A combining accent is given by its code alone, because printed by itself it would attach to
    // the character before it.
    EXPECT_EQ(describeCharacters(u"Łź\u0301"_qs), u"Ł (U+0141), ź (U+017A), U+0301"_qs);
}

// "Zimowe Łódź" typed for a windows-1252 package: before anything changes,
// Convert says which characters do not fit and what their nearest form is;
// asked for it, that one form goes to Content.ini, the page and the registry
// in the package's own encoding.  A UTF-8 package takes the text as typed.
TEST_F(ConvertTest, TextsThePackageCannotStoreAreRefusedOrGoInTheirNearestForm)
{
    // The declaration ties the page to windows-1252, and the plain Content.ini is read as that
    // too. The encoding therefore has ó but neither Ł nor ź.
    const QByteArray meta = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\r\n";
    const Files ansi{{"Content.ini", "[General]\r\nCollection=Seasons\r\nDisplay=Summer\r\nID=100417\r\n"},
                     {"Flavor.htm", meta + "<X-FCOL>Seasons</X-FCOL>\r\n<X-FDIS>Summer</X-FDIS>\r\n"}};
    selectUnpacked(ansi);
    m_request.newCollection = u"Zimowe Łódź"_qs;
    m_request.newTitle = u"Nowy Rok źdźbło"_qs;
    const int writes = m_registry.writeCount();

    const ConvertResult refused = convert();

    EXPECT_EQ(refused.outcome, ConvertOutcome::TextNotHeld);
    // The characters of both texts are reported as one list without repeats: Ł and ź come from the
    // collection, and the title adds only ł because its ź is already named.
    EXPECT_TRUE(refused.error.contains(u"windows-1252, which has no Ł (U+0141), ź (U+017A), ł (U+0142)"_qs))
        << refused.error.toStdString();
    EXPECT_EQ(refused.nearestCollection, u"Zimowe Lódz"_qs);
    EXPECT_EQ(refused.nearestTitle, u"Nowy Rok zdzblo"_qs);
    EXPECT_EQ(m_registry.writeCount(), writes);
    expectNothingLost({"Content.ini", "Flavor.htm"});
    EXPECT_EQ(readBytes(m_working + "/Content.ini"), ansi.at("Content.ini"));

    // The refusal changed neither the files nor the request, so the same request can be sent again
    // with just this option added, as after a question to the user.
    m_request.nearestForm = true;
    const ConvertResult converted = convert();

    ASSERT_EQ(converted.outcome, ConvertOutcome::Converted) << converted.error.toStdString();
    EXPECT_EQ(m_registry.stringAt(platform::RootKey::CurrentUser, "Software\\IncrediMail\\Content\\Letter\\100417",
                                  "Collection"),
              u"Zimowe Lódz"_qs);
    // The file name is built from the nearest form as well. Its ASCII letters are lowered, and ó
    // stays as it is.
    const QString target = m_client + "/Letter/_zimowe_l\u00F3dz-nowy_rok_zdzblo.imf";
    ASSERT_TRUE(QFileInfo::exists(target)) << entryNames(m_client + "/Letter").join(' ').toStdString();
    // Unpacking the finished package into a separate folder checks the bytes that are really
    // stored in it, not the working files they were made from.
    QTemporaryDir unpacked;
    TCABFile reader;
    reader.setCABFile(target);
    reader.setTargetPath(unpacked.path());
    ASSERT_TRUE(reader.Decompress());
    // In windows-1252 ó is the single byte F3. The literal is split after it because a hexadecimal
    // escape takes in every hex digit that follows, and the d of "dz" is one.
    EXPECT_TRUE(readBytes(unpacked.path() + "/Content.ini").contains("Collection=Zimowe L\xF3" "dz\r\n"));
    EXPECT_EQ(readBytes(unpacked.path() + "/Flavor.htm"),
              meta + "<X-FCOL>Zimowe L\xF3" "dz</X-FCOL>\r\n<X-FDIS>Nowy Rok zdzblo</X-FDIS>\r\n");

    // The same texts fit a package stored in UTF-8.
    QTemporaryDir root;
    // The new request has nearestForm off again. The texts must therefore pass because the package
    // can hold them, not because they were replaced.
    prepare(root.path());
    selectUnpacked({{"Content.ini", "\xEF\xBB\xBF[General]\r\nCollection=Seasons\r\nDisplay=Summer\r\nID=100417\r\n"},
                    {"Flavor.htm", "<meta charset=\"utf-8\">\r\n<X-FCOL>Seasons</X-FCOL>\r\n"}});
    m_request.newCollection = u"Zimowe Łódź"_qs;
    m_request.newTitle = u"Nowy Rok"_qs;
    ASSERT_EQ(convert().outcome, ConvertOutcome::Converted);
    EXPECT_EQ(m_registry.stringAt(platform::RootKey::CurrentUser, "Software\\IncrediMail\\Content\\Letter\\100417",
                                  "Collection"),
              u"Zimowe Łódź"_qs);
}

// Another program takes the chosen name while Convert is at work (here: at
// the registry write, after the name was chosen).  The move must not replace
// that file, and the selected package stays.
TEST_F(ConvertTest, ANameTakenMeanwhileIsNotReplaced)
{
    // Passes the writes on to the in-memory store, but first puts a file at `taken`. Convert
    // chooses its target name before it writes the registry, so the file appears between the
    // choice and the move.
    class RacingStore : public doubles::MemoryRegistryStore
    {
    public:
        QString taken;
        bool setString(platform::RootKey root, const QString &key, const QString &name, const QString &data) override
        {
            // Later writes find the file there and leave it alone, so its content is still the
            // same when the test reads it.
            if (!QFileInfo::exists(taken))
                writeBytes(taken, "another program's file");
            return MemoryRegistryStore::setString(root, key, name, data);
        }
    } racing;
    // Must be the very name Convert will choose. The request has no new texts, so the old ones are
    // used: "Seasons" and "Summer" give _seasons-summer.imf, which is free when the conversion
    // starts.
    racing.taken = m_client + "/Letter/_seasons-summer.imf";
    selectUnpacked(smallPackage);

    // Called directly because the convert helper would pass the fixture's own store, not this one.
    const ConvertResult result = convertPackage(m_request, m_cabinet, racing, m_shell);

    EXPECT_EQ(result.outcome, ConvertOutcome::Failed);
    EXPECT_EQ(result.error, moveFailedMessage.arg(racing.taken, "summer.imf"));
    EXPECT_EQ(readBytes(racing.taken), QByteArray("another program's file"));
    EXPECT_EQ(readBytes(m_selected), QByteArray("the selected package"));
    EXPECT_EQ(entryNames(m_client + "/Letter"), (QStringList{"_seasons-summer.imf", "summer.imf"}));
    // The cabinet was already built when the move failed, so it has to be cleared from the working
    // folder, with the unpacked files left for another try.
    EXPECT_EQ(entryNames(m_working), (QStringList{"Content.ini", "Flavor.htm"}));
    EXPECT_TRUE(m_shell.calls().empty());
}

// Random bytes do not compress, so the cabinet is as large as the package.
QByteArray incompressible(qsizetype size)
{
    // The seed is fixed, so a call with the same size returns the same bytes and a later check can
    // compare against a fresh copy. The generator fills whole 32-bit words: the size has to be a
    // multiple of 4, or the last bytes stay uninitialised.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// 163840 bytes, a multiple of 4 as the generator above needs. The small disk and the file-size
// limit below are both derived from it, so changing it keeps their proportions.
constexpr qsizetype pictureSize = 160 * 1024;

// Used for both ways of running out of room. Just the beginning and the end of the message are
// fixed; the reason in between depends on how the write failed.
void expectTheFullDiskIsReported(const ConvertResult &result)
{
    EXPECT_EQ(result.outcome, ConvertOutcome::Failed);
    EXPECT_TRUE(result.error.startsWith("The new package could not be built. Cannot build \"_Seasons-Summer.cab\""))
        << result.error.toStdString();
    EXPECT_TRUE(result.error.endsWith("summer.imf is unchanged.")) << result.error.toStdString();
}

// Holds the conversion that runs on the small disk in the child process. The file-size variant
// calls the parts itself, because its limit has to be set between unpacking and converting.
class ConvertOnAFullDisk : public ConvertTest
{
protected:
    void runConversion()
    {
        selectUnpacked({{"Content.ini", smallPackage.at("Content.ini")}, {"big.jpg", incompressible(pictureSize)}});
        const ConvertResult result = convert();
        expectTheFullDiskIsReported(result);
        expectNothingLost({"Content.ini", "big.jpg"});
        // Generated again from the same seed, so this proves that the unpacked picture was not cut
        // short when the disk filled up.
        EXPECT_EQ(readBytes(m_working + "/big.jpg"), incompressible(pictureSize));
    }
};

// The working folder on a small tmpfs that holds the unpacked package but not
// the cabinet as well.  Mounting needs a mount namespace of our own, so the
// test runs again in a child under unshare; where that is not permitted, a
// file-size limit makes the same writes fail in this process.
TEST_F(ConvertOnAFullDisk, KeepsTheSelectedPackageAndSaysWhy)
{
    // Set only for the child started below. It tells the second run that the disk is already
    // mounted and where, and keeps it from starting another child.
    const QByteArray tinyDisk = qgetenv("QUILLBOX_TINY_DISK");
    if (!tinyDisk.isEmpty()) {
        // Only the working folder moves to the small disk. The client folder stays in the ordinary
        // temporary folder, so it is the cabinet in the working folder that runs out of room.
        prepare(m_temp.path(), QString::fromLocal8Bit(tinyDisk));
        runConversion();
        return;
    }
    const QString mountPoint = m_temp.path() + "/tiny";
    QDir().mkpath(mountPoint);
    // The size is 160 + 64 = 224 KiB: enough for the unpacked picture of 160 KiB, but not for a
    // cabinet of about the same size next to it. The mount point comes in as "$1", since the extra
    // "sh" in the argument list fills "$0".
    const QString mount = QStringLiteral("mount -t tmpfs -o size=%1k tmpfs \"$1\"").arg(pictureSize / 1024 + 64);
    QProcess probe;
    // Tries the real mount once, as unshare may be missing or forbidden. The mount belongs to the
    // probe's private namespace and is gone when the probe ends, so the child has to mount again.
    probe.start("unshare", {"-m", "sh", "-c", mount, "sh", mountPoint});
    const bool namespaces = probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit
                            && probe.exitCode() == 0;
    if (namespaces) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QUILLBOX_TINY_DISK", mountPoint);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The shell mounts the disk and then turns into this test program, which so stays inside
        // the namespace that sees the mount. "$2" is the program and "$3" a filter for this test
        // alone.
        child.start("unshare", {"-m", "sh", "-c", mount + " && exec \"$2\" --gtest_filter=\"$3\"", "sh", mountPoint,
                                QCoreApplication::applicationFilePath(),
                                "ConvertOnAFullDisk.KeepsTheSelectedPackageAndSaysWhy"});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // A filter that matches nothing also exits with 0. Asking for one passed test makes sure
        // that the child really ran it, for instance after the test was renamed.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }
    // No namespaces here: writes beyond the limit fail with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    // With the signal ignored, a write past the limit returns an error instead of ending the
    // process. The present limit is saved so that it can be put back.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // The files have to be unpacked before the limit is lowered, since the picture of 160 KiB is
    // itself larger than the 80 KiB allowed afterwards.
    selectUnpacked({{"Content.ini", smallPackage.at("Content.ini")}, {"big.jpg", incompressible(pictureSize)}});
    rlimit limited = old;
    // Only the soft limit changes. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    limited.rlim_cur = pictureSize / 2;
    setrlimit(RLIMIT_FSIZE, &limited);
    const ConvertResult result = convert();
    // Put back before any check runs: the limit applies to the whole process and would also hit a
    // result file written by the test run and the tests that follow.
    setrlimit(RLIMIT_FSIZE, &old);
    expectTheFullDiskIsReported(result);
    expectNothingLost({"Content.ini", "big.jpg"});
}

} // namespace
