#pragma once
// Where the mail client keeps its content, as its registry keys record it,
// and the library folder Quillbox uses in its place when they record none.
#include <QString>

// HKEY_CURRENT_USER "\Software\IncrediMail" "ApplicationPath" (the key is
// created when missing); when that key cannot be opened, HKEY_LOCAL_MACHINE's
// "CommonDataPath"; when neither opens, `previous`.  A value that is not a
// string raises platform::PlatformError.  With a Wine prefix in use the
// Windows path read is mapped to its Linux path (empty for a drive with no
// link).
QString lookupClientDataFolder(const QString &previous);

// "Quillbox/Library" in the user's XDG data folder.
QString libraryFolder();

// Creates `folder` and its five kind sub-folders where they are missing, so
// that the open dialog and Convert find them.  Failures are not reported.
void ensureLibraryFolders(const QString &folder);
