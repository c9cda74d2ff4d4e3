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

#include <map>

namespace {

using Files = std::map<QString, QByteArray>;

// Text, an empty file, and a file of several data blocks (32 KiB each) that
// mixes repeats with noise, so that every compressor has work to do.
Files sampleFiles()
{
    QByteArray mixed;
    QRandomGenerator random(1616);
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

using winetest::readFile;

void writeFiles(const QString &folder, const Files &files)
{
    QDir().mkpath(folder);
    for (const auto &[name, bytes] : files)
        winetest::writeFile(folder + "/" + name, bytes);
}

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
    void SetUp() override
    {
        QString why;
        m_tools = winetest::windowsToolsFolder(&why);
        if (m_tools.isEmpty())
            GTEST_SKIP() << why.toStdString();
        PrefixTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_temp.isValid());
        writeFiles(m_temp.filePath("source"), sampleFiles());
    }

    QString windows(const QString &path) const { return m_prefix->windowsPath(path); }

    winetest::WineRun cabtool(QStringList arguments) const
    {
        return winetest::runWine(QStringList{m_tools + "/cabtool.exe"} + arguments);
    }

    QString m_tools;
    QTemporaryDir m_temp;
};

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
        {"LZX, 2 MiB window", TCABFile::typLZX, TCABFile::lzxHighest},
    };
    const Files expected = sampleFiles();
    int index = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString cabinet = m_temp.filePath(QStringLiteral("ours%1.cab").arg(index));
        TCABFile cab;
        cab.setCompressionType(row.type);
        cab.setLZXMemory(row.memory);
        cab.setCABFile(cabinet);
        cab.CABFileContents()->AddFiles(m_temp.filePath("source") + "/*.*");
        ASSERT_TRUE(cab.Compress());

        const winetest::WineRun listed = cabtool({"list", windows(cabinet)});
        ASSERT_EQ(listed.exitCode, 0);
        QByteArray table;
        for (const auto &[name, bytes] : expected)
            table += name.toLatin1() + "\t" + QByteArray::number(bytes.size()) + "\r\n";
        EXPECT_EQ(listed.output, table);

        const QString out = m_temp.filePath(QStringLiteral("wine%1").arg(index++));
        QDir().mkpath(out);
        ASSERT_EQ(cabtool({"extract", windows(cabinet), windows(out)}).exitCode, 0);
        EXPECT_TRUE(filesIn(out) == expected) << "Wine's extraction differs";
    }
}

TEST_F(WineCabinetTest, CabinetsWinesLibraryWritesAreReadByOurs)
{
    const Files expected = sampleFiles();
    int index = 0;
    for (const char *type : {"none", "mszip"}) {
        SCOPED_TRACE(type);
        const QString cabinet = m_temp.filePath(QStringLiteral("wines%1.cab").arg(index));
        QStringList arguments{"build", windows(m_temp.path()) + QStringLiteral("\\wines%1.cab").arg(index), type};
        for (const auto &entry : expected)
            arguments << windows(m_temp.filePath("source/" + entry.first));
        ASSERT_EQ(cabtool(arguments).exitCode, 0);
        ASSERT_TRUE(QFile::exists(cabinet));

        TCABFile cab;
        cab.setCABFile(cabinet);
        cab.ReadContents();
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
