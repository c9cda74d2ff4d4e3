#include "content/view/contentdialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>

namespace content {

namespace {

// The name field completes from the folder's file list, which arrives in the
// background: a list that comes in after a typed name and Enter have closed
// the dialog would open the completion popup over the main window, where it
// keeps the mouse and eats the next click.  With the prefix gone the late
// list has nothing to complete.
void closeCompletion(QFileDialog &dialog)
{
    for (QCompleter *completer : dialog.findChildren<QCompleter *>()) {
        completer->setCompletionPrefix(QString());
        if (QAbstractItemView *popup = completer->popup())
            popup->hide();
    }
}

} // namespace

void configureContentDialog(QFileDialog &dialog)
{
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({});
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog] { closeCompletion(dialog); });
}

} // namespace content
