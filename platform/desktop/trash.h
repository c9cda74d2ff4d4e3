#pragma once
// The desktop's trash, laid out as file managers (and `gio trash`) expect it:
// the file goes to $XDG_DATA_HOME/Trash/files/ and a Trash/info/NAME.trashinfo
// beside it records where it came from and when, so that a file manager
// shows it and puts it back.
#include <QString>

namespace platform {

// Moves the file at `path` to the user's trash: a rename where the trash lies
// on the file's file system, else a copy (flushed and compared before the
// file goes).  The record is written first, so a file in the trash always
// says where it came from.  Returns the path it now has in the trash, or an
// empty string when it stays where it was.
QString moveToTrash(const QString &path);

// Puts a file that moveToTrash moved to `trashedPath` back at
// `originalPath` and removes its record, as a file manager's "restore" does.
// Never over a file that has come to that name since: false then, and false
// when the file is no longer in the trash; the file stays where it is.
bool restoreFromTrash(const QString &trashedPath, const QString &originalPath);

// The user's trash folder ($XDG_DATA_HOME/Trash).
QString trashFolder();

} // namespace platform
