// Select, driven with dialogs that stand in for the user, with the real
// cabinet component unpacking real cabinets.
#include "contentini.h"
#include "fixturefiles.h"
#include "sharedfolder.h"

#include "cabinet/cabfiles.h"
#include "cablib/fdi/cabcraft.h"
#include "content/kinds.h"
#include "content/selectpackage.h"
#include "content/unpackrecord.h"
#include "doubles/capturingcabinetmessages.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace content;
using testfiles::entryNames;
using testfiles::readBytes;
using testfiles::writeBytes;

namespace {

using Files = std::map<QString, QByteArray>;

QByteArray contentIni(const char *collection, const char *display, const char *id, const QByteArray &more = {})
{
    return QByteArray("[General]\r\nCollection=") + collection + "\r\nDisplay=" + display + "\r\nID=" + id
           + "\r\n" + more;
}

class SelectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_previousDirectory = QDir::currentPath();
        m_request.clientDataFolder = m_temp.path() + "/Client";
        m_request.workingFolder = m_temp.path() + "/Working";
        m_request.programFolder = m_temp.path() + "/Program/";
        for (int kind = 0; kind < kindCount; ++kind)
            QDir().mkpath(m_request.clientDataFolder + "/" + contentKind(kind).subFolder);
        QDir().mkpath(m_request.workingFolder);
        QDir().mkpath(m_request.programFolder);
    }
    void TearDown() override { QDir::setCurrent(m_previousDirectory); }

    // Packs `files` into a cabinet at `path` with the real component.
    void makePackage(const QString &path, const Files &files)
    {
        QTemporaryDir staging;
        ASSERT_TRUE(staging.isValid());
        for (const auto &[name, bytes] : files)
            writeBytes(staging.path() + "/" + name, bytes);
        TCABFile builder;
        builder.CABFileContents()->AddFiles(staging.path() + "/*.*");
        builder.setCABFile(path);
        ASSERT_TRUE(builder.Compress()) << "is the cabinet module built beside the tests?";
    }

    QString package(int kind, const QString &name) const
    {
        return m_request.clientDataFolder + "/" + contentKind(kind).subFolder + "/" + name;
    }

    SelectResult select(int kind, const QString &chosen)
    {
        m_request.kind = kind;
        m_request.packagePath = chosen;
        return selectPackage(m_request, m_cabinet);
    }

    QString working(const QString &name = {}) const { return m_request.workingFolder + "/" + name; }
    QString program() const { return m_request.programFolder; }
    QString client() const { return m_request.clientDataFolder; }

    QTemporaryDir m_temp;
    QString m_previousDirectory;
    SelectRequest m_request;
    TCABFile m_cabinet;
    CapturingCabinetMessages m_cabinetMessages;
};

} // namespace

