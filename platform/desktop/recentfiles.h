#pragma once
// The desktop's recently used files: the XBEL list that file managers, file
// dialogs and menus share (recently-used.xbel in the user's data folder).
#include <QString>

namespace platform {

// Adds `path` to the list, or moves its entry up as just used.  The list is
// rewritten beside itself and then renamed over, so a reader never sees half
// a list; a list that does not read as XBEL is left alone.  Failures are not
// reported: the list is a convenience.
void addRecentFile(const QString &path);

// The same on the list at `listPath`, for tests; returns whether it was written.
bool addRecentFileTo(const QString &listPath, const QString &path);

} // namespace platform
