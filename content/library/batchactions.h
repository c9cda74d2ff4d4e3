#pragma once
// What the library does to many packages at once, one package at a time:
// each is unpacked into a private working folder of its own, never the
// window's, and one that fails does not stop the others.  Every function may
// run on a worker thread; the cabinet component's warnings for a package
// become its outcome's notes.
#include "content/exportpackage.h"

#include <QString>
#include <QStringList>

namespace content {

struct BatchOutcome
{
    QString package;   // the package's path
    QString written;   // the file or folder written; empty when nothing was
    QString error;     // why nothing was done; empty when it was done
    QStringList notes; // what was done but not whole
};

// The package's pictures (its sounds for a Sound) into a new sub-folder of
// `targetFolder` named after the package ("summer" for summer.imf; "summer
// (2)" when that name is taken), so that same-named pictures of two packages
// never replace each other, nor anything already there.
BatchOutcome extractIntoSubFolder(const QString &package, int kind, const QString &targetFolder);

// The package as a standard document in `targetFolder`, as exportPackage
// names and writes it.
BatchOutcome exportOne(const QString &package, int kind, ExportFormat format, const QString &targetFolder);

// The package into the desktop's trash.
BatchOutcome trashOne(const QString &package);

// `folder` + "/" + `name`, or with " (2)", " (3)" ... the first such that
// nothing of that name is there, letter case ignored.
QString freeSubFolderName(const QString &folder, const QString &name);

} // namespace content
