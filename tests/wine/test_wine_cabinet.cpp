// Our cabinet library against Windows' own, as Wine provides cabinet.dll:
// what our FCI writes (stored, MSZIP, LZX), Wine's FDI lists and extracts
// byte for byte; what Wine's FCI writes (stored, MSZIP), ours reads.
#include "winetestsupport.h"

#include "cabinet/cabfiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>

namespace {

using Files = std::map<QString, QByteArray>;

// Text, an empty file, and a file of several data blocks (32 KiB each) that
// mixes repeats with noise, so that every compressor has work to do.
Files sampleFiles()
{
    // The fixed seed gives the same bytes on every call, so a test may call this again and compare
    // with what an earlier call wrote.
    QByteArray mixed;
    QRandomGenerator random(1616);
    // Each pass adds 40 bytes of text and 24 of noise, so 3125 passes give exactly 200000 bytes.
    // At 32 KiB a block that makes seven blocks, the last one partly filled.
    while (mixed.size() < 200000) {
        mixed += "<p>Spring flowers, summer beaches.</p>\r\n";
        for (int i = 0; i < 24; ++i)
            mixed += static_cast<char>(random.bounded(256));
    }
    return {
        {"Content.ini", "[General]\r\nCollection=Seasons\r\nDisplay=Summer\r\nID=100417\r\n"},
        {"Empty.txt", {}},
        {"Flavor.htm", mixed},
    };
}

// Words, and stretches copied from anywhere up to the largest LZX window
// (2 MiB) back, the far end included: each window's far reach is met.
QByteArray farRepeats()
{
    static const char *const words[] = {"spring ", "flowers ", "summer ", "beaches ", "letters ", "<p>", "\r\n"};
    // More than twice the largest window, so that copies from a full 2 MiB back occur over a long
    // part of the text.
    constexpr qsizetype size = 5 << 20;
    constexpr qsizetype largestWindow = 2 << 20;
    QRandomGenerator random(2121);
    QByteArray text;
    text.reserve(size);
    while (text.size() < size) {
        // With more than 64 bytes present, "reach - random.bounded(64)" stays above zero, so the
        // copy starts inside the text. About a third of the passes copy; the others add a word.
        if (text.size() > 64 && random.bounded(3) == 0) {
            const qsizetype reach = std::min(text.size(), largestWindow);
            // A third of the copies start within 63 bytes of the far end. With a reach of 2097152
            // and a draw of 63, the copy starts 2097089 bytes back. The others start anywhere from
            // 1 byte back to the whole reach.
            const qsizetype back = random.bounded(3) == 0 ? reach - random.bounded(64) : 1 + random.bounded(int(reach));
            const qsizetype from = text.size() - back;
            const int length = 3 + random.bounded(300);
            // One byte at a time, because a stretch may be longer than its distance and then reads
            // bytes this loop has just added: 5 bytes from 2 back after "ab" give "ababa".
            for (int i = 0; i < length; ++i)
                text += text.at(from + i);
        } else {
            text += words[random.bounded(int(std::size(words)))];
        }
    }
    // The last stretch may pass the 5 MiB by up to 301 bytes, so the length must be taken from the
    // result and not from the constant.
    return text;
}

using winetest::readFile;

// The folder may exist already. Files in it under names that are not in the map stay there.
void writeFiles(const QString &folder, const Files &files)
{
    QDir().mkpath(folder);
    for (const auto &[name, bytes] : files)
        winetest::writeFile(folder + "/" + name, bytes);
}

// The result is keyed by name, so comparing it with an expected set does not depend on the listing
// order. Hidden files count too, so an unexpected one makes the comparison fail. Subfolders are
// not entered.
Files filesIn(const QString &folder)
{
    Files files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files[name] = readFile(folder + "/" + name);
    return files;
}

class WineCabinetTest : public winetest::PrefixTest
{
protected:
    // The tools are looked for first, so a machine without them skips the test before the prefix
    // is set up.
    void SetUp() override
    {
        QString why;
        m_tools = winetest::windowsToolsFolder(&why);
        if (m_tools.isEmpty())
            GTEST_SKIP() << why.toStdString();
        PrefixTest::SetUp();
        // A skip or fatal failure in the base class returns from that function alone, so it has to
        // be asked for here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_temp.isValid());
        writeFiles(m_temp.filePath("source"), sampleFiles());
    }

    // cabtool.exe is a Windows program and takes Windows paths, while our library takes the Unix
    // path of the same file.
    QString windows(const QString &path) const { return m_prefix->windowsPath(path); }

    // The first argument is the tool's command: "list", "extract" or "build". The tool's own path
    // stays a Unix path, since Wine's loader takes it.
    winetest::WineRun cabtool(QStringList arguments) const
    {
        return winetest::runWine(QStringList{m_tools + "/cabtool.exe"} + arguments);
    }

