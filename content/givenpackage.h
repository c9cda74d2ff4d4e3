#pragma once
// Select for a package already known by its path (named on the command line,
// handed over by a second start, dropped on the window): the open dialog is
// answered with that path, so everything after the pick (the "Cannot open!"
// box for a missing file included) runs exactly as for a pick in the dialog.
#include "content/selectpackage.h"

namespace content {

class GivenPackageDialogs : public SelectDialogs
{
public:
    // `boxes` shows the information box, as the window's own dialogs do.
    GivenPackageDialogs(const QString &path, SelectDialogs &boxes)
        : m_path(path)
        , m_boxes(boxes)
    {
    }
    std::optional<QString> choosePackage(const QString &) override { return m_path; }
    void showInformation(const QString &text) override { m_boxes.showInformation(text); }

private:
    QString m_path;
    SelectDialogs &m_boxes;
};

} // namespace content
