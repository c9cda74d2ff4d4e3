/*
 * Sets up a caller's dialog for opening, drawn by Qt itself, without name filters and accepting
 * names of files that do not exist.
 */
#include "content/contentdialog.h"

#include <QFileDialog>

namespace content {

void configureContentDialog(QFileDialog &dialog)
{
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({});
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
}

} // namespace content
