#include "content/pagelanguage.h"
#include "content/convertpackage.h"
#include "content/texts.h"

#include "cabinet/cabfiles.h"
#include "content/convertjournal.h"
#include "content/kinds.h"
#include "content/packagecharset.h"
#include "content/unpackrecord.h"
#include "content/workfolder.h"
#include "platform/desktop/shellopen.h"
#include "platform/desktop/trash.h"
#include "platform/files/codepage1252.h"
#include "platform/files/filenames.h"
#include "platform/files/folderlock.h"
#include "platform/files/profilefile.h"
#include "platform/files/winfiles.h"
#include "platform/platformerror.h"
#include "platform/registry/registry.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <memory>

namespace content {

namespace {

const QString everyName = QStringLiteral("*.*");
const QString contentIni = QString::fromLatin1(contentIniName);
const QString flavorHtm = QString::fromLatin1(flavorHtmName);
const QString general = QString::fromLatin1(generalSection);
const QString contentKey = QStringLiteral("Software\\IncrediMail\\Content\\");
// The longest file name Linux and Windows file systems take.
constexpr qsizetype maxFileNameBytes = 255;

bool isForbiddenInFileName(QChar c)
{
    return c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c);
}

// The steps' inputs once the boxes have their defaults.
struct NewValues
{
    QString collection;
    QString title;
};

NewValues withDefaults(const ConvertRequest &request)
{
    return {request.newCollection.isEmpty() ? request.oldCollection : request.newCollection,
            request.newTitle.isEmpty() ? request.oldTitle : request.newTitle};
}

bool workingFolderHoldsFiles(const QString &folder)
{
    QStringList names;
    if (folder.isEmpty() || !FindFiles(folder, everyName, names))
        return false;
    for (const QString &name : names) {
        if (platform::fileExists(AddBackslash(folder) + name))
            return true;
    }
    return false;
}


bool isWritableFolder(const QString &folder)
{
    const int64_t attributes = platform::fileAttributes(folder);
    return attributes >= 0 && (attributes & platform::faDirectory) && !(attributes & platform::faReadOnly);
}

// The mail client rebuilds its index when these are gone.  A move never
// replaces a file, so with both present only Content.ucd is moved.
void moveClientIndexFilesAside(const QString &clientFolder)
{
    const QString old = AddBackslash(clientFolder) + QStringLiteral("Content.old");
    if (const QString found = findKnownFile(clientFolder, QStringLiteral("Content.old")); !found.isEmpty())
        platform::deleteFile(found);
    for (const QString &name : {QStringLiteral("Content.ucd"), QStringLiteral("Content.xml")}) {
        if (const QString found = findKnownFile(clientFolder, name); !found.isEmpty())
            platform::moveFile(found, old);
    }
}

void writeRegistryEntry(platform::RegistryStore &store, const QString &key, const NewValues &values,
                        const PackageNames &names)
{
    // Registry shares its store; this one belongs to the caller.
    platform::Registry registry(platform::RootKey::CurrentUser,
                                std::shared_ptr<platform::RegistryStore>(std::shared_ptr<void>(), &store));
    if (!values.collection.isEmpty()) {
        registry.openKey(key, true);
        registry.writeString(QStringLiteral("Collection"), values.collection);
        registry.closeKey();
    }
    if (!values.title.isEmpty()) {
        // Never created here: a missing key makes the write fail, as the
        // mail client's own tool did.
        registry.openKey(key, false);
        registry.writeString(QStringLiteral("Display"), names.numberedTitle);
        registry.closeKey();
    }
}

void describePackage(const QString &workingFolder, const NewValues &values, const PackageNames &names)
{
    QString path = findKnownFile(workingFolder, contentIni);
    if (path.isEmpty())
        path = AddBackslash(workingFolder) + contentIni;
    // One replacement of the file for all three values: each replacement is
    // synced to disk, which costs more than the rest of the edit.
    QList<std::pair<QString, QString>> changes;
    if (!values.collection.isEmpty())
        changes.append({QStringLiteral("Collection"), values.collection});
    if (!values.title.isEmpty()) {
        changes.append({QStringLiteral("Display"), names.numberedTitle});
        changes.append({QStringLiteral("File"), names.fileEntry});
    }
    if (!changes.isEmpty())
        platform::ProfileFile(path).writeStrings(general, changes);
}

void rewritePage(const QString &workingFolder, const FlavorValues &values, platform::TextEncoding asciiBecomes)
{
    const QString path = findKnownFile(workingFolder, flavorHtm);
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    RewriteTextFile(workingFolder, name.left(dot), name.mid(dot + 1),
                    [&values](const QString &line) { return flavorLine(line, values); }, asciiBecomes);
}

// The files Select wrote into sub-folders of the working folder, as entries
// under their folders: the original held them, and they would be lost with
// it when only the folder's own files were packed.
void addUnpackedSubfolderFiles(TCABFileContents &contents, const QString &workingFolder,
                               const QStringList &unpackedFiles)
{
    for (const QString &relative : unpackedFiles) {
        const qsizetype slash = relative.lastIndexOf(u'/');
        const QString path = AddBackslash(workingFolder) + relative;
        if (slash < 0 || !platform::isRegularFile(path))
            continue;
        TCABFileEntry *entry = contents.Add();
        entry->Name = path;
        entry->RelPath = relative.left(slash);
    }
}

// Packs every file of the working folder, and those Select wrote into its
// sub-folders, into the new cabinet there and reads it back.  Empty on
// success, else why not; no cabinet is left then.  A selected package that
// itself lies in the working folder (Select leaves it there) is not part of
// the package's contents and is left out.
QString buildCabinet(TCABFile &cabinet, const QString &workingFolder, const QString &cabinetPath,
                     const QString &selectedPackagePath, const QStringList &unpackedFiles, int &packedFiles)
{
    TCABFileContents &contents = *cabinet.CABFileContents();
    contents.Clear();
    contents.AddFiles(AddBackslash(workingFolder) + everyName);
    const QString selected = QFileInfo(selectedPackagePath).canonicalFilePath();
    if (!selected.isEmpty()) {
        QStringList kept;
        for (int i = 0; i < contents.Count(); ++i) {
            if (QFileInfo(contents.Items(i)->Name).canonicalFilePath() != selected)
                kept.append(contents.Items(i)->Name);
        }
        contents.Clear();
        for (const QString &name : kept)
            contents.Add()->Name = name;
    }
    addUnpackedSubfolderFiles(contents, workingFolder, unpackedFiles);
    const int packed = contents.Count();
    packedFiles = packed;
    cabinet.setTargetPath(workingFolder);
    cabinet.setCABFile(cabinetPath);
    QString failure;
    try {
        if (!cabinet.Compress())
            failure = cabinet.ErrorString();
    } catch (const ECABFileError &e) {
        failure = cabinet.ErrorString().isEmpty() ? e.message() : cabinet.ErrorString();
    } catch (const platform::PlatformError &e) {
        failure = e.message();
    }
    if (failure.isEmpty()) {
        cabinet.ReadContents();
        if (cabinet.LastFailure() != TCABFile::Failure::None)
            failure = cabinet.ErrorString();
        else if (cabinet.CABFileContents()->Count() != packed)
            failure = translated(QT_TRANSLATE_NOOP("content", "The new cabinet holds %1 of the %2 files."))
                          .arg(cabinet.CABFileContents()->Count())
                          .arg(packed);
    }
    if (!failure.isEmpty())
        platform::deleteFile(cabinetPath);
    return failure;
}

// The new package where it now lies, unpacked whole into a private folder:
// every block decoded and its checksum checked, every file there.  A copy to
// another file system, or a disk that wrote what it should not, shows here,
// before the original goes.  Empty when it reads back whole, else why not.
QString readBackWhole(const QString &packagePath, int packedFiles)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return translated(QT_TRANSLATE_NOOP("content", "No private folder to read the new package back into: %1"))
            .arg(scratch.errorString());
    TCABFile reader;
    reader.setCABFile(packagePath);
    reader.setTargetPath(scratch.path());
    if (!reader.Decompress() || reader.LastFailure() != TCABFile::Failure::None)
        return reader.ErrorString();
    if (reader.ExtractedFiles().size() != packedFiles)
        return translated(QT_TRANSLATE_NOOP("content", "The new package gives back %1 of the %2 files."))
            .arg(reader.ExtractedFiles().size())
            .arg(packedFiles);
    return {};
}

