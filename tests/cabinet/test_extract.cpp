// Listing and extracting through the real cabinet module, on cabinets made
// here with every field under the test's control.
#include "cabinet/cabfiles.h"
#include "cabinettestsupport.h"
#include "cablib/fdi/cabcraft.h"
#include "doubles/capturingcabinetmessages.h"
#include "platform/cabinet/fdifci.h"
#include "sharedfolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

using namespace cabtest;

namespace {

cabcraft::File file(const std::string &name, const std::string &data, uint16_t attribs = 0x20)
{
    cabcraft::File f(name, data);
    f.attribs = attribs;
    return f;
}

std::string cabinetOf(std::vector<cabcraft::File> files, uint16_t compression = cabcraft::kMszip)
{
    cabcraft::Cabinet cab;
    cab.folders[0].compression = compression;
    cab.files = std::move(files);
    return cabcraft::build(cab);
}

// 2004-06-21 09:30:00, cabcraft's default stamp.
const QDateTime kStoredStamp(QDate(2004, 6, 21), QTime(9, 30, 0), Qt::LocalTime);

class Extraction : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        cabinet = m_dir.path() + "/package.cab";
        target = m_dir.path() + "/target";
        cab.setCABFile(cabinet);
    }

    QString path(const QString &name) const { return m_dir.path() + "/" + name; }

    QTemporaryDir m_dir;
    QString cabinet;
    QString target;
    TCABFile cab;
    CapturingCabinetMessages messages;
};

} // namespace

TEST_F(Extraction, ListsNamesSizesAndStampsInCabinetOrder)
{
    cabcraft::File zero = file("zero.txt", "z");
    zero.date = 0;
    zero.time = 0;
    cabcraft::File odd = file("odd.txt", "o");
    odd.date = 0x30D5;
    odd.time = 0x4BC0 | 0x1F; // 62 seconds: not a time
    writeCabinet(cabinet, cabinetOf({file("b\\second.bin", std::string(70000, 'x')), file("a.txt", "hello"), zero, odd}));

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    for (int pass = 0; pass < 2; ++pass) // the second pass replaces the list
        cab.ReadContents();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    ASSERT_EQ(cab.CABFileContents()->Count(), 4);
    const TCABFileEntry *first = cab.CABFileContents()->Items(0);
    EXPECT_EQ(first->Name, "b\\second.bin");
    EXPECT_EQ(first->Size, 70000);
    EXPECT_EQ(first->DateTime, kStoredStamp);
    EXPECT_TRUE(first->RelPath.isEmpty());
    EXPECT_EQ(cab.CABFileContents()->Items(1)->Name, "a.txt");
    EXPECT_EQ(cab.CABFileContents()->Items(1)->Size, 5);
    const QDateTime listed = cab.CABFileContents()->Items(2)->DateTime;
    EXPECT_TRUE(listed >= before && listed <= after) << listed.toString().toStdString();
    EXPECT_FALSE(cab.CABFileContents()->Items(3)->DateTime.isValid());
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(messages.messages.empty());
}

