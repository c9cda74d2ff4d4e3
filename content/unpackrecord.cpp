#include "content/unpackrecord.h"

#include "platform/files/atomicfile.h"
#include "platform/files/filenames.h"
#include "platform/files/winfiles.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>

#include <unistd.h>

namespace content {

namespace {

// One entry a line: "F " a file, "D " a folder the unpacking makes.  Stored
// names reach the disk without control characters, so a line holds a whole
// name.
constexpr char fileTag[] = "F ";
constexpr char folderTag[] = "D ";

struct Record
{
    QStringList files;
    QStringList folders;
};

Record readRecord(const QString &workingFolder)
{
    Record record;
    QFile file(unpackRecordPath(workingFolder));
    if (!file.open(QIODevice::ReadOnly))
        return record;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString name = platform::decodeFileName(line.mid(2));
        // Never a way out of the working folder, whoever wrote the record.
        if (name.isEmpty() || QDir::isAbsolutePath(name) || name.split(u'/').contains(QStringLiteral("..")))
            continue;
        if (line.startsWith(fileTag))
            record.files << name;
        else if (line.startsWith(folderTag))
            record.folders << name;
    }
    return record;
}

// True when no folder between the working folder and `relative` is a link:
// removing through one would remove files outside the working folder.
bool noLinkOnTheWay(const QString &workingFolder, const QString &relative)
{
    const QStringList steps = relative.split(u'/', Qt::SkipEmptyParts);
    QString path = workingFolder;
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        path += u'/' + steps[i];
        if (platform::isSymbolicLink(path))
            return false;
    }
    return true;
}

} // namespace

QString unpackRecordPath(const QString &workingFolder)
{
    QString folder = workingFolder;
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder + QStringLiteral(".unpacked");
}

QStringList foldersToBeMade(const QString &workingFolder, const QStringList &relativeFiles)
{
    QStringList made;
    QSet<QString> seen;
    for (const QString &relative : relativeFiles) {
        const QStringList steps = relative.split(u'/', Qt::SkipEmptyParts);
        QString folder;
        for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
            folder += (folder.isEmpty() ? QString() : QStringLiteral("/")) + steps[i];
            if (seen.contains(folder))
                continue;
            seen.insert(folder);
            if (!platform::directoryExists(workingFolder + u'/' + folder))
                made << folder;
        }
    }
    return made;
}

bool recordUnpacking(const QString &workingFolder, const QStringList &relativeFiles,
                     const QStringList &madeFolders)
{
    QByteArray text;
    for (const QString &relative : relativeFiles)
        text += fileTag + platform::encodeFileName(relative) + '\n';
    for (const QString &folder : madeFolders)
        text += folderTag + platform::encodeFileName(folder) + '\n';
    platform::ReplacementFile record(unpackRecordPath(workingFolder), platform::ReplacementFile::Sync::Yes);
    return record.create() && record.write(text) && record.commit();
}

QStringList recordedFiles(const QString &workingFolder)
{
    return readRecord(workingFolder).files;
}

void removeUnpacked(const QString &workingFolder)
{
    if (workingFolder.isEmpty())
        return;
    Record record = readRecord(workingFolder);
    for (const QString &file : record.files) {
        // The folder's own files are DeleteFiles' to delete, by
        // its rules (a package that lies in the working folder stays, so do
        // read-only files).  Below it: a file or a link itself, read-only or
        // not (unlink never removes a folder), never through a linked folder.
        if (!file.contains(u'/'))
            continue;
        if (noLinkOnTheWay(workingFolder, file))
            ::unlink(platform::encodeFileName(workingFolder + u'/' + file).constData());
    }
    // Deepest first, so that a folder inside another goes before it.
    std::sort(record.folders.begin(), record.folders.end(),
              [](const QString &a, const QString &b) { return a.count(u'/') > b.count(u'/'); });
    for (const QString &folder : record.folders) {
        const QString path = workingFolder + u'/' + folder;
        if (noLinkOnTheWay(workingFolder, folder) && !platform::isSymbolicLink(path) && platform::directoryExists(path))
            QDir(path).removeRecursively();
    }
    QFile::remove(unpackRecordPath(workingFolder));
}

} // namespace content