// The claim on the name a conversion writes, given up when it ends.
class NameClaim
{
public:
    NameClaim() = default;
    NameClaim(const NameClaim &) = delete;
    NameClaim &operator=(const NameClaim &) = delete;
    ~NameClaim() { release(); }

    // Claims `targetPath`'s name instead of any name held; false when a live
    // conversion holds it.  A marker that cannot be made at all (a name at
    // the file system's limit) claims nothing and blocks nothing: the move,
    // which never replaces a file, still keeps two conversions apart.
    bool take(const QString &targetPath)
    {
        release();
        const QString marker = nameClaimMarker(targetPath);
        m_lock = platform::FolderLock::tryLockFile(marker);
        if (!m_lock)
            return errno != EWOULDBLOCK;
        m_marker = marker;
        return true;
    }

private:
    void release()
    {
        if (!m_lock)
            return;
        QFile::remove(m_marker);
        m_lock.reset();
    }

    QString m_marker;
    std::unique_ptr<platform::FolderLock> m_lock;
};

ConvertResult failed(ConvertResult result, ConvertOutcome outcome, const QString &error)
{
    result.outcome = outcome;
    result.error = error;
    return result;
}

} // namespace

QString safeFileName(const QString &text)
{
    QString safe = text;
    for (QChar &c : safe) {
        if (isForbiddenInFileName(c))
            c = u'_';
    }
    if (!safe.isEmpty() && safe.count(u'.') == safe.size())
        return QStringLiteral("_");
    return safe;
}

