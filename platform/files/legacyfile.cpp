/*
 * Carries out handle-based file calls on plain descriptors and keeps an error code for each
 * thread. The calls that open a file pass their descriptor through toHandle, which makes it a
 * handle or records the failure; the calls that take a handle check it with validHandle before
 * casting it back to int. Interrupted opens, reads and writes are repeated here, so callers do not
 * see EINTR from them.
 */
#include "platform/files/legacyfile.h"

#include "platform/files/filenames.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

thread_local int t_lastError = 0;

// Handles 0, 1 and 2 mean something else to the callers (0 is "skip this
// file" to the cabinet library), so a descriptor below 3 is moved up.
intptr_t toHandle(int fd)
{
    if (fd < 0) {
        t_lastError = errno;
        return LegacyFile::kInvalidHandle;
    }
    if (fd < 3) {
        // F_DUPFD_CLOEXEC picks the lowest free descriptor from 3 up, so fd 0 becomes 3 if that is
        // free. The copy shares the open file and its position, so the low one can be closed.
        // errno is saved first because close may change it.
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        const int error = errno;
        ::close(fd);
        if (moved < 0) {
            t_lastError = error;
            return LegacyFile::kInvalidHandle;
        }
        fd = moved;
    }
    t_lastError = 0;
    return fd;
}

// A handle the library passes back that cannot be ours.
bool validHandle(intptr_t handle)
{
    // The upper bound matters where intptr_t is wider than int: 4294967299 would be cut down to 3
    // by the later cast and reach an unrelated file.
    if (handle < 3 || handle > INT_MAX) {
        t_lastError = EBADF;
        return false;
    }
    return true;
}

int accessFlags(int flags)
{
    // Bits above the low two are dropped, and the value 3, which names no access, opens for
    // reading only.
    switch (flags & 3) {
    case LegacyFile::kWriteOnly:
        return O_WRONLY;
    case LegacyFile::kReadWrite:
        return O_RDWR;
    default:
        return O_RDONLY;
    }
}

