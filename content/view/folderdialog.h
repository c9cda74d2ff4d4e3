#pragma once
// The folder dialog that Extract shows: Qt's own dialog in directory mode, so
// it behaves alike on every desktop (and headless) and tests can drive it.
#include "content/mediaops.h"

class QWidget;

namespace content {

class FolderBrowseDialog : public ExtractDialogs
{
public:
    // `owner` is the window the dialog is modal to.
    explicit FolderBrowseDialog(QWidget *owner) : m_owner(owner) {}

    // A fresh dialog for each question: folders only, none preselected, and
    // nothing created, renamed or deleted from inside it.
    std::optional<QString> chooseFolder(const QString &caption) override;

private:
    QWidget *m_owner;
};

} // namespace content