QString packageBaseName(const QString &collection, const QString &title)
{
    QString name = u'_' + collection + u'-' + title;
    name.replace(u' ', u'_');
    return safeFileName(name);
}

QString lowerAsciiLetters(const QString &text)
{
    QString lowered = text;
    for (QChar &c : lowered) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lowered;
}

bool isPlainRegistryKeyName(const QString &id)
{
    constexpr qsizetype longestKeyName = 255; // what the Windows registry takes
    if (id.trimmed().isEmpty() || id.size() > longestKeyName)
        return false;
    for (const QChar c : id) {
        if (c == u'\\' || c == u'[' || c == u']' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString nameClaimMarker(const QString &targetPath)
{
    const QFileInfo target(targetPath);
    return target.path() + QStringLiteral("/.quillbox-claim.") + target.fileName().toCaseFolded();
}

PackageNames packageNames(const QString &kindFolder, const QString &extension, const QString &collection,
                          const QString &title, const std::function<bool(const QString &path)> &exists)
{
    const QString base = packageBaseName(collection, title);
    const QString stem = AddBackslash(kindFolder) + lowerAsciiLetters(base);
    int number = 0;
    if (exists(stem + extension)) {
        number = 1;
        while (exists(stem + u'#' + QString::number(number) + extension))
            ++number;
    }
    const QString suffix = number == 0 ? QString() : u'#' + QString::number(number);
    PackageNames names;
    names.baseName = base + suffix;
    names.number = number;
    names.numberedTitle = title + suffix;
    names.targetPath = stem + suffix + extension;
    names.cabinetName = names.baseName + QStringLiteral(".cab");
    names.fileEntry = names.baseName + extension;
    return names;
}

QString flavorLine(const QString &line, const FlavorValues &values)
{
    if (line.contains(u"<X-FILE>"))
        return ReplaceAll(line, values.packageName, values.fileEntry);
    if (line.contains(u"<X-FCOL>"))
        return ReplaceAll(line, values.oldCollection, values.newCollection);
    if (line.contains(u"<X-FDIS>"))
        return ReplaceAll(line, values.oldTitle, values.numberedTitle);
    if (line.contains(u"X-FCOL") || line.contains(u"X-FDIS"))
        return ReplaceAll(ReplaceAll(line, values.oldCollection, values.newCollection), values.oldTitle,
                          values.numberedTitle);
    return line;
}

ConvertResult convertPackage(const ConvertRequest &request, TCABFile &cabinet, platform::RegistryStore &registry,
                             platform::ShellOpener &shell)
{
    Q_ASSERT(isValidKind(request.kind));
    ConvertResult result;
    const QStringList notice{translated(convertNoticeLine1), translated(convertNoticeLine2), QString(), QString()};
    if (request.selectedPackagePath.isEmpty()) {
        result.notice = notice;
        return result;
    }
    if (!request.selectionProblem.isEmpty())
        return failed(result, ConvertOutcome::Refused,
                      translated(request.selectionDamaged ? damagedSelectionMessage : notUnpackedSelectionMessage)
                          .arg(request.selectedPackageName, request.selectionProblem));
    // After a conversion the path still names the converted package, but the
    // working folder is empty: there is nothing to convert again.
    if (!workingFolderHoldsFiles(request.workingFolder)) {
        result.notice = notice;
        return result;
    }

    NewValues values = withDefaults(request);
    result.newCollection = values.collection;
    result.newTitle = values.title;

    if (request.clientDataFolder.isEmpty() || !isValidKind(request.kind))
        return failed(result, ConvertOutcome::Refused, translated(noClientFolderMessage));
    const ContentKind &kind = contentKind(request.kind);
    const QString kindFolder = AddBackslash(request.clientDataFolder) + QString::fromLatin1(kind.subFolder);
    if (!isWritableFolder(kindFolder))
        return failed(result, ConvertOutcome::Refused, translated(targetFolderMessage).arg(kindFolder));

    // The texts go into files the mail client reads in their own encoding;
    // the one form that fits is the one written everywhere, the registry
    // included, so that the next Convert finds the text it replaces.
    const PackageCharset charset = packageCharset(request.workingFolder);
    if (const QString notHeld = charactersNotHeld(values.collection + values.title, charset.holds);
        !notHeld.isEmpty()) {
        const NewValues nearest{nearestForm(values.collection, charset.holds), nearestForm(values.title, charset.holds)};
        if (!request.nearestForm) {
            result.nearestCollection = nearest.collection;
            result.nearestTitle = nearest.title;
            return failed(result, ConvertOutcome::TextNotHeld,
                          translated(textNotHeldMessage)
                              .arg(platform::displayFileName(request.selectedPackageName),
                                   platform::encodingName(charset.holds),
                                   describeCharacters(notHeld)));
        }
        values = nearest;
        result.newCollection = values.collection;
        result.newTitle = values.title;
    }

    const QString extension = QString::fromLatin1(kind.extension);
    // A name is free when no package has it and this conversion wins its
    // claim; the claim is held until the conversion has ended, and looked at
    // again once won, as the holder before may have just put its package in.
    NameClaim claim;
    const auto taken = [&claim](const QString &path) {
        return platform::fileExistsIgnoreCase(path) || !claim.take(path) || platform::fileExistsIgnoreCase(path);
    };
    const PackageNames names = packageNames(kindFolder, extension, values.collection, values.title, taken);
    // A package whose description is long enough (a hostile one's may run to
    // thousands of characters) gives a name no file system takes; found only
    // when the cabinet is built, the registry and the texts would be changed
    // for a package that never comes.
    const qsizetype nameBytes = std::max(platform::encodeFileName(QFileInfo(names.targetPath).fileName()).size(),
                                         platform::encodeFileName(names.cabinetName).size());
    if (nameBytes > maxFileNameBytes)
        return failed(result, ConvertOutcome::Refused, translated(nameTooLongMessage).arg(nameBytes));
    moveClientIndexFilesAside(request.clientDataFolder);
    // A package name that is no UTF-8 came from Windows media in its code
    // page, the code page the page itself names it in.
    const QString pageName = platform::hasForeignBytes(request.selectedPackageName)
        ? platform::codepage1252::decode(platform::encodeFileName(request.selectedPackageName))
        : request.selectedPackageName;
    const FlavorValues page{pageName,          names.fileEntry,  request.oldCollection,
                            values.collection, request.oldTitle, names.numberedTitle};
    // Without an ID the key would be the kind's own, which every package of
    // the kind shares: writing there would change what the client shows for
    // all of them.  An ID that is no plain key name would reach other keys
    // ("..\\..\\Run").  Such a package is converted without the registry step.
    const bool hasRegistryID = isPlainRegistryKeyName(request.registryID);
    if (!hasRegistryID)
        result.warnings << translated(noRegistryIdMessage);
    const QString registryKey = contentKey + QString::fromLatin1(kind.registryName) + u'\\' + request.registryID;
    // The old values are on disk before the new ones are written, so that a
    // step that fails below, or a kill, can put them back.
    std::unique_ptr<ConvertJournal> journal;
    if (hasRegistryID)
        result.undo.registry = snapshotConvertValues(registryKey, registry);
    if (hasRegistryID && !request.journalFolder.isEmpty()) {
        journal = ConvertJournal::begin(request.journalFolder, names.targetPath, registryKey, registry);
        if (!journal)
            return failed(result, ConvertOutcome::Refused, translated(journalFailedMessage).arg(request.journalFolder));
    }
    // Every failure from here on puts the registry back as it was.
    const auto failedAfterRegistry = [&](const QString &error) {
        QString message = error;
        if (journal && !journal->rollBack(registry))
            message += u' ' + translated(registryNotRestoredMessage);
        return failed(result, ConvertOutcome::Failed, message);
    };
    try {
        if (hasRegistryID)
            writeRegistryEntry(registry, registryKey, values, names);
        RenameTildeFiles(request.workingFolder, everyName);
        describePackage(request.workingFolder, values, names);
        rewritePage(request.workingFolder, page, charset.pageAsciiBecomes);
    } catch (const platform::PlatformError &e) {
        return failedAfterRegistry(e.message());
    }

    const QString cabinetPath = AddBackslash(request.workingFolder) + names.cabinetName;
    int packedFiles = 0;
    const QString failure = buildCabinet(cabinet, request.workingFolder, cabinetPath, request.selectedPackagePath,
                                         request.unpackedFiles, packedFiles);
    if (!failure.isEmpty())
        return failedAfterRegistry(translated(buildFailedMessage).arg(failure, request.selectedPackageName));
    // Never over an existing file: a name taken since it was chosen fails
    // the move, and the selected package stays.
    if (!platform::moveFile(cabinetPath, names.targetPath)) {
        platform::deleteFile(cabinetPath);
        return failedAfterRegistry(translated(moveFailedMessage).arg(names.targetPath, request.selectedPackageName));
    }
    if (const QString unread = readBackWhole(names.targetPath, packedFiles); !unread.isEmpty()) {
        platform::deleteFile(names.targetPath);
        return failedAfterRegistry(
            translated(readBackFailedMessage).arg(names.targetPath, unread, request.selectedPackageName));
    }
    // The new package is in place and whole: the values written are true.
    if (journal)
        journal->finish();
    // Only now, with the new package in its place, may the selected one go:
    // the package the working folder came from, not whatever the open dialog
    // names since (a cancelled or failed Select changes the dialog alone).
    // It goes to the trash rather than for good, so the user can take it
    // back; a read-only package stays, as Windows would not delete it.
    if (platform::fileExists(request.selectedPackagePath)) {
        // A link is only a name for the package: it goes, the file it names stays.
        if (!request.trashReplaced || !platform::isDeletable(request.selectedPackagePath)
            || platform::isSymbolicLink(request.selectedPackagePath)) {
            if (!platform::deleteFile(request.selectedPackagePath))
                result.warnings << translated(selectedNotDeletedMessage).arg(request.selectedPackagePath);
        } else {
            result.trashedPath = platform::moveToTrash(request.selectedPackagePath);
            if (result.trashedPath.isEmpty())
                result.warnings << translated(selectedNotTrashedMessage).arg(request.selectedPackagePath);
        }
    }

    shell.open(names.targetPath, request.ownerWindow);
    DeleteFiles(request.workingFolder, everyName);
    removeUnpacked(request.workingFolder);

    result.outcome = ConvertOutcome::Converted;
    result.targetPath = names.targetPath;
    result.undo.originalPath = request.selectedPackagePath;
    result.undo.trashedPath = result.trashedPath;
    result.undo.targetPath = names.targetPath;
    result.previewTarget = pageInLanguage(request.programFolder + QStringLiteral("Preview.htm"));
    result.oldCollection = QString();
    result.oldTitle = QString();
    result.newCollection = QString();
    result.newTitle = QString();
    result.focusSelect = true;
    return result;
}

} // namespace content
