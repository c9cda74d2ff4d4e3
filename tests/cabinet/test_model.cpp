// The component's model: defaults, properties, the entry list,
// compression codes, error texts and folder creation.
#include "cabinet/cabfiles.h"
#include "cabinettestsupport.h"
#include "doubles/capturingcabinetmessages.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace cabtest;

TEST(TCABFileModel, ConstructionDefaultsAndVersion)
{
    QObject owner;
    // The stack-allocated owner deletes cab as its QObject child, so the test has no delete of its
    // own.
    auto *cab = new TCABFile(&owner);
    EXPECT_EQ(cab->parent(), &owner);
    EXPECT_EQ(cab->CompressionType(), TCABFile::typMSZIP);
    EXPECT_EQ(cab->LZXMemory(), TCABFile::lzxLowest);
    EXPECT_EQ(cab->CABFileContents()->Count(), 0);
    EXPECT_EQ(cab->CABFileContents()->Owner(), cab);
    EXPECT_TRUE(cab->CABFile().isEmpty());
    EXPECT_TRUE(cab->TargetPath().isEmpty());
    EXPECT_FALSE(cab->OnCompressProgress());
    EXPECT_FALSE(cab->OnDecompressProgress());
    EXPECT_FALSE(cab->OnOverWriteFile());
    EXPECT_EQ(cab->Version(), "1.5.2.0");
    // Both ways of writing the version are accepted without effect: setProperty returns true
    // because the property is writable, yet the value read back stays 1.5.2.0.
    cab->setVersion("9.9.9.9");
    EXPECT_TRUE(cab->setProperty("Version", QStringLiteral("2.0")));
    EXPECT_EQ(cab->property("Version").toString(), "1.5.2.0");

    TCABFileEntry *entry = cab->CABFileContents()->Add();
    EXPECT_EQ(entry->Collection(), cab->CABFileContents());
    EXPECT_TRUE(entry->Name.isEmpty() && entry->RelPath.isEmpty() && entry->Size == 0);
}

// A folder with plain, hidden and read-only files and a sub-folder.
TEST(TCABFileModel, AddFilesTakesPlainFilesOfTheFolderOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + "/work";
    ASSERT_TRUE(QDir().mkpath(root + "/sub"));
    writeFile(root + "/a.txt", "a");
    writeFile(root + "/.hidden", "h");
    writeFile(root + "/locked.gif", "l");
    ::chmod(QFile::encodeName(root + "/locked.gif").constData(), 0444);
    writeFile(root + "/sub/inner.txt", "i");

    // The prefix is the folder part expected in front of each name: entries keep the folder as the
    // mask spelled it, so a bare mask gives bare names. The two-argument form also stores its
    // second argument as RelPath.
    struct Row
    {
        QString mask;
        bool twoArguments;
        QString prefix;
    };
    const Row rows[] = {
        {root + "/*.*", false, root + "/"},
        {root + "/*", true, root + "/"},
        {"*.*", true, ""},
        {"*.txt", false, ""},
    };
    // Masks without a folder are resolved against this directory. Being declared after dir, the
    // object is destroyed before the temporary folder is removed.
    CurrentDirectory cwd(root);
    for (const Row &row : rows) {
        TCABFile cab;
        if (row.twoArguments)
            cab.CABFileContents()->AddFiles(row.mask, "pics");
        else
            cab.CABFileContents()->AddFiles(row.mask);
        QStringList names;
        for (int i = 0; i < cab.CABFileContents()->Count(); ++i) {
            names << cab.CABFileContents()->Items(i)->Name;
            EXPECT_EQ(cab.CABFileContents()->Items(i)->RelPath, row.twoArguments ? "pics" : "");
        }
        // Sorting makes the comparison independent of the order in which AddFiles found the files.
        names.sort();
        // Both *.* and * match the hidden and the read-only file as well; *.txt leaves a.txt.
        // Neither list has sub or sub/inner.txt, since folders are skipped and not entered.
        const QStringList expected = row.mask.endsWith("*.txt")
                                         ? QStringList{row.prefix + "a.txt"}
                                         : QStringList{row.prefix + ".hidden", row.prefix + "a.txt", row.prefix + "locked.gif"};
        EXPECT_EQ(names, expected) << row.mask.toStdString();
    }

    // Masks that match nothing, or name a missing folder, add no entries and raise no error.
    TCABFile cab;
    cab.CABFileContents()->AddFiles(root + "/nothing-*.zzz");
    cab.CABFileContents()->AddFiles(root + "/missing-folder/*.*");
    EXPECT_EQ(cab.CABFileContents()->Count(), 0);
}

