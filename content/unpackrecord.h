#pragma once
// What a Select unpacked into the working folder, recorded beside it.
//
// Emptying the working folder deletes its top-level files only, as the mail
// client's own tool did; a package's sub-folders would stay, with everything
// in them, for good: a package whose entries all point at one block of zeros
// leaves a gigabyte each time, and the next package's page could read the
// last one's files.  So each Select records, before it unpacks, the files its
// package will write and the sub-folders that do not exist yet, and whatever
// empties the working folder removes those too.  The record lies beside the
// working folder, since Select deletes its top-level files and Convert packs
// them, and is on disk before the first file is written, so a crash or the
// close box leaves it for the next Select.  Sub-folders nobody recorded stay.
#include <QString>
#include <QStringList>

namespace content {

// "<working folder>.unpacked".
QString unpackRecordPath(const QString &workingFolder);

// The folders on the way to `relativeFiles` (with "/" between folders) that
// do not exist yet: those the unpacking makes.
QStringList foldersToBeMade(const QString &workingFolder, const QStringList &relativeFiles);

// Records the files and the folders the unpacking makes, replacing any
// earlier record.  False when the record cannot be written.
bool recordUnpacking(const QString &workingFolder, const QStringList &relativeFiles,
                     const QStringList &madeFolders);

// The files the record names, relative to the working folder; empty when
// there is no record.
QStringList recordedFiles(const QString &workingFolder);

// Removes what the record names below the working folder's top level (the
// files in sub-folders, then the folders it made, with all they hold) and the
// record itself; the top level is left to DeleteFiles.
void removeUnpacked(const QString &workingFolder);

} // namespace content
