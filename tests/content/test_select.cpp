// Select, driven through a host that stands in for the main window, with the
// real cabinet component unpacking real cabinets.
#include "fixturefiles.h"
#include "selecthost.h"

#include "cabinet/cabfiles.h"
#include "content/kinds.h"
#include "content/selectpackage.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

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
        m_host.client = m_temp.path() + "/Client";
        m_host.working = m_temp.path() + "/Working";
        m_host.program = m_temp.path() + "/Program/";
        for (int kind = 0; kind < kindCount; ++kind)
            QDir().mkpath(m_host.client + "/" + contentKind(kind).subFolder);
        QDir().mkpath(m_host.working);
        QDir().mkpath(m_host.program);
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
        return m_host.client + "/" + contentKind(kind).subFolder + "/" + name;
    }

    SelectOutcome select(int kind, const QString &chosen)
    {
        m_host.kind = kind;
        m_host.answer = chosen;
        return selectPackage(m_host);
    }

    QString working(const QString &name = {}) const { return m_host.working + "/" + name; }

    QTemporaryDir m_temp;
    QString m_previousDirectory;
    TestSelectHost m_host;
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
        m_host.soundFileName = "before";

        ASSERT_EQ(select(row.kind, path), SelectOutcome::Selected);

        const QString wantedTarget = QString(row.target).replace("W:", working()).replace("P:", m_host.program);
        const ContentIniValues ini = parseContentIni(row.files);
        EXPECT_EQ(m_host.dialogInitialFolder, m_host.client + "/" + contentKind(row.kind).subFolder);
        EXPECT_EQ(m_host.selectedPath, path);
        EXPECT_EQ(m_host.selectedName, row.name);
        EXPECT_EQ(m_host.oldCollection, ini.collection);
        EXPECT_EQ(m_host.oldTitle, ini.display);
        EXPECT_EQ(m_host.registryID, ini.id);
        EXPECT_EQ(m_host.soundFileName, row.kind == kindSound ? QString(row.sound) : QString("before"));
        EXPECT_EQ(m_host.navigations.value(m_host.navigations.size() - 1), wantedTarget);
        EXPECT_EQ(m_host.previewTarget, wantedTarget);
        QStringList packed;
        for (const auto &file : row.files)
            packed << file.first;
        packed.sort();
        EXPECT_EQ(entryNames(working()), packed);
        EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(), QFileInfo(working()).canonicalFilePath());
        EXPECT_TRUE(m_host.messages.isEmpty());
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
        ASSERT_EQ(select(kindLetter, path), SelectOutcome::Selected);
        EXPECT_EQ(m_host.oldCollection, "C");
        EXPECT_EQ(entryNames(working()), (QStringList{"Content.ini", "a.gif", "left"}));
        EXPECT_EQ(entryNames(working("left")), QStringList{"old.cab"});
    }

    // A package without write permission (copied from a read-only medium)
    // still leaves no working cabinet behind for Convert to pack.
    const QString readOnly = package(kindLetter, "locked.imf");
    makePackage(readOnly, {{"Content.ini", contentIni("C", "T", "1")}});
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_EQ(select(kindLetter, readOnly), SelectOutcome::Selected);
    EXPECT_EQ(entryNames(working()), (QStringList{"Content.ini", "left"}));
    EXPECT_FALSE(QFile::permissions(readOnly) & QFile::WriteOwner) << "the package itself is left as it was";
}

TEST_F(SelectTest, ACancelledDialogOnlyEmptiesItsFileName)
{
    writeBytes(working("kept.gif"), "kept");
    m_host.dialogFileName_ = "earlier.imf";
    m_host.kind = kindSound;
    m_host.answer.reset();

    EXPECT_EQ(selectPackage(m_host), SelectOutcome::Cancelled);

    EXPECT_TRUE(m_host.dialogFileName_.isEmpty());
    EXPECT_EQ(m_host.dialogInitialFolder, m_host.client + "/Sound");
    EXPECT_TRUE(m_host.selectedPath.isEmpty());
    EXPECT_TRUE(m_host.navigations.isEmpty());
    EXPECT_EQ(entryNames(working()), QStringList{"kept.gif"});
}