TEST_F(SelectTest, EveryKindFillsTheFieldsAndPreviewsItsTarget)
{
    const QByteArray flavor = "<html><body>page</body></html>";
    const struct Row {
        int kind;
        const char *name;
        Files files;
        const char *target; // "W:" working folder, "P:" program folder
        const char *sound;
    } rows[] = {
        {kindLetter, "summer.imf",
         {{"Content.ini", contentIni("Seasons", "Summer", "{3F2A}")}, {"Flavor.htm", flavor}, {"Sky~1.jpg", "j"}},
         "W:Flavor.htm", ""},
        {kindEcard, "Thank You.imf",
         {{"content.INI", contentIni("Greetings", "Thank You", "200311")}, {"FLAVOR.HTM", flavor}},
         "W:FLAVOR.HTM", ""},
        {kindSound, "waves.imw",
         {{"Content.ini", contentIni("Nature", "Waves", "300115", "[$\\]\r\nReplace=waves.wav\r\n")},
          {"waves.wav", "RIFF"}},
         "P:PreviewSound.htm", "waves.wav"},
        {kindSound, "doorbell.imw",
         {{"Content.ini", contentIni("Household", "Door Bell", "300162", "[$/]\r\nReplace=doorbell.wav\r\n")},
          {"doorbell.wav", "RIFF"}},
         "P:PreviewSound.htm", "doorbell.wav"},
        {kindAnimation, "butterfly.imi",
         {{"Content.ini", contentIni("Garden", "Butterfly", "400023",
                                     "[$\\]\r\nReplace=butterfly.gif\r\n[$/]\r\nReplace=other.gif\r\n")},
          {"butterfly.gif", "GIF89a"}},
         "W:butterfly.gif", ""},
        {kindAnimation, "stars.imi",
         {{"Content.ini", contentIni("Night Sky", "Stars", "{5A9E}", "[$\\]\r\nReplace=\r\n[$/]\r\nReplace=\r\n")},
          {"twinkle.gif", "GIF89a"}},
         "W:", ""},
        {kindSkin, "Blue Sky.ims",
         {{"Content.ini", contentIni("Skies", "Blue Sky", "500008")}, {"Thumbnail.gif", "GIF89a"}},
         "W:Thumbnail.gif", ""},
        {kindSkin, "Green Meadow.ims",
         {{"Content.ini", contentIni("Nature", "Green Meadow", "{B7D2}")}, {"meadow.jpg", "j"}},
         "P:PreviewSkin.htm", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = package(row.kind, row.name);
        makePackage(path, row.files);

        const SelectResult result = select(row.kind, path);
        ASSERT_EQ(result.outcome, SelectOutcome::Selected);

        const QString wantedTarget = QString(row.target).replace("W:", working()).replace("P:", program());
        const ContentIniValues ini = parseContentIni(row.files);
        EXPECT_EQ(packageFolder(row.kind, client()), client() + "/" + contentKind(row.kind).subFolder);
        EXPECT_EQ(result.dialogFileName, path);
        EXPECT_EQ(result.selectedPackagePath, path);
        EXPECT_EQ(result.selectedPackageName, row.name);
        EXPECT_EQ(result.oldCollection, ini.collection);
        EXPECT_EQ(result.oldTitle, ini.display);
        EXPECT_EQ(result.registryID, ini.id);
        EXPECT_EQ(result.soundFileName, row.kind == kindSound ? std::optional<QString>(row.sound) : std::nullopt);
        EXPECT_EQ(result.previewTarget, wantedTarget);
        EXPECT_TRUE(result.selectionProblem.isEmpty()) << result.selectionProblem.toStdString();
        EXPECT_TRUE(result.warnings.isEmpty());
        QStringList packed;
        for (const auto &file : row.files)
            packed << file.first;
        packed.sort();
        EXPECT_EQ(entryNames(working()), packed);
        // The operation names files by their full paths: the process's
        // current directory is neither used nor changed.
        EXPECT_EQ(QDir::currentPath(), m_previousDirectory);
        EXPECT_TRUE(m_cabinetMessages.messages.empty());
    }
}

TEST_F(SelectTest, TheWorkingCabinetIsNamedFromThePackageAndRemovedAfterwards)
{
    const struct { const char *package, *cabinet; } names[] = {
        {"summer.imf", "summer.cab"}, {"photo.jpeg", "photo.jcab"}, {"x.imf", "x.cab"},
        {"abc", "cab"}, {"ab", "cab"}, {"", "cab"},
    };
    for (const auto &row : names)
        EXPECT_EQ(workingCabinetName(row.package), QString(row.cabinet)) << row.package;

    // The package's own top-level cabinet goes with the working cabinet;
    // what an earlier package left in a sub-folder stays.
    QDir().mkpath(working("left"));
    writeBytes(working("left/old.cab"), "old");
    writeBytes(working("stale.gif"), "stale");
    for (const char *name : {"photo.jpeg", "abc"}) {
        SCOPED_TRACE(name);
        const QString path = package(kindLetter, name);
        makePackage(path, {{"Content.ini", contentIni("C", "T", "1")}, {"inner.cab", "MSCF"}, {"a.gif", "g"}});
        const SelectResult result = select(kindLetter, path);
        ASSERT_EQ(result.outcome, SelectOutcome::Selected);
        EXPECT_EQ(result.oldCollection, "C");
        EXPECT_EQ(entryNames(working()), (QStringList{"Content.ini", "a.gif", "left"}));
        EXPECT_EQ(entryNames(working("left")), QStringList{"old.cab"});
    }

    // A package without write permission (copied from a read-only medium)
    // still leaves no working cabinet behind for Convert to pack.
    const QString readOnly = package(kindLetter, "locked.imf");
    makePackage(readOnly, {{"Content.ini", contentIni("C", "T", "1")}});
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_EQ(select(kindLetter, readOnly).outcome, SelectOutcome::Selected);
    EXPECT_EQ(entryNames(working()), (QStringList{"Content.ini", "left"}));
    EXPECT_FALSE(QFile::permissions(readOnly) & QFile::WriteOwner) << "the package itself is left as it was";
}

// Only a regular file (or a link to one) is a package.  Anything else is
// answered like a missing name before anything changes; none of it may block
// the window or copy without end.
TEST_F(SelectTest, OnlyARegularFileIsSelected)
{
    const QString path = package(kindLetter, "summer.imf");
    makePackage(path, {{"Content.ini", contentIni("Seasons", "Summer", "7")}, {"Flavor.htm", "<p>x</p>"}});
    ASSERT_EQ(select(kindLetter, path).outcome, SelectOutcome::Selected);
    const QStringList unpacked = entryNames(working());

    const QString fifo = client() + "/Letter/pipe.imf";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = client() + "/Letter/link.imf";
    ASSERT_TRUE(QFile::link(path, link));
    const QString fifoLink = client() + "/Letter/pipelink.imf";
    ASSERT_TRUE(QFile::link(fifo, fifoLink));
    // Should a FIFO be opened for reading after all, a late writer ends the
    // wait, so the test fails instead of hanging; when the rows are done
    // first, the writer is not needed.
    std::mutex mutex;
    std::condition_variable rowsDone;
    bool done = false;
    std::thread unblock([&, fifo] {
        std::unique_lock lock(mutex);
        if (rowsDone.wait_for(lock, std::chrono::seconds(10), [&] { return done; }))
            return;
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });

    const struct { const char *why; QString chosen; SelectOutcome outcome; } rows[] = {
        {"FIFO", fifo, SelectOutcome::NotFound},
        {"link to a FIFO", fifoLink, SelectOutcome::NotFound},
        {"endless character device", "/dev/zero", SelectOutcome::NotFound},
        {"folder", client() + "/Letter", SelectOutcome::NotFound},
        {"missing file", client() + "/Sound/nothere.imw", SelectOutcome::NotFound},
        {"link to a regular file", link, SelectOutcome::Selected},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.why);
        const SelectResult result = select(kindLetter, row.chosen);
        EXPECT_EQ(result.outcome, row.outcome);
        EXPECT_EQ(result.dialogFileName, row.chosen);
        EXPECT_EQ(entryNames(working()), unpacked);
        if (row.outcome == SelectOutcome::NotFound)
            EXPECT_TRUE(result.selectedPackagePath.isEmpty());
        else
            EXPECT_EQ(result.oldCollection, "Seasons");
    }
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    rowsDone.notify_one();
    unblock.join();
}