// Stored folders land under the target with either separator, with or
// without a trailing "/", the target and its parents created on demand, and
// relative to the current directory when there is no target.
TEST_F(Extraction, WritesStoredFoldersUnderTheTarget)
{
    writeCabinet(cabinet, cabinetOf({file("images\\a.gif", "GIF"), file("sounds/b.wav", "RIFF"), file("top.htm", "<p>")}));
    struct Row
    {
        QString targetPath;
        QString expectedRoot;
        bool fromCurrentDirectory;
    };
    const Row rows[] = {
        {target, target, false},
        {target + "/", target, false},
        {path("deep/missing/parents"), path("deep/missing/parents"), false},
        {"", path("cwd"), true},
    };
    for (const Row &row : rows) {
        QDir().mkpath(path("cwd"));
        CurrentDirectory cwd(row.fromCurrentDirectory ? path("cwd") : QDir::currentPath());
        cab.setTargetPath(row.targetPath);
        EXPECT_TRUE(cab.Decompress()) << row.targetPath.toStdString();
        EXPECT_EQ(filesBelow(row.expectedRoot), (QStringList{"images/a.gif", "sounds/b.wav", "top.htm"}));
        EXPECT_EQ(readFile(row.expectedRoot + "/images/a.gif"), "GIF");
        EXPECT_EQ(modified(row.expectedRoot + "/sounds/b.wav"), kStoredStamp);
    }
    EXPECT_EQ(ActiveCABFile, &cab);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Extraction, StoredTextOfNamesBecomesUtf8OnDisk)
{
    writeCabinet(cabinet, cabinetOf({file("Gr\xF6\xDF" "e \x80.txt", "1252"), file("\xE5\x90\x8D.txt", "utf8", 0xA0)}));
    cab.setTargetPath(target);
    ASSERT_TRUE(cab.Decompress());
    EXPECT_EQ(filesBelow(target), (QStringList{QString::fromUtf8("Größe €.txt"), QString::fromUtf8("名.txt")}));
    cab.ReadContents();
    ASSERT_EQ(cab.CABFileContents()->Count(), 2);
    EXPECT_EQ(cab.CABFileContents()->Items(0)->Name, QString::fromUtf8("Größe €.txt"));
}

TEST_F(Extraction, OverwriteAllowedRefusedAndUnasked)
{
    writeCabinet(cabinet, cabinetOf({file("dir/old.txt", "new content"), file("fresh.txt", "fresh")}));
    enum class Handler { None, Allow, Refuse };
    for (Handler handler : {Handler::None, Handler::Allow, Handler::Refuse}) {
        QDir(target).removeRecursively();
        QDir().mkpath(target + "/dir");
        writeFile(target + "/dir/old.txt", "old");
        QStringList asked;
        QStringList progressed;
        cab.setOnOverWriteFile(nullptr);
        if (handler != Handler::None)
            cab.setOnOverWriteFile([&](TCABFile *sender, QString name, bool &allow) {
                EXPECT_EQ(sender, &cab);
                EXPECT_TRUE(allow);
                asked << name;
                allow = handler == Handler::Allow;
            });
        cab.setOnDecompressProgress([&](TCABFile *, QString name, int32_t, int32_t) { progressed << name; });
        cab.setTargetPath(target);
        EXPECT_TRUE(cab.Decompress());
        const bool replaced = handler != Handler::Refuse;
        EXPECT_EQ(readFile(target + "/dir/old.txt"), replaced ? "new content" : "old");
        EXPECT_EQ(readFile(target + "/fresh.txt"), "fresh");
        EXPECT_EQ(asked, handler == Handler::None ? QStringList{} : QStringList{target + "/dir/old.txt"});
        progressed.removeDuplicates();
        EXPECT_EQ(progressed, replaced ? (QStringList{"dir/old.txt", "fresh.txt"}) : QStringList{"fresh.txt"});
    }
}

// A target that can be neither deleted nor replaced stops the copy there:
// for us that is a file nobody may write to (the read-only attribute binds
// every user, root included), or a folder of the target's name.
TEST_F(Extraction, UnreplaceableTargetStopsTheExtraction)
{
    writeCabinet(cabinet, cabinetOf({file("first.txt", "1"), file("blocked", "2"), file("last.txt", "3")}));
    for (const bool folder : {false, true}) {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        if (folder) {
            QDir().mkpath(target + "/blocked");
            writeFile(target + "/blocked/keep", "k");
        } else {
            writeFile(target + "/blocked", "old");
            ::chmod(QFile::encodeName(target + "/blocked").constData(), 0444);
        }
        cab.setTargetPath(target);
        EXPECT_FALSE(cab.Decompress());
        EXPECT_EQ(readFile(target + "/first.txt"), "1");
        EXPECT_FALSE(QFileInfo::exists(target + "/last.txt"));
        EXPECT_EQ(readFile(target + (folder ? "/blocked/keep" : "/blocked")), folder ? "k" : "old");
        ::chmod(QFile::encodeName(target + "/blocked").constData(), 0755);
    }
}