TEST_F(SelectTest, ATypedMissingNameIsReportedAndTheOldSelectionStays)
{
    const QString path = package(kindLetter, "summer.imf");
    makePackage(path, {{"Content.ini", contentIni("Seasons", "Summer", "7")}, {"Flavor.htm", "<p>x</p>"}});
    ASSERT_EQ(select(kindLetter, path), SelectOutcome::Selected);
    const TestSelectHost before = m_host;

    EXPECT_EQ(select(kindSound, m_host.client + "/Sound/nothere.imw"), SelectOutcome::NotFound);

    EXPECT_EQ(m_host.messages, QStringList{"Cannot open! nothere.imw not found."});
    EXPECT_EQ(m_host.dialogFileName_, m_host.client + "/Sound/nothere.imw");
    EXPECT_EQ(m_host.selectedPath, before.selectedPath);
    EXPECT_EQ(m_host.selectedName, before.selectedName);
    EXPECT_EQ(m_host.oldCollection, "Seasons");
    EXPECT_EQ(m_host.navigations, before.navigations);
    EXPECT_EQ(entryNames(working()), (QStringList{"Content.ini", "Flavor.htm"}));

    // A folder is not a package either.
    EXPECT_EQ(select(kindLetter, m_host.client + "/Letter"), SelectOutcome::NotFound);
    EXPECT_EQ(m_host.messages.value(1), "Cannot open! Letter not found.");
}

TEST_F(SelectTest, AFileThatIsNotACabinetLeavesEmptyFieldsAndNoMessage)
{
    const QString good = package(kindLetter, "summer.imf");
    makePackage(good, {{"Content.ini", contentIni("Seasons", "Summer", "7")}, {"Flavor.htm", "<p>x</p>"}});
    ASSERT_EQ(select(kindLetter, good), SelectOutcome::Selected);

    const QString junk = package(kindLetter, "junk.imf");
    writeBytes(junk, "this is not a cabinet at all");
    EXPECT_EQ(select(kindLetter, junk), SelectOutcome::Selected);

    EXPECT_TRUE(m_host.messages.isEmpty());
    EXPECT_EQ(m_host.selectedPath, junk);
    EXPECT_TRUE(m_host.oldCollection.isEmpty());
    EXPECT_TRUE(m_host.oldTitle.isEmpty());
    EXPECT_TRUE(m_host.registryID.isEmpty());
    EXPECT_TRUE(entryNames(working()).isEmpty());
    EXPECT_EQ(m_host.previewTarget, working("Flavor.htm")); // missing: the engine's error page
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
        ASSERT_EQ(select(kindLetter, path), SelectOutcome::Selected);
        EXPECT_EQ(m_host.oldCollection, QString::fromUtf8("\xC3\x89t\xC3\xA9"));
        EXPECT_EQ(m_host.oldTitle, "Plage");
    }
}

TEST_F(SelectTest, ASoundNameSurvivesALaterLetter)
{
    const QString sound = package(kindSound, "jingle.imw");
    makePackage(sound, {{"Content.ini", contentIni("H", "J", "1", "[$\\]\r\nReplace=jingle.mid\r\n")},
                        {"jingle.mid", "MThd"}});
    const QString letter = package(kindLetter, "summer.imf");
    makePackage(letter, {{"Content.ini", contentIni("S", "S", "2", "[$\\]\r\nReplace=other.wav\r\n")}});

    ASSERT_EQ(select(kindSound, sound), SelectOutcome::Selected);
    ASSERT_EQ(select(kindLetter, letter), SelectOutcome::Selected);
    EXPECT_EQ(m_host.soundFileName, "jingle.mid");
}

// The mail client's own packages, where the shared samples are at hand.
TEST_F(SelectTest, TheSamplePackagesSelectAsTheirManifestSays)
{
    const QString samples = QStringLiteral(QUILLBOX_SHARED_DIR) + "/samples";
    QFile manifestFile(samples + "/manifest.json");
    if (!manifestFile.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no sample packages at " << samples.toStdString();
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
        m_host.soundFileName.clear();

        ASSERT_EQ(select(kind, path), SelectOutcome::Selected);

        EXPECT_EQ(m_host.oldCollection, ini["collection"].toString());
        EXPECT_EQ(m_host.oldTitle, ini["display"].toString());
        EXPECT_EQ(m_host.registryID, ini["id"].toString());
        if (kind == kindSound) {
            EXPECT_EQ(m_host.soundFileName, ini["replace"].toString());
        }
        QString preview = ini["preview"].toString();
        if (preview.startsWith("(program) "))
            preview = m_host.program + preview.mid(10);
        else if (preview == "(working folder itself)")
            preview = working();
        else
            preview = working(preview);
        EXPECT_EQ(m_host.previewTarget, preview);
        QStringList names;
        for (const QJsonValue &file : entry["entries"].toArray())
            names << file.toObject()["name"].toString();
        names.sort();
        EXPECT_EQ(entryNames(working()), names);
    }
}
