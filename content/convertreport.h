#pragma once
// What the start page says after a Convert: where the new package went,
// whether and to what program it was handed, what could not be done, and the
// actions on it (open its folder, copy its path, undo).  The page stays a
// plain file of ours; the program fills its element "outcome" through a
// script run in the application's own world, which runs where the page's
// own scripts are off and shares nothing with them.
#include "content/convertundo.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace content {

// The scheme of the actions' links.  Only the program's own pages may use
// it: the preview refuses it from any other page.
inline constexpr char ownActionScheme[] = "quillbox";
inline constexpr char openFolderAction[] = "open-folder";
inline constexpr char copyPathAction[] = "copy-path";
inline constexpr char undoAction[] = "undo";

struct ConvertReport
{
    enum class HandOver {
        Asking,   // the desktop has not answered yet
        Opened,   // handed to `handler`
        KeptHere, // Quillbox is the desktop's program for the type: nothing was opened
        Failed,   // the desktop could not start its program
    };
    QString targetPath;
    HandOver handOver = HandOver::Asking;
    QString handler; // the program's name, when the desktop said
    QStringList problems; // what Convert could not do
    bool undoOffered = false;
    std::optional<UndoResult> undone;
};

// The script that shows `report` in the start page's element "outcome", in
// the user's language.  Every text goes in as text, never as markup: a path
// may hold anything a file name can.
QString convertReportScript(const ConvertReport &report);

} // namespace content
