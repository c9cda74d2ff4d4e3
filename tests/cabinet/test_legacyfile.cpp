// The file layer under the cabinet library's callbacks.
#include "cabinettestsupport.h"
#include "platform/files/legacyfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::LegacyFile;
using namespace cabtest;

// Without standard input (as under CI) the next descriptor would be 0, which
// the library reads as "skip this file".
TEST(LegacyFile, HandlesAreNeverStandardDescriptors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray name = QFile::encodeName(dir.path() + "/f");
    writeFile(dir.path() + "/f", "x");
    // Keeps a copy of standard input so that it can be put back. With descriptor 0 closed, POSIX
    // gives the lowest free number to the next open, so a plain open would return 0 here.
    const int savedStdin = ::dup(0);
    ::close(0);
    const intptr_t opened = LegacyFile::open(name.constData(), LegacyFile::kReadOnly);
    const intptr_t created = LegacyFile::create(QFile::encodeName(dir.path() + "/g").constData());
    ::dup2(savedStdin, 0);
    ::close(savedStdin);
    // The bound is 3 and not 1, so descriptors 1 and 2 are ruled out too.
    EXPECT_GE(opened, 3);
    EXPECT_GE(created, 3);
    EXPECT_EQ(LegacyFile::close(opened), 0);
    EXPECT_EQ(LegacyFile::close(created), 0);
}

TEST(LegacyFile, OpenCreateAndTruncateRules)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/data";
    const QByteArray native = QFile::encodeName(path);

    EXPECT_EQ(LegacyFile::open(native.constData(), LegacyFile::kReadOnly), LegacyFile::kInvalidHandle);
    EXPECT_EQ(LegacyFile::lastError(), ENOENT);

    writeFile(path, "keep me");
    // False keeps the existing content, while the call with true further down empties the file.
    intptr_t handle = LegacyFile::openOrCreate(native.constData(), false);
    ASSERT_NE(handle, LegacyFile::kInvalidHandle);
    EXPECT_EQ(LegacyFile::lastError(), 0);
    char buffer[16] = {};
    // "keep me" is 7 bytes, so a request for 16 returns the short count.
    EXPECT_EQ(LegacyFile::read(handle, buffer, sizeof buffer), 7);
    // Reading and writing share one file position; without this rewind the write would land after
    // byte 7 instead of over "keep".
    EXPECT_EQ(LegacyFile::seek(handle, 0, 0), 0);
    EXPECT_EQ(LegacyFile::write(handle, "KEEP", 4), 4);
    // Origin 2 counts from the end, so the result is the file length: still 7, as four bytes were
    // replaced in place.
    EXPECT_EQ(LegacyFile::seek(handle, 0, 2), 7);
    EXPECT_EQ(LegacyFile::close(handle), 0);
    EXPECT_EQ(readFile(path), "KEEP me");

    handle = LegacyFile::openOrCreate(native.constData(), true);
    LegacyFile::close(handle);
    EXPECT_EQ(readFile(path), "");

    writeFile(path, "old");
    handle = LegacyFile::create(native.constData());
    ASSERT_NE(handle, LegacyFile::kInvalidHandle);
    LegacyFile::close(handle);
    EXPECT_EQ(readFile(path), "");

    // A file nobody may write is refused, root or not.
    writeFile(path, "locked");
    ::chmod(native.constData(), 0444);
    // Root may open a 0444 file for writing, so the refusal has to come from looking at the mode
    // bits, and before any truncation, or the text would be lost.
    EXPECT_EQ(LegacyFile::create(native.constData()), LegacyFile::kInvalidHandle);
    EXPECT_EQ(LegacyFile::lastError(), EACCES);
    EXPECT_EQ(readFile(path), "locked");

    // Handles the caller never had fail cleanly.
    EXPECT_EQ(LegacyFile::read(0, buffer, 1), -1);
    EXPECT_EQ(LegacyFile::close(-1), -1);
    EXPECT_EQ(LegacyFile::lastError(), EBADF);
}

TEST(LegacyFile, EveryTemporaryFileIsNewEmptyAndUnique)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList made;
    for (int i = 0; i < 5; ++i) {
        const QString path = LegacyFile::createTempFile(dir.path(), "CAB");
        ASSERT_FALSE(path.isEmpty());
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith("CAB"));
        EXPECT_EQ(QFileInfo(path).size(), 0);
        EXPECT_FALSE(made.contains(path));
        made << path;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 5);
    // A missing folder gives an empty path with the cause in lastError.
    EXPECT_TRUE(LegacyFile::createTempFile(dir.path() + "/missing", "CAB").isEmpty());
    EXPECT_EQ(LegacyFile::lastError(), ENOENT);
}
