#include "platform/files/winfiles.h"
#include "platform/files/fdio.h"

#include "platform/files/atomicfile.h"
#include "platform/files/filenames.h"

#include <QFile>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace platform {
namespace {

// ---------------------------------------------------------------- masks

// A mask is turned into these tokens the way the Windows file search turns a
// Win32 pattern into its DOS wildcards before matching:
//   "?"                    -> AnyOrNone: one character, or nothing at a dot or
//                             at the end of the name ("a?.txt" finds "a.txt")
//   "*" followed by "."    -> AnyBeforeLastDot: any run that does not pass the
//                             name's last dot
//   "." followed by "?", "*" or the end of the mask
//                          -> DotOrEnd: a dot, or nothing at the end of the
//                             name ("*." finds names without a dot,
//                             "readme.*" finds "readme")
//   other "*"              -> AnyRun
// and "*.*" as a whole means every name.
enum class TokenKind { Literal, AnyRun, AnyBeforeLastDot, AnyOrNone, DotOrEnd };

struct Token
{
    TokenKind kind;
    QChar literal;
};

std::vector<Token> tokenize(const QString &foldedMask)
{
    std::vector<Token> tokens;
    if (foldedMask.isEmpty() || foldedMask == u"*.*") {
        tokens.push_back({TokenKind::AnyRun, {}});
        return tokens;
    }
    for (qsizetype i = 0; i < foldedMask.size(); ++i) {
        const QChar c = foldedMask[i];
        const QChar next = i + 1 < foldedMask.size() ? foldedMask[i + 1] : QChar();
        if (c == u'?')
            tokens.push_back({TokenKind::AnyOrNone, {}});
        else if (c == u'*')
            tokens.push_back({next == u'.' ? TokenKind::AnyBeforeLastDot : TokenKind::AnyRun, {}});
        else if (c == u'.' && (next.isNull() || next == u'?' || next == u'*'))
            tokens.push_back({TokenKind::DotOrEnd, {}});
        else
            tokens.push_back({TokenKind::Literal, c});
    }
    return tokens;
}

class MaskMatcher
{
public:
    MaskMatcher(const std::vector<Token> &tokens, const QString &foldedName)
        : m_tokens(tokens)
        , m_name(foldedName)
        , m_lastDot(foldedName.lastIndexOf(u'.'))
        , m_memo((tokens.size() + 1) * (foldedName.size() + 1), Unknown)
    {
    }

    bool matches() { return matchFrom(0, 0); }

private:
    enum State : char { Unknown, No, Yes };

    bool matchFrom(size_t t, qsizetype n)
    {
        char &memo = m_memo[t * (m_name.size() + 1) + n];
        if (memo == Unknown)
            memo = compute(t, n) ? Yes : No;
        return memo == Yes;
    }

    bool compute(size_t t, qsizetype n)
    {
        const bool atEnd = n == m_name.size();
        if (t == m_tokens.size())
            return atEnd;
        const Token &token = m_tokens[t];
        switch (token.kind) {
        case TokenKind::Literal:
            return !atEnd && m_name[n] == token.literal && matchFrom(t + 1, n + 1);
        case TokenKind::AnyRun:
            return matchFrom(t + 1, n) || (!atEnd && matchFrom(t, n + 1));
        case TokenKind::AnyBeforeLastDot:
            return matchFrom(t + 1, n) || (!atEnd && n != m_lastDot && matchFrom(t, n + 1));
        case TokenKind::AnyOrNone:
            if (atEnd || m_name[n] == u'.')
                return matchFrom(t + 1, n);
            return matchFrom(t + 1, n + 1);
        case TokenKind::DotOrEnd:
            if (atEnd)
                return matchFrom(t + 1, n);
            return m_name[n] == u'.' && matchFrom(t + 1, n + 1);
        }
        return false;
    }

