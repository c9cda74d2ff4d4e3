#pragma once
// The small file layer the cabinet component hands to the cabinet library in
// its file callbacks: handle-based calls with the contract of the old Windows
// file functions (_lopen, _lcreat, _lread, _lwrite, _llseek, _lclose), a
// per-thread last error code, and temporary-file creation.
//
// Contract the library relies on:
// - every call that fails returns -1 (kInvalidHandle for handles) and leaves
//   an errno value in lastError(); every call that succeeds sets lastError()
//   to 0, so "the last error is not zero" means "the last call failed";
// - a handle is a file descriptor of 3 or above, never 0, 1 or 2: a handle 0
//   from the copy-file notification tells the library "skip this file", and a
//   process started without standard input would otherwise get fd 0 back;
// - paths are native file-system bytes (platform::encodeFileName).
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace platform {

class LegacyFile
{
public:
    static constexpr intptr_t kInvalidHandle = -1;

    // Access values of the low two bits of the library's open flags.
    static constexpr int kReadOnly = 0;
    static constexpr int kWriteOnly = 1;
    static constexpr int kReadWrite = 2;

    // Opens an existing file with the access in the low two bits of `flags`;
    // the sharing bits have no meaning here and are ignored.  Never creates.
    static intptr_t open(const char *path, int flags);

    // Opens for reading and writing, creating the file when it is missing; an
    // existing file keeps its content unless `truncate` is set.
    static intptr_t openOrCreate(const char *path, bool truncate);

    // Creates the file, or truncates an existing one, for reading and writing.
    // Like the Windows call, an existing read-only file is refused (EACCES)
    // even where the process could override the permission bits.
    static intptr_t create(const char *path);

    // Bytes read (0 at end of file) or -1.  Retries short reads until `count`
    // bytes or end of file.
    static int32_t read(intptr_t handle, void *buffer, uint32_t count);
    // Bytes written (always `count` on success) or -1.
    static int32_t write(intptr_t handle, const void *buffer, uint32_t count);
    // 0 or -1.
    static int close(intptr_t handle);
    // New position from the start, or -1; `origin` 0, 1, 2 as SEEK_SET, SEEK_CUR,
    // SEEK_END.  A position beyond the 32-bit range fails with EOVERFLOW.
    static int32_t seek(intptr_t handle, int32_t offset, int origin);

    // Sets the last-write time of an open file, leaving its access time alone.
    static bool setLastWriteTime(intptr_t handle, const QDateTime &when);

    // Size in bytes of an open file, or -1.
    static int64_t size(intptr_t handle);
    // True when the open handle is a folder (which opens for reading here).
    static bool isFolder(intptr_t handle);
    // The last-write time of an open file; invalid when it cannot be read.
    static QDateTime lastWriteTime(intptr_t handle);

    // Deletes a file by name; 0 or -1.
    static int remove(const char *path);

    // Creates a new, empty file with a unique name beginning with `prefix` in
    // `folder` and returns its path, or an empty string (lastError set).
    static QString createTempFile(const QString &folder, const QString &prefix);

    static int lastError();
    static void setLastError(int code);
};

} // namespace platform
