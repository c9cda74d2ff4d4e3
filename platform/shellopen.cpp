#include "platform/shellopen.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

namespace platform {

bool XdgShellOpener::open(const QString &path, quintptr ownerWindow)
{
    Q_UNUSED(ownerWindow);
    if (path.isEmpty())
        return false;
    // An absolute path can never be taken for one of xdg-open's options.
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (handsBackToUs(target))
        return true;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {target});
}

bool XdgShellOpener::handsBackToUs(const QString &path)
{
    // xdg-mime answers at once; a desktop that hangs it must not hold up
    // the window for long.
    constexpr int queryLimitMs = 3000;
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForFinished(queryLimitMs)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    const QString handler = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
    return handler == QLatin1String(quillboxDesktopId);
}

std::shared_ptr<ShellOpener> defaultShellOpener()
{
    return std::make_shared<XdgShellOpener>();
}

} // namespace platform
