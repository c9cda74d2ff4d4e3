#pragma once
// Every file the program replaces is written beside it under a temporary name
// and renamed over it in one step once complete, so that a reader (or a crash)
// sees the old file or the new one and never a half-written one.
// ReplacementFile is that step; updateFileAtomically is the read-modify-write
// of a small text file (the INI files and the registry store) built on it.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace platform {

// The new version of one file while it is being written.
//
//   ReplacementFile next(path);
//   if (!next.create() || !next.write(bytes) || !next.commit())
//       ... the old file is as it was, the temporary one is gone
//
// The temporary file lies in the target's folder (a rename never crosses file
// systems) under a short, hidden, unique name: one built from the target's
// name would overflow the file system's name limit where the target's name
// still fits, and a hidden leftover of a crash does not show among the user's
// files.  It is removed on destruction unless committed.
class ReplacementFile
{
public:
    enum class Sync {
        No,  // a crash may lose the new contents (never the old file's name)
        Yes, // the contents and the rename reach the disk before commit returns
    };

    explicit ReplacementFile(const QString &target, Sync sync = Sync::No);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    // Creates the empty temporary file, open for writing.  An existing target
    // lends it its permission bits (and its owner, where we may give a file
    // away), so the replacement is the same kind of file.  False when the
    // folder is missing or not writable; error() says why.
    bool create();

    QString target() const { return m_target; }
    // The temporary file's path and bare name, for a writer that opens it by
    // name (the cabinet library); empty before create().
    QString tempPath() const;
    QString tempName() const;
    // The open descriptor, for platform code that writes or stamps it
    // directly; -1 before create() and after closeHandle().
    int handle() const { return m_fd; }

    // Appends bytes; false on any failure.
    bool write(const QByteArray &bytes);
    // Closes the descriptor, so that another writer may open the file by name.
    bool closeHandle();

    // Puts the temporary file in the target's place, replacing any file there.
    // False, with the target as it was and the temporary file removed, when
    // closing, syncing or the rename fails.
    bool commit();

    // The errno value of the last failure; 0 when nothing failed.
    int error() const { return m_error; }

private:
    bool fail();

    QString m_target;
    Sync m_sync;
    QByteArray m_tempPath; // native; empty once committed or removed
    int m_fd = -1;
    int m_error = 0;
};

// What `change` receives: the file's bytes, or nothing when it does not exist.
// It returns the new contents, or nothing to leave the file alone and fail.
using FileChange = std::function<std::optional<QByteArray>(const std::optional<QByteArray> &current)>;

// Replaces the file at `path` with change(current contents), synced to disk.
// While the file is read and replaced, its folder is locked (flock), so that
// two writers, in this process or another, never both start from the same old
// contents and lose a value.  An existing file keeps its permission bits and
// owner; a new file gets the usual 0666 less the umask.  A file without write
// permission for anyone is refused, as Windows refuses to write a read-only
// file.  A symbolic link is followed and its target replaced.  Returns false
// on any failure, leaving the old file as it was.
bool updateFileAtomically(const QString &path, const FileChange &change);

// Reads a whole file; nothing when it does not exist or cannot be read.
std::optional<QByteArray> readWholeFile(const QString &path);

// Test seam: called by every ReplacementFile after the temporary file is
// complete and just before it is renamed over the target.  A test uses it to
// stand for a crash or a failure at the last moment (it may end the process or
// throw; a throw passes through after the temporary file has been removed).
// Pass an empty function to remove it.
using BeforeReplaceHook = std::function<void(const QString &tempPath, const QString &targetPath)>;
void setBeforeReplaceHookForTesting(BeforeReplaceHook hook);

} // namespace platform
