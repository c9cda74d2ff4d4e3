/*
 * Replaces files by writing a temporary file in the target's folder and renaming it over the
 * target. A ReplacementFile goes through create(), then write() or an outside writer using the
 * temporary name, then commit(). A step that fails goes through fail(), which records errno and
 * removes the temporary file; the destructor removes one left uncommitted. updateFileAtomically
 * runs that sequence under a lock on the folder, together with the read and the change before it.
 * A process-wide hook, guarded by a mutex, runs just before the rename.
 */
#include "platform/files/atomicfile.h"
#include "platform/files/fdio.h"
#include "platform/files/filenames.h"

#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex g_hookMutex;
BeforeReplaceHook g_beforeReplace;

BeforeReplaceHook beforeReplaceHook()
{
    // The copy is made under the lock and called after it is released, so a hook may itself
    // install another without deadlock.
    std::lock_guard lock(g_hookMutex);
    return g_beforeReplace;
}


// "a.ini" gives ".", "/a.ini" gives "/" and "/etc/a.ini" gives "/etc".
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return path.left(slash);
}

// The file to replace: a symbolic link stands for its target, so that a
// settings file linked elsewhere stays linked.
QByteArray resolveTarget(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (::realpath(path.constData(), resolved) == nullptr)
        return path;
    return QByteArray(resolved);
}


// Reads from the descriptor's position to the end. An error discards the bytes gathered so far, so
// part of a file is never taken for the whole; an empty file gives an empty array, not nullopt.
std::optional<QByteArray> readFd(int fd)
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            return bytes;
        bytes.append(buffer, got);
    }
}


} // namespace

// ----------------------------------------------------------- ReplacementFile

ReplacementFile::ReplacementFile(const QString &target, Sync sync)
    : m_target(target)
    , m_sync(sync)
{
}

ReplacementFile::~ReplacementFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_tempPath.isEmpty())
        ::unlink(m_tempPath.constData());
}

QString ReplacementFile::tempPath() const
{
    return platform::decodeFileName(m_tempPath);
}

QString ReplacementFile::tempName() const
{
    return platform::decodeFileName(m_tempPath.mid(m_tempPath.lastIndexOf('/') + 1));
}

bool ReplacementFile::fail()
{
    // Taken first, since close and unlink below may overwrite errno. EIO fills in when errno is 0,
    // so that error() shows a failure.
    m_error = errno ? errno : EIO;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_tempPath.isEmpty())
        ::unlink(m_tempPath.constData());
    m_tempPath.clear();
    return false;
}

bool ReplacementFile::create()
{
    Q_ASSERT(m_tempPath.isEmpty());
    const QByteArray target = platform::encodeFileName(m_target);
    const QByteArray folder = folderOf(target);
    errno = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = ".qbx." + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
        const QByteArray path = folder + '/' + name;
        // O_EXCL makes open fail with EEXIST when the name is taken, and the loop then draws
        // another number, up to 100 times; any other error ends it at once.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail();
        }
        m_fd = fd;
        m_tempPath = path;
        struct stat targetStat;
        if (::stat(target.constData(), &targetStat) == 0 && S_ISREG(targetStat.st_mode)) {
            if (::fchmod(m_fd, targetStat.st_mode & 07777) != 0)
                return fail();
            // Only root may give a file away; for anyone else the file is ours.
            [[maybe_unused]] const int ignored = ::fchown(m_fd, targetStat.st_uid, targetStat.st_gid);
        }
        m_error = 0;
        return true;
    }
    errno = EEXIST;
    return fail();
}

bool ReplacementFile::write(const QByteArray &bytes)
{
    if (m_fd < 0) {
        errno = EBADF;
        return fail();
    }
    if (!writeAll(m_fd, bytes.constData(), static_cast<size_t>(bytes.size())))
        return fail();
    return true;
}

bool ReplacementFile::closeHandle()
{
    if (m_fd < 0)
        return true;
    // m_fd is cleared before the close so that fail() cannot close the same number again, which
    // another thread may have been given by then. Linux has released the descriptor even when
    // close reports EINTR, so that counts as closed.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        return fail();
    return true;
}

bool ReplacementFile::commit()
{
    if (m_tempPath.isEmpty()) {
        errno = EBADF;
        return fail();
    }
    if (m_sync == Sync::Yes) {
        // After closeHandle() the file is opened again by name: fsync flushes the file's data
        // whichever descriptor wrote it, so another writer's bytes are covered too.
        const int fd = m_fd >= 0 ? m_fd : ::open(m_tempPath.constData(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd != m_fd && fd >= 0)
            ::close(fd);
        if (!synced)
            return fail();
    }
    if (!closeHandle())
        return false;

    if (const BeforeReplaceHook hook = beforeReplaceHook())
        hook(tempPath(), m_target);

    const QByteArray target = platform::encodeFileName(m_target);
    if (::rename(m_tempPath.constData(), target.constData()) != 0)
        return fail();
    m_tempPath.clear();
    m_error = 0;
    if (m_sync == Sync::Yes)
        syncFolder(folderOf(target));
    return true;
}

// ------------------------------------------------------- updateFileAtomically

std::optional<QByteArray> readWholeFile(const QString &path)
{
    UniqueFd fd(::open(platform::encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    return readFd(fd.get());
}

bool updateFileAtomically(const QString &path, const FileChange &change)
{
    const QByteArray target = resolveTarget(platform::encodeFileName(path));
    if (target.isEmpty())
        return false;

    // The folder is locked, not the file, because the rename puts a new inode under the name and a
    // lock on the old one would no longer keep writers apart. The lock lasts until this function
    // returns, so a `change` that updates a file in the same folder would wait forever.
    UniqueFd folderLock(::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderLock.valid())
        return false;
    while (::flock(folderLock.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }

    std::optional<QByteArray> current;
    struct stat targetStat;
    if (::stat(target.constData(), &targetStat) == 0) {
        // The rename needs write permission on the folder only, so the file's own is checked here.
        // The mode bits are tested as well because access() lets root write even when all of them
        // are off.
        if (!S_ISREG(targetStat.st_mode) || (targetStat.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0
            || ::access(target.constData(), W_OK) != 0)
            return false;
        UniqueFd in(::open(target.constData(), O_RDONLY | O_CLOEXEC));
        if (!in.valid())
            return false;
        current = readFd(in.get());
        if (!current)
            return false;
    } else if (errno != ENOENT) {
        return false;
    }

    const std::optional<QByteArray> contents = change(current);
    if (!contents)
        return false;

    ReplacementFile next(platform::decodeFileName(target), ReplacementFile::Sync::Yes);
    return next.create() && next.write(*contents) && next.commit();
}

void setBeforeReplaceHookForTesting(BeforeReplaceHook hook)
{
    std::lock_guard lock(g_hookMutex);
    g_beforeReplace = std::move(hook);
}

} // namespace platform
