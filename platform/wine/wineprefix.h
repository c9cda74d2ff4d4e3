#pragma once
// A Wine prefix: the folder in which Wine keeps one Windows installation (its
// registry files user.reg and system.reg, its drives under dosdevices).  A
// mail client installed under Wine keeps its registry values and its data
// folder there, so Quillbox reads and writes them in that prefix.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

class WinePrefix
{
public:
    explicit WinePrefix(const QString &folder);

    // QUILLBOX_WINEPREFIX, else WINEPREFIX, else ~/.wine: the first of them
    // that is set decides, and it counts only when it holds a user.reg (Wine
    // writes one when the prefix is made).  QUILLBOX_WINEPREFIX set but empty
    // means no prefix at all.
    static std::optional<WinePrefix> fromEnvironment();

    QString folder() const { return m_folder; }
    QString userRegistryPath() const;   // HKEY_CURRENT_USER
    QString systemRegistryPath() const; // HKEY_LOCAL_MACHINE

    // True while a Wine server runs for this prefix.  The server keeps the
    // registry in memory and writes the files back when it stops, so a
    // change made to the files meanwhile would be lost.  The server holds a
    // lock on the file "lock" in its folder, named after the prefix folder's
    // device and inode, beside its socket.
    bool serverRunning() const;
    // The server folders this prefix may use, most likely first.
    QStringList serverFolders() const;

    // The Linux path of a Windows path ("C:\Program Files\X") through the
    // prefix's dosdevices links.  Every name after the drive is matched
    // without regard to letter case where the exact name does not exist,
    // as Wine matches them; names that match nothing are kept as given, so
    // a missing folder stays missing.  Empty for a path that names no drive
    // letter or a drive with no link.
    QString unixPath(const QString &windowsPath) const;
    // The Windows path of an existing Linux path, through the drive whose
    // link covers it most closely; empty when none does.
    QString windowsPath(const QString &unixPath) const;

    // What a Wine program started for this prefix runs with: WINEPREFIX set
    // and Wine's own debug output off unless the caller asked for it.
    QProcessEnvironment environment() const;

private:
    QString m_folder;
};

// Wine's loader: WINELOADER, else "wine" or "wine64" on the PATH, else
// Debian's /usr/lib/wine/wine64.  Empty when none of them exists.
QString wineLoader();

// The prefix Quillbox works with: none when QUILLBOX_REGISTRY names a
// registry file of our own, otherwise WinePrefix::fromEnvironment().
std::optional<WinePrefix> activeWinePrefix();

} // namespace platform
