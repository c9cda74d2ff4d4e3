#include "content/workfolder.h"

#include "content/kinds.h"
#include "content/texts.h"

#include "platform/files/atomicfile.h"
#include "platform/files/textencoding.h"
#include "platform/files/winfiles.h"
#include "platform/platformerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <vector>

namespace content {

namespace {

constexpr QChar separator = u'/';
constexpr char ctrlZ = 26; // ends a DOS text file; what follows is not text
const QString everyName = QStringLiteral("*.*");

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
        throw platform::PlatformError(
            translated(QT_TRANSLATE_NOOP("content", "Cannot read %1: %2")).arg(path, file.errorString()));
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw platform::PlatformError(
            translated(QT_TRANSLATE_NOOP("content", "Cannot read %1: %2")).arg(path, file.errorString()));
    return text;
}

// Where the text ends: at the first Ctrl-Z, counted in the file's own code
// units (a UTF-16 Ctrl-Z is two bytes), or at the end of the file.
qsizetype endOfText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        for (qsizetype at = 2; at + 1 < bytes.size(); at += 2) {
            if (bytes[at] == ctrlZ && bytes[at + 1] == 0)
                return at;
        }
        return bytes.size();
    }
    const qsizetype at = bytes.indexOf(ctrlZ);
    return at < 0 ? bytes.size() : at;
}

QString transformLines(const QString &text, const LineTransform &transform)
{
    QString result;
    result.reserve(text.size() + text.size() / 16 + 2);
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype lineFeed = text.indexOf(u'\n', start);
        const qsizetype stop = lineFeed < 0 ? text.size() : lineFeed;
        // A CR before the LF belongs to the line end; a CR anywhere else is
        // dropped, so removing every CR covers both.
        QString line = text.mid(start, stop - start);
        line.remove(u'\r');
        result += transform(line);
        result += QStringLiteral("\r\n");
        start = stop + 1;
    }
    return result;
}

// The rewritten text takes the original's place in one rename, so a failure
// at any step leaves the original as it was.  A read-only original is
// refused, as Windows refuses to delete or overwrite it.
void replaceWithRewritten(const QString &original, const QByteArray &bytes)
{
    if (platform::fileAttributes(original) & platform::faReadOnly)
        throw platform::PlatformError(
            translated(QT_TRANSLATE_NOOP("content", "Cannot replace %1: the file is read-only or in use."))
                .arg(original));
    platform::ReplacementFile rewritten(original);
    if (!rewritten.create() || !rewritten.write(bytes) || !rewritten.commit())
        throw platform::PlatformError(translated(QT_TRANSLATE_NOOP("content", "Cannot write %1: %2"))
                                          .arg(original, QString::fromLocal8Bit(std::strerror(rewritten.error()))));
}

QString tildesToUnderscores(const QString &line)
{
    return QString(line).replace(u'~', u'_');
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
        RewriteTildeReferences(folder);
    }
}

void RewriteTildeReferences(const QString &folder)
{
    rewriteTildesIn(folder, QString::fromLatin1(flavorHtmName));
    rewriteTildesIn(folder, QString::fromLatin1(contentIniName));
}

CopyReport CopyFiles(const QString &sourceFolder, const QString &targetFolder, const QString &mask)
{
    bool found = false;
    const QStringList names = listFiles(sourceFolder, mask, found);
    CopyReport report;
    for (const QString &name : names) {
        const QString source = AddBackslash(sourceFolder) + name;
        if (isFolder(source))
            continue;
        platform::CopyFailure failure;
        if (platform::copyFile(source, AddBackslash(targetFolder) + name, &failure))
            ++report.copied;
        else
            report.failed.append({name, copyFailureText(failure)});
    }
    return report;
}

QString copyFailureText(const platform::CopyFailure &failure)
{
    switch (failure.reason) {
    case platform::CopyFailure::Reason::NotARegularFile:
        return translated(copyNotAFileReason);
    case platform::CopyFailure::Reason::TargetIsFolder:
        return translated(copyTargetFolderReason);
    case platform::CopyFailure::Reason::TargetReadOnly:
        return translated(copyTargetReadOnlyReason);
    case platform::CopyFailure::Reason::System:
        break;
    }
    return QString::fromLocal8Bit(std::strerror(failure.error));
}

void RewriteTextFile(const QString &folder, const QString &stem, const QString &extension,
                     const LineTransform &transform, platform::TextEncoding asciiBecomes)
{
    const QString fileName = extension.isEmpty() ? stem : stem + u'.' + extension;
    QString original = findKnownFile(folder, fileName);
    if (original.isEmpty())
        original = AddBackslash(folder) + fileName; // reading it fails with a clear message

    const QByteArray bytes = readWholeFile(original);
    const qsizetype end = endOfText(bytes);
    const platform::DecodedText decoded = platform::decodeText(bytes.left(end));
    const QString text = transformLines(decoded.text, transform);
    // The file is read in the encoding it is in, by the mail client as by a
    // browser, so it is written in that encoding or not at all: text it
    // cannot hold would turn into other characters for every reader.
    const platform::TextEncoding encoding
        = decoded.encoding == platform::TextEncoding::Ascii ? asciiBecomes : decoded.encoding;
    if (!platform::canHold(encoding, text))
        throw platform::PlatformError(
            QStringLiteral("%1 is stored in %2, which cannot hold the new text.")
                .arg(QDir::toNativeSeparators(original), platform::encodingName(encoding)));
    replaceWithRewritten(original, platform::encodeText(text, encoding, decoded.oddTail) + bytes.mid(end));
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

} // namespace content
