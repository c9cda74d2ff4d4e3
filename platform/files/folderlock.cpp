/*
 * Claims folders by flocking a separate lock file, and sweeps out old folders nobody claims.
 * tryLock derives the lock file's name and leaves the rest to tryLockFile; the object returned
 * owns the open descriptor until it is destroyed. removeAbandonedFolders takes the same lock
 * before it deletes a folder.
 */
#include "platform/files/folderlock.h"

#include "platform/files/filenames.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

QString FolderLock::lockFileOf(const QString &folder)
{
    // Untrimmed, "/tmp/a/" would give "/tmp/a/.lock", a file inside the folder, instead of
    // "/tmp/a.lock". A lone "/" is kept.
    QString path = folder;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path + QStringLiteral(".lock");
}

std::unique_ptr<FolderLock> FolderLock::tryLock(const QString &folder)
{
    return tryLockFile(lockFileOf(folder));
}

std::unique_ptr<FolderLock> FolderLock::tryLockFile(const QString &lockFile)
{
    const int fd = ::open(platform::encodeFileName(lockFile).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close may overwrite errno, by which the caller tells a held lock from another failure.
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    return std::unique_ptr<FolderLock>(new FolderLock(fd));
}

FolderLock::~FolderLock()
{
    ::close(m_fd); // closing drops the lock
}

int removeAbandonedFolders(const QString &parent, const QString &prefix, int minimumAgeSeconds)
{
    const QDir dir(parent);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int removed = 0;
    for (const QString &name : dir.entryList({prefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString path = dir.filePath(name);
        struct stat st;
        // A folder just made by a run that has not locked it yet is young.
        if (::lstat(platform::encodeFileName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()
            || now - st.st_mtim.tv_sec < minimumAgeSeconds)
            continue;
        // Held to the end of this pass, so the folder and then its lock file go while the lock is
        // still ours.
        const std::unique_ptr<FolderLock> lock = FolderLock::tryLock(path);
        if (!lock || !QDir(path).removeRecursively())
            continue;
        QFile::remove(FolderLock::lockFileOf(path));
        ++removed;
    }
    return removed;
}

} // namespace platform
