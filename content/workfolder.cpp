#include "content/workfolder.h"

#include "platform/platformerror.h"
#include "platform/winfiles.h"

#include <QFile>
#include <QFileInfo>
#include <vector>

namespace content {

namespace {

constexpr QChar separator = u'/';
constexpr char ctrlZ = 26; // ends a DOS text file; what follows is not text
const QString everyName = QStringLiteral("*.*");

QString &workingFolderSetting()
{
    static QString folder;
    return folder;
}

// An entry whose attributes cannot be read (it vanished after the listing)
// counts as a folder, so nothing is done to it.
bool isFolder(const QString &path)
{
    const int64_t attributes = platform::fileAttributes(path);
    return attributes < 0 || (attributes & platform::faDirectory) != 0;
}

QStringList listFiles(const QString &folder, const QString &mask, bool &found)
{
    QStringList names;
    found = FindFiles(folder, mask, names);
    return names;
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::PlatformError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw platform::PlatformError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return text;
}

QByteArray transformLines(QByteArray text, const LineTransform &transform)
{
    const qsizetype end = text.indexOf(ctrlZ);
    if (end >= 0)
        text.truncate(end);

    QByteArray result;
    result.reserve(text.size() + text.size() / 16 + 2);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype lineFeed = text.indexOf('\n', start);
        const qsizetype stop = lineFeed < 0 ? text.size() : lineFeed;
        // A CR before the LF belongs to the line end; a CR anywhere else is
        // dropped, so removing every CR covers both.
        QByteArray line = text.mid(start, stop - start);
        line.removeIf([](char c) { return c == '\r'; });
        result += transform(line);
        result += "\r\n";
        start = stop + 1;
    }
    return result;
}

void writeWholeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    const auto fail = [&] {
        throw platform::PlatformError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail();
    if (file.write(text) != text.size() || !file.flush())
        fail();
    file.close();
    if (file.error() != QFileDevice::NoError)
        fail();
}

// The rewritten text takes the original's place.  Moves never replace a file,
// so the original goes first; when it cannot (read-only, in use) the stray
// sibling is removed too, or a later Convert would pack it into the package.
void replaceWithRewritten(const QString &original, const QString &rewritten)
{
    if (!platform::deleteFile(original)) {
        platform::deleteFile(rewritten);
        throw platform::PlatformError(
            QStringLiteral("Cannot replace %1: the file is read-only or in use.").arg(original));
    }
    if (!platform::moveFile(rewritten, original))
        throw platform::PlatformError(
            QStringLiteral("Cannot rename %1 to %2; the rewritten text is kept in %1.").arg(rewritten, original));
}

QByteArray tildesToUnderscores(const QByteArray &line)
{
    QByteArray result = line;
    return result.replace('~', '_');
}

void rewriteTildesIn(const QString &folder, const QString &knownName)
{
    const QString path = findKnownFile(folder, knownName);
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    RewriteTextFile(folder, name.left(dot), name.mid(dot + 1), tildesToUnderscores);
}

} // namespace

QString AddBackslash(const QString &path)
{
    if (path.isEmpty() || path.endsWith(separator))
        return path;
    return path + separator;
}

bool FindFiles(const QString &folder, const QString &mask, QStringList &list)
{
    std::vector<platform::FoundEntry> entries;
    if (!platform::findEntries(folder, mask.isEmpty() ? everyName : mask, entries))
        return false;
    for (const platform::FoundEntry &entry : entries) {
        if (entry.attributes & platform::faVolumeID)
            continue;
        if (entry.name == u"." || entry.name == u"..")
            continue;
        list.append(entry.name);
    }
    return true;
}

int DeleteFiles(const QString &folder, const QString &mask)
{
    bool found = false;
    const QStringList names = listFiles(folder, mask, found);
    int deleted = 0;
    for (const QString &name : names) {
        const QString path = AddBackslash(folder) + name;
        if (isFolder(path))
            continue;
        if (platform::deleteFile(path))
            ++deleted;
    }
    return deleted;
}

void RenameTildeFiles(const QString &folder, const QString &mask)
{
    bool found = false;
    const QStringList names = listFiles(folder, mask, found);
    for (const QString &name : names) {
        if (!name.contains(u'~'))
            continue;
        const QString path = AddBackslash(folder) + name;
        if (isFolder(path))
            continue;
        QString newName = name;
        newName.replace(u'~', u'_');
        // A name already taken keeps the file as it is; the texts are
        // rewritten all the same.
        platform::moveFile(path, AddBackslash(folder) + newName);
        RewriteTildeReferences();
    }
}

void RewriteTildeReferences()
{
    const QString folder = workingFolder();
    rewriteTildesIn(folder, QStringLiteral("Flavor.htm"));
    rewriteTildesIn(folder, QStringLiteral("Content.ini"));
}

int CopyFiles(const QString &sourceFolder, const QString &targetFolder, const QString &mask)
{
    bool found = false;
    const QStringList names = listFiles(sourceFolder, mask, found);
    int copied = 0;
    for (const QString &name : names) {
        const QString source = AddBackslash(sourceFolder) + name;
        if (isFolder(source))
            continue;
        if (platform::copyFile(source, AddBackslash(targetFolder) + name))
            ++copied;
    }
    return copied;
}

void RewriteTextFile(const QString &folder, const QString &stem, const QString &extension,
                     const LineTransform &transform)
{
    Q_ASSERT(extension.compare(u"new", Qt::CaseInsensitive) != 0);
    const QString fileName = extension.isEmpty() ? stem : stem + u'.' + extension;
    QString original = findKnownFile(folder, fileName);
    if (original.isEmpty())
        original = AddBackslash(folder) + fileName; // reading it fails with a clear message
    const QString rewritten = AddBackslash(folder) + stem + QStringLiteral(".new");

    const QByteArray text = transformLines(readWholeFile(original), transform);
    writeWholeFile(rewritten, text);
    replaceWithRewritten(original, rewritten);
}

// Qt's replace is literal, case-sensitive and left to right without
// overlap; it only differs for an empty search text, which it would insert
// around every character instead of never matching.
QByteArray ReplaceAll(const QByteArray &text, const QByteArray &search, const QByteArray &replacement)
{
    return search.isEmpty() ? text : QByteArray(text).replace(search, replacement);
}

QString ReplaceAll(const QString &text, const QString &search, const QString &replacement)
{
    return search.isEmpty() ? text : QString(text).replace(search, replacement);
}

QString findKnownFile(const QString &folder, const QString &name)
{
    const QString path = platform::findIgnoreCase(folder, name);
    if (path.isEmpty() || isFolder(path))
        return QString();
    return path;
}

void setWorkingFolder(const QString &folder)
{
    workingFolderSetting() = folder;
}

QString workingFolder()
{
    return workingFolderSetting();
}

} // namespace content
