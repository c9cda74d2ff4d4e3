// The library's index against a collection that changes under it, two
// programs on one database, and the thumbnails it keeps where file
// managers look for them.
#include "fixturefiles.h"

#include "cabinet/cabfiles.h"
#include "content/library/batchactions.h"
#include "content/library/packageindex.h"
#include "content/library/thumbnailcache.h"
#include "platform/files/filenames.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <cstdio>

namespace {

using testfiles::writeBytes;

QByteArray contentIni(const QString &collection, const QString &title)
{
    // The ID follows from the title and lies between 0 and 99999, so packages with the same title
    // carry the same ID. The text is written as Latin-1, which limits the titles that survive
    // unchanged.
    return QStringLiteral("[General]\r\nCollection=%1\r\nDisplay=%2\r\nID=%3\r\n")
        .arg(collection, title)
        .arg(qHash(title) % 100000)
        .toLatin1();
}

// A package packed by the real component: a Content.ini and a picture.
void makePackage(const QString &path, const QString &collection, const QString &title, int pictureBytes = 2000)
{
    QTemporaryDir staging;
    // A failed ASSERT leaves only this helper, not the test that called it; the test then goes on
    // without the package.
    ASSERT_TRUE(staging.isValid());
    writeBytes(staging.filePath("Content.ini"), contentIni(collection, title));
    // The filler letter depends on the title's length: "Summer" has 6 letters, so its picture is
    // "GIF89a" followed by 2000 times 'g'.
    writeBytes(staging.filePath("picture.gif"), "GIF89a" + QByteArray(pictureBytes, char('a' + title.size() % 26)));
    // Creates the folders above the package, so a test may name a path such as
    // Letter/old/winter.IMF straight away.
    QDir().mkpath(QFileInfo(path).path());
    TCABFile builder;
    builder.CABFileContents()->AddFiles(staging.path() + "/*.*");
    builder.setCABFile(path);
    ASSERT_TRUE(builder.Compress());
}

// A file's modification time moved, as a copy from elsewhere or a second
// save within the same millisecond would not.
void age(const QString &path, int seconds)
{
    // ReadWrite does not truncate, so the contents stay as they are while the time is set.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Positive seconds lead into the past: age(path, 100) dates the file 100 seconds before now.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
}

// Gives each test a temporary folder of its own, which holds the packages as well as the database
// and is deleted with the fixture.
class PackageIndexTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    // Lies below path("cache"), the folder that TwoProgramsShareOneDatabase hands its programs as
    // XDG_CACHE_HOME; its last scan counts on opening the same file they filled.
    QString database() const { return path("cache/quillbox/library.sqlite"); }

    // Title by file name for every indexed package under the roots, with
    // "!" after the title of a damaged one.
    std::map<QString, QString> listed(content::PackageIndex &index, const QStringList &roots) const
    {
        // The map sorts by relative path, so a comparison does not depend on the order in which
        // the index lists its packages. A damaged package without a title shows as a bare "!".
        std::map<QString, QString> titles;
        for (const content::PackageFacts &facts : index.packages(roots))
            titles[QDir(m_dir.path()).relativeFilePath(facts.path)] = facts.title + (facts.damaged ? "!" : "");
        return titles;
    }

    QTemporaryDir m_dir;
};

