#pragma once
// The program-wide state that the main window's unit owns and the content
// operations read and write.  Folders are native paths; the program folder
// ends in "/", the settings and working folders do not.
#include "content/version.h"

#include <QString>
#include <QStringList>

struct ProgramState
{
    QString programFolder;
    QString settingsFolder;
    QString workingFolder;
    // "Qbx.ini" in the settings folder; fixed once start-up has run.
    QString settingsFile;
    // [Balloons] Show as read at start-up.
    QString hintsSetting;
    // [Preview] Scripts is "Yes": package pages may run their scripts.
    bool previewScripts = false;
    // Read anew each time the main window is activated.
    QString clientDataFolder;
    // Set by a successful Select and never cleared; empty means nothing has
    // been selected since start-up.
    QString selectedPackagePath;
    QString selectedPackageName;
    // Empty when the last Select unpacked the whole package; otherwise what
    // was not read (a damaged package).  Convert refuses such a selection, so
    // a partial copy never takes the original's place.
    QString selectionProblem;
    bool selectionDamaged = false; // the package, not the disk, is at fault
    // What the last Select unpacked, relative to the working folder.
    QStringList unpackedFiles;
    // The Replace value of the last Sound package selected.
    QString soundFileName;
};

// `folder` and `name` joined by exactly one separator.
inline QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}