TEST_F(Extraction, ZeroStampBecomesTheMomentOfExtraction)
{
    cabcraft::File zero = file("zero.txt", "z");
    zero.date = 0;
    zero.time = 0;
    writeCabinet(cabinet, cabinetOf({zero}));
    cab.setTargetPath(target);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(cab.Decompress());
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    const QDateTime stamp = modified(target + "/zero.txt");
    EXPECT_TRUE(stamp >= before && stamp <= after);
}

// pos rises piece by piece to each file's size; tot stays that size.
TEST_F(Extraction, ProgressPerFileRisesToItsSize)
{
    for (const uint16_t compression : {cabcraft::kStored, cabcraft::kMszip}) {
        writeCabinet(cabinet, cabinetOf({file("big.bin", std::string(3000000, 'b')), file("small.txt", "12345")}, compression));
        std::map<QString, std::vector<std::pair<int32_t, int32_t>>> seen;
        cab.setOnDecompressProgress([&](TCABFile *sender, QString name, int32_t pos, int32_t tot) {
            EXPECT_EQ(sender, &cab);
            seen[name].emplace_back(pos, tot);
        });
        cab.setTargetPath(target);
        ASSERT_TRUE(cab.Decompress());
        const std::map<QString, int32_t> sizes{{"big.bin", 3000000}, {"small.txt", 5}};
        ASSERT_EQ(seen.size(), 2u);
        for (const auto &[name, events] : seen) {
            int32_t last = 0;
            for (const auto &[pos, tot] : events) {
                EXPECT_GT(pos, last) << name.toStdString();
                EXPECT_EQ(tot, sizes.at(name));
                last = pos;
            }
            EXPECT_EQ(last, sizes.at(name));
        }
    }
}

// Whatever the stored names say, nothing is written outside the target; the
// refused names are skipped, the rest extracted, and the user told once.
TEST_F(Extraction, NamesLeavingTheTargetAreRefused)
{
    const QString outside = path("outside");
    QDir().mkpath(outside);
    const std::string absolute = outside.toStdString() + "/abs.txt";
    const std::string hostile[] = {"../x1",      "..\\x2",   "a/../../x3",       "a\\..\\..\\x4", absolute,
                                   "/tmp/x5",   "C:\\x6",   "C:x7",             "\\\\server\\x8", "a/..",
                                   "dir/",      "./../x9"};
    std::vector<cabcraft::File> files{file("good/one.txt", "1")};
    for (const std::string &name : hostile)
        files.push_back(file(name, "evil"));
    files.push_back(file("a/../kept.txt", "2"));
    writeCabinet(cabinet, cabinetOf(files));

    QDir().mkpath(target + "/a");
    CurrentDirectory cwd(target + "/a");
    for (const QString &targetPath : {target, QString()}) {
        cab.setTargetPath(targetPath);
        messages.messages.clear();
        EXPECT_TRUE(cab.Decompress());
        const QString root = targetPath.isEmpty() ? target + "/a" : target;
        EXPECT_EQ(readFile(root + "/good/one.txt"), "1");
        EXPECT_EQ(readFile(root + "/kept.txt"), "2");
        EXPECT_EQ(filesBelow(outside), QStringList{});
        EXPECT_EQ(filesBelow(m_dir.path()).filter(QRegularExpression("(^|/)x\\d$")), QStringList{});
        EXPECT_FALSE(QFileInfo::exists("/tmp/x5"));
        ASSERT_EQ(messages.messages.size(), 1u);
        for (const std::string &name : hostile)
            EXPECT_TRUE(messages.messages[0].text.contains(QString::fromStdString(name))) << name;
        EXPECT_FALSE(messages.messages[0].text.contains("kept.txt"));
    }
}

