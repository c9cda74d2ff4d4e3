#pragma once
// A folder tree as the library walks it: every regular file under a folder,
// with its size and modification time from one stat each, and names kept
// byte for byte (filenames.h), so that a package named in the Windows code
// page is found under a name that still opens it.
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace platform {

struct FileStamp
{
    qint64 size = 0;
    qint64 modifiedMs = 0; // milliseconds since the epoch
};

// The stamp of the regular file at `path` (a link to one included); nothing
// for a folder, a special file or a name that is not there.
std::optional<FileStamp> fileStamp(const QString &path);

struct TreeFile
{
    QString path;
    FileStamp stamp;
};

// Appends every regular file under `root` whose bare name `wanted` accepts,
// in and below each folder.  Links to files are followed; links to folders
// are not, so that a link to a parent cannot make the walk endless, and no
// deeper than `depth` folders.  A folder that cannot be read is passed over.
void walkFiles(const QString &root, const std::function<bool(const QString &)> &wanted, std::vector<TreeFile> &found,
               int depth = 64);

} // namespace platform
