#pragma once
// An exclusive lock on a folder, held through a lock file beside it (the
// folder's path with ".lock" added) and flock.  Nothing is written into the
// folder, so the lock cannot be packed, deleted or seen by what works inside
// it, nor does it stand in the way of the folder locks of atomic file
// updates.  The kernel drops the lock when its holder ends, however it ends
// (a crash, SIGKILL), so a dead holder never blocks anyone.
#include <QString>

#include <memory>

namespace platform {

class FolderLock
{
public:
    // The lock on `folder`, or nothing when another holds it (in this process
    // or another; errno is then EWOULDBLOCK) or its lock file cannot be made.
    // The lock file is never followed through a link.
    static std::unique_ptr<FolderLock> tryLock(const QString &folder);
    // The same lock on a lock file named outright: a claim on anything two
    // processes must not both take (a file name about to be written).
    static std::unique_ptr<FolderLock> tryLockFile(const QString &lockFile);
    // Releases the lock; the lock file stays for the next holder.
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    static QString lockFileOf(const QString &folder);

private:
    explicit FolderLock(int fd)
        : m_fd(fd)
    {
    }
    int m_fd;
};

// Removes the folders directly in `parent` whose names start with `prefix`,
// that are older than `minimumAgeSeconds` and whose lock no live process
// holds, with their lock files: what a killed run of a program left.  A link
// is never followed; only folders owned by the user are touched.  Returns how
// many were removed.
int removeAbandonedFolders(const QString &parent, const QString &prefix, int minimumAgeSeconds);

} // namespace platform