// The steps form one story: each works on the files and the database the steps before it left
// behind, so they can't be reordered or dropped singly without changing the expected counts and
// lists.
TEST_F(PackageIndexTest, KeepsUpWithWhatHappensInItsFolders)
{
    const QStringList roots{path("Letter"), path("Sound")};
    makePackage(path("Letter/summer.imf"), "Seasons", "Summer");
    makePackage(path("Letter/old/winter.IMF"), "Seasons", "Winter");
    makePackage(path("Sound/bell.imw"), "Household", "Bell");
    writeBytes(path("Letter/notes.txt"), "not a package");

    // One change to the folders and what the next scan must report. The expected map is the whole
    // listing after the step, not just the difference.
    struct Step
    {
        const char *what;
        std::function<void()> change;
        int read; // packages read again
        int removed;
        std::map<QString, QString> expected;
    };
    // Entries go by path, so a rename counts as one package read and one removed, although the
    // bytes are the same.
    const std::vector<Step> steps{
        {"the first scan", [] {}, 3, 0,
         {{"Letter/old/winter.IMF", "Winter"}, {"Letter/summer.imf", "Summer"}, {"Sound/bell.imw", "Bell"}}},
        {"nothing changed", [] {}, 0, 0,
         {{"Letter/old/winter.IMF", "Winter"}, {"Letter/summer.imf", "Summer"}, {"Sound/bell.imw", "Bell"}}},
        {"added", [&] { makePackage(path("Letter/autumn.imf"), "Seasons", "Autumn"); }, 1, 0,
         {{"Letter/autumn.imf", "Autumn"}, {"Letter/old/winter.IMF", "Winter"}, {"Letter/summer.imf", "Summer"},
          {"Sound/bell.imw", "Bell"}}},
        {"changed",
         [&] {
             makePackage(path("Letter/summer.imf"), "Seasons", "Late Summer");
             age(path("Letter/summer.imf"), 100);
         },
         1, 0,
         {{"Letter/autumn.imf", "Autumn"}, {"Letter/old/winter.IMF", "Winter"}, {"Letter/summer.imf", "Late Summer"},
          {"Sound/bell.imw", "Bell"}}},
        {"renamed", [&] { ASSERT_TRUE(QFile::rename(path("Letter/autumn.imf"), path("Letter/fall.imf"))); }, 1, 1,
         {{"Letter/fall.imf", "Autumn"}, {"Letter/old/winter.IMF", "Winter"}, {"Letter/summer.imf", "Late Summer"},
          {"Sound/bell.imw", "Bell"}}},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(path("Letter/fall.imf"))); }, 0, 1,
         {{"Letter/old/winter.IMF", "Winter"}, {"Letter/summer.imf", "Late Summer"}, {"Sound/bell.imw", "Bell"}}},
        {"damaged: cut short",
         [&] {
             // Two thirds of the file remain, so its beginning is intact and the data breaks off:
             // 3000 bytes would become 2000.
             QFile file(path("Letter/old/winter.IMF"));
             ASSERT_TRUE(file.resize(file.size() * 2 / 3));
             // Must follow the resize, which as a write would set the modification time to now
             // again.
             age(file.fileName(), 50);
         },
         1, 0,
         {{"Letter/old/winter.IMF", "!"}, {"Letter/summer.imf", "Late Summer"}, {"Sound/bell.imw", "Bell"}}},
        {"damaged: no cabinet at all", [&] { writeBytes(path("Sound/noise.imw"), QByteArray(5000, 'x')); }, 1, 0,
         {{"Letter/old/winter.IMF", "!"}, {"Letter/summer.imf", "Late Summer"}, {"Sound/bell.imw", "Bell"},
          {"Sound/noise.imw", "!"}}},
        {"a folder that vanishes", [&] { ASSERT_TRUE(QDir(path("Sound")).removeRecursively()); }, 0, 2,
         {{"Letter/old/winter.IMF", "!"}, {"Letter/summer.imf", "Late Summer"}}},
    };

    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // The change comes before the index is opened. An ASSERT that fails inside it leaves only
        // the lambda, and the counts below are still checked.
        step.change();
        // Each scan in a program of its own: what one knows comes from the database.
        content::PackageIndex index(database());
        ASSERT_TRUE(index.isOpen()) << index.errorString().toStdString();
        const content::PackageIndex::ScanSummary summary = index.scan(roots);
        EXPECT_TRUE(summary.error.isEmpty()) << summary.error.toStdString();
        EXPECT_EQ(summary.read, step.read);
        EXPECT_EQ(summary.removed, step.removed);
        EXPECT_EQ(listed(index, roots), step.expected);
    }

    content::PackageIndex index(database());
    // After the last step two packages are left, and only the shortened winter.IMF is damaged;
    // noise.imw went with its folder.
    for (const content::PackageFacts &facts : index.packages(roots)) {
        if (facts.damaged) {
            EXPECT_FALSE(facts.problem.isEmpty()) << "a damaged package says why";
        }
    }
    // A folder outside the scan keeps its entries: another program may be
    // listing it.
    makePackage(path("Other/x.ims"), "Skins", "X");
    // The order matters: Other is indexed first, then the scan of the usual roots must leave its
    // entry alone. The total of 3 is winter.IMF, summer.imf and x.ims.
    index.scan({path("Other")});
    index.scan(roots);
    EXPECT_EQ(index.packages({path("Other")}).size(), 1);
    EXPECT_EQ(index.packages().size(), 3);
}

