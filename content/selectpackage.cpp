#include "content/selectpackage.h"

#include "cabinet/cabfiles.h"
#include "content/kinds.h"
#include "content/workfolder.h"
#include "platform/profilefile.h"
#include "platform/winfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace content {

namespace {

const QString contentIni = QStringLiteral("Content.ini");
const QString flavorHtm = QStringLiteral("Flavor.htm");
const QString thumbnailGif = QStringLiteral("Thumbnail.gif");
const QString general = QStringLiteral("General");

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
    return thumbnail.isEmpty() ? programFolder + QStringLiteral("PreviewSkin.htm") : thumbnail;
}

bool askForPackage(SelectHost &host, int kind)
{
    host.setDialogFileName(QString());
    host.setDialogInitialFolder(AddBackslash(host.clientDataFolder())
                                + QString::fromLatin1(contentKind(kind).subFolder));
    return host.executeDialog();
}

// Copies the package into the emptied working folder and unpacks it there.
// The component is given the bare cabinet name, found through the current
// directory, as the mail client's own program did.  Without a working folder
// nothing is unpacked, rather than unpacking into whatever folder is current.
void unpackIntoWorkingFolder(SelectHost &host, const QString &packagePath, const QString &packageName)
{
    const QString working = host.workingFolder();
    DeleteFiles(working, QStringLiteral("*.*"));
    if (!platform::directoryExists(working))
        return;

    const QString cabinetName = workingCabinetName(packageName);
    const QString cabinetPath = AddBackslash(working) + cabinetName;
    platform::copyFile(packagePath, cabinetPath);
    // The copy keeps a read-only package's permissions, and a read-only
    // working cabinet could not be deleted below: Convert would then pack it
    // into the new package.  The copy is ours, so it may always be written.
    QFile::setPermissions(cabinetPath, QFile::permissions(cabinetPath) | QFile::WriteOwner);
    if (!QDir::setCurrent(working))
        return;
    TCABFile &cabinet = host.cabFile();
    cabinet.setCABFile(cabinetName);
    cabinet.ReadContents();
    cabinet.Decompress();
    DeleteFiles(working, QStringLiteral("*.cab"));
    // "*.cab" misses a working cabinet named from a longer or shorter
    // extension (photo.jcab, cab); left there, Convert would pack it into the
    // new package.
    platform::deleteFile(cabinetPath);
}

void showDescription(SelectHost &host, const PackageDescription &description)
{
    host.setOldCollection(description.read(general, QStringLiteral("Collection")));
    host.setOldTitle(description.read(general, QStringLiteral("Display")));
    host.setRegistryID(description.read(general, QStringLiteral("ID")));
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
        return programFolder + QStringLiteral("PreviewSound.htm");
    case PreviewRule::ReplaceValue:
        return animationTarget(workingFolder, replace);
    case PreviewRule::SkinThumbnail:
        return skinTarget(workingFolder, programFolder);
    }
    Q_UNREACHABLE();
    return QString();
}

SelectOutcome selectPackage(SelectHost &host)
{
    const int kind = host.contentKindIndex();
    Q_ASSERT(isValidKind(kind));
    if (!isValidKind(kind))
        return SelectOutcome::Cancelled;
    if (!askForPackage(host, kind))
        return SelectOutcome::Cancelled;

    const QString packagePath = host.dialogFileName();
    const QString packageName = QFileInfo(packagePath).fileName();
    if (!platform::fileExists(packagePath)) {
        host.showInformation(QStringLiteral("Cannot open! %1 not found.").arg(packageName));
        return SelectOutcome::NotFound;
    }

    host.setSelectedPackage(packagePath, packageName);
    unpackIntoWorkingFolder(host, packagePath, packageName);

    const QString working = host.workingFolder();
    showDescription(host, PackageDescription(working));
    QString replace;
    if (kind == kindAnimation || kind == kindSound)
        replace = replaceValue(working);
    if (kind == kindSound)
        host.setSoundFileName(replace);

    const QString target = previewTarget(kind, working, host.programFolder(), replace);
    host.navigatePreview(target);
    host.setPreviewTarget(target);
    return SelectOutcome::Selected;
}

} // namespace content
