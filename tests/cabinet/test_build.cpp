// Building cabinets: round trips through our reader and cabextract, stored
// names, progress, and every way a build can fail.
#include "cabinet/cabfiles.h"
#include "cabinettestsupport.h"
#include "doubles/capturingcabinetmessages.h"
#include "platform/platformerror.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace cabtest;

namespace {

// Builds repeatable test data: the same seed and size give the same bytes. Positions 0, 3, 6 and
// so on hold a random byte, the others a letter from a 7-letter cycle, so i = 1 gives 'b' and i =
// 4 gives 'e'. The data therefore compresses in part, but not down to almost nothing.
QByteArray noise(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 3 == 0 ? random.bounded(256) : 'a' + i % 7);
    return bytes;
}

// Gives each test its own temporary folder with three parts: "source" for the input files, "tmp"
// for the library's working files and "out" for the cabinet. Because the cabinet has "out" to
// itself, a listing of that folder shows at once whether a build left anything beside it.
class Building : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with paths
        // built on a folder that does not exist.
        ASSERT_TRUE(m_dir.isValid());
        source = path("source");
        QDir().mkpath(source);
        QDir().mkpath(path("tmp"));
        cabinet = path("out/pkg.cab");
        // The cabinet's folder has to exist before Compress runs: a build into a missing folder
        // ends in ECABFileError, as the failure table below expects.
        QDir().mkpath(path("out"));
        cab.setCABFile(cabinet);
    }

    QString path(const QString &name) const { return m_dir.path() + "/" + name; }
    // The library's temporary files go to a folder of this test's own.
    QStringList temporaryFiles() const { return QDir(path("tmp")).entryList(QDir::Files | QDir::Hidden); }
    // Hidden entries are included because a build writes under a hidden working name first;
    // without that flag a leftover would go unnoticed.
    QStringList cabinetFolder() const { return QDir(path("out")).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_dir;
    QString source;
    QString cabinet;
    TCABFile cab;
    CapturingCabinetMessages messages;
};

} // namespace

struct Compression
{
    TCABFile::TCompressionType type;
    TCABFile::TLZXMemory memory;
    uint16_t folderCode; // what the cabinet's folder records must hold
};

class RoundTrip : public Building, public testing::WithParamInterface<Compression>
{
};