// A name in the Windows code page (no UTF-8) is indexed under a name that
// still opens the package; a link to a folder above is not followed, so the
// walk ends and nothing is listed twice.
TEST_F(PackageIndexTest, OddNamesAndLinksToFolders)
{
    const QString letters = path("Letter");
    makePackage(path("Letter/plain.imf"), "C", "Plain");
    // The byte 0xEB followed by a plain "l" is not valid UTF-8. Decoding gives the QString form
    // under which the index is expected to list the file.
    const QString odd = platform::decodeFileName(QFile::encodeName(letters) + "/No\xEBl.imf");
    ASSERT_TRUE(QFile::copy(path("Letter/plain.imf"), path("Letter/copy.imf")));
    // The C function takes the name as raw bytes, so the odd byte reaches the file system just as
    // encodeFileName returns it.
    ASSERT_EQ(::rename(QFile::encodeName(path("Letter/copy.imf")).constData(), platform::encodeFileName(odd).constData()), 0);
    // The link points to the folder that holds Letter itself, so a walk that followed it would go
    // through Letter/up/Letter/up and on.
    ASSERT_TRUE(QFile::link(m_dir.path(), path("Letter/up")));
    content::PackageIndex index(database());
    const content::PackageIndex::ScanSummary summary = index.scan({letters});
    EXPECT_EQ(summary.found, 2);
    const QList<content::PackageFacts> listed = index.packages({letters});
    ASSERT_EQ(listed.size(), 2);
    // Compares the decoded path exactly: the index must hand out the same string that
    // encodeFileName can turn back into the name on disk.
    const auto entry = std::find_if(listed.cbegin(), listed.cend(), [&](const auto &facts) { return facts.path == odd; });
    ASSERT_NE(entry, listed.cend());
    EXPECT_FALSE(entry->damaged) << entry->problem.toStdString();
    EXPECT_EQ(entry->title, "Plain");
}

TEST_F(PackageIndexTest, AnUnreadableDatabaseIsSetAsideAndMadeAnew)
{
    // No index has been opened yet, so the folder for the database has to be made by hand.
    QDir().mkpath(QFileInfo(database()).path());
    // An SQLite file starts with a fixed header text; this one starts with other words and goes on
    // with 5000 filler bytes.
    writeBytes(database(), QByteArray("this is no database ") + QByteArray(5000, '\x7f'));
    makePackage(path("Letter/a.imf"), "C", "A");
    content::PackageIndex index(database());
    ASSERT_TRUE(index.isOpen()) << index.errorString().toStdString();
    EXPECT_EQ(index.scan({path("Letter")}).read, 1);
    EXPECT_EQ(index.packages().size(), 1);
    // The old file is kept beside the new database under a longer name.
    EXPECT_TRUE(QFileInfo::exists(database() + ".unreadable"));
}

// Two programs at once on one database: each brings it up to date and lists
// the whole, neither sees the other's half-done work, neither fails.
TEST_F(PackageIndexTest, TwoProgramsShareOneDatabase)
{
    // Numbers are padded to two digits, p00 to p59, so order by name is order by number and entry
    // 7 is "Package 7". Unpadded, p15 would stand there, after p0, p1 and p10 to p14.
    for (int i = 0; i < 60; ++i)
        makePackage(path(QStringLiteral("Letter/p%1.imf").arg(i, 2, 10, QChar('0'))), "Batch",
                     QStringLiteral("Package %1").arg(i), 20000 + i * 100);
    // Cache, data and registry all point into the temporary folder, which keeps the programs off
    // the user's own files and makes both use one database.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CACHE_HOME", path("cache"));
    environment.insert("XDG_DATA_HOME", path("data"));
    environment.insert("QUILLBOX_REGISTRY", path("registry.reg"));
    const QString cli = QCoreApplication::applicationDirPath() + "/quillbox-cli";
    QProcess first, second;
    // Both are started before either is waited for; with start and wait in one loop they would run
    // one after the other and never meet.
    for (QProcess *program : {&first, &second}) {
        program->setProcessEnvironment(environment);
        program->start(cli, {"library", "--json", path("Letter")});
    }
    for (QProcess *program : {&first, &second}) {
        // The limit is two minutes for each program. The exit code and output are read only once
        // it has ended.
        ASSERT_TRUE(program->waitForFinished(120000));
        EXPECT_EQ(program->exitCode(), 0) << program->readAllStandardError().toStdString();
        const QJsonArray listed = QJsonDocument::fromJson(program->readAllStandardOutput()).array();
        ASSERT_EQ(listed.size(), 60);
        EXPECT_EQ(listed.at(7).toObject().value("title").toString(), "Package 7");
        EXPECT_EQ(listed.at(7).toObject().value("kind").toString(), "letter");
    }
    content::PackageIndex index(database());
    EXPECT_EQ(index.scan({path("Letter")}).read, 0) << "what the programs read is kept";
}

