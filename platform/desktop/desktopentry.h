#pragma once
// The name a desktop shows for an application, from its desktop entry.
#include <QString>

namespace platform {

// The Name of the desktop entry `desktopId` ("thunderbird.desktop"), in the
// user's language where the entry has one, found where the desktop looks
// ($XDG_DATA_HOME and $XDG_DATA_DIRS, under applications/, a "-" in the ID
// standing for a sub-folder).  The ID without ".desktop" when no entry or
// no Name is found.
QString desktopEntryName(const QString &desktopId);

} // namespace platform