int openRetrying(const char *path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

intptr_t LegacyFile::open(const char *path, int flags)
{
    return toHandle(openRetrying(path, accessFlags(flags)));
}

intptr_t LegacyFile::openOrCreate(const char *path, bool truncate)
{
    return toHandle(openRetrying(path, O_RDWR | O_CREAT | (truncate ? O_TRUNC : 0), 0666));
}

intptr_t LegacyFile::create(const char *path)
{
    struct stat info;
    // Refused only when no write bit is set for owner, group or others. The test must come before
    // the open, which would already have emptied the file. A missing path fails the stat and goes
    // on to be created.
    if (::stat(path, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0) {
        t_lastError = EACCES;
        return kInvalidHandle;
    }
    return toHandle(openRetrying(path, O_RDWR | O_CREAT | O_TRUNC, 0666));
}

int32_t LegacyFile::read(intptr_t handle, void *buffer, uint32_t count)
{
    if (!validHandle(handle))
        return -1;
    // The result is a signed 32-bit number, so a larger request is cut to what it can report; the
    // caller then gets a short count, not an error.
    count = std::min<uint32_t>(count, INT32_MAX);
    auto *bytes = static_cast<char *>(buffer);
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(static_cast<int>(handle), bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            t_lastError = errno;
            // Bytes read before the error are not reported, though the file position has already
            // moved past them.
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<uint32_t>(n);
    }
    t_lastError = 0;
    return static_cast<int32_t>(done);
}

int32_t LegacyFile::write(intptr_t handle, const void *buffer, uint32_t count)
{
    if (!validHandle(handle))
        return -1;
    // Refused outright, where read cuts the count down: a successful write promises the whole
    // count, and this one could not be returned as a positive number.
    if (count > INT32_MAX) {
        t_lastError = EINVAL;
        return -1;
    }
    const auto *bytes = static_cast<const char *>(buffer);
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(static_cast<int>(handle), bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            t_lastError = errno;
            return -1;
        }
        done += static_cast<uint32_t>(n);
    }
    t_lastError = 0;
    return static_cast<int32_t>(done);
}

int LegacyFile::close(intptr_t handle)
{
    if (!validHandle(handle))
        return -1;
    // Linux releases the descriptor even when close reports an error, so a
    // retry after EINTR could close someone else's file.
    if (::close(static_cast<int>(handle)) != 0 && errno != EINTR) {
        t_lastError = errno;
        return -1;
    }
    t_lastError = 0;
    return 0;
}

int32_t LegacyFile::seek(intptr_t handle, int32_t offset, int origin)
{
    if (!validHandle(handle))
        return -1;
    int whence;
    switch (origin) {
    case 0:
        whence = SEEK_SET;
        break;
    case 1:
        whence = SEEK_CUR;
        break;
    case 2:
        whence = SEEK_END;
        break;
    default:
        t_lastError = EINVAL;
        return -1;
    }
    const int fd = static_cast<int>(handle);
    // The range check needs the new position, which is known only after moving, so the old one is
    // noted first. It is -1 where the file cannot seek; the second call then fails as well.
    const off_t before = ::lseek(fd, 0, SEEK_CUR);
    const off_t position = ::lseek(fd, offset, whence);
    if (position < 0) {
        t_lastError = errno;
        return -1;
    }
    if (position > INT32_MAX) {
        // Leave the position where it was rather than somewhere the caller
        // cannot even name.
        if (before >= 0)
            ::lseek(fd, before, SEEK_SET);
        t_lastError = EOVERFLOW;
        return -1;
    }
    t_lastError = 0;
    return static_cast<int32_t>(position);
}

bool LegacyFile::setLastWriteTime(intptr_t handle, const QDateTime &when)
{
    if (!validHandle(handle))
        return false;
    const qint64 ms = when.toMSecsSinceEpoch();
    struct timespec times[2];
    times[0].tv_sec = 0;
    // With UTIME_OMIT the kernel ignores tv_sec and leaves the access time unchanged.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(ms / 1000);
    times[1].tv_nsec = static_cast<long>((ms % 1000) * 1000000);
    // Division rounds toward zero, so times before 1970 can leave a negative remainder, which
    // futimens rejects. For -1500 ms this gives -1 s and -500000000 ns, put right to -2 s and
    // 500000000 ns, the same moment.
    if (times[1].tv_nsec < 0) {
        times[1].tv_sec -= 1;
        times[1].tv_nsec += 1000000000L;
    }
    if (::futimens(static_cast<int>(handle), times) != 0) {
        t_lastError = errno;
        return false;
    }
    t_lastError = 0;
    return true;
}

int64_t LegacyFile::size(intptr_t handle)
{
    if (!validHandle(handle))
        return -1;
    struct stat info;
    if (::fstat(static_cast<int>(handle), &info) != 0) {
        t_lastError = errno;
        return -1;
    }
    t_lastError = 0;
    // 64 bits wide, so a file too long for seek to reach the end of still reports its true size.
    return info.st_size;
}

bool LegacyFile::isFolder(intptr_t handle)
{
    if (!validHandle(handle))
        return false;
    struct stat info;
    return ::fstat(static_cast<int>(handle), &info) == 0 && S_ISDIR(info.st_mode);
}

QDateTime LegacyFile::lastWriteTime(intptr_t handle)
{
    if (!validHandle(handle))
        return {};
    struct stat info;
    if (::fstat(static_cast<int>(handle), &info) != 0) {
        t_lastError = errno;
        return {};
    }
    t_lastError = 0;
    // Anything finer than a millisecond is cut off, so a time read here and set again with
    // setLastWriteTime may differ slightly from the original.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(info.st_mtim.tv_sec) * 1000
                                          + info.st_mtim.tv_nsec / 1000000);
}

int LegacyFile::remove(const char *path)
{
    if (::unlink(path) != 0) {
        t_lastError = errno;
        return -1;
    }
    t_lastError = 0;
    return 0;
}

QString LegacyFile::createTempFile(const QString &folder, const QString &prefix)
{
    QString base = folder;
    if (base.isEmpty())
        base = QDir::tempPath();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // mkstemp overwrites the six X's in this buffer with the characters it chose, so the buffer
    // holds the real name afterwards. It also creates the file in the same step, so no other
    // process can take the name in between.
    QByteArray pattern = platform::encodeFileName(base + prefix) + "XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        t_lastError = errno;
        return {};
    }
    ::close(fd);
    t_lastError = 0;
    // The file stays behind, closed and empty, to hold the name; deleting it is up to the caller.
    return platform::decodeFileName(pattern);
}

int LegacyFile::lastError()
{
    return t_lastError;
}

void LegacyFile::setLastError(int code)
{
    t_lastError = code;
}

} // namespace platform