// The key the thumbnail cache names a file by, computed here without the
// code under test: the MD5 of its file URI, every byte outside the
// unreserved set (and "/") percent-encoded.
QString expectedThumbnailName(const QString &path)
{
    // An absolute path brings its own leading slash, so the URI begins with three.
    QByteArray uri = "file://";
    for (const char c : QFileInfo(path).absoluteFilePath().toUtf8()) {
        // Without the cast a byte above 127 could be negative, which isalnum does not allow and
        // which would spoil the hex digits.
        const auto byte = static_cast<unsigned char>(c);
        // The spelling must match to the letter, as the MD5 changes with it: hex digits are upper
        // case and padded to two, so "é" in UTF-8 becomes %C3%A9 and a blank %20.
        if (std::isalnum(byte) || std::strchr("-._~/", c))
            uri += c;
        else
            uri += '%' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
    }
    return QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
}

// Points this process's own cache folder into the temporary one, so the thumbnail functions called
// directly by the tests read and write there.
class ThumbnailCacheTest : public PackageIndexTest
{
protected:
    void SetUp() override
    {
        // Comes first, because path() below relies on the temporary folder checked here.
        PackageIndexTest::SetUp();
        m_previousCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", path("cache").toUtf8());
    }
    // A variable that was not set before comes back as an empty one, which the XDG rules treat the
    // same way.
    void TearDown() override { qputenv("XDG_CACHE_HOME", m_previousCache); }
    content::ThumbnailRequest request(const QString &package) const
    {
        // The thumbnailer is expected in the same folder as the test program.
        return {package, QCoreApplication::applicationDirPath() + "/quillbox-thumbnailer", false,
                content::ThumbnailSize::Normal};
    }
    QByteArray m_previousCache;
};

TEST_F(ThumbnailCacheTest, APictureLiesWhereFileManagersLookWithItsKeys)
{
    // A skin draws its own picture, with no web engine; the name has a
    // blank and letters beyond ASCII, which the URI encodes.
    const QString package = path("Été collection/Blue Sky.ims");
    QTemporaryDir staging;
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // Qt may lack a GIF writer; then save returns false and the same file name is filled with PNG
    // data instead.
    ASSERT_TRUE(picture.save(staging.filePath("Thumbnail.gif"), "GIF") || picture.save(staging.filePath("Thumbnail.gif"), "PNG"));
    writeBytes(staging.filePath("Content.ini"), contentIni("Skies", "Blue Sky"));
    QDir().mkpath(QFileInfo(package).path());
    // Packed here rather than by makePackage, which adds a picture.gif but no Thumbnail.gif.
    TCABFile builder;
    builder.CABFileContents()->AddFiles(staging.path() + "/*.*");
    builder.setCABFile(package);
    ASSERT_TRUE(builder.Compress());

    QString error;
    const QImage made = content::makeThumbnail(request(package), error);
    ASSERT_FALSE(made.isNull()) << error.toStdString();
    const QString expected = path("cache/thumbnails/normal/") + expectedThumbnailName(package);
    EXPECT_EQ(content::thumbnailPath(package), expected);
    ASSERT_TRUE(QFileInfo::exists(expected));
    // Reads the stored file without the cache's own functions, so the text keys are checked as
    // another program would find them.
    QImageReader reader(expected, "PNG");
    const QImage stored = reader.read();
    ASSERT_FALSE(stored.isNull());
    EXPECT_TRUE(stored.text("Thumb::URI").contains("%C3%89t%C3%A9%20collection/Blue%20Sky.ims"))
        << stored.text("Thumb::URI").toStdString();
    // The time is kept in whole seconds, so two saves within one second give the same value.
    EXPECT_EQ(stored.text("Thumb::MTime"), QString::number(QFileInfo(package).lastModified().toSecsSinceEpoch()));
    EXPECT_LE(std::max(stored.width(), stored.height()), 128);
    EXPECT_EQ(QFileInfo(expected).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0)
        << "thumbnails show what the user's files hold";
    EXPECT_FALSE(content::cachedThumbnail(package).isNull());

    // The package changes: the picture no longer counts.
    age(package, 3600);
    // Only the package's time has moved, by an hour; its bytes are unchanged. That alone must make
    // the stored picture stale.
    EXPECT_TRUE(content::cachedThumbnail(package).isNull());
}