// Names, sizes, bytes and modification times survive a build and a read,
// through our reader and through cabextract, with every compression setting.
TEST_P(RoundTrip, FolderComesBackIdentical)
{
    // The sizes sit around the 32768-byte limit of a cabinet data block: nothing at all, exactly
    // one full block, and 200000 bytes, which take six full blocks and a seventh of 3392 bytes.
    // The names cover one that Windows-1252 can hold, one it cannot, and a dot file.
    const QMap<QString, QByteArray> contents{
        {"empty.txt", {}},
        {"block.bin", noise(32768, 1)},
        {"big.bin", noise(200000, 2)},
        {QString::fromUtf8("café.htm"), "<p>caf\xC3\xA9</p>"},
        {QString::fromUtf8("日本.txt"), "nihon"},
        {".hidden", "h"},
    };
    // Each file gets a stamp 3601 seconds after the one before, so the seconds run 7, 8, 9 and
    // both odd and even values occur. Cabinet times count seconds in steps of two, which is why
    // the expected times below go through dosStep.
    QDateTime stamp(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::LocalTime);
    for (auto it = contents.begin(); it != contents.end(); ++it) {
        writeFile(source + "/" + it.key(), it.value(), stamp);
        stamp = stamp.addSecs(3601);
    }
    // Must be in place before Compress, or the check on temporaryFiles() would look at a folder
    // the library never used.
    EnvironmentVariable tmp("TMPDIR", QFile::encodeName(path("tmp")));
    cab.setCompressionType(GetParam().type);
    cab.setLZXMemory(GetParam().memory); // ignored unless typLZX
    cab.CABFileContents()->AddFiles(source + "/*.*");
    // Shows that the "*.*" pattern also picked up the dot file and the empty one; the later
    // comparisons rely on all of them being in the cabinet.
    ASSERT_EQ(cab.CABFileContents()->Count(), contents.size());
    ASSERT_TRUE(cab.Compress());
    EXPECT_EQ(temporaryFiles(), QStringList{});
    EXPECT_EQ(cabinetFolder(), QStringList{"pkg.cab"});

    const QByteArray bytes = readFile(cabinet);
    for (uint16_t type : folderCompressions(bytes))
        EXPECT_EQ(type, GetParam().folderCode);
    // A name Windows-1252 can hold is stored in it, for the mail client;
    // any other in UTF-8, flagged.
    for (const StoredFile &stored : storedFiles(bytes)) {
        // Only the start of the name is compared here, since "caf" has the same bytes in
        // Windows-1252 and UTF-8. The next two lines then check that the last letter is the single
        // byte E9 and that the UTF-8 flag, 0x80, is clear.
        if (stored.name.startsWith("caf")) {
            EXPECT_EQ(stored.name, QByteArray("caf\xE9.htm"));
            EXPECT_EQ(stored.attribs & 0x80, 0);
        } else if (stored.name.endsWith(".txt") && stored.name != "empty.txt") {
            // "empty.txt" is excluded by the condition above, so the Japanese name is the one .txt
            // file that gets here.
            EXPECT_EQ(stored.name, QString::fromUtf8("日本.txt").toUtf8());
            EXPECT_EQ(stored.attribs & 0x80, 0x80);
        } else if (stored.name == ".hidden") {
            EXPECT_EQ(stored.attribs & 0x02, 0x02);
        }
    }

    // A separate object does the reading, so nothing left in the one that built the cabinet can
    // stand in for what the file really holds.
    TCABFile reader;
    reader.setCABFile(cabinet);
    reader.ReadContents();
    ASSERT_EQ(reader.CABFileContents()->Count(), contents.size());
    for (int i = 0; i < reader.CABFileContents()->Count(); ++i) {
        const TCABFileEntry *entry = reader.CABFileContents()->Items(i);
        ASSERT_TRUE(contents.contains(entry->Name)) << entry->Name.toStdString();
        EXPECT_EQ(entry->Size, contents[entry->Name].size());
        EXPECT_EQ(entry->DateTime, dosStep(modified(source + "/" + entry->Name)));
    }
    reader.setTargetPath(path("ours"));
    ASSERT_TRUE(reader.Decompress());

    const QString cabextract = QStandardPaths::findExecutable("cabextract");
    // cabextract is optional: without it the test still passes on our own reader's results, and
    // the loop below skips the peer comparison.
    if (!cabextract.isEmpty()) {
        EXPECT_EQ(runTool(cabextract, {"-q", "-d", path("peer"), cabinet}), 0);
    }
    for (auto it = contents.begin(); it != contents.end(); ++it) {
        EXPECT_EQ(readFile(path("ours/") + it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(modified(path("ours/") + it.key()), dosStep(modified(source + "/" + it.key())));
        if (cabextract.isEmpty())
            continue;
        // cabextract writes a name without the UTF-8 flag as the bytes stored,
        // which no QString can hold: read (and remove) that one by its bytes.
        if (it.key().startsWith("caf")) {
            const QByteArray raw = QFile::encodeName(path("peer/")) + "caf\xE9.htm";
            EXPECT_EQ(readRawFile(raw), it.value());
            ::unlink(raw.constData());
            continue;
        }
        EXPECT_EQ(readFile(path("peer/") + it.key()), it.value()) << it.key().toStdString();
    }
    EXPECT_TRUE(messages.messages.empty());
}

// Names each test instance after its setting. For LZX the high byte of the folder code is the
// window size in bits, so 0x0F03 becomes "LZX_15" and 0x1503 becomes "LZX_21". GoogleTest needs
// these names to be unique and free of punctuation.
std::string compressionName(const testing::TestParamInfo<Compression> &info)
{
    if (info.param.type == TCABFile::typNone)
        return "None";
    if (info.param.type == TCABFile::typMSZIP)
        return "MSZIP";
    return "LZX_" + std::to_string(info.param.folderCode >> 8);
}

// The None and MSZIP rows carry lzxHighest on purpose of the check: if the memory setting reached
// their folder code, it would no longer be plain 0 or 1.
INSTANTIATE_TEST_SUITE_P(
    Compression, RoundTrip,
    testing::Values(Compression{TCABFile::typNone, TCABFile::lzxHighest, 0},
                    Compression{TCABFile::typMSZIP, TCABFile::lzxHighest, 1},
                    Compression{TCABFile::typLZX, TCABFile::lzxLowest, 0x0F03},
                    Compression{TCABFile::typLZX, TCABFile::lzxLower, 0x1003},
                    Compression{TCABFile::typLZX, TCABFile::lzxLow, 0x1103},
                    Compression{TCABFile::typLZX, TCABFile::lzxMedium, 0x1203},
                    Compression{TCABFile::typLZX, TCABFile::lzxHigh, 0x1303},
                    Compression{TCABFile::typLZX, TCABFile::lzxHigher, 0x1403},
                    Compression{TCABFile::typLZX, TCABFile::lzxHighest, 0x1503}),
    compressionName);

// Folders in Name never reach the cabinet; RelPath does, with "\" between
// folders; the component passes duplicates on as they are.
TEST_F(Building, StoredNamesComeFromRelPathAndFileName)
{
    writeFile(source + "/a.txt", "a");
    const std::pair<const char *, const char *> rows[] = {
        {"", "a.txt"},          {"sub", "sub\\a.txt"},     {"sub\\", "sub\\a.txt"},
        {"sub/", "sub\\a.txt"}, {"x/y", "x\\y\\a.txt"},   {"", "a.txt"},
    };
    // All rows use the same source file, so a difference in the stored name can come from RelPath
    // alone. "sub", "sub\" and "sub/" must all end as "sub\a.txt", with one separator and not two.
    for (const auto &[relPath, stored] : rows) {
        TCABFileEntry *entry = cab.CABFileContents()->Add();
        entry->Name = source + "/a.txt";
        entry->RelPath = QString::fromUtf8(relPath);
    }
    ASSERT_TRUE(cab.Compress());
    // Reading replaces the build list in the same object with what the cabinet holds. The loop
    // below then compares by index, which also checks that entries are stored in the order they
    // were added.
    cab.ReadContents();
    ASSERT_EQ(cab.CABFileContents()->Count(), static_cast<int>(std::size(rows)));
    for (int i = 0; i < cab.CABFileContents()->Count(); ++i)
        EXPECT_EQ(cab.CABFileContents()->Items(i)->Name, QString::fromUtf8(rows[i].second));
}

// Relative names and a bare cabinet name are taken from the current
// directory at the moment of the call.
TEST_F(Building, RelativeNamesAndBareCabinetUseTheCurrentDirectory)
{
    writeFile(source + "/a.txt", "a");
    CurrentDirectory cwd(source);
    cab.setCABFile("new.cab");
    cab.CABFileContents()->Add()->Name = "a.txt";
    ASSERT_TRUE(cab.Compress());
    ASSERT_TRUE(QFileInfo::exists(source + "/new.cab"));
    // The full path is used for reading, so the listing comes from the file just found in the
    // source folder.
    cab.setCABFile(source + "/new.cab");
    cab.ReadContents();
    ASSERT_EQ(cab.CABFileContents()->Count(), 1);
    EXPECT_EQ(cab.CABFileContents()->Items(0)->Name, "a.txt");
}

// When building, both numbers cover the whole cabinet, not one file: 70000 + 30001 + 0 = 100001.
TEST_F(Building, ProgressRisesToTheSumOfSizes)
{
    writeFile(source + "/one.bin", noise(70000, 3));
    writeFile(source + "/two.bin", noise(30001, 4));
    writeFile(source + "/none.txt", "");
    cab.CABFileContents()->AddFiles(source + "/*");
    std::vector<std::pair<int32_t, int32_t>> events;
    cab.setOnCompressProgress([&](TCABFile *sender, int32_t pos, int32_t tot) {
        EXPECT_EQ(sender, &cab);
        events.emplace_back(pos, tot);
    });
    ASSERT_TRUE(cab.Compress());
    ASSERT_GT(events.size(), 1u);
    int32_t last = 0;
    for (const auto &[pos, tot] : events) {
        // The rise is strict and starts from 0, so neither an event at position 0 nor a repeated
        // position is allowed. The empty file therefore must not cause an event of its own.
        EXPECT_GT(pos, last);
        EXPECT_EQ(tot, 100001);
        last = pos;
    }
    EXPECT_EQ(last, 100001);
}

// Sources only we may read, an empty list, and an older, larger file in the
// cabinet's place all give a correct cabinet.
TEST_F(Building, UnusualSourcesAndTargets)
{
    writeFile(source + "/locked.txt", "read-only source");
    ::chmod(QFile::encodeName(source + "/locked.txt").constData(), 0444);
    // The old file is far larger than the new cabinet. If it were overwritten in place without
    // being cut, its tail would remain and the size check below would fail.
    writeFile(cabinet, noise(300000, 5));

    cab.CABFileContents()->AddFiles(source + "/*.*");
    ASSERT_TRUE(cab.Compress());
    const QByteArray bytes = readFile(cabinet);
    ASSERT_TRUE(bytes.startsWith("MSCF"));
    // Bytes 8 to 11 of the header hold the cabinet's total size, lowest byte first. The last byte
    // is widened to uint32_t before the shift by 24, as a value of 128 or more would otherwise run
    // into the sign bit of an int.
    const uint32_t declared = static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8
                              | static_cast<uint8_t>(bytes[10]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[11])) << 24;
    EXPECT_EQ(declared, static_cast<uint32_t>(bytes.size()));
    cab.setTargetPath(path("back"));
    ASSERT_TRUE(cab.Decompress());
    EXPECT_EQ(readFile(path("back/locked.txt")), "read-only source");
    // The read-only mode of the source must not carry over to the cabinet.
    EXPECT_EQ(QFileInfo(cabinet).permissions() & QFile::WriteOwner, QFile::WriteOwner);

    cab.CABFileContents()->Clear();
    // An empty list is not an error: the build succeeds and replaces the previous cabinet with one
    // that has no file records.
    ASSERT_TRUE(cab.Compress());
    EXPECT_EQ(storedFiles(readFile(cabinet)).size(), 0u);
    EXPECT_EQ(cabinetFolder(), QStringList{"pkg.cab"});
}

// Every failure leaves the earlier cabinet untouched, no temporary file of
// the library behind, and no message box.
TEST_F(Building, FailuresKeepTheOldCabinetAndLeaveNoTemporaryFiles)
{
    writeFile(source + "/a.txt", noise(90000, 6));
    writeFile(cabinet, "old cabinet");
    EnvironmentVariable tmp("TMPDIR", QFile::encodeName(path("tmp")));
    enum class Expect { OpenError, CabError, HandlerError, False };
    struct Row
    {
        const char *what;
        std::function<void(TCABFile &)> setUp;
        Expect expect;
        QString message;
    };
    const Row rows[] = {
        {"missing source", [&](TCABFile &c) { c.CABFileContents()->Add()->Name = source + "/missing.txt"; },
         Expect::OpenError, "missing.txt"},
        {"folder as source", [&](TCABFile &c) { c.CABFileContents()->Add()->Name = source; }, Expect::OpenError,
         "Is a directory"},
        {"missing cabinet folder", [&](TCABFile &c) { c.setCABFile(path("nowhere/pkg.cab")); }, Expect::CabError,
         "Could not create cabinet file"},
        {"handler throws",
         [](TCABFile &c) { c.setOnCompressProgress([](TCABFile *, int32_t, int32_t) { throw std::runtime_error("cancel"); }); },
         Expect::HandlerError, "cancel"},
        {"no module", [&](TCABFile &c) { c.setLibraryPath(path("lib/cabinet.so")); }, Expect::False, ""},
    };
    for (const Row &row : rows) {
        // A new object for each row keeps a handler, path or module set by one row from affecting
        // the next.
        TCABFile probe;
        probe.setCABFile(cabinet);
        probe.CABFileContents()->AddFiles(source + "/*.*");
        // Runs after the good source has been added, so the missing file and the folder come
        // second in the list and the build fails with valid input already ahead of them.
        row.setUp(probe);
        QString caught;
        // Starts as true so that the row expecting false passes only if Compress really returned
        // false.
        bool result = true;
        try {
            result = probe.Compress();
        } catch (const platform::PlatformError &e) {
            caught = e.message();
            EXPECT_EQ(row.expect, Expect::OpenError) << row.what;
        } catch (const ECABFileError &e) {
            caught = e.message();
            EXPECT_EQ(row.expect, Expect::CabError) << row.what;
        } catch (const std::runtime_error &e) {
            caught = QString::fromUtf8(e.what());
            EXPECT_EQ(row.expect, Expect::HandlerError) << row.what;
        }
        // An expected exception that never comes is caught here too: the text stays empty and
        // cannot contain the row's message.
        if (row.expect == Expect::False)
            EXPECT_FALSE(result);
        else
            EXPECT_TRUE(caught.contains(row.message)) << row.what << ": " << caught.toStdString();
        // The component keeps the reason, with the same words where there are any.
        EXPECT_NE(probe.LastFailure(), TCABFile::Failure::None) << row.what;
        // For the row without a module the message is empty, which any string contains, so there
        // only LastFailure() above tells that a reason was kept.
        EXPECT_TRUE(probe.ErrorString().contains(row.message)) << row.what << ": " << probe.ErrorString().toStdString();
        EXPECT_EQ(readFile(cabinet), "old cabinet") << row.what;
        EXPECT_EQ(cabinetFolder(), QStringList{"pkg.cab"}) << row.what;
        EXPECT_EQ(temporaryFiles(), QStringList{}) << row.what;
    }
    EXPECT_TRUE(messages.messages.empty());
}

// What the component hands to FCI, seen by the recording stand-in: the
// compression code for each setting and the stored name's bytes and flag.
TEST_F(Building, CompressionCodeAndNameEncodingReachTheLibrary)
{
    writeFile(source + QString::fromUtf8("/café.txt"), "1");
    writeFile(source + QString::fromUtf8("/Ωmega.txt"), "2");
    const QString log = path("stub.log");
    EnvironmentVariable logVariable("QUILLBOX_STUB_LOG", QFile::encodeName(log));
    // The stub writes no cabinet, so this test checks the log and not the file in "out".
    cab.setLibraryPath(stubModule());
    cab.CABFileContents()->Add()->Name = source + QString::fromUtf8("/café.txt");
    cab.CABFileContents()->Add(); // replaced per row below
    const struct
    {
        TCABFile::TCompressionType type;
        TCABFile::TLZXMemory memory;
        unsigned code;
    } rows[] = {
        {TCABFile::typNone, TCABFile::lzxHighest, 0},
        {TCABFile::typMSZIP, TCABFile::lzxHighest, 1},
        {TCABFile::typLZX, TCABFile::lzxLowest, 0x0F03},
        {TCABFile::typLZX, TCABFile::lzxHighest, 0x1503},
    };
    cab.CABFileContents()->Items(1)->Name = source + QString::fromUtf8("/Ωmega.txt");
    for (const auto &row : rows) {
        // The stub appends to its log. Without this removal the second row would find four lines
        // instead of two.
        QFile::remove(log);
        cab.setCompressionType(row.type);
        cab.setLZXMemory(row.memory);
        ASSERT_TRUE(cab.Compress());
        // The trim drops the final newline, which would otherwise yield an extra empty piece.
        const QList<QByteArray> lines = readFile(log).trimmed().split('\n');
        ASSERT_EQ(lines.size(), 2);
        const QList<QByteArray> first = lines[0].split(' ');
        const QList<QByteArray> second = lines[1].split(' ');
        // The stub logs the code in decimal, so 0x0F03 appears as 3843 and 0x1503 as 5379. The
        // name is logged in hex, which keeps the split at spaces reliable whatever bytes it holds.
        EXPECT_EQ(first[0].toUInt(), row.code);
        EXPECT_EQ(QByteArray::fromHex(first[2]), QByteArray("caf\xE9.txt"));
        EXPECT_EQ(first[1].toUInt() & 0x80, 0u);
        EXPECT_EQ(QByteArray::fromHex(second[2]), QString::fromUtf8("Ωmega.txt").toUtf8());
        EXPECT_EQ(second[1].toUInt() & 0x80, 0x80u);
    }
}

// The new cabinet is written under a hidden working name beside its own; a
// name as long as the file system allows must still build.
TEST_F(Building, LongestCabinetNameBuilds)
{
    writeFile(source + "/a.txt", "a");
    cab.CABFileContents()->AddFiles(source + "/*.*");
    // The usual limit is 255 bytes, not characters. The first name is 251 + 4 = 255 bytes; the
    // second is only 84 characters but 80 * 3 + 4 = 244 bytes in UTF-8, so a working name
    // shortened by characters could still be too long.
    const QString names[] = {QString(251, 'n') + ".cab", QString::fromUtf8("名").repeated(80) + ".cab"};
    for (const QString &name : names) {
        cab.setCABFile(path("out/") + name);
        ASSERT_TRUE(cab.Compress()) << name.size();
        EXPECT_EQ(cabinetFolder(), QStringList{name});
        // Removed so that the next pass again expects exactly one file in the folder.
        QFile::remove(path("out/") + name);
    }
}
