#include "content/view/folderdialog.h"

#include <QDir>
#include <QFileDialog>
#include <QToolButton>

namespace content {

std::optional<QString> FolderBrowseDialog::chooseFolder(const QString &caption)
{
    QFileDialog dialog(m_owner, caption);
    dialog.setObjectName(QStringLiteral("FolderDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // The dialog picks a place to copy to; the folders themselves stay as
    // they are (read-only also turns off creating a folder).
    dialog.setOption(QFileDialog::ReadOnly, true);
    if (auto *newFolder = dialog.findChild<QToolButton *>(QStringLiteral("newFolderButton")))
        newFolder->hide();
    // No folder preselected: the working folder, the current directory after
    // a Select, would be the one place never meant as a target.
    dialog.setDirectory(QDir::homePath());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

} // namespace content
