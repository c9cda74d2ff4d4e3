#pragma once
// Where the settings folder, the working folder and the settings file lie.
#include <QString>

struct SettingsLocation
{
    QString settingsFolder;
    QString workingFolder;
    QString settingsFile;
    // False in portable mode, where everything lies in the program folder.
    bool perUser = true;
};

inline constexpr char settingsFileName[] = "Qbx.ini";

// Per user: the "AppData" value of HKEY_CURRENT_USER "\Volatile Environment"
// + "/Quillbox" (both folders empty when the key cannot be opened).  Portable:
// the program folder.  Reads the registry, never creates a folder.
SettingsLocation locateSettings(const QString &programFolder);

// Creates what start-up creates: per user, the settings folder and its
// working folder, but only when the settings folder is missing; portable, the
// working folder when it is missing.  Both are made for the user alone
// (0700), and an existing working folder open to others is narrowed.
// Failures are not reported.
void createSettingsFolders(const SettingsLocation &location);