// A name inside the target as text may still lead outside on disk, through a
// folder below the target that is a link (to a folder elsewhere, or to one
// that is not there): such an entry is refused like a name leaving the
// target, and nothing is written through the link.  The target itself may
// be a link, as the user chose it.
TEST_F(Extraction, NamesThroughALinkBelowTheTargetAreRefused)
{
    const QString outside = path("outside");
    QDir().mkpath(outside);
    writeCabinet(cabinet, cabinetOf({file("images\\a.gif", "evil"), file("deep\\er\\b.gif", "evil"),
                                     file("dangling\\c.gif", "evil"), file("kept.txt", "kept"),
                                     file("real\\d.gif", "good")}));
    QDir().mkpath(target + "/deep");
    QDir().mkpath(target + "/real");
    ASSERT_TRUE(QFile::link(outside, target + "/images"));
    ASSERT_TRUE(QFile::link(outside, target + "/deep/er"));
    ASSERT_TRUE(QFile::link(path("nowhere"), target + "/dangling"));
    const QString linkedTarget = path("linked-target");
    ASSERT_TRUE(QFile::link(target, linkedTarget));
    cab.setTargetPath(linkedTarget);

    EXPECT_TRUE(cab.Decompress());

    EXPECT_EQ(filesBelow(outside), QStringList{});
    EXPECT_FALSE(QFileInfo::exists(path("nowhere")));
    EXPECT_EQ(readFile(target + "/kept.txt"), "kept");
    EXPECT_EQ(readFile(target + "/real/d.gif"), "good");
    EXPECT_EQ(cab.NotExtracted(), (QStringList{"images\\a.gif", "deep\\er\\b.gif", "dangling\\c.gif"}));
    ASSERT_EQ(messages.messages.size(), 1u);
    for (const char *name : {"images", "deep", "dangling"})
        EXPECT_TRUE(messages.messages[0].text.contains(name)) << name;
    EXPECT_TRUE(messages.messages[0].text.contains("link"));
}

TEST_F(Extraction, DuplicateNamesKeepTheLastCopy)
{
    writeCabinet(cabinet, cabinetOf({file("dup.txt", "first"), file("DIR\\dup.txt", "x"), file("dup.txt", "second")}));
    cab.setTargetPath(target);
    EXPECT_TRUE(cab.Decompress());
    EXPECT_EQ(readFile(target + "/dup.txt"), "second");
    cab.ReadContents();
    EXPECT_EQ(cab.CABFileContents()->Count(), 3);
}

// Damage in the second folder: the first folder's file stays, the damaged
// file is not left behind half-written, and nothing crashes.
TEST_F(Extraction, DamagedDataFailsTheExtraction)
{
    cabcraft::Cabinet base;
    base.folders = {cabcraft::Folder{}, cabcraft::Folder{}};
    const std::string data = cabcraft::incompressible(90000, 12345);
    base.files = {file("intact.txt", "intact"), file("damaged.bin", data)};
    base.files[1].folder = 1;
    cabcraft::Layout layout;
    const std::string good = cabcraft::build(base, &layout);
    const size_t secondBlock = layout.blocks[1][1];
    ASSERT_LT(secondBlock + 200, good.size());

    struct Row
    {
        const char *what;
        std::string bytes;
        int libraryError;
    };
    std::string badChecksum = good;
    badChecksum[secondBlock + 20] ^= 0x55;
    std::string garbage = good;
    for (size_t i = secondBlock + 10; i < secondBlock + 200; ++i)
        garbage[i] = static_cast<char>(i * 7);
    cabcraft::reseal(garbage, secondBlock);
    const Row rows[] = {
        {"bad checksum", badChecksum, FDIERROR_CORRUPT_CABINET},
        {"garbage deflate data", garbage, FDIERROR_MDI_FAIL},
        {"truncated", good.substr(0, secondBlock + 100), FDIERROR_CORRUPT_CABINET},
    };
    for (const Row &row : rows) {
        QDir(target).removeRecursively();
        writeCabinet(cabinet, row.bytes);
        cab.setTargetPath(target);
        EXPECT_FALSE(cab.Decompress()) << row.what;
        EXPECT_EQ(filesBelow(target), QStringList{"intact.txt"}) << row.what;
        // The reason is kept for callers that must say what went wrong.
        EXPECT_EQ(cab.LastFailure(), TCABFile::Failure::LibraryError) << row.what;
        EXPECT_EQ(cab.LastLibraryError(), row.libraryError) << row.what;
        EXPECT_TRUE(cab.ErrorString().startsWith("Cannot read \"package.cab\": ")) << row.what;
    }
    writeCabinet(cabinet, good);
    EXPECT_TRUE(cab.Decompress());
    EXPECT_EQ(cab.LastFailure(), TCABFile::Failure::None);
    EXPECT_EQ(cab.ErrorString(), QString());
    EXPECT_TRUE(messages.messages.empty());
}