// A package the user keeps in the working folder itself is selected and stays
// where it was, whatever its name and whatever it holds.
TEST_F(SelectTest, APackageInTheWorkingFolderStaysWhereItWas)
{
    const struct { const char *name; Files files; } rows[] = {
        {"summer.imf", {{"Content.ini", contentIni("Seasons", "Summer", "7")}, {"Flavor.htm", "<p>x</p>"}}},
        {"summer.cab", {{"Content.ini", contentIni("Seasons", "Summer", "7")}, {"Flavor.htm", "<p>x</p>"}}},
        {"self.imf", {{"Content.ini", contentIni("Seasons", "Summer", "7")}, {"self.imf", "an entry of that name"}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(working()).removeRecursively();
        QDir().mkpath(working());
        writeBytes(working("earlier.gif"), "left by an earlier package");
        const QString path = working(row.name);
        makePackage(path, row.files);
        const QByteArray bytes = readBytes(path);

        const SelectResult result = select(kindLetter, path);

        ASSERT_EQ(result.outcome, SelectOutcome::Selected);
        EXPECT_EQ(result.selectedPackagePath, path);
        EXPECT_EQ(result.oldCollection, "Seasons");
        EXPECT_EQ(readBytes(path), bytes) << "the package is gone or changed";
        EXPECT_FALSE(QFileInfo::exists(working("earlier.gif")));
        EXPECT_TRUE(QFileInfo::exists(working("Content.ini")));
    }
}

TEST_F(SelectTest, ATypedMissingNameIsReportedAndNothingElseChanges)
{
    const QString path = package(kindLetter, "summer.imf");
    makePackage(path, {{"Content.ini", contentIni("Seasons", "Summer", "7")}, {"Flavor.htm", "<p>x</p>"}});
    ASSERT_EQ(select(kindLetter, path).outcome, SelectOutcome::Selected);

    const SelectResult result = select(kindSound, client() + "/Sound/nothere.imw");

    EXPECT_EQ(result.outcome, SelectOutcome::NotFound);
    EXPECT_EQ(result.dialogFileName, client() + "/Sound/nothere.imw");
    EXPECT_TRUE(result.selectedPackagePath.isEmpty());
    EXPECT_FALSE(result.soundFileName.has_value());
    EXPECT_TRUE(result.previewTarget.isEmpty());
    EXPECT_EQ(entryNames(working()), (QStringList{"Content.ini", "Flavor.htm"}));
}

// A working folder that is gone is no fault of the package: the selection
// is marked incomplete, and not as damaged.
TEST_F(SelectTest, AMissingWorkingFolderIsNotTheDamageOfThePackage)
{
    const QString path = package(kindLetter, "summer.imf");
    makePackage(path, {{"Content.ini", contentIni("Seasons", "Summer", "7")}, {"Flavor.htm", "<p>x</p>"}});
    ASSERT_TRUE(QDir(working()).removeRecursively());
    const SelectResult result = select(kindLetter, path);
    EXPECT_TRUE(result.selectionProblem.contains("working folder")) << result.selectionProblem.toStdString();
    EXPECT_FALSE(result.selectionDamaged);

    QDir().mkpath(working());
    writeBytes(package(kindLetter, "junk.imf"), "no cabinet");
    EXPECT_TRUE(select(kindLetter, package(kindLetter, "junk.imf")).selectionDamaged);
}

TEST_F(SelectTest, AFileThatIsNotACabinetLeavesEmptyFieldsAndNoMessage)
{
    const QString good = package(kindLetter, "summer.imf");
    makePackage(good, {{"Content.ini", contentIni("Seasons", "Summer", "7")}, {"Flavor.htm", "<p>x</p>"}});
    ASSERT_EQ(select(kindLetter, good).outcome, SelectOutcome::Selected);

    const QString junk = package(kindLetter, "junk.imf");
    writeBytes(junk, "this is not a cabinet at all");
    const SelectResult result = select(kindLetter, junk);
    EXPECT_EQ(result.outcome, SelectOutcome::Selected);

    EXPECT_TRUE(result.warnings.isEmpty());
    EXPECT_TRUE(m_cabinetMessages.messages.empty());
    EXPECT_EQ(result.selectedPackagePath, junk);
    // Convert must not pack an empty folder in its place.
    EXPECT_EQ(result.selectionProblem, QString(notACabinetText));
    EXPECT_TRUE(result.oldCollection.isEmpty());
    EXPECT_TRUE(result.oldTitle.isEmpty());
    EXPECT_TRUE(result.registryID.isEmpty());
    EXPECT_TRUE(entryNames(working()).isEmpty());
    EXPECT_EQ(result.previewTarget, working("Flavor.htm")); // missing: the engine's error page
}

TEST_F(SelectTest, ContentIniIsReadAsUtf8OrWindows1252WhateverItsNameCase)
{
    const struct { const char *why, *iniName; QByteArray collection; } rows[] = {
        {"Windows-1252", "Content.ini", "\xC9t\xE9"},
        {"UTF-8", "Content.ini", "\xC3\x89t\xC3\xA9"},
        {"upper-case name", "CONTENT.INI", "\xC9t\xE9"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.why);
        const QString path = package(kindLetter, "plage.imf");
        makePackage(path, {{row.iniName, "[General]\r\nCollection=" + row.collection + "\r\nDisplay=Plage\r\n"}});
        const SelectResult result = select(kindLetter, path);
        ASSERT_EQ(result.outcome, SelectOutcome::Selected);
        EXPECT_EQ(result.oldCollection, QString::fromUtf8("\xC3\x89t\xC3\xA9"));
        EXPECT_EQ(result.oldTitle, "Plage");
    }
}

TEST_F(SelectTest, ASoundNameSurvivesALaterLetter)
{
    const QString sound = package(kindSound, "jingle.imw");
    makePackage(sound, {{"Content.ini", contentIni("H", "J", "1", "[$\\]\r\nReplace=jingle.mid\r\n")},
                        {"jingle.mid", "MThd"}});
    const QString letter = package(kindLetter, "summer.imf");
    makePackage(letter, {{"Content.ini", contentIni("S", "S", "2", "[$\\]\r\nReplace=other.wav\r\n")}});

    EXPECT_EQ(select(kindSound, sound).soundFileName, std::optional<QString>("jingle.mid"));
    const SelectResult letterResult = select(kindLetter, letter);
    ASSERT_EQ(letterResult.outcome, SelectOutcome::Selected);
    EXPECT_FALSE(letterResult.soundFileName.has_value()) << "the Sound package's name stays";
}

// The mail client's own packages, where the shared samples are at hand.
TEST_F(SelectTest, TheSamplePackagesSelectAsTheirManifestSays)
{
    const QString samples = QStringLiteral(QUILLBOX_SHARED_DIR) + "/samples";
    QFile manifestFile(samples + "/manifest.json");
    QUILLBOX_REQUIRE_SHARED(manifestFile.open(QIODevice::ReadOnly), "no sample packages at " << samples.toStdString());
    const QJsonObject manifest = QJsonDocument::fromJson(manifestFile.readAll()).object();
    const QStringList radio = kindRadioTexts();

    for (const QJsonValue &value : manifest["packages"].toArray()) {
        const QJsonObject entry = value.toObject();
        const QJsonObject ini = entry["content_ini"].toObject();
        SCOPED_TRACE(entry["path"].toString().toStdString());
        const int kind = radio.indexOf(entry["kind"].toString());
        ASSERT_TRUE(isValidKind(kind));
        const QString path = m_temp.path() + "/" + entry["path"].toString();
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(QFile::copy(samples + "/" + entry["path"].toString(), path));

        const SelectResult result = select(kind, path);
        ASSERT_EQ(result.outcome, SelectOutcome::Selected);

        EXPECT_EQ(result.oldCollection, ini["collection"].toString());
        EXPECT_EQ(result.oldTitle, ini["display"].toString());
        EXPECT_EQ(result.registryID, ini["id"].toString());
        EXPECT_TRUE(result.selectionProblem.isEmpty());
        if (kind == kindSound) {
            EXPECT_EQ(result.soundFileName, std::optional<QString>(ini["replace"].toString()));
        }
        QString preview = ini["preview"].toString();
        if (preview.startsWith("(program) "))
            preview = program() + preview.mid(10);
        else if (preview == "(working folder itself)")
            preview = working();
        else
            preview = working(preview);
        EXPECT_EQ(result.previewTarget, preview);
        QStringList names;
        for (const QJsonValue &file : entry["entries"].toArray())
            names << file.toObject()["name"].toString();
        names.sort();
        EXPECT_EQ(entryNames(working()), names);
    }
}

namespace {

// Content.ini alone in a stored folder, then a large picture and a small one
// sharing a compressed folder: damage in the second folder leaves the
// description readable.
cabcraft::Cabinet damageableCabinet()
{
    cabcraft::Cabinet cabinet;
    cabinet.folders = {cabcraft::Folder{cabcraft::kStored}, cabcraft::Folder{cabcraft::kMszip}};
    const std::string noise = cabcraft::incompressible(90000, 7);
    cabinet.files = {{"Content.ini", contentIni("Seasons", "Summer", "7").toStdString(), 0},
                     {"big.jpg", noise, 1},
                     {"small.gif", "GIF89a", 1}};
    return cabinet;
}

} // namespace

// A damaged package: the user is told it is damaged and what was not read,
// the selection records that it is incomplete (so Convert refuses it), and
// what could be read is shown.
TEST_F(SelectTest, ADamagedPackageIsReportedAndMarkedIncomplete)
{
    // Field offsets in the CFFILE and CFDATA records.
    constexpr size_t fileSize = 0, dataOut = 6, dataBytes = 8;
    const struct Row {
        const char *why;
        std::function<void(cabcraft::Cabinet &)> arrange;
        std::function<void(std::string &, const cabcraft::Layout &)> damage;
        QStringList notRead;
        bool descriptionRead = true;
    } rows[] = {
        {"truncated", {}, [](std::string &c, const cabcraft::Layout &l) { c.resize(l.blocks[1][1] + 100); },
         {"big.jpg", "small.gif"}},
        {"bad checksum", {}, [](std::string &c, const cabcraft::Layout &l) { c[l.blocks[1][1] + dataBytes + 10] ^= 0x55; },
         {"big.jpg", "small.gif"}},
        {"block sizes that lie",
         {},
         [](std::string &c, const cabcraft::Layout &l) {
             cabcraft::put16(c, l.blocks[1][0] + dataOut, 30000);
             cabcraft::reseal(c, l.blocks[1][0]);
         },
         {"big.jpg", "small.gif"}},
        // Refused before anything is written: nothing could be read.
        {"file size that lies", {},
         [](std::string &c, const cabcraft::Layout &l) { cabcraft::put32(c, l.fileRecords[2] + fileSize, 500000); },
         {}, false},
        {"continued in the next cabinet of a set",
         [](cabcraft::Cabinet &cab) {
             cab.next = {{"part2.cab", "Disk 2"}};
             cab.files[2].storedFolderIndex = 0xFFFE;
         },
         {}, {"small.gif"}},
        {"begun in the previous cabinet of a set",
         [](cabcraft::Cabinet &cab) {
             // The first folder continues the previous cabinet's last one.
             cab.previous = {{"part0.cab", "Disk 0"}};
             cab.cabinetIndex = 1;
             cab.files[0].folder = 1;
             cab.files.insert(cab.files.begin(), cabcraft::File("earlier.gif", "GIF89a", 0));
             cab.files.front().storedFolderIndex = 0xFFFD;
         },
         {}, {"earlier.gif"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why);
        cabcraft::Cabinet cabinet = damageableCabinet();
        if (row.arrange)
            row.arrange(cabinet);
        cabcraft::Layout layout;
        std::string bytes = cabcraft::build(cabinet, &layout);
        if (row.damage)
            row.damage(bytes, layout);
        const QString path = package(kindLetter, "damaged.imf");
        writeBytes(path, QByteArray::fromStdString(bytes));

        const SelectResult result = select(kindLetter, path);

        ASSERT_EQ(result.outcome, SelectOutcome::Selected);
        EXPECT_EQ(result.selectedPackagePath, path);
        EXPECT_EQ(result.oldCollection, row.descriptionRead ? "Seasons" : "") << "what could be read is shown";
        EXPECT_FALSE(result.selectionProblem.isEmpty());
        ASSERT_EQ(result.warnings.size(), 1);
        const QString warning = result.warnings.front();
        EXPECT_TRUE(warning.startsWith(QString(damagedPackageText).arg("damaged.imf"))) << warning.toStdString();
        EXPECT_FALSE(warning.contains("damaged.cab")) << "the package is named, not its working copy";
        for (const QString &name : row.notRead) {
            const QString quoted = '"' + name + '"';
            EXPECT_TRUE(warning.contains(quoted)) << name.toStdString() << " in " << warning.toStdString();
            EXPECT_TRUE(result.selectionProblem.contains(quoted)) << result.selectionProblem.toStdString();
            EXPECT_FALSE(QFileInfo::exists(working(name))) << "no half-written file passes for a good one";
        }
        EXPECT_EQ(QFileInfo::exists(working("Content.ini")), row.descriptionRead);
        // The last line says what is true: part shown, or nothing read.
        EXPECT_TRUE(warning.endsWith(QString(row.descriptionRead ? readPartShownText : nothingReadText)))
            << warning.toStdString();
    }
}

// Names that differ only in letter case are one file, as on Windows: the
// later entry replaces the earlier, so the fields and the preview show the
// same copy.
TEST_F(SelectTest, NamesDifferingOnlyInCaseAreOneFile)
{
    const QString path = package(kindLetter, "twice.imf");
    cabcraft::Cabinet cabinet;
    cabinet.files = {{"Content.ini", contentIni("First", "First", "1").toStdString()},
                     {"Flavor.htm", "<p>first</p>"},
                     {"CONTENT.INI", contentIni("Second", "Second", "2").toStdString()},
                     {"FLAVOR.HTM", "<p>second</p>"}};
    writeBytes(path, QByteArray::fromStdString(cabcraft::build(cabinet)));

    const SelectResult result = select(kindLetter, path);

    ASSERT_EQ(result.outcome, SelectOutcome::Selected);
    EXPECT_EQ(entryNames(working()), (QStringList{"CONTENT.INI", "FLAVOR.HTM"}));
    EXPECT_EQ(result.oldCollection, "Second");
    EXPECT_EQ(readBytes(result.previewTarget), QByteArray("<p>second</p>"));
    EXPECT_TRUE(result.selectionProblem.isEmpty());
}

// The component's warning about names it could not use names the package the
// user chose, never its working copy.
TEST_F(SelectTest, TheNamesWarningNamesThePackage)
{
    const QString path = package(kindLetter, "hostile.imf");
    cabcraft::Cabinet cabinet;
    cabinet.files = {{"Content.ini", contentIni("Seasons", "Summer", "7").toStdString()}, {"../escaped.txt", "x"}};
    writeBytes(path, QByteArray::fromStdString(cabcraft::build(cabinet)));

    const SelectResult result = select(kindLetter, path);

    ASSERT_EQ(m_cabinetMessages.messages.size(), 1u);
    const QString text = m_cabinetMessages.messages.front().text;
    EXPECT_TRUE(text.contains("\"hostile.imf\"")) << text.toStdString();
    EXPECT_FALSE(text.contains("hostile.cab")) << text.toStdString();
    EXPECT_EQ(result.oldCollection, "Seasons");
    EXPECT_TRUE(result.selectionProblem.contains("../escaped.txt")) << "Convert must not drop the refused entry";
    EXPECT_TRUE(m_cabinet.DisplayName() == "hostile.cab") << "the component is left as it was";
}

// A package that would unpack beyond the component's limits is stopped there:
// Select still ends with what was read, tells the user, and marks the
// selection incomplete so that Convert never packs the part for the whole.
// What a package unpacks into sub-folders goes with it: at the next Select,
// or when the working folder is emptied otherwise (Convert, Exit), even after
// a crash, since the record lies beside the working folder.  A sub-folder
// Select did not make stays, and so do files there no Select wrote.
TEST_F(SelectTest, WhatAPackageUnpackedIntoSubFoldersGoesWithIt)
{
    QDir().mkpath(working("mine"));
    writeBytes(working("mine/keep.txt"), "the user's own");
    const QString first = package(kindLetter, "first.imf");
    makePackage(first, {{"Content.ini", contentIni("Seasons", "Summer", "7")},
                        {"leftover\\secretA.txt", "secret"},
                        {"leftover\\deeper\\more.bin", QByteArray(5000, 'z')},
                        {"mine\\a.gif", "a"}});
    const QString second = package(kindLetter, "second.imf");
    makePackage(second, {{"Content.ini", contentIni("Other", "Winter", "8")}, {"b.gif", "b"}});

    ASSERT_EQ(select(kindLetter, first).outcome, SelectOutcome::Selected);
    ASSERT_TRUE(QFileInfo::exists(working("leftover/deeper/more.bin")));
    ASSERT_TRUE(QFileInfo::exists(working("mine/a.gif")));

    ASSERT_EQ(select(kindLetter, second).outcome, SelectOutcome::Selected);
    EXPECT_FALSE(QFileInfo::exists(working("leftover")));
    EXPECT_FALSE(QFileInfo::exists(working("mine/a.gif")));
    EXPECT_EQ(readBytes(working("mine/keep.txt")), QByteArray("the user's own"));
    EXPECT_EQ(recordedFiles(m_request.workingFolder), (QStringList{"Content.ini", "b.gif"}));

    // Emptied by Convert or Exit, or by the next start's Select after a crash:
    // the record says what to remove.
    ASSERT_EQ(select(kindLetter, first).outcome, SelectOutcome::Selected);
    removeUnpacked(m_request.workingFolder);
    EXPECT_FALSE(QFileInfo::exists(working("leftover")));
    EXPECT_FALSE(QFileInfo::exists(working("mine/a.gif")));
    EXPECT_TRUE(QFileInfo::exists(working("mine/keep.txt")));
    EXPECT_FALSE(QFileInfo::exists(unpackRecordPath(m_request.workingFolder)));

    // The top level is DeleteFiles' to empty, by its rules: a package that
    // lies in the working folder and holds an entry of its own name stays.
    writeBytes(working("kept.imf"), "the user's package");
    ASSERT_TRUE(recordUnpacking(m_request.workingFolder, {"kept.imf"}, {}));
    removeUnpacked(m_request.workingFolder);
    EXPECT_EQ(readBytes(working("kept.imf")), QByteArray("the user's package"));
}

// A link planted at the top of the working folder (by another program, or
// another user where the folder was open to others) is never followed: the
// entry below it is refused, and nothing is written where it leads.
TEST_F(SelectTest, ALinkInTheWorkingFolderIsNeverFollowed)
{
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), working("images")));
    const QString path = package(kindLetter, "linked.imf");
    makePackage(path, {{"Content.ini", contentIni("Seasons", "Summer", "7")}, {"images\\a.gif", "GIF89a"}});

    const SelectResult result = select(kindLetter, path);

    EXPECT_EQ(result.outcome, SelectOutcome::Selected);
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(result.unpackedFiles.contains("images/a.gif"));
}

