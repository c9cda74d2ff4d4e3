#include "platform/shellopen.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace platform {

bool XdgShellOpener::open(const QString &path, quintptr ownerWindow)
{
    Q_UNUSED(ownerWindow);
    if (path.isEmpty())
        return false;
    // An absolute path can never be taken for one of xdg-open's options.
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return QProcess::startDetached(QStringLiteral("xdg-open"), {target});
}

std::shared_ptr<ShellOpener> defaultShellOpener()
{
    return std::make_shared<XdgShellOpener>();
}

} // namespace platform
