#pragma once
// Select: the user picks a content package, which is unpacked into the
// working folder, described in the window's fields and shown in the preview.
//
// The window's btnSelectClick asks for the package in its open dialog,
// copies the path and what Select needs into a SelectRequest, calls
// selectPackage with its cabinet component and applies the SelectResult,
// showing its own boxes.  The operation names every file by its full path and
// neither reads nor changes the process's current directory, so several may
// run at once, each with a working folder and a component of its own.
#include <QString>
#include <QStringList>
#include <optional>

class TCABFile;

namespace content {

// The texts Select shows, shared by the window and the tests.
inline constexpr char selectNotFoundText[] = QT_TRANSLATE_NOOP("content", "Cannot open! %1 not found.");
// A name the file dialog could not pass on whole: %1 the name as it arrived.
inline constexpr char undecodableNameText[] = QT_TRANSLATE_NOOP(
    "content", "Cannot open! The name of %1 holds bytes that are no UTF-8 (shown as \uFFFD), which the file dialog "
               "cannot pass on. Drop the file on the window or open it with \"quillbox FILE\" instead, or rename it.");
inline constexpr char damagedPackageText[] =
    QT_TRANSLATE_NOOP("content", "The package \"%1\" is damaged and was read only in part.");
inline constexpr char partlyReadText[] = QT_TRANSLATE_NOOP("content", "The package \"%1\" was read only in part.");
// %1 the package, %2 the working folder.
inline constexpr char notUnpackedText[] = QT_TRANSLATE_NOOP(
    "content", "The package \"%1\" could not be unpacked whole: the working folder \"%2\" did not take all of its "
               "files (the disk may be full, or the folder gone).");
inline constexpr char notReadText[] = QT_TRANSLATE_NOOP("content", "Not read:");
// What was wrong with a file that is no cabinet, in a message that names it.
inline constexpr char notACabinetText[] = QT_TRANSLATE_NOOP("content", "it is not a cabinet");
inline constexpr char readPartShownText[] = QT_TRANSLATE_NOOP("content", "What could be read is shown.");
inline constexpr char nothingReadText[] = QT_TRANSLATE_NOOP("content", "None of its files could be read.");

// What Select is given, copied from the window at the moment of the click.
struct SelectRequest
{
    int kind = 0;             // ContentRadioGroup's index
    QString clientDataFolder; // the mail client's data folder (or the library folder)
    QString workingFolder;
    QString programFolder;    // ends with the separator
    QString packagePath;      // what the open dialog returned: a full path, maybe of no file
};

// Where the open dialog starts for a kind: its folder in the client data folder.
QString packageFolder(int kind, const QString &clientDataFolder);

enum class SelectOutcome {
    Cancelled, // the dialog was cancelled; only its file name was emptied
    NotFound,  // the chosen name is no regular file; nothing else changed, and
               // the window says so with selectNotFoundText
    Selected,  // the package is unpacked, described and to be shown
};

// What the window applies, in this order.  Only `dialogFileName` applies to
// every outcome; the rest only to Selected.
struct SelectResult
{
    SelectOutcome outcome = SelectOutcome::Cancelled;
    // ContentDialog's file name, kept for Convert: empty when cancelled.
    QString dialogFileName;

    // Program-wide state.
    QString selectedPackagePath;
    QString selectedPackageName;
    // Empty when the whole package was unpacked; else what was not read.
    QString selectionProblem;
    // The package itself is at fault for the problem (damaged, not a
    // cabinet, names it may not use), not the disk or the working folder.
    bool selectionDamaged = false;
    // The files the unpacking wrote, relative to the working folder with "/"
    // between folders: Convert packs those in sub-folders along with the
    // folder's own files.
    QStringList unpackedFiles;
    // Set for a Sound package only; other kinds leave the sound file name.
    std::optional<QString> soundFileName;

    // edtOldCollection, edtOldTitle, edtRegistryID.
    QString oldCollection;
    QString oldTitle;
    QString registryID;
    // ContentHtmlPanel navigates to it, then edtFilename holds it.
    QString previewTarget;

    // Shown last, one box each, captioned "Warning".
    QStringList warnings;
};

// btnSelectClick's work after the dialog.  The cabinet component is the
// window's CABFile; its own messages (names it refused or renamed) are shown
// while it unpacks.
// Nothing is thrown for package data: a copy that fails or a file that is no
// cabinet leaves empty fields, and a damaged package is described in
// `warnings` and `selectionProblem`.
SelectResult selectPackage(const SelectRequest &request, TCABFile &cabinet);

// Whether what the component's last Decompress fell short of is the
// package's own fault (damaged, no cabinet, beyond the limits, names it may
// not use) rather than the disk's, the memory's or the cabinet module's.
bool packageAtFault(const TCABFile &cabinet);

// The copy of the package in the working folder: the name less its last three
// characters followed by "cab" (summer.imf gives summer.cab, photo.jpeg gives
// photo.jcab, a name of three characters or fewer gives "cab").
QString workingCabinetName(const QString &packageName);

// The page or picture the preview shows for a kind, by the kind table's rule.
// `replaceValue` is the package's Replace value (used for Animation).
QString previewTarget(int kind, const QString &workingFolder, const QString &programFolder,
                      const QString &replaceValue);

// The package's Replace value: [$\] Replace, or [$/] Replace when that is
// empty or missing; empty when neither is set or there is no Content.ini.
QString replaceValue(const QString &workingFolder);

} // namespace content