TEST_F(ThumbnailCacheTest, AFailureIsRecordedAndNotTriedAgain)
{
    const QString package = path("Letter/broken.imf");
    QDir().mkpath(path("Letter"));
    // Starts with the cabinet signature, but the header fields after it are all zero.
    writeBytes(package, QByteArray("MSCF") + QByteArray(300, '\0'));
    QString error;
    EXPECT_TRUE(content::makeThumbnail(request(package), error).isNull());
    EXPECT_FALSE(QFileInfo::exists(content::thumbnailPath(package)));
    EXPECT_TRUE(content::thumbnailFailedBefore(package));
    EXPECT_TRUE(content::failedThumbnailPath(package).startsWith(path("cache/thumbnails/fail/quillbox-")));
    // Mended, it is tried again.
    makePackage(package, "C", "T");
    // Gives the mended package a time other than that of the broken one, so that the recorded
    // failure no longer applies to it.
    age(package, 10);
    EXPECT_FALSE(content::thumbnailFailedBefore(package));
}

} // namespace

namespace {

// Extract of many packages: each into a folder of its own named after it,
// so that two packages' same-named pictures never meet, and nothing that
// was in the target folder before is replaced.
TEST_F(PackageIndexTest, ExtractKeepsEachPackagesPicturesApart)
{
    // Both packages get a sun.gif with different bytes, so a mix-up shows in the contents.
    // Flavor.htm and Content.ini are there to be left out of the extract.
    const auto package = [&](const QString &where, const QByteArray &picture) {
        QTemporaryDir staging;
        writeBytes(staging.filePath("Content.ini"), contentIni("C", "T"));
        writeBytes(staging.filePath("sun.gif"), picture);
        writeBytes(staging.filePath("Flavor.htm"), "<HTML></HTML>");
        QDir().mkpath(QFileInfo(where).path());
        TCABFile builder;
        builder.CABFileContents()->AddFiles(staging.path() + "/*.*");
        builder.setCABFile(where);
        ASSERT_TRUE(builder.Compress());
    };
    package(path("Letter/summer.imf"), "GIF89a letter");
    package(path("Ecard/Summer.imf"), "GIF89a ecard");
    const QString target = path("out");
    // The folder that summer.imf would take by its own name is already in use, with a picture of
    // the same name in it.
    QDir().mkpath(target + "/summer");
    writeBytes(target + "/summer/sun.gif", "already here");

    const content::BatchOutcome first = content::extractIntoSubFolder(path("Letter/summer.imf"), 0, target);
    const content::BatchOutcome second = content::extractIntoSubFolder(path("Ecard/Summer.imf"), 1, target);
    EXPECT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    EXPECT_EQ(first.written, target + "/summer (2)");
    // Names are compared without regard to case: "Summer" counts as taken by "summer", and (2)
    // went to the first package, so this one gets (3) but keeps its own capital.
    EXPECT_EQ(second.written, target + "/Summer (3)");
    EXPECT_EQ(testfiles::readBytes(target + "/summer/sun.gif"), "already here");
    EXPECT_EQ(testfiles::readBytes(target + "/summer (2)/sun.gif"), "GIF89a letter");
    EXPECT_EQ(testfiles::readBytes(target + "/Summer (3)/sun.gif"), "GIF89a ecard");
    EXPECT_EQ(testfiles::entryNames(target + "/summer (2)"), QStringList{"sun.gif"}) << "pictures only";

    // A damaged package leaves no folder behind and says why.
    writeBytes(path("Letter/broken.imf"), QByteArray("MSCF") + QByteArray(100, '\0'));
    const content::BatchOutcome broken = content::extractIntoSubFolder(path("Letter/broken.imf"), 0, target);
    EXPECT_FALSE(broken.error.isEmpty());
    // The folder must be missing after a failed extract, not merely empty.
    EXPECT_FALSE(QFileInfo::exists(target + "/broken"));
}

} // namespace
