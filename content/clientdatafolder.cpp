/*
 * Finds the content folder the mail client records in its registry, asking the user's key first
 * and the machine's key second, and turns a Windows path into a Linux one when a Wine prefix is in
 * use. It also names Quillbox's own library folder and creates the kind folders in a given folder.
 */
#include "content/clientdatafolder.h"

#include "content/programstate.h"

#include "content/kinds.h"
#include "platform/files/winfiles.h"
#include "platform/registry/registry.h"
#include "platform/wine/wineprefix.h"

#include <QDir>

namespace {

const QString clientKey = QStringLiteral("\\Software\\IncrediMail");

// True means that the key could be opened, not that a value was found: `value` may still be empty,
// and lookupClientDataFolder then returns it without asking further.
bool readClientValue(platform::RootKey root, const QString &name, QString &value)
{
    platform::Registry registry(root);
    if (!registry.openKey(clientKey, true))
        return false;
    value = registry.readString(name);
    registry.closeKey();
    // A client under Wine records a Windows path; a drive the prefix does
    // not link leaves no folder, as if the client recorded none.
    if (const std::optional<platform::WinePrefix> prefix = platform::activeWinePrefix(); prefix && !value.isEmpty())
        value = prefix->unixPath(value);
    return true;
}

} // namespace

QString lookupClientDataFolder(const QString &previous)
{
    QString folder;
    if (readClientValue(platform::RootKey::CurrentUser, QStringLiteral("ApplicationPath"), folder))
        return folder;
    if (readClientValue(platform::RootKey::LocalMachine, QStringLiteral("CommonDataPath"), folder))
        return folder;
    return previous;
}

QString libraryFolder()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative path counts as unset, as the XDG rules ask; with the home folder /home/user the
    // result is then /home/user/.local/share/Quillbox/Library.
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/Quillbox/Library");
}

void ensureLibraryFolders(const QString &folder)
{
    QDir().mkpath(folder);
    for (int kind = 0; kind < content::kindCount; ++kind) {
        const QString path = joinPath(folder, QString::fromLatin1(content::contentKind(kind).subFolder));
        if (!platform::directoryExists(path))
            platform::createDirectory(path);
    }
}