    QString m_tools;
    QTemporaryDir m_temp;
};

// Each row goes the whole way: our library packs the source folder, Wine's lists the cabinet, then
// Wine's extracts it and the files are compared.
TEST_F(WineCabinetTest, CabinetsOurLibraryWritesAreReadByWines)
{
    const struct
    {
        const char *name;
        TCABFile::TCompressionType type;
        TCABFile::TLZXMemory memory;
    } rows[] = {
        {"stored", TCABFile::typNone, TCABFile::lzxHighest},
        {"MSZIP", TCABFile::typMSZIP, TCABFile::lzxHighest},
        {"LZX, 32 KiB window", TCABFile::typLZX, TCABFile::lzxLowest},
        {"LZX, 64 KiB window", TCABFile::typLZX, TCABFile::lzxLower},
        {"LZX, 128 KiB window", TCABFile::typLZX, TCABFile::lzxLow},
        {"LZX, 256 KiB window", TCABFile::typLZX, TCABFile::lzxMedium},
        {"LZX, 512 KiB window", TCABFile::typLZX, TCABFile::lzxHigh},
        {"LZX, 1 MiB window", TCABFile::typLZX, TCABFile::lzxHigher},
        {"LZX, 2 MiB window", TCABFile::typLZX, TCABFile::lzxHighest},
    };
    Files expected = sampleFiles();
    // The sample files end long before the larger windows are filled, so this file is what gives
    // them distant matches to encode.
    expected["Far.txt"] = farRepeats();
    writeFiles(m_temp.filePath("source"), expected);
    int index = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The index goes up only where the output folder is named, so oursN.cab and the folder
        // wineN belong to the same row.
        const QString cabinet = m_temp.filePath(QStringLiteral("ours%1.cab").arg(index));
        TCABFile cab;
        cab.setCompressionType(row.type);
        cab.setLZXMemory(row.memory);
        cab.setCABFile(cabinet);
        cab.CABFileContents()->AddFiles(m_temp.filePath("source") + "/*.*");
        ASSERT_TRUE(cab.Compress());

        const winetest::WineRun listed = cabtool({"list", windows(cabinet)});
        ASSERT_EQ(listed.exitCode, 0);
        // In the order the files were added, which is the folder's own.
        QList<QByteArray> table;
        for (const auto &[name, bytes] : expected)
            table << name.toLatin1() + "\t" + QByteArray::number(bytes.size());
        // The tool's lines may end in "\r\n", and the split leaves an empty entry after the last
        // one. Both are removed, so a line compares as "Empty.txt", a tab and "0".
        QList<QByteArray> lines = QByteArray(listed.output).replace("\r", "").split('\n');
        lines.removeAll(QByteArray());
        // The expected table comes out of a map and so is ordered by name. Sorting the lines makes
        // the comparison independent of the order in the cabinet.
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, table);

        // A new folder for each row, so files extracted for an earlier row cannot hide one that is
        // missing now.
        const QString out = m_temp.filePath(QStringLiteral("wine%1").arg(index++));
        QDir().mkpath(out);
        ASSERT_EQ(cabtool({"extract", windows(cabinet), windows(out)}).exitCode, 0);
        // Comparing inside EXPECT_TRUE keeps megabytes of file contents out of the output when the
        // two differ.
        EXPECT_TRUE(filesIn(out) == expected) << "Wine's extraction differs";
    }
}

TEST_F(WineCabinetTest, CabinetsWinesLibraryWritesAreReadByOurs)
{
    const Files expected = sampleFiles();
    int index = 0;
    for (const char *type : {"none", "mszip"}) {
        SCOPED_TRACE(type);
        // The same file is named twice: here as our library opens it, and in the arguments below
        // as the Windows tool writes it.
        const QString cabinet = m_temp.filePath(QStringLiteral("wines%1.cab").arg(index));
        QStringList arguments{"build", windows(m_temp.path()) + QStringLiteral("\\wines%1.cab").arg(index), type};
        // The files are handed over in the map's order, and the loop over the items below relies
        // on finding them in that order.
        for (const auto &entry : expected)
            arguments << windows(m_temp.filePath("source/" + entry.first));
        ASSERT_EQ(cabtool(arguments).exitCode, 0);
        // This also shows that the Windows path and the Unix path led to the same place.
        ASSERT_TRUE(QFile::exists(cabinet));

        TCABFile cab;
        cab.setCABFile(cabinet);
        // The contents are read from the cabinet here, before the count and the items are asked
        // for.
        cab.ReadContents();
        // An assertion that ends the test, because the loop below would otherwise index items that
        // are not there.
        ASSERT_EQ(cab.CABFileContents()->Count(), static_cast<int>(expected.size()));
        int i = 0;
        for (const auto &[name, bytes] : expected) {
            EXPECT_EQ(cab.CABFileContents()->Items(i)->Name, name);
            EXPECT_EQ(cab.CABFileContents()->Items(i++)->Size, bytes.size());
        }
        const QString out = m_temp.filePath(QStringLiteral("ours%1").arg(index++));
        QDir().mkpath(out);
        cab.setTargetPath(out);
        ASSERT_TRUE(cab.Decompress());
        EXPECT_TRUE(filesIn(out) == expected) << "our extraction differs";
    }
}

} // namespace
