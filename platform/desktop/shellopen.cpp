#include "platform/desktop/shellopen.h"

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
    if (handsBackToUs(target))
        return true;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {target});
}

bool XdgShellOpener::handsBackToUs(const QString &path)
{
    // Asked as xdg-open asks: the file's type, then that type's handler.
    // xdg-mime answers at once; a desktop that hangs it must not hold up
    // the window for long.
    constexpr int queryLimitMs = 3000;
    const auto ask = [](const QStringList &arguments) {
        QProcess query;
        query.start(QStringLiteral("xdg-mime"), arguments);
        if (!query.waitForFinished(queryLimitMs)) {
            query.kill();
            query.waitForFinished();
            return QString();
        }
        return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
    };
    const QString type = ask({QStringLiteral("query"), QStringLiteral("filetype"), path});
    if (type.isEmpty())
        return false;
    return ask({QStringLiteral("query"), QStringLiteral("default"), type}) == QLatin1String(quillboxDesktopId);
}

std::shared_ptr<ShellOpener> defaultShellOpener()
{
    return std::make_shared<XdgShellOpener>();
}

} // namespace platform
