#include "app/startup/settingslocation.h"

#include "content/programstate.h"

#include "platform/files/winfiles.h"
#include "platform/registry/registry.h"
#include "platform/system.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString userAppDataFolder(bool &opened)
{
    platform::Registry registry(platform::RootKey::CurrentUser);
    opened = registry.openKey(QStringLiteral("\\Volatile Environment"), true);
    if (!opened)
        return {};
    const QString appData = registry.readString(QStringLiteral("AppData"));
    registry.closeKey();
    return appData;
}

// The per-user application-data folder exists from logon on Windows; a fresh
// Linux account may not have its configuration folder yet, and the settings
// folder is made one level deep inside it.
void ensureUserConfigFolder(const QString &settingsFolder)
{
    const QString parent = QFileInfo(settingsFolder).path();
    if (!parent.isEmpty() && !platform::directoryExists(parent))
        QDir().mkpath(parent);
}

} // namespace

SettingsLocation locateSettings(const QString &programFolder)
{
    SettingsLocation location;
    location.perUser = platform::isNewerSystem();
    if (location.perUser) {
        bool opened = false;
        const QString appData = userAppDataFolder(opened);
        if (opened) {
            location.settingsFolder = appData + QStringLiteral("/Quillbox");
            location.workingFolder = location.settingsFolder + QStringLiteral("/Working");
        }
    } else {
        location.settingsFolder = programFolder;
        location.workingFolder = programFolder + QStringLiteral("Working");
    }
    location.settingsFile = joinPath(location.settingsFolder, QString::fromLatin1(settingsFileName));
    return location;
}

void createSettingsFolders(const SettingsLocation &location)
{
    if (location.perUser) {
        // An existing settings folder is taken as set up, even without its
        // working folder.
        if (!platform::directoryExists(location.settingsFolder)) {
            ensureUserConfigFolder(location.settingsFolder);
            platform::createPrivateDirectory(location.settingsFolder);
            platform::createPrivateDirectory(location.workingFolder);
        }
    } else if (!platform::directoryExists(location.workingFolder)) {
        platform::createPrivateDirectory(location.workingFolder);
    }
    // Every package the user opens is unpacked there: a working folder made
    // by an earlier version (0755) is narrowed, as another user on the
    // machine could read it.
    platform::makeFolderPrivate(location.workingFolder);
}
