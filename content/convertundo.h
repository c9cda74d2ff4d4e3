#pragma once
// Undo of the last Convert: the selected package comes back from the trash to
// where it lay, the mail client's registry values go back to what they were,
// and the new package goes.  What Convert did to the client's index files
// cannot be undone: the Content.old it replaced is gone for good.
#include "content/convertjournal.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace platform {
class RegistryStore;
}

namespace content {

// Said beside the undo before it is chosen, and again once it is done.
inline const QString undoIndexNote = QStringLiteral(QT_TRANSLATE_NOOP(
    "content", "Undo cannot bring back the mail client's index files (Content.ucd, Content.xml) that Convert set "
               "aside; the mail client builds them anew."));
// %1 the selected package's path.
inline const QString undoneMessage =
    QStringLiteral(QT_TRANSLATE_NOOP("content", "Undone: %1 is back, and the new package is removed."));
// %1 the selected package's path.
inline const QString undoOriginalNotBackMessage = QStringLiteral(
    QT_TRANSLATE_NOOP("content", "%1 cannot be put back: it is no longer in the trash, or a file of that name has "
                                 "come since. Nothing was changed."));
inline const QString undoRegistryNotBackMessage = QStringLiteral(
    QT_TRANSLATE_NOOP("content", "The mail client's registry entry could not be set back."));
// %1 the new package's path.
inline const QString undoNewNotRemovedMessage =
    QStringLiteral(QT_TRANSLATE_NOOP("content", "%1 could not be removed; it is still there."));

// What a Convert leaves for its undo.
struct ConvertUndo
{
    QString originalPath; // where the selected package lay
    QString trashedPath;  // where it lies in the trash; empty: deleted, or never there
    QString targetPath;   // the new package
    std::optional<RegistrySnapshot> registry; // the values before, when Convert wrote any

    // Only a package that went to the trash can come back.
    bool possible() const { return !originalPath.isEmpty() && !trashedPath.isEmpty() && !targetPath.isEmpty(); }
};

struct UndoResult
{
    bool undone = false;   // the selected package is back
    QString message;       // what happened, for the user
    QStringList problems;  // what could not be set back, each for the user
};

// The selected package first: while it cannot come back, nothing else is
// touched, so that the new package is never removed with the old one still
// in the trash.
UndoResult undoConvert(const ConvertUndo &undo, platform::RegistryStore &registry);

} // namespace content
