#pragma once
// Read-modify-write of a small text file that never leaves it half written:
// the new contents go to a temporary file in the same folder, are flushed to
// disk and then renamed over the old file in one step.  Used for the INI
// files and the registry store.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace platform {

// What `change` receives: the file's bytes, or nothing when it does not exist.
// It returns the new contents, or nothing to leave the file alone and fail.
using FileChange = std::function<std::optional<QByteArray>(const std::optional<QByteArray> &current)>;

// Replaces the file at `path` with change(current contents).  While the file is
// read and replaced, its folder is locked (flock), so that two writers, in this
// process or another, never both start from the same old contents and lose a
// value.  An existing file keeps its permission bits and owner; a new file
// gets the usual 0666 less the umask.  A file without write permission for
// anyone is refused, as Windows refuses to write a read-only file.  A symbolic
// link is followed and its target replaced.  Returns false on any failure,
// leaving the old file as it was.
bool updateFileAtomically(const QString &path, const FileChange &change);

// Reads a whole file; nothing when it does not exist or cannot be read.
std::optional<QByteArray> readWholeFile(const QString &path);

// Test seam: called after the temporary file is complete and synced and just
// before it is renamed over the target.  A test uses it to stand for a crash
// (it may end the process or throw; a throw passes through after the temporary
// file has been removed).  Pass an empty function to remove it.
using BeforeReplaceHook = std::function<void(const QString &tempPath, const QString &targetPath)>;
void setBeforeReplaceHookForTesting(BeforeReplaceHook hook);

} // namespace platform