// Missing file, no cabinet, no module, a module without FDI: the list stays
// empty, Decompress says false, nothing is written and nothing shown.
TEST_F(Extraction, UnreadableCabinetOrMissingLibraryGivesEmptyResults)
{
    writeCabinet(path("real.cab"), cabinetOf({file("a.txt", "a")}));
    writeFile(path("text.cab"), "this is not a cabinet at all");
    writeFile(path("empty.cab"), "");
    QDir().mkpath(path("lib"));
    ASSERT_TRUE(QFile::copy(realModule(), path("lib/cabinet.so")));
    ASSERT_TRUE(QFile::rename(path("lib/cabinet.so"), path("lib/cabinet.so.away")));

    struct Row
    {
        QString cabinet;
        QString module;
        TCABFile::Failure failure;
    };
    const Row rows[] = {
        {path("missing.cab"), "", TCABFile::Failure::CannotOpen},
        {path("text.cab"), "", TCABFile::Failure::NotCabinet},
        {path("empty.cab"), "", TCABFile::Failure::NotCabinet},
        {path("real.cab"), path("lib/cabinet.so"), TCABFile::Failure::LibraryMissing},
        {path("real.cab"), stubModule(), TCABFile::Failure::LibraryMissing},
    };
    for (const Row &row : rows) {
        TCABFile probe;
        probe.setCABFile(row.cabinet);
        probe.setLibraryPath(row.module);
        probe.setTargetPath(target);
        probe.CABFileContents()->Add()->Name = "stale";
        probe.ReadContents();
        EXPECT_EQ(probe.CABFileContents()->Count(), 0) << row.cabinet.toStdString();
        EXPECT_FALSE(probe.Decompress()) << row.cabinet.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(probe.LastFailure(), row.failure) << row.cabinet.toStdString();
        EXPECT_FALSE(probe.ErrorString().isEmpty()) << row.cabinet.toStdString();
    }
    EXPECT_TRUE(messages.messages.empty());

    // The same cabinet with the module in place: the rows above failed for
    // the reason they name.
    ASSERT_TRUE(QFile::rename(path("lib/cabinet.so.away"), path("lib/cabinet.so.2")));
    cab.setCABFile(path("real.cab"));
    cab.setLibraryPath(path("lib/cabinet.so.2"));
    cab.setTargetPath(target);
    EXPECT_TRUE(cab.Decompress());
}

// An event handler's exception leaves Decompress after the library is done,
// and the file it interrupted is not left half-written.
TEST_F(Extraction, HandlerExceptionPropagatesAfterTheCopyStops)
{
    writeCabinet(cabinet, cabinetOf({file("ok.txt", "ok"), file("big.bin", std::string(80000, 'q'))}));
    cab.setOnDecompressProgress([](TCABFile *, QString name, int32_t, int32_t) {
        if (name == "big.bin")
            throw std::runtime_error("stop");
    });
    cab.setTargetPath(target);
    EXPECT_THROW(cab.Decompress(), std::runtime_error);
    EXPECT_EQ(filesBelow(target), QStringList{"ok.txt"});
}

