#pragma once
// Convert of one package away from the window: the package is selected into
// a private working folder of its own (privatefolder.h), converted there by
// the same operation as the window's, and the folder goes.  The command line
// converts each package it is given this way, and the library each package
// of a batch, so several run at once and never touch the window's folder.
#include "content/convertpackage.h"
#include "content/selectpackage.h"

#include <QString>

namespace platform {
class RegistryStore;
class ShellOpener;
} // namespace platform

namespace content {

struct PrivateConvertRequest
{
    QString packagePath; // a full path
    int kind = 0;
    QString clientDataFolder;
    QString programFolder;
    QString newCollection;
    // The new title, or with `titleIsPattern` a pattern (titleFromPattern).
    QString newTitle;
    bool titleIsPattern = false;
    int number = 1; // the package's place in its batch, counted from 1, for "{n}"
    bool trashReplaced = true;
    bool nearestForm = false;
    QString journalFolder;
};

struct PrivateConvertResult
{
    enum class Stage {
        NoFolder,    // no private working folder: `folderError` says why
        NotFound,    // the path names no regular file
        NotSelected, // Select did not take it
        Converted,   // Convert ran: `converted` says how it went
    };
    Stage stage = Stage::NoFolder;
    QString folderError;
    SelectResult selected;
    ConvertRequest request; // what Convert was given
    ConvertResult converted;
};

PrivateConvertResult convertInPrivateFolder(const PrivateConvertRequest &request, platform::RegistryStore &registry,
                                            platform::ShellOpener &shell);

// A title made from a pattern: "{title}" is the package's title, "{collection}"
// the collection it is given (its own when none is given), "{n}" its number in
// the batch; every other character as written, "{" and "}" included.
QString titleFromPattern(const QString &pattern, const QString &title, const QString &collection, int number);

} // namespace content
