// The one "write beside, then rename" step every file replacement goes
// through.
#include "platform/files/atomicfile.h"
#include "testhelpers.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>

using namespace platform;
using namespace testing_platform;

namespace {

// Follows links and keeps the twelve permission bits. A file that cannot be read gives 0, which
// never equals the 0640 the test expects.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST(ReplacementFile, TheOldFileStaysUntilTheNewOneIsCompleteAndCommitted)
{
    struct Row
    {
        const char *why;
        QString name;
        // Returns true when the steps went as the row expects, so the failed-rename row returns
        // true for a commit that fails.
        std::function<bool(ReplacementFile &)> steps; // after create()
        bool replaced;
    };
    // Linux file systems commonly stop names at 255 bytes, so the second row fails if the
    // temporary name is the target's name with something added.
    const Row rows[] = {
        {"committed", "Flavor.htm", [](ReplacementFile &f) { return f.write("new") && f.commit(); }, true},
        {"a name at the file system's limit", QString(255, u'n'),
         [](ReplacementFile &f) { return f.write("new") && f.commit(); }, true},
        {"written by name, as the cabinet library does",
         "x.cab",
         [](ReplacementFile &f) {
             // The handle is given up first, because writeBytes opens the temporary file again by
             // its path and truncates it.
             if (!f.closeHandle())
                 return false;
             writeBytes(f.tempPath(), "new");
             return f.commit();
         },
         true},
        {"abandoned before the commit", "Content.ini", [](ReplacementFile &f) { return f.write("new"); }, false},
        {"the rename fails at the last moment", "Flavor.htm",
         [](ReplacementFile &f) {
             // With its source removed, the rename must fail. The hook outlives this object, so it
             // is cleared before returning or it would also hit later replacements.
             setBeforeReplaceHookForTesting([](const QString &temp, const QString &) { QFile::remove(temp); });
             const bool committed = f.write("new") && f.commit();
             setBeforeReplaceHookForTesting({});
             return !committed && f.error() != 0;
         },
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why);
        QTemporaryDir dir;
        const QString target = dir.filePath(row.name);
        writeBytes(target, "old");
        ::chmod(QFile::encodeName(target).constData(), 0640);
        {
            // The inner block ends the object's life before the second round of checks, so cleanup
            // by the destructor is covered too.
            ReplacementFile next(target);
            ASSERT_TRUE(next.create());
            EXPECT_TRUE(QFileInfo(next.tempPath()).fileName().startsWith('.')) << "a leftover stays hidden";
            EXPECT_EQ(QFileInfo(next.tempPath()).path(), dir.path()) << "a rename never crosses file systems";
            EXPECT_TRUE(row.steps(next));
            EXPECT_EQ(readBytes(target), row.replaced ? "new" : "old");
        }
        EXPECT_EQ(readBytes(target), row.replaced ? "new" : "old");
        EXPECT_EQ(modeOf(target), 0640u) << "the new file is the same kind of file";
        EXPECT_EQ(folderNames(dir.path()), QStringList{row.name}) << "no temporary file is left behind";
    }
}

TEST(ReplacementFile, AMissingFolderFailsAtCreate)
{
    QTemporaryDir dir;
    ReplacementFile next(dir.filePath("missing/file.txt"));
    EXPECT_FALSE(next.create());
    EXPECT_NE(next.error(), 0);
    // Committing after a failed create() must report failure as well.
    EXPECT_FALSE(next.commit());
}
