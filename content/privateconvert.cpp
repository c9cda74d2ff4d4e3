/*
 * Converts one package in a temporary folder of its own, in a fixed order: make the folder, select
 * the package into it, carry what was found over into the Convert request, convert. A step that
 * fails returns early with the stage it reached. Selecting and converting share one cabinet
 * object. The folder is removed on return, so paths into it in the result no longer lead anywhere.
 */
#include "content/privateconvert.h"

#include "cabinet/cabfiles.h"
#include "content/privatefolder.h"

namespace content {

QString titleFromPattern(const QString &pattern, const QString &title, const QString &collection, int number)
{
    // One pass from left to right, so that a title holding "{n}" stays as it is.
    QString out;
    out.reserve(pattern.size() + title.size());
    // The index moves inside the loop, past a whole placeholder or by one character. With number 3
    // and title "Sea", "{n}. {title}" gives "3. Sea", while an unknown "{x}" falls through and is
    // copied.
    for (qsizetype i = 0; i < pattern.size();) {
        if (pattern.at(i) == u'{') {
            const QStringView rest = QStringView(pattern).mid(i);
            if (rest.startsWith(u"{title}")) {
                out += title;
                i += 7;
                continue;
            }
            if (rest.startsWith(u"{collection}")) {
                out += collection;
                i += 12;
                continue;
            }
            if (rest.startsWith(u"{n}")) {
                out += QString::number(number);
                i += 3;
                continue;
            }
        }
        out += pattern.at(i++);
    }
    return out;
}

PrivateConvertResult convertInPrivateFolder(const PrivateConvertRequest &request, platform::RegistryStore &registry,
                                            platform::ShellOpener &shell)
{
    PrivateConvertResult result;
    PrivateWorkingFolder working;
    if (!working.isValid()) {
        // The stage keeps its default, NoFolder, so only the reason is filled in.
        result.folderError = working.errorString();
        return result;
    }

    TCABFile cabinet;
    SelectRequest select;
    select.kind = request.kind;
    select.clientDataFolder = request.clientDataFolder;
    select.workingFolder = working.path();
    select.programFolder = request.programFolder;
    select.packagePath = request.packagePath;
    result.selected = selectPackage(select, cabinet);
    const SelectResult &selected = result.selected;
    if (selected.outcome == SelectOutcome::NotFound) {
        result.stage = PrivateConvertResult::Stage::NotFound;
        return result;
    }
    if (selected.outcome != SelectOutcome::Selected) {
        result.stage = PrivateConvertResult::Stage::NotSelected;
        return result;
    }

    // A reference into the result, so the caller also gets the finished title and the selection's
    // values back.
    ConvertRequest &convert = result.request;
    convert.kind = request.kind;
    convert.clientDataFolder = request.clientDataFolder;
    convert.workingFolder = working.path();
    convert.programFolder = request.programFolder;
    convert.selectedPackagePath = selected.selectedPackagePath;
    convert.selectedPackageName = selected.selectedPackageName;
    // A package read only in part still counts as Selected, so its problem must travel along for
    // Convert to refuse it.
    convert.selectionProblem = selected.selectionProblem;
    convert.selectionDamaged = selected.selectionDamaged;
    convert.unpackedFiles = selected.unpackedFiles;
    convert.oldCollection = selected.oldCollection;
    convert.oldTitle = selected.oldTitle;
    convert.registryID = selected.registryID;
    convert.newCollection = request.newCollection;
    // "{title}" stands for the old title, and "{collection}" falls back to the old collection when
    // no new one is given. Without the pattern flag, braces in the title are plain text.
    convert.newTitle = request.titleIsPattern
                           ? titleFromPattern(request.newTitle, selected.oldTitle,
                                              request.newCollection.isEmpty() ? selected.oldCollection
                                                                              : request.newCollection,
                                              request.number)
                           : request.newTitle;
    convert.trashReplaced = request.trashReplaced;
    convert.nearestForm = request.nearestForm;
    convert.journalFolder = request.journalFolder;
    result.converted = convertPackage(convert, cabinet, registry, shell);
    result.stage = PrivateConvertResult::Stage::Converted;
    return result;
}

} // namespace content