TEST(TCABFileModel, CompressionCodes)
{
    struct Row
    {
        TCABFile::TCompressionType type;
        TCABFile::TLZXMemory memory;
        uint16_t code;
    };
    // An LZX code holds the method, 3, in its low byte and the window size as a power of two in
    // its high byte. The levels run from 15 to 21: lzxMedium is 18, or 0x12, giving 0x1203.
    // Without LZX the memory level has no influence, as the two MSZIP rows show.
    const Row rows[] = {
        {TCABFile::typNone, TCABFile::lzxHighest, 0},
        {TCABFile::typMSZIP, TCABFile::lzxHighest, 1},
        {TCABFile::typMSZIP, TCABFile::lzxLowest, 1},
        {TCABFile::typLZX, TCABFile::lzxLowest, 0x0F03},
        {TCABFile::typLZX, TCABFile::lzxLower, 0x1003},
        {TCABFile::typLZX, TCABFile::lzxLow, 0x1103},
        {TCABFile::typLZX, TCABFile::lzxMedium, 0x1203},
        {TCABFile::typLZX, TCABFile::lzxHigh, 0x1303},
        {TCABFile::typLZX, TCABFile::lzxHigher, 0x1403},
        {TCABFile::typLZX, TCABFile::lzxHighest, 0x1503},
    };
    for (const Row &row : rows)
        EXPECT_EQ(TCABFile::compressionCode(row.type, row.memory), row.code) << row.type << " " << row.memory;
}

// The texts reach the caller through Compress; the stand-in module fails
// FCIAddFile with the chosen operation error.
TEST(TCABFileModel, LibraryFailuresRaiseTheirTexts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.path() + "/a.txt", "a");
    // Codes 9 and -1 lie just outside the known range at either end and must get the fallback
    // text. Code 0 still raises, because the failed call decides that there is an error and the
    // code just selects the text.
    const std::pair<int, const char *> rows[] = {
        {0, "No error"},
        {1, "Failure opening file to be stored in cabinet"},
        {2, "Failure reading file to be stored in cabinet"},
        {3, "Insufficient memory in FCI"},
        {4, "Could not create a temporary file"},
        {5, "Unknown compression type"},
        {6, "Could not create cabinet file"},
        {7, "Client requested abort"},
        {8, "Failure compressing data"},
        {9, "Unknown error"},
        {-1, "Unknown error"},
    };
    CapturingCabinetMessages messages;
    for (const auto &[oper, text] : rows) {
        EnvironmentVariable fail("QUILLBOX_STUB_FAIL", QByteArray::number(oper));
        TCABFile cab;
        cab.setLibraryPath(stubModule());
        cab.setCABFile(dir.path() + "/out.cab");
        cab.CABFileContents()->Add()->Name = dir.path() + "/a.txt";
        try {
            cab.Compress();
            // Without this, a Compress that returned normally would pass unnoticed.
            ADD_FAILURE() << "no error for " << oper;
        } catch (const ECABFileError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(text));
        }
        EXPECT_FALSE(QFile::exists(dir.path() + "/out.cab"));
    }
    EXPECT_TRUE(messages.messages.empty());
}

TEST(TCABFileModel, CreateFolderPathMakesMissingParents)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(TCABFile::CreateFolderPath(dir.path() + "/a/b/c/"));
    EXPECT_TRUE(QFileInfo(dir.path() + "/a/b/c").isDir());
    // A folder that already exists counts as success.
    EXPECT_TRUE(TCABFile::CreateFolderPath(dir.path() + "/a/b"));
    {
        CurrentDirectory cwd(dir.path());
        EXPECT_TRUE(TCABFile::CreateFolderPath("r/s"));
        EXPECT_TRUE(QFileInfo(dir.path() + "/r/s").isDir());
    }
    writeFile(dir.path() + "/file", "x");
    // A plain file in the place of a parent folder makes the call fail.
    EXPECT_FALSE(TCABFile::CreateFolderPath(dir.path() + "/file/sub"));
    EXPECT_FALSE(QFileInfo(dir.path() + "/file/sub").exists());
}

TEST(TCABFileModel, ReportSystemErrorShowsTheSystemText)
{
    CapturingCabinetMessages messages;
    ReportSystemError(0);
    EXPECT_TRUE(messages.messages.empty());
    ReportSystemError(ENOSPC);
    // ASSERT ends the test here when nothing was captured; indexing the empty list below would be
    // undefined.
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].caption, "Error");
    EXPECT_EQ(messages.messages[0].text, QString::fromLocal8Bit(strerror(ENOSPC)));
}
