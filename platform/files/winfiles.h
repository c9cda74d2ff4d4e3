#pragma once
// File and folder operations with the semantics of the Windows calls the
// program was designed around, on a case-sensitive Linux file system.
// Paths are native ('/' separated).  None of these throws; each reports
// success or failure by its result.
#include <QString>
#include <cstdint>
#include <vector>

namespace platform {

// Attribute bits of a found entry, with the Windows values.
enum FileAttribute : uint32_t {
    faReadOnly = 0x01,  // nobody may write the file, or we may not
    faHidden = 0x02,    // the name starts with "."
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faAnyFile = 0x3F,
};

struct FoundEntry
{
    QString name;        // bare name, no folder
    uint32_t attributes; // FileAttribute bits
};

// Windows wildcard match: letter case ignored, "*" any run, "?" one
// character, "*.*" every name (names without a dot included), "" as "*.*".
// The finer DOS rules of the Windows search hold too: "?" also matches
// nothing just before a dot or at the end ("a?.txt" finds "a.txt"), "*." finds
// names without a dot, and "name.*" finds "name" as well.
bool matchesMask(const QString &name, const QString &mask);

// Lists the entries directly in `folder` whose names match `mask`, in the
// order the file system returns them, "." and ".." never included.  Returns
// false (and leaves `entries` untouched) when `folder` is not an existing
// folder.
bool findEntries(const QString &folder, const QString &mask, std::vector<FoundEntry> &entries);

// Attributes of an existing entry, or -1 when they cannot be read.
int64_t fileAttributes(const QString &path);

bool directoryExists(const QString &path);
// A regular file (or anything not a folder) exists at exactly this path.
bool fileExists(const QString &path);
// A regular file (or a link to one) exists at this path: not a folder, FIFO,
// socket or device, which Windows has no files like and a copy would hang on.
bool isRegularFile(const QString &path);
// The entry at this path is a symbolic link (to anything, or to nothing);
// Windows names its kin a reparse point.
bool isSymbolicLink(const QString &path);
// A file exists whose name matches the last component of `path` ignoring
// letter case, in the folder named by the rest of `path`.
bool fileExistsIgnoreCase(const QString &path);
// The path of the entry in `folder` whose name equals `name` ignoring letter
// case (the exact name preferred), or an empty string when there is none.
QString findIgnoreCase(const QString &folder, const QString &name);

// Creates one folder level; false when it exists already or cannot be made.
bool createDirectory(const QString &path);
// A folder only its owner may enter: the settings and working folders, where
// every package the user opens is unpacked.
bool createPrivateDirectory(const QString &path);
// Takes the group's and others' access away from an existing folder of the
// user's (never through a link); true when it is private after.
bool makeFolderPrivate(const QString &path);
// Deletes a file (a link itself, not its target); refuses a read-only one
// and a folder, as Windows does.
bool deleteFile(const QString &path);
// What deleteFile would delete, without deleting it.
bool isDeletable(const QString &path);
// Moves or renames; never replaces an existing target, atomically: of two
// moves to one free name exactly one succeeds.  A file moves to another file
// system by copy and delete, as Windows moves it to another volume.
bool moveFile(const QString &from, const QString &to);
// Why a copy failed: what stood in its way, or the system's error.
struct CopyFailure
{
    enum class Reason {
        NotARegularFile, // a folder, a FIFO, a device: never copied
        TargetIsFolder,  // a folder of the target's name is in the way
        TargetReadOnly,  // the file there is read-only
        System,          // `error` holds the errno value
    };
    Reason reason = Reason::System;
    int error = 0;
};

// Copies a regular file (nothing else), replacing an existing target, except
// a read-only one (Windows refuses that too).  The copy keeps the permission
// bits and last-write time; it is made beside the target and renamed over
// it, so a failed copy leaves the old target as it was.  On failure
// `failure`, when given, says why.
bool copyFile(const QString &from, const QString &to, CopyFailure *failure = nullptr);

// Lets the owner write the file `path` (not through a link); false when it
// cannot be changed.
bool makeOwnerWritable(const QString &path);

} // namespace platform
