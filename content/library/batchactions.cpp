/*
 * Carries out extract, export and trash for one package per call and reports each in a
 * BatchOutcome of its own. Extract and export first unpack the whole package into a private
 * working folder and stop there with an error if any part fails, before anything is written to the
 * target. What goes wrong later without stopping the work becomes a note. No state is shared
 * between calls, so one package's failure stays in its own outcome.
 */
#include "content/library/batchactions.h"

#include "cabinet/cabfiles.h"
#include "cabinet/cabinetmessages.h"
#include "content/convertpackage.h"
#include "content/kinds.h"
#include "content/packagedescription.h"
#include "content/privatefolder.h"
#include "content/workfolder.h"
#include "platform/desktop/trash.h"
#include "platform/platformerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace content {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("content", text);
}

// Unpacks `package` into `folder`; the component's warnings go to `notes`.
// Empty when every file came out, else why not.
QString unpackInto(const QString &package, const QString &folder, QStringList &notes)
{
    // The recorder is declared before the object that refers to it, so it is destroyed after it.
    // Both stand before the cabinet, so that warnings from the whole unpacking are caught.
    RecordingCabinetMessages warnings;
    const ThreadCabinetMessages own(warnings);
    TCABFile cabinet;
    cabinet.setCABFile(package);
    cabinet.setTargetPath(folder);
    // A true result from Decompress is not enough: a recorded failure also makes the package count
    // as not whole.
    const bool whole = cabinet.Decompress() && cabinet.LastFailure() == TCABFile::Failure::None;
    // Taken on success and on failure alike, so the warnings reach the outcome beside the error.
    notes << warnings.messages();
    return whole ? QString() : cabinet.ErrorString();
}

// Unpacks the outcome's package into `working`, whole: false, with the
// outcome's error set, when it could not be.
bool unpackWhole(const PrivateWorkingFolder &working, BatchOutcome &outcome)
{
    if (!working.isValid()) {
        outcome.error = working.errorString();
        return false;
    }
    outcome.error = unpackInto(outcome.package, working.path(), outcome.notes);
    return outcome.error.isEmpty();
}

} // namespace

QString freeSubFolderName(const QString &folder, const QString &name)
{
    // Hidden and system entries are listed too, since they also occupy a name; system entries
    // include links whose target is gone.
    const QStringList taken = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const auto isTaken = [&taken](const QString &candidate) {
        return std::any_of(taken.cbegin(), taken.cend(), [&candidate](const QString &entry) {
            return entry.compare(candidate, Qt::CaseInsensitive) == 0;
        });
    };
    // With "summer" and "Summer (2)" there, the tries are "summer", "summer (2)" and "summer (3)",
    // and the last is returned.
    QString candidate = name;
    for (int n = 2; isTaken(candidate); ++n)
        candidate = QStringLiteral("%1 (%2)").arg(name).arg(n);
    return QDir(folder).filePath(candidate);
}

BatchOutcome extractIntoSubFolder(const QString &package, int kind, const QString &targetFolder)
{
    BatchOutcome outcome;
    outcome.package = package;
    const PrivateWorkingFolder working;
    if (!unpackWhole(working, outcome))
        return outcome;
    // Only the last extension is dropped: "my.summer.imf" gives "my.summer".
    const QString target = freeSubFolderName(targetFolder, safeFileName(QFileInfo(package).completeBaseName()));
    // mkdir also fails when the folder already exists, so one made by another program since the
    // name was chosen is reported, not filled.
    if (!QDir().mkdir(target)) {
        outcome.error = tr("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(target));
        return outcome;
    }
    int copied = 0;
    // The masks come from the kind passed in, not from the package's extension, so the same
    // package gives other files under another kind.
    for (const char *mask : contentKind(kind).extractMasks) {
        const CopyReport report = CopyFiles(working.path(), target, QString::fromLatin1(mask));
        copied += report.copied;
        for (const CopyReport::Failure &failure : report.failed)
            outcome.notes << tr("%1: %2").arg(failure.name, failure.reason);
    }
    if (copied == 0 && outcome.notes.isEmpty()) {
        // Nothing of the kind's media: no empty folder is left behind.
        QDir().rmdir(target);
        // Both error and written stay empty here; the note alone tells the caller that there was
        // nothing to extract.
        outcome.notes << tr("It holds no pictures or sounds to extract.");
        return outcome;
    }
    outcome.written = target;
    return outcome;
}

BatchOutcome exportOne(const QString &package, int kind, ExportFormat format, const QString &targetFolder)
{
    BatchOutcome outcome;
    outcome.package = package;
    // A package that cannot be read whole is not exported: the export
    // would pass for the package.
    const PrivateWorkingFolder working;
    if (!unpackWhole(working, outcome))
        return outcome;
    const PackageDescription description = readDescription(working.path());
    ExportRequest request;
    request.kind = kind;
    // The request names the unpacked files by path only, so `working` has to live until
    // exportPackage has returned.
    request.packageFolder = working.path();
    request.format = format;
    request.targetFolder = targetFolder;
    request.collection = description.collection;
    request.title = description.title;
    request.packageName = QFileInfo(package).fileName();
    const ExportResult result = exportPackage(request);
    if (!result.exported) {
        outcome.error = result.error;
        return outcome;
    }
    outcome.written = result.path;
    for (const QString &dropped : result.dropped)
        outcome.notes << tr("Left out: %1").arg(dropped);
    return outcome;
}

BatchOutcome trashOne(const QString &package)
{
    BatchOutcome outcome;
    outcome.package = package;
    // A platform error ends here as the outcome's text, so it does not break off a caller's loop
    // over many packages.
    try {
        outcome.written = platform::moveToTrash(package);
    } catch (const platform::PlatformError &e) {
        outcome.error = e.message();
    }
    // An empty result without an exception counts as a failure too, so written and error are never
    // both empty.
    if (outcome.written.isEmpty() && outcome.error.isEmpty())
        outcome.error = tr("It could not be moved to the trash.");
    return outcome;
}

} // namespace content