TEST_F(SelectTest, APackageBeyondTheLimitsIsReadInPartAndMarkedIncomplete)
{
    const QString path = package(kindLetter, "huge.imf");
    makePackage(path, {{"Content.ini", contentIni("Seasons", "Summer", "7")},
                       {"a.gif", "a"},
                       {"b.gif", "b"},
                       {"c.gif", "c"}});
    TCABFile::ExtractionLimits limits = m_cabinet.extractionLimits();
    limits.files = 2;
    m_cabinet.setExtractionLimits(limits);

    const SelectResult result = select(kindLetter, path);

    EXPECT_EQ(result.outcome, SelectOutcome::Selected);
    EXPECT_EQ(result.selectedPackagePath, path);
    EXPECT_TRUE(result.selectionProblem.contains("was not unpacked completely")) << result.selectionProblem.toStdString();
    ASSERT_EQ(result.warnings.size(), 1);
    EXPECT_TRUE(result.warnings.front().contains("\"huge.imf\"")) << result.warnings.front().toStdString();
    EXPECT_TRUE(result.warnings.front().contains("more than 2 files")) << result.warnings.front().toStdString();
    // Those not read: the file it stopped at, and every one after it.
    const QString notRead = result.warnings.front().section(QString::fromUtf8(notReadText), 1);
    QStringList unread;
    for (const char *name : {"Content.ini", "a.gif", "b.gif", "c.gif"}) {
        if (notRead.contains(QLatin1String(name)))
            unread << name;
        else
            EXPECT_TRUE(QFileInfo::exists(working(QLatin1String(name)))) << name;
    }
    EXPECT_EQ(unread.size(), 2) << notRead.toStdString();
}
