/*
 * Collects the regular files of a folder tree with their stamps. walkFiles opens the root and
 * hands its descriptor to walk, which opens each subfolder relative to its parent's descriptor and
 * calls itself, all levels appending to the one vector.
 */
#include "platform/files/foldertree.h"

#include "platform/files/filenames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

FileStamp stampOf(const struct stat &st)
{
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000 + qint64(st.st_mtim.tv_nsec / 1000000)};
}

void walk(int folderFd, const QString &folder, const std::function<bool(const QString &)> &wanted,
          std::vector<TreeFile> &found, int depth)
{
    // fdopendir takes over the descriptor and closedir closes it; only when it fails is the
    // descriptor still ours to close.
    DIR *dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        // Some file systems report no type. The open below then decides, and what is not a folder
        // falls through to the file test.
        const bool maybeFolder = entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN;
        const QString decoded = decodeFileName(QByteArrayView(name));
        if (maybeFolder && depth > 0) {
            // Opened without following a link: a link to a folder fails here.
            const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                walk(child, folder + u'/' + decoded, wanted, found, depth - 1);
                continue;
            }
        }
        if (entry->d_type == DT_DIR || !wanted(decoded))
            continue;
        struct stat st;
        // Flags of 0 follow a link, so the type and stamp are its target's; a dangling link fails
        // here.
        if (::fstatat(::dirfd(dir), name, &st, 0) == 0 && S_ISREG(st.st_mode))
            found.push_back({folder + u'/' + decoded, stampOf(st)});
    }
    ::closedir(dir);
}

} // namespace

std::optional<FileStamp> fileStamp(const QString &path)
{
    struct stat st;
    if (::stat(encodeFileName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return stampOf(st);
}

void walkFiles(const QString &root, const std::function<bool(const QString &)> &wanted, std::vector<TreeFile> &found,
               int depth)
{
    const int fd = ::open(encodeFileName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        walk(fd, root, wanted, found, depth);
}

} // namespace platform
