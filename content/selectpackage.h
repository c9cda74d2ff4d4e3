#pragma once
// Select: the user picks a content package, which is unpacked into the
// working folder, described in the window's fields and shown in the preview.
// The window implements SelectHost and its btnSelectClick only calls
// selectPackage; tests drive the same operation through a host of their own.
#include <QString>

class TCABFile;

namespace content {

// What Select needs of the main window: its open dialog, its message box, the
// radio group, the fields, the preview and the program-wide state.
class SelectHost
{
public:
    virtual ~SelectHost() = default;

    // ContentDialog: no filter, and a typed name that does not exist is
    // accepted (Select answers it with a message).
    virtual void setDialogFileName(const QString &fileName) = 0;
    virtual void setDialogInitialFolder(const QString &folder) = 0;
    // Shows the dialog modally; true when the user chose a file.
    virtual bool executeDialog() = 0;
    // The chosen file's full path.
    virtual QString dialogFileName() const = 0;

    // The standard message box with the information icon and one OK button.
    virtual void showInformation(const QString &text) = 0;

    // ContentRadioGroup's index now.
    virtual int contentKindIndex() const = 0;

    virtual void setOldCollection(const QString &text) = 0; // edtOldCollection
    virtual void setOldTitle(const QString &text) = 0;      // edtOldTitle
    virtual void setRegistryID(const QString &text) = 0;    // edtRegistryID (hidden)
    virtual void setPreviewTarget(const QString &path) = 0; // edtFilename (hidden)
    // Navigates ContentHtmlPanel to a local file; loading goes on afterwards.
    virtual void navigatePreview(const QString &localFile) = 0;

    // Program-wide state.
    virtual QString clientDataFolder() const = 0;
    virtual QString workingFolder() const = 0;
    virtual QString programFolder() const = 0; // ends with the separator
    virtual void setSelectedPackage(const QString &path, const QString &name) = 0;
    virtual void setSoundFileName(const QString &name) = 0;

    // The window's one cabinet component, CABFile.
    virtual TCABFile &cabFile() = 0;
};

enum class SelectOutcome {
    Cancelled, // the dialog was cancelled; only its file name was emptied
    NotFound,  // the chosen file does not exist; the old selection stays
    Selected,  // the package is unpacked, described and being shown
};

// btnSelectClick.  Errors that end the handler propagate (none of its own:
// a failed copy or a file that is not a cabinet just leaves the fields empty).
SelectOutcome selectPackage(SelectHost &host);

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