// The mail client's own packages: every entry listed with its size and stamp,
// and extracted with the manifest's bytes.
TEST(SamplePackages, ListAndExtractAsTheManifestSays)
{
    const QString samples = QStringLiteral(QUILLBOX_SHARED_DIR "/samples");
    QFile manifestFile(samples + "/manifest.json");
    QUILLBOX_REQUIRE_SHARED(manifestFile.open(QIODevice::ReadOnly), "no sample packages here");
    const QJsonArray packages = QJsonDocument::fromJson(manifestFile.readAll()).object()["packages"].toArray();
    ASSERT_FALSE(packages.isEmpty());
    CapturingCabinetMessages messages;
    for (const QJsonValue &value : packages) {
        const QJsonObject package = value.toObject();
        const QString name = package["path"].toString();
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        TCABFile cab;
        cab.setCABFile(samples + "/" + name);
        cab.ReadContents();
        const QJsonArray entries = package["entries"].toArray();
        ASSERT_EQ(cab.CABFileContents()->Count(), entries.size()) << name.toStdString();
        for (int i = 0; i < entries.size(); ++i) {
            const QJsonObject entry = entries[i].toObject();
            const TCABFileEntry *listed = cab.CABFileContents()->Items(i);
            EXPECT_EQ(listed->Name, entry["name"].toString()) << name.toStdString();
            EXPECT_EQ(listed->Size, entry["size"].toInt());
            EXPECT_EQ(listed->DateTime.toString("yyyy-MM-dd HH:mm:ss"), entry["date_time"].toString());
        }
        cab.setTargetPath(dir.path());
        EXPECT_TRUE(cab.Decompress()) << name.toStdString();
        for (const QJsonValue &e : entries) {
            QString stored = e.toObject()["name"].toString();
            stored.replace('\\', '/');
            const QByteArray md5 = QCryptographicHash::hash(readFile(dir.path() + "/" + stored), QCryptographicHash::Md5).toHex();
            EXPECT_EQ(md5, e.toObject()["md5"].toString().toLatin1()) << name.toStdString() << " " << stored.toStdString();
        }
    }
    EXPECT_TRUE(messages.messages.empty());
}

