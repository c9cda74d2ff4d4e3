#include "content/convertundo.h"

#include "content/texts.h"
#include "platform/desktop/trash.h"
#include "platform/files/winfiles.h"

namespace content {

UndoResult undoConvert(const ConvertUndo &undo, platform::RegistryStore &registry)
{
    UndoResult result;
    if (!undo.possible() || !platform::restoreFromTrash(undo.trashedPath, undo.originalPath)) {
        result.message = translated(undoOriginalNotBackMessage).arg(undo.originalPath);
        return result;
    }
    result.undone = true;
    result.message = translated(undoneMessage).arg(undo.originalPath);
    if (undo.registry && !restoreConvertValues(*undo.registry, registry))
        result.problems << translated(undoRegistryNotBackMessage);
    // The new package holds nothing the original and the old values do not:
    // with both back it can go for good.
    if (platform::fileExists(undo.targetPath) && !platform::deleteFile(undo.targetPath))
        result.problems << translated(undoNewNotRemovedMessage).arg(undo.targetPath);
    return result;
}

} // namespace content
