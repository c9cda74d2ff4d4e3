#include "content/pagelanguage.h"
#include "content/selectpackage.h"
#include "content/texts.h"

#include "cabinet/cabfiles.h"
#include "cabinet/cabinetmessages.h"
#include "cabinet/storedname.h"
#include "content/kinds.h"
#include "content/unpackrecord.h"
#include "content/workfolder.h"
#include "platform/cabinet/fdifci.h"
#include "platform/files/profilefile.h"
#include "platform/files/winfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace content {

namespace {

const QString contentIni = QString::fromLatin1(contentIniName);
const QString flavorHtm = QString::fromLatin1(flavorHtmName);
const QString thumbnailGif = QString::fromLatin1(thumbnailGifName);
const QString general = QString::fromLatin1(generalSection);

// Reads one value of the package's Content.ini; a missing file, section or
// key reads as an empty string.
class PackageDescription
{
public:
    explicit PackageDescription(const QString &workingFolder)
        : m_path(findKnownFile(workingFolder, contentIni))
    {
    }
    QString read(const QString &section, const QString &key) const
    {
        if (m_path.isEmpty())
            return QString();
        return platform::ProfileFile(m_path).readString(section, key, QString());
    }

private:
    QString m_path;
};

// A known file of the package, found whatever its letter case; when it is
// missing, the name as the package should have it, so the preview shows the
// engine's own error page for it.
QString packageFile(const QString &workingFolder, const QString &name)
{
    const QString found = findKnownFile(workingFolder, name);
    return found.isEmpty() ? AddBackslash(workingFolder) + name : found;
}

// The Replace value names a file relative to the package's top level, the
// Windows way; a bare name is found whatever its letter case.
QString animationTarget(const QString &workingFolder, const QString &replace)
{
    if (replace.isEmpty())
        return AddBackslash(workingFolder);
    QString relative = replace;
    relative.replace(u'\\', u'/');
    if (relative.contains(u'/'))
        return AddBackslash(workingFolder) + relative;
    return packageFile(workingFolder, relative);
}

QString skinTarget(const QString &workingFolder, const QString &programFolder)
{
    const QString thumbnail = findKnownFile(workingFolder, thumbnailGif);
    return thumbnail.isEmpty() ? pageInLanguage(programFolder + QStringLiteral("PreviewSkin.htm")) : thumbnail;
}

bool liesDirectlyIn(const QString &path, const QString &folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    return !canonicalFolder.isEmpty() && QFileInfo(QFileInfo(path).canonicalFilePath()).path() == canonicalFolder;
}

// DeleteFiles, sparing one file of the folder when `spared` names one.
void deleteFilesSparing(const QString &folder, const QString &mask, const QString &spared)
{
    if (spared.isEmpty()) {
        DeleteFiles(folder, mask);
        return;
    }
    QStringList names;
    FindFiles(folder, mask, names);
    for (const QString &name : names) {
        const QString path = AddBackslash(folder) + name;
        if (name != spared && !(platform::fileAttributes(path) & platform::faDirectory))
            platform::deleteFile(path);
    }
}

// The component's settings for one unpacking, put back afterwards: messages
// name the package the user chose, not its working copy, and a package lying
// in the working folder is never replaced by an entry of the same name.
class UnpackingSettings
{
public:
    UnpackingSettings(TCABFile &cabinet, const QString &cabinetPath, const QString &workingFolder,
                      const QString &displayName, const QString &keptFile)
        : m_cabinet(cabinet)
        , m_previousOverwrite(cabinet.OnOverWriteFile())
        , m_previousTarget(cabinet.TargetPath())
    {
        cabinet.setCABFile(cabinetPath);
        cabinet.setTargetPath(workingFolder);
        cabinet.setDisplayName(displayName);
        if (keptFile.isEmpty())
            return;
        cabinet.setOnOverWriteFile([previous = m_previousOverwrite, kept = QFileInfo(keptFile).canonicalFilePath()](
                                       TCABFile *sender, QString fileName, bool &allow) {
            if (QFileInfo(fileName).canonicalFilePath() == kept) {
                allow = false;
                return;
            }
            if (previous)
                previous(sender, fileName, allow);
        });
    }
    ~UnpackingSettings()
    {
        m_cabinet.setDisplayName(QString());
        m_cabinet.setOnOverWriteFile(m_previousOverwrite);
        m_cabinet.setTargetPath(m_previousTarget);
    }
    UnpackingSettings(const UnpackingSettings &) = delete;
    UnpackingSettings &operator=(const UnpackingSettings &) = delete;

private:
    TCABFile &m_cabinet;
    TOverWriteFile m_previousOverwrite;
    QString m_previousTarget;
};

// The entries of folders, looked up without regard to letter case as the
// component writes them; each folder is read once.
class FolderNames
{
public:
    // The entry of `folder` named `name` in any letter case, the exact name
    // preferred; empty when there is none.
    QString find(const QString &folder, const QString &name)
    {
        const QString exact = folder + u'/' + name;
        if (QFileInfo(exact).exists() || QFileInfo(exact).isSymLink())
            return exact;
        auto known = m_folders.find(folder);
        if (known == m_folders.end()) {
            QHash<QString, QString> names;
            const QStringList entries = QDir(folder).entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            for (const QString &entry : entries)
                names.insert(entry.toCaseFolded(), entry);
            known = m_folders.insert(folder, names);
        }
        const QString found = known->value(name.toCaseFolded());
        return found.isEmpty() ? QString() : folder + u'/' + found;
    }
    void forget(const QString &folder) { m_folders.remove(folder); }

private:
    QHash<QString, QHash<QString, QString>> m_folders;
};

// Sub-folders of the working folder survive a new selection.  One that an
// earlier package left where this package puts a file, or a file in such a
// sub-folder where this package puts a folder, would keep that entry out of
// this package and of every later one, so it gives way.  Top-level files are
// never touched: after the working folder was emptied, they are the package
// itself and its working copy.
void clearTheWay(const QString &working, const TCABFileContents &contents)
{
    if (QDir(working).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        return;
    FolderNames names;
    for (int i = 0; i < contents.Count(); ++i) {
        QString relative;
        if (StoredName::relativePath(contents.Items(i)->Name, relative) != StoredName::Refusal::None)
            continue;
        const QStringList steps = StoredName::withoutControlCharacters(relative).split(u'/');
        QString folder = working;
        for (qsizetype step = 0; step < steps.size(); ++step) {
            const QString path = names.find(folder, steps[step]);
            if (path.isEmpty())
                break;
            const QFileInfo info(path);
            const bool isFolder = info.isDir() && !info.isSymLink();
            const bool last = step + 1 == steps.size();
            if (last && isFolder) {
                QDir(path).removeRecursively();
                names.forget(folder);
            } else if (!last && !isFolder) {
                if (step > 0) {
                    QFile::remove(path);
                    names.forget(folder);
                }
                break;
            }
            folder = path;
        }
    }
}

// Where the entries of `contents` go below the working folder.
QStringList plannedFiles(const TCABFileContents &contents)
{
    QStringList files;
    for (int i = 0; i < contents.Count(); ++i) {
        QString relative;
        if (StoredName::relativePath(contents.Items(i)->Name, relative) == StoredName::Refusal::None)
            files << StoredName::withoutControlCharacters(relative);
    }
    return files;
}

struct UnpackReport
{
    QString problem; // for selectionProblem; empty when all was read
    bool packageAtFault = false; // for selectionDamaged
    QString warning; // for the user; empty when there is nothing to say
    QStringList unpacked; // the files written, relative to the working folder
};

QStringList relativeTo(const QString &folder, const QStringList &paths)
{
    const QDir base(folder);
    QStringList relative;
    for (const QString &path : paths) {
        const QString name = base.relativeFilePath(path);
        if (!name.startsWith(QLatin1String("../")) && !QDir::isAbsolutePath(name))
            relative << name;
    }
    return relative;
}

QStringList displayedNames(const QStringList &names)
{
    QStringList shown;
    for (const QString &name : names)
        shown << StoredName::forDisplay(name);
    return shown;
}

} // namespace

bool packageAtFault(const TCABFile &cabinet)
{
    const TCABFile::Failure failure = cabinet.LastFailure();
    const int code = cabinet.LastLibraryError();
    const bool damaged = failure == TCABFile::Failure::LibraryError && code != FDIERROR_TARGET_FILE
                         && code != FDIERROR_ALLOC_FAIL;
    return damaged || failure == TCABFile::Failure::NotCabinet || failure == TCABFile::Failure::Aborted
           || (failure == TCABFile::Failure::None && !cabinet.NotExtracted().isEmpty());
}

namespace {

// What the component could not read, for the program state and the user.  A
// file that is no cabinet (or cannot be opened) is answered with empty fields
// and no message, as before; a package that broke off while it was read is
// described to the user.
UnpackReport reportOf(const TCABFile &cabinet, const QString &working)
{
    UnpackReport report;
    const TCABFile::Failure failure = cabinet.LastFailure();
    const QStringList notRead = cabinet.NotExtracted();
    // A file that could not be written, or memory that ran out, is no fault
    // of the package; neither is a file that cannot be opened or a missing
    // cabinet library.
    const int code = cabinet.LastLibraryError();
    const bool notWritten = failure == TCABFile::Failure::LibraryError && code == FDIERROR_TARGET_FILE;
    const bool damaged = failure == TCABFile::Failure::LibraryError && !notWritten && code != FDIERROR_ALLOC_FAIL;
    // The messages that carry the problem say the package is damaged
    // themselves: for damage what was not read is what they need, once.
    QStringList problem;
    if (failure == TCABFile::Failure::NotCabinet)
        problem << translated(notACabinetText);
    else if (failure != TCABFile::Failure::None && !(damaged && !notRead.isEmpty()))
        problem << cabinet.ErrorString();
    if (!notRead.isEmpty())
        problem << translated(notReadText) + u' ' + boundedList(displayedNames(notRead)).join(QStringLiteral(", "));
    report.problem = problem.join(u' ');
    report.packageAtFault = packageAtFault(cabinet);
    if (failure != TCABFile::Failure::LibraryError && failure != TCABFile::Failure::Aborted)
        return report;
    // Where the disk or the folder failed, that is what the user is told.
    QStringList lines;
    if (notWritten)
        lines << translated(notUnpackedText).arg(cabinet.DisplayName(), working);
    else
        lines << translated(damaged ? damagedPackageText : partlyReadText).arg(cabinet.DisplayName())
              << cabinet.ErrorString();
    if (!notRead.isEmpty())
        lines << translated(notReadText) << boundedList(displayedNames(notRead));
    lines << translated(cabinet.ExtractedFiles().isEmpty() ? nothingReadText : readPartShownText);
    report.warning = lines.join(u'\n');
    return report;
}

// Copies the package into the emptied working folder and unpacks it there.
// The component is given the cabinet's full path and the working folder as
// its target, so the process's current directory plays no part.  Without a
// working folder nothing is unpacked.  A package that lies in the working
// folder itself stays where it is.
UnpackReport unpackIntoWorkingFolder(const QString &working, const QString &packagePath, const QString &packageName,
                                     TCABFile &cabinet)
{
    const QString spared = liesDirectlyIn(packagePath, working) ? QFileInfo(packagePath).fileName() : QString();
    removeUnpacked(working);
    deleteFilesSparing(working, QStringLiteral("*.*"), spared);
    if (!platform::directoryExists(working))
        return {QStringLiteral("The working folder \"%1\" does not exist.").arg(working), false, QString(), {}};

    // A package in the working folder named like its working cabinet already
    // is one.
    const QString cabinetName = workingCabinetName(packageName);
    const QString cabinetPath = AddBackslash(working) + cabinetName;
    const bool ownCopy = cabinetName != spared;
    if (ownCopy) {
        platform::copyFile(packagePath, cabinetPath);
        // The copy keeps a read-only package's permissions, and a read-only
        // working cabinet could not be deleted below: Convert would then pack
        // it into the new package.  The copy is ours, so it may always be
        // written.
        platform::makeOwnerWritable(cabinetPath);
    }
    UnpackReport report;
    {
        const UnpackingSettings settings(cabinet, cabinetPath, working, packageName,
                                         spared.isEmpty() ? QString() : packagePath);
        cabinet.ReadContents();
        clearTheWay(working, *cabinet.CABFileContents());
        // On disk before the first file is written: a crash in the middle
        // still leaves the next Select knowing what to remove.
        const QStringList planned = plannedFiles(*cabinet.CABFileContents());
        const QStringList madeFolders = foldersToBeMade(working, planned);
        recordUnpacking(working, planned, madeFolders);
        // A package that would unpack beyond any real package's size or
        // count is stopped there; what was read is described below like any
        // other package read only in part.
        cabinet.Decompress();
        report = reportOf(cabinet, working);
        report.unpacked = relativeTo(working, cabinet.ExtractedFiles());
        // The names actually written, where the component had to change one.
        QStringList written = planned;
        for (const QString &file : report.unpacked) {
            if (!written.contains(file))
                written << file;
        }
        recordUnpacking(working, written, madeFolders);
    }
    deleteFilesSparing(working, QStringLiteral("*.cab"), spared);
    // "*.cab" misses a working cabinet named from a longer or shorter
    // extension (photo.jcab, cab); left there, Convert would pack it into the
    // new package.
    if (ownCopy)
        platform::deleteFile(cabinetPath);
    return report;
}

} // namespace

QString workingCabinetName(const QString &packageName)
{
    constexpr qsizetype replacedLength = 3; // the length of "imf", "imw", ...
    if (packageName.size() <= replacedLength)
        return QStringLiteral("cab");
    return packageName.left(packageName.size() - replacedLength) + QStringLiteral("cab");
}

QString replaceValue(const QString &workingFolder)
{
    const PackageDescription description(workingFolder);
    const QString value = description.read(QStringLiteral("$\\"), QStringLiteral("Replace"));
    if (!value.isEmpty())
        return value;
    return description.read(QStringLiteral("$/"), QStringLiteral("Replace"));
}

QString previewTarget(int kind, const QString &workingFolder, const QString &programFolder,
                      const QString &replace)
{
    switch (contentKind(kind).preview) {
    case PreviewRule::FlavorPage:
        return packageFile(workingFolder, flavorHtm);
    case PreviewRule::ProgramSoundPage:
        return pageInLanguage(programFolder + QStringLiteral("PreviewSound.htm"));
    case PreviewRule::ReplaceValue:
        return animationTarget(workingFolder, replace);
    case PreviewRule::SkinThumbnail:
        return skinTarget(workingFolder, programFolder);
    }
    Q_UNREACHABLE();
    return QString();
}

QString packageFolder(int kind, const QString &clientDataFolder)
{
    Q_ASSERT(isValidKind(kind));
    return AddBackslash(clientDataFolder) + QString::fromLatin1(contentKind(kind).subFolder);
}

SelectResult selectPackage(const SelectRequest &request, TCABFile &cabinet)
{
    SelectResult result;
    const int kind = request.kind;
    Q_ASSERT(isValidKind(kind));
    if (!isValidKind(kind))
        return result;
    const QString packagePath = request.packagePath;
    const QString packageName = QFileInfo(packagePath).fileName();
    result.dialogFileName = packagePath;
    // A folder, a FIFO or a device is no package: copying a FIFO would wait
    // for good and a device such as /dev/zero never ends.
    if (!platform::isRegularFile(packagePath)) {
        result.outcome = SelectOutcome::NotFound;
        return result;
    }

    result.outcome = SelectOutcome::Selected;
    result.selectedPackagePath = packagePath;
    result.selectedPackageName = packageName;
    const QString working = request.workingFolder;
    const UnpackReport report = unpackIntoWorkingFolder(working, packagePath, packageName, cabinet);
    result.selectionProblem = report.problem;
    result.selectionDamaged = report.packageAtFault;
    result.unpackedFiles = report.unpacked;

    const PackageDescription description(working);
    result.oldCollection = description.read(general, QStringLiteral("Collection"));
    result.oldTitle = description.read(general, QStringLiteral("Display"));
    result.registryID = description.read(general, QStringLiteral("ID"));
    QString replace;
    if (kind == kindAnimation || kind == kindSound)
        replace = replaceValue(working);
    if (kind == kindSound)
        result.soundFileName = replace;
    result.previewTarget = previewTarget(kind, working, request.programFolder, replace);
    if (!report.warning.isEmpty())
        result.warnings << report.warning;
    return result;
}

} // namespace content
