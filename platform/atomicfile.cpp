/*
 * Replaces a file by building its successor beside it and renaming that into place.
 * updateFileAtomically drives the work: it resolves a link, locks the folder, reads the old bytes,
 * passes them to the caller's change, then writes, syncs and renames. Fd and TempFileGuard clean
 * up on early returns, so a failing step can just return false. The test hook is shared by all
 * threads and has its own mutex.
 */
#include "platform/atomicfile.h"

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

// Returns a copy, so that the hook runs with the mutex released and may itself set another hook
// without deadlocking.
BeforeReplaceHook beforeReplaceHook()
{
    std::lock_guard lock(g_hookMutex);
    return g_beforeReplace;
}

// Sole owner of a descriptor, with -1 for none. Copying is barred because a second close could hit
// a number already reused elsewhere.
class Fd
{
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // Unlike reset, reports the result, since a write error may only surface at close. The member
    // is cleared first, so the destructor does not close the number again.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Removes the temporary file unless it was renamed into place.
class TempFileGuard
{
public:
    explicit TempFileGuard(QByteArray path)
        : m_path(std::move(path))
    {
    }
    ~TempFileGuard()
    {
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
    }
    TempFileGuard(const TempFileGuard &) = delete;
    TempFileGuard &operator=(const TempFileGuard &) = delete;
    void committed() { m_path.clear(); }

private:
    QByteArray m_path;
};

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

// One write may take fewer bytes than asked, so the loop goes on from where it stopped; an
// interrupting signal only means trying again.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// Nothing means a failed read, as distinct from an empty file; otherwise an update could take an
// unreadable file for an empty one and overwrite it.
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

// Creates the temporary file beside the target; hidden, so that a leftover
// from a crash does not show among the user's files.
int createTempBeside(const QByteArray &target, QByteArray &tempPath)
{
    const QByteArray folder = folderOf(target);
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray suffix = QByteArray::number(QRandomGenerator::global()->generate(), 36);
        tempPath = folder + "/." + name + '.' + suffix + ".tmp";
        // O_EXCL refuses a name already in use, and only that failure is worth another random
        // suffix; others end the loop at once.
        const int fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool syncFolder(const QByteArray &folder)
{
    Fd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && ::fsync(fd.get()) == 0;
}

} // namespace

std::optional<QByteArray> readWholeFile(const QString &path)
{
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    return readFd(fd.get());
}

bool updateFileAtomically(const QString &path, const FileChange &change)
{
    const QByteArray target = resolveTarget(QFile::encodeName(path));
    if (target.isEmpty())
        return false;
    // Taken from the resolved target, so that writers coming through a link and directly share one
    // lock, and the temporary file is in the folder it is renamed within.
    const QByteArray folder = folderOf(target);

    Fd folderLock(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderLock.valid())
        return false;
    // The folder is locked and not the file, because the rename puts a new file under the name and
    // a lock on the old one would no longer hold off the next writer. The lock lasts until
    // folderLock is destroyed.
    while (::flock(folderLock.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }

    std::optional<QByteArray> current;
    struct stat targetStat;
    const bool exists = ::stat(target.constData(), &targetStat) == 0;
    if (exists) {
        // A rename needs write permission on the folder only, so the file's own must be asked for.
        // The mode bits are tested apart because access lets root through even at 0444.
        if (!S_ISREG(targetStat.st_mode) || (targetStat.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0
            || ::access(target.constData(), W_OK) != 0)
            return false;
        Fd in(::open(target.constData(), O_RDONLY | O_CLOEXEC));
        if (!in.valid())
            return false;
        current = readFd(in.get());
        if (!current)
            return false;
    } else if (errno != ENOENT) {
        return false;
    }

    // Runs with the folder locked: a change that updates another file in the same folder through
    // this function would wait forever.
    const std::optional<QByteArray> contents = change(current);
    if (!contents)
        return false;

    QByteArray tempPath;
    Fd out(createTempBeside(target, tempPath));
    if (!out.valid())
        return false;
    // Set up only once the file was created here, so a failed creation does not unlink someone
    // else's file.
    TempFileGuard tempGuard(tempPath);
    if (exists) {
        // The umask may have cut the bits given at creation, so the old file's are set outright.
        if (::fchmod(out.get(), targetStat.st_mode & 07777) != 0)
            return false;
        // Only root may give a file away; for anyone else the file is ours.
        [[maybe_unused]] const int ignored = ::fchown(out.get(), targetStat.st_uid, targetStat.st_gid);
    }
    // The data must reach the disk before the rename, or a crash could leave the name pointing at
    // incomplete contents.
    if (!writeAll(out.get(), *contents) || ::fsync(out.get()) != 0 || !out.close())
        return false;

    if (const BeforeReplaceHook hook = beforeReplaceHook())
        hook(QFile::decodeName(tempPath), QFile::decodeName(target));

    if (::rename(tempPath.constData(), target.constData()) != 0)
        return false;
    tempGuard.committed();
    // The result is ignored: the new file is already in place, and false would promise that the
    // old one still is.
    syncFolder(folder);
    return true;
}

void setBeforeReplaceHookForTesting(BeforeReplaceHook hook)
{
    std::lock_guard lock(g_hookMutex);
    g_beforeReplace = std::move(hook);
}

} // namespace platform