// Names that differ only in letter case are one name, as on Windows where the
// packages are made: the later entry replaces the earlier through the
// overwrite rules, and folders are shared.
TEST_F(Extraction, NamesDifferingOnlyInCaseAreOneFile)
{
    struct Row
    {
        const char *why;
        std::vector<cabcraft::File> files;
        bool allowOverwrite;
        std::map<QString, QByteArray> expected;
        QStringList asked; // the existing files OnOverWriteFile was asked about
    };
    const Row rows[] = {
        {"the later copy wins", {file("Flavor.htm", "first"), file("FLAVOR.HTM", "second")}, true,
         {{"FLAVOR.HTM", "second"}}, {"Flavor.htm"}},
        {"refused: the earlier copy stays", {file("Flavor.htm", "first"), file("flavor.HTM", "second")}, false,
         {{"Flavor.htm", "first"}}, {"Flavor.htm"}},
        {"folders are shared", {file("images\\a.gif", "a"), file("IMAGES\\b.gif", "b"), file("Images/A.GIF", "c")},
         true, {{"images/A.GIF", "c"}, {"images/b.gif", "b"}}, {"images/a.gif"}},
        {"non-ASCII letters", {file("\xC9t\xE9.txt", "first"), file("\xC9T\xC9.TXT", "second")}, true,
         {{QString::fromUtf8("ÉTÉ.TXT"), "second"}}, {QString::fromUtf8("Été.txt")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why);
        QDir(target).removeRecursively();
        writeCabinet(cabinet, cabinetOf(row.files));
        QStringList asked;
        cab.setOnOverWriteFile([&](TCABFile *, QString name, bool &allow) {
            asked << QDir(target).relativeFilePath(name);
            allow = row.allowOverwrite;
        });
        cab.setTargetPath(target);
        EXPECT_TRUE(cab.Decompress());
        QStringList names;
        for (const auto &[name, bytes] : row.expected) {
            names << name;
            EXPECT_EQ(readFile(target + "/" + name), bytes) << name.toStdString();
        }
        names.sort();
        EXPECT_EQ(filesBelow(target), names);
        EXPECT_EQ(asked, row.asked);
        EXPECT_TRUE(cab.NotExtracted().isEmpty());
    }
}

// Windows cannot store control characters in a name: they are written as
// "_", and the warning names each such file in a form that shows them.
TEST_F(Extraction, ControlCharactersInNamesBecomeUnderscores)
{
    writeCabinet(cabinet, cabinetOf({file("a\rb.txt", "cr"), file("line\nfeed.txt", "lf"), file("esc\x1B.gif", "esc"),
                                     file("\x01start", "soh"), file("dir\x02\\x.txt", "stx"), file("plain.txt", "ok")}));
    cab.setTargetPath(target);
    EXPECT_TRUE(cab.Decompress());
    EXPECT_EQ(filesBelow(target), (QStringList{"_start", "a_b.txt", "dir_/x.txt", "esc_.gif", "line_feed.txt",
                                               "plain.txt"}));
    EXPECT_EQ(readFile(target + "/line_feed.txt"), "lf");
    ASSERT_EQ(messages.messages.size(), 1u);
    const QString text = messages.messages[0].text;
    EXPECT_EQ(messages.messages[0].caption, "Warning");
    for (const char *shown : {"\"a\u240Db.txt\"", "\"line\u240Afeed.txt\"", "\"esc\u241B.gif\"", "\"\u2401start\"",
                              "\"dir\u2402\\x.txt\"", "\"dir_/x.txt\""})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << " in " << text.toStdString();
    EXPECT_FALSE(text.contains('\r'));
    EXPECT_FALSE(text.contains("plain.txt"));
    EXPECT_TRUE(cab.NotExtracted().isEmpty()) << "renamed files are extracted";
}

// Thousands of refused names still give a box that fits on the screen; the
// warning names the package it was told, and an empty stored name is called
// what it is.
TEST_F(Extraction, TheNamesWarningIsBoundedAndNamesThePackage)
{
    std::vector<cabcraft::File> files{file("", "empty"), file("good.txt", "ok")};
    for (int i = 0; i < 3000; ++i)
        files.push_back(file("../escape" + std::to_string(i), "x"));
    writeCabinet(cabinet, cabinetOf(files, cabcraft::kStored));
    cab.setTargetPath(target);
    cab.setDisplayName("summer.imf");
    cab.ReadContents();
    EXPECT_TRUE(cab.Decompress());

    ASSERT_EQ(messages.messages.size(), 1u);
    const QString text = messages.messages[0].text;
    const QStringList lines = text.split('\n');
    EXPECT_LE(lines.size(), 23) << "a box of thousands of lines runs off the screen";
    EXPECT_TRUE(lines.first().contains("\"summer.imf\"")) << lines.first().toStdString();
    EXPECT_FALSE(text.contains("package.cab"));
    EXPECT_TRUE(lines.contains("an empty name: not extracted, as it names no file")) << text.toStdString();
    EXPECT_EQ(lines.last(), "and 2981 more.");
    EXPECT_EQ(readFile(target + "/good.txt"), "ok");
    EXPECT_EQ(cab.NotExtracted().size(), 3001);
    EXPECT_EQ(cab.NotExtracted().first(), QString());
}

// What a damaged cabinet did not yield is named, so the caller can tell the
// user and refuse to treat the rest as the whole.
TEST_F(Extraction, TheEntriesNotExtractedAreNamed)
{
    cabcraft::Cabinet base;
    base.folders = {cabcraft::Folder{cabcraft::kStored}, cabcraft::Folder{}};
    const std::string noise = cabcraft::incompressible(90000, 99);
    base.files = {file("first.txt", "1"), file("big.bin", noise), file("last.txt", "3")};
    base.files[1].folder = 1;
    base.files[2].folder = 1;
    cabcraft::Layout layout;
    std::string bytes = cabcraft::build(base, &layout);
    bytes.resize(layout.blocks[1][1] + 50);
    writeCabinet(cabinet, bytes);
    cab.setTargetPath(target);

    cab.ReadContents();
    EXPECT_FALSE(cab.Decompress());
    EXPECT_EQ(cab.NotExtracted(), (QStringList{"big.bin", "last.txt"}));
    EXPECT_EQ(filesBelow(target), QStringList{"first.txt"});
    EXPECT_EQ(cab.LastFailure(), TCABFile::Failure::LibraryError);

    // Without the list of the same cabinet, only what was begun is known.
    cab.CABFileContents()->Clear();
    cab.setCABFile(cabinet + ".copy");
    QFile::copy(cabinet, cabinet + ".copy");
    EXPECT_FALSE(cab.Decompress());
    EXPECT_EQ(cab.NotExtracted(), QStringList{"big.bin"});
}

// A package may unpack to so much, and so many files; one that would go
// beyond is stopped before the first file too many, and the caller gets a
// false result with the reason in words, never an exception.  The limits are lowered here so the packages stay small.
TEST_F(Extraction, PackageBeyondTheLimitsIsStoppedWithAMessage)
{
    const TCABFile::ExtractionLimits defaults = cab.extractionLimits();
    EXPECT_EQ(defaults.bytes, int64_t{1} << 30);
    EXPECT_EQ(defaults.files, 10000);
    const struct {
        const char *why;
        TCABFile::ExtractionLimits limits;
        int written;
        const char *message; // empty when the package is within the limits
    } rows[] = {
        {"within both", {1000, 4}, 4, ""},
        {"one file too many", {1000, 3}, 3, "more than 3 files"},
        {"too many bytes", {650, 10}, 2, "more than 650 bytes"},
    };
    cab.setTargetPath(target);
    for (const auto &row : rows) {
        QDir(target).removeRecursively();
        writeCabinet(cabinet, cabinetOf({file("a.txt", std::string(300, 'a')), file("b.txt", std::string(300, 'b')),
                                         file("c.txt", std::string(300, 'c')), file("d.txt", "d")}));
        cab.setExtractionLimits(row.limits);
        bool done = false;
        EXPECT_NO_THROW(done = cab.Decompress()) << row.why;
        // The limits belong to this component alone.
        EXPECT_EQ(TCABFile().extractionLimits().files, defaults.files);
        EXPECT_EQ(filesBelow(target).size(), row.written) << row.why;
        const QString error = cab.ErrorString();
        if (*row.message) {
            EXPECT_FALSE(done) << row.why;
            EXPECT_EQ(cab.LastFailure(), TCABFile::Failure::Aborted) << row.why;
            EXPECT_TRUE(error.startsWith("\"package.cab\" was not unpacked completely")) << error.toStdString();
            EXPECT_TRUE(error.contains(row.message)) << error.toStdString();
        } else {
            EXPECT_TRUE(done) << row.why;
            EXPECT_EQ(cab.LastFailure(), TCABFile::Failure::None) << row.why;
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
    }
}

// A file record marked as continuing into a next cabinet, in a cabinet that
// names none, with a size of 2 GB: the listing never shows a negative size;
// the package is reported as damaged.
TEST_F(Extraction, ContinuedFileOfHugeSizeIsNeverListedNegative)
{
    cabcraft::Cabinet recipe;
    recipe.files = {file("own.txt", "own"), file("cont.txt", "part")};
    recipe.files[1].storedFolderIndex = 0xFFFE;
    cabcraft::Layout layout;
    std::string bytes = cabcraft::build(recipe, &layout);
    cabcraft::put32(bytes, layout.fileRecords[1], 0x80000000u);
    writeCabinet(cabinet, bytes);
    cab.ReadContents();
    for (int i = 0; i < cab.CABFileContents()->Count(); ++i)
        EXPECT_GE(cab.CABFileContents()->Items(i)->Size, 0);
    EXPECT_EQ(cab.LastFailure(), TCABFile::Failure::LibraryError);
    EXPECT_EQ(cab.LastLibraryError(), FDIERROR_CORRUPT_CABINET);
}
