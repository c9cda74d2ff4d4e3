#pragma once
// Convert: the package that Select unpacked into the working folder gets the
// typed collection and title, is recorded in the mail client's registry entry,
// packed into a new cabinet and put in the kind's sub-folder of the client
// data folder in place of the selected package, then handed to the shell.
//
// The window copies what the operation needs into a ConvertRequest, calls
// convertPackage and applies the ConvertResult; the command-line tool calls
// the same operation.  Nothing is lost on the way: the selected package is
// deleted only once the new one lies in its place, and every failure leaves
// the selected package where it was and no new cabinet behind.
#include "content/convertundo.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>

class TCABFile;

namespace platform {
class RegistryStore;
class ShellOpener;
} // namespace platform

namespace content {

// The notice of a Convert with nothing to convert.
inline const QString convertNoticeLine1 =
    QStringLiteral(QT_TRANSLATE_NOOP("content", "No file is selected, so there is nothing to convert."));
inline const QString convertNoticeLine2 =
    QStringLiteral(QT_TRANSLATE_NOOP("content", "Please select a file first, then try this button again."));

// Messages of the failures the operation itself finds; %1 and %2 as named.
// Each is marked for translation and translated where it is used.
// A damaged selection: %1 the package's name, %2 what was not read.
inline const QString damagedSelectionMessage = QStringLiteral(
    QT_TRANSLATE_NOOP("content", "%1 is damaged (%2), so it is not converted. Nothing was changed."));
// A selection not unpacked whole through no fault of the package (a full
// disk, a missing working folder): %1 the package's name, %2 what failed.
inline const QString notUnpackedSelectionMessage = QStringLiteral(
    QT_TRANSLATE_NOOP("content", "%1 could not be unpacked whole (%2), so it is not converted. Nothing was changed."));
// %1 the journal's folder.
inline const QString journalFailedMessage = QStringLiteral(QT_TRANSLATE_NOOP(
    "content", "The registry's old values cannot be recorded in %1, so nothing is converted. Nothing was changed."));
// Added to a failure's message when the registry could not be put back.
inline const QString registryNotRestoredMessage = QStringLiteral(QT_TRANSLATE_NOOP(
    "content", "The registry entry could not be set back yet; Quillbox sets it back at its next start."));
// %1 the kind's folder.
inline const QString targetFolderMessage = QStringLiteral(
    QT_TRANSLATE_NOOP("content", "The new package cannot be written to %1: the folder does not exist or cannot be "
                                 "written. Nothing was changed."));
// %1 the length in bytes the new package's file name would have.
inline const QString nameTooLongMessage = QStringLiteral(
    QT_TRANSLATE_NOOP("content", "The new package's file name would be %1 bytes long, more than a file name may be. "
                                 "Shorten the collection or the title. Nothing was changed."));
inline const QString noClientFolderMessage =
    QStringLiteral(QT_TRANSLATE_NOOP("content", "There is no folder for the new package. Nothing was changed."));
// %1 the cabinet component's reason, %2 the selected package's name.
inline const QString buildFailedMessage =
    QStringLiteral(QT_TRANSLATE_NOOP("content", "The new package could not be built. %1\n\n%2 is unchanged."));
// %1 the target path, %2 the selected package's name.
inline const QString moveFailedMessage = QStringLiteral(
    QT_TRANSLATE_NOOP("content", "The new package could not be put in place as %1.\n\n%2 is unchanged."));
// New texts with characters the package's files cannot store: %1 the
// package's name, %2 the encoding its texts are in, %3 the characters.
inline const QString textNotHeldMessage = QStringLiteral(QT_TRANSLATE_NOOP(
    "content", "The new collection or title cannot be stored in %1: its texts are in %2, which has no %3. Nothing "
               "was changed."));
// A note after a conversion of a package without a usable ID.
inline const QString noRegistryIdMessage = QStringLiteral(
    QT_TRANSLATE_NOOP("content", "The package has no usable ID, so the mail client's registry was not changed."));
// %1 the target path, %2 why it did not read back, %3 the selected package's name.
inline const QString readBackFailedMessage = QStringLiteral(
    QT_TRANSLATE_NOOP("content", "The new package did not read back whole from %1 (%2), so it was removed.\n\n%3 is "
                                 "unchanged."));
// A warning after a conversion: %1 the selected package's path.
inline const QString selectedNotDeletedMessage = QStringLiteral(
    QT_TRANSLATE_NOOP("content", "The new package is in place, but %1 could not be deleted (read-only or in use)."));
// A warning after a conversion: %1 the selected package's path.
inline const QString selectedNotTrashedMessage = QStringLiteral(
    QT_TRANSLATE_NOOP("content", "The new package is in place, but %1 could not be moved to the trash, so it stays "
                                 "where it was."));

// Everything Convert reads at the moment of the click, as values.
struct ConvertRequest
{
    int kind = 0; // ContentRadioGroup's index now, not at the time of Select
    QString clientDataFolder;
    QString workingFolder;
    QString programFolder; // ends with the separator
    // The package whose contents the working folder holds: Convert deletes it
    // once the new one is in place, whatever the open dialog did since.
    QString selectedPackagePath;
    QString selectedPackageName;
    QString selectionProblem; // non-empty: the package was not read whole
    bool selectionDamaged = false; // the package itself is at fault, not the disk or the folder
    QStringList unpackedFiles; // what Select wrote, relative to the working folder
    QString oldCollection;
    QString oldTitle;
    QString newCollection;
    QString newTitle;
    QString registryID;
    quintptr ownerWindow = 0; // for the shell's "open"
    // The replaced package goes to the desktop's trash, where the user can
    // take it back; false deletes it outright.
    bool trashReplaced = true;
    // New texts with characters the package cannot store are converted in
    // their nearest form (packagecharset.h) instead of being refused.
    bool nearestForm = false;
    // Where the registry step's journal goes (convertjournal.h); empty: no
    // journal, the registry step cannot be undone after a kill.
    QString journalFolder;
};

enum class ConvertOutcome {
    NothingSelected, // the notice; nothing changed
    Refused,         // a damaged selection or no folder for the new package; nothing changed
    TextNotHeld,     // the new texts do not fit the package's encoding; nothing changed,
                     // `error` says which characters, nearestCollection and nearestTitle
                     // are what Convert with nearestForm would write
    Failed,          // a step failed: `error` says which; the steps before it stay done
    Converted,
};

// What the window applies, in this order.  A field left empty (nullopt)
// keeps its text.
struct ConvertResult
{
    ConvertOutcome outcome = ConvertOutcome::NothingSelected;
    std::optional<QString> oldCollection;
    std::optional<QString> oldTitle;
    std::optional<QString> newCollection; // the defaulted value, or emptied after a conversion
    std::optional<QString> newTitle;
    QString previewTarget; // the start page after a conversion; empty: leave the preview
    bool focusSelect = false;
    QStringList notice; // four lines for ShowNotice, or none
    QStringList warnings;
    QString error; // for the standard error box
    QString targetPath; // where the new package lies after a conversion
    QString trashedPath; // where the replaced package lies in the trash; empty: deleted, or still in place
    QString nearestCollection; // for TextNotHeld
    QString nearestTitle;
    ConvertUndo undo; // after a conversion: what undoConvert needs
};

ConvertResult convertPackage(const ConvertRequest &request, TCABFile &cabinet, platform::RegistryStore &registry,
                             platform::ShellOpener &shell);

// --- The naming rules, shared with the command-line tool and the tests ----

// `text` with every character a file name may not hold (\ / : * ? " < > |,
// control characters) replaced by "_"; a name of dots alone becomes "_" too.
// Only file names are made safe this way: Content.ini, Flavor.htm and the
// registry keep the text as typed.
QString safeFileName(const QString &text);

// "_" + collection + "-" + title, every blank as "_", made safe; letter case
// as typed.
QString packageBaseName(const QString &collection, const QString &title);

// Only the ASCII letters A to Z lowered; every other character as it is.
QString lowerAsciiLetters(const QString &text);

struct PackageNames
{
    QString baseName;      // numbered
    int number = 0;        // 0: the first name was free
    QString numberedTitle; // the title written everywhere
    QString targetPath;    // kind folder + lowered numbered base + extension
    QString cabinetName;   // numbered base + ".cab"
    QString fileEntry;     // numbered base + extension, the [General] File value
};

// A package's ID names its own key below the kind's: one plain key name, not
// empty, without "\\", "[", "]" or control characters, at most 255 long.
bool isPlainRegistryKeyName(const QString &id);

// The hidden marker in the kind folder by which a conversion claims the name
// it is about to write, so that a conversion in this or any other process
// (another window, a command line) numbers past it.  The claim is a lock on
// the marker, so a killed conversion's marker claims nothing.
QString nameClaimMarker(const QString &targetPath);

// The names of the new package in `kindFolder`: when the lowered name is
// taken (`exists`, which should ignore letter case as the mail client's file
// system does), "#1", "#2" ... is appended until a name is free.
PackageNames packageNames(const QString &kindFolder, const QString &extension, const QString &collection,
                          const QString &title, const std::function<bool(const QString &path)> &exists);

// --- The page's marker lines ----------------------------------------------

struct FlavorValues
{
    QString packageName; // the selected package's file name
    QString fileEntry;
    QString oldCollection;
    QString newCollection;
    QString oldTitle;
    QString numberedTitle;
};

// One line of Flavor.htm: the first test that matches decides.  "<X-FILE>":
// the package name becomes the File entry; else "<X-FCOL>": the collection;
// else "<X-FDIS>": the title; else "X-FCOL" or "X-FDIS": the collection, then
// the title; else unchanged.  Replacement is literal and an empty old text
// changes nothing.
QString flavorLine(const QString &line, const FlavorValues &values);

} // namespace content