    const std::vector<Token> &m_tokens;
    const QString &m_name;
    const qsizetype m_lastDot;
    std::vector<char> m_memo;
};

// ---------------------------------------------------------------- helpers

QByteArray nativePath(const QString &path)
{
    return platform::encodeFileName(path);
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

// The Windows read-only attribute is a property of the file that binds every
// user, administrators included.  Its nearest match here is a file nobody may
// write to; a file that we in particular may not write counts as well.
bool isReadOnly(int dirFd, const char *name, const struct stat &st)
{
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    return faccessat(dirFd, name, W_OK, AT_EACCESS) != 0;
}

uint32_t attributesOf(int dirFd, const char *name, const QString &bareName)
{
    struct stat st;
    // A dangling link is still an entry; describe the link itself.
    if (fstatat(dirFd, name, &st, 0) != 0 && fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return faDirectory; // vanished meanwhile: callers skip folders
    uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= faDirectory;
    if (isReadOnly(dirFd, name, st))
        attributes |= faReadOnly;
    if (bareName.startsWith(u'.'))
        attributes |= faHidden;
    return attributes;
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

struct DirCloser
{
    void operator()(DIR *dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;



bool copyContents(int from, int to)
{
    constexpr size_t kChunk = 1 << 17;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (;;) {
        const ssize_t got = ::read(from, buffer.get(), kChunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        if (!writeAll(to, buffer.get(), static_cast<size_t>(got)))
            return false;
    }
}

// Whether two open files hold the same bytes, each read from its start.
bool sameContents(int a, int b)
{
    constexpr size_t kChunk = 1 << 17;
    std::unique_ptr<char[]> left(new char[kChunk]), right(new char[kChunk]);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(a, left.get(), kChunk, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        ssize_t other = 0;
        while (other < got) {
            const ssize_t n = ::pread(b, right.get() + other, size_t(got - other), at + other);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            other += n;
        }
        if (got == 0) {
            char extra;
            return ::pread(b, &extra, 1, at) == 0;
        }
        if (std::memcmp(left.get(), right.get(), size_t(got)) != 0)
            return false;
        at += got;
    }
}

// Renames without ever replacing: of two renames to one free name exactly
// one succeeds.  Where the file system cannot rename so, a hard link, which
// fails when the target exists, is the atomic test-and-set.
bool renameNoReplace(const QByteArray &source, const QByteArray &target)
{
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    struct stat st;
    if (::lstat(source.constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    if (::unlink(source.constData()) != 0) {
        ::unlink(target.constData());
        return false;
    }
    return true;
}

// A move to another file system is a copy, and a copy cut short (a kill, a
// full disk, a pulled drive) must never stand under the target's name: the
// copy is written beside the target under a hidden name, flushed, compared
// byte for byte with the source, and only then renamed to the target (never
// over a file of that name) and its folder flushed.  The source goes last.
bool moveAcrossFileSystems(const QByteArray &from, const QByteArray &to)
{
    UniqueFd in(::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st;
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    struct stat existing;
    if (::lstat(to.constData(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    const qsizetype slash = to.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : to.left(slash);
    QByteArray part;
    UniqueFd out;
    for (int attempt = 0; attempt < 100 && !out.valid(); ++attempt) {
        part = folder + "/.qbx." + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
        out.reset(::open(part.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777));
        if (!out.valid() && errno != EEXIST)
            return false;
    }
    if (!out.valid())
        return false;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    const bool copied = copyContents(in.get(), out.get()) && ::fsync(out.get()) == 0
                        && sameContents(in.get(), out.get()) && ::fchmod(out.get(), st.st_mode & 07777) == 0
                        && ::futimens(out.get(), times) == 0 && ::close(out.release()) == 0;
    if (!copied || !renameNoReplace(part, to)) {
        const int error = errno;
        ::unlink(part.constData());
        errno = error;
        return false;
    }
    syncFolder(folder);
    if (::unlink(from.constData()) != 0) {
        // Keep one copy only: the source stays where it was.
        ::unlink(to.constData());
        return false;
    }
    return true;
}

} // namespace

bool matchesMask(const QString &name, const QString &mask)
{
    const QString foldedName = name.toCaseFolded();
    const std::vector<Token> tokens = tokenize(mask.toCaseFolded());
    return MaskMatcher(tokens, foldedName).matches();
}

bool findEntries(const QString &folder, const QString &mask, std::vector<FoundEntry> &entries)
{
    if (!directoryExists(folder))
        return false;
    DirHandle dir(::opendir(nativePath(folder).constData()));
    if (!dir)
        return false;
    const std::vector<Token> tokens = tokenize(mask.toCaseFolded());
    const int dirFd = ::dirfd(dir.get());
    while (const dirent *entry = ::readdir(dir.get())) {
        const QByteArray rawName(entry->d_name);
        if (rawName == "." || rawName == "..")
            continue;
        const QString name = platform::decodeFileName(rawName);
        if (!MaskMatcher(tokens, name.toCaseFolded()).matches())
            continue;
        entries.push_back({name, attributesOf(dirFd, entry->d_name, name)});
    }
    return true;
}

int64_t fileAttributes(const QString &path)
{
    const QByteArray native = nativePath(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0)
        return -1;
    return attributesOf(AT_FDCWD, native.constData(), lastComponent(path));
}

bool directoryExists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(nativePath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fileExists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(nativePath(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool fileExistsIgnoreCase(const QString &path)
{
    if (fileExists(path))
        return true;
    const QString found = findIgnoreCase(folderOf(path), lastComponent(path));
    return !found.isEmpty() && fileExists(found);
}

QString findIgnoreCase(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name.contains(u'/'))
        return {};
    struct stat st;
    const QString exact = joinPath(folder, name);
    if (::lstat(nativePath(exact).constData(), &st) == 0)
        return exact;
    DirHandle dir(::opendir(nativePath(folder.isEmpty() ? QStringLiteral(".") : folder).constData()));
    if (!dir)
        return {};
    // Several names may differ only in case here, unlike on Windows; take the
    // first in byte order so that the answer does not depend on the
    // directory's internal order.
    QByteArray best;
    while (const dirent *entry = ::readdir(dir.get())) {
        const QByteArray rawName(entry->d_name);
        if (platform::decodeFileName(rawName).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (best.isEmpty() || rawName < best)
            best = rawName;
    }
    return best.isEmpty() ? QString() : joinPath(folder, platform::decodeFileName(best));
}

bool createDirectory(const QString &path)
{
    return !path.isEmpty() && ::mkdir(nativePath(path).constData(), 0777) == 0;
}

bool createPrivateDirectory(const QString &path)
{
    // The mode is the umask's at most; a umask of 0 still gets 0700.
    return !path.isEmpty() && ::mkdir(nativePath(path).constData(), 0700) == 0 && makeFolderPrivate(path);
}

bool makeFolderPrivate(const QString &path)
{
    const QByteArray native = nativePath(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) == 0)
        return true;
    return ::chmod(native.constData(), st.st_mode & 0700) == 0;
}

bool isDeletable(const QString &path)
{
    const QByteArray native = nativePath(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return S_ISLNK(st.st_mode) || !isReadOnly(AT_FDCWD, native.constData(), st);
}

bool deleteFile(const QString &path)
{
    return isDeletable(path) && ::unlink(nativePath(path).constData()) == 0;
}

bool makeOwnerWritable(const QString &path)
{
    const QByteArray native = nativePath(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return (st.st_mode & S_IWUSR) || ::chmod(native.constData(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool isSymbolicLink(const QString &path)
{
    struct stat st;
    return ::lstat(nativePath(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool moveFile(const QString &from, const QString &to)
{
    const QByteArray source = nativePath(from);
    const QByteArray target = nativePath(to);
    if (source.isEmpty() || target.isEmpty())
        return false;
    if (renameNoReplace(source, target))
        return true;
    // Windows moves a file to another volume by copying it.
    return errno == EXDEV && moveAcrossFileSystems(source, target);
}

bool copyFile(const QString &from, const QString &to, CopyFailure *failure)
{
    const auto fail = [failure](CopyFailure::Reason reason, int error = 0) {
        if (failure)
            *failure = {reason, error};
        return false;
    };
    const QByteArray source = nativePath(from);
    const QByteArray target = nativePath(to);
    // Never blocking: a FIFO would wait for a writer for good.  Anything but
    // a regular file (a FIFO, a device that never ends, a folder) is refused.
    UniqueFd in(::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st;
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0)
        return fail(CopyFailure::Reason::System, errno);
    if (!S_ISREG(st.st_mode))
        return fail(CopyFailure::Reason::NotARegularFile);
    const int flags = ::fcntl(in.get(), F_GETFL);
    if (flags < 0 || ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail(CopyFailure::Reason::System, errno);
    // Windows refuses to overwrite a read-only file (or a folder).
    struct stat targetStat;
    if (::stat(target.constData(), &targetStat) == 0) {
        if (S_ISDIR(targetStat.st_mode))
            return fail(CopyFailure::Reason::TargetIsFolder);
        if (isReadOnly(AT_FDCWD, target.constData(), targetStat))
            return fail(CopyFailure::Reason::TargetReadOnly);
    }
    // A failed copy (a full disk, a read error) leaves the old target as it was.
    ReplacementFile copy(to);
    if (!copy.create())
        return fail(CopyFailure::Reason::System, copy.error());
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (!copyContents(in.get(), copy.handle()) || ::fchmod(copy.handle(), st.st_mode & 07777) != 0
        || ::futimens(copy.handle(), times) != 0)
        return fail(CopyFailure::Reason::System, errno);
    if (!copy.commit())
        return fail(CopyFailure::Reason::System, copy.error());
    return true;
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(nativePath(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace platform
