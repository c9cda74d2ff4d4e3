/*
 * Opens a file through Wine's "start" and reports the outcome with tell(). command() builds the
 * argument list that open() launches, and handOverShellOpener() decides whether this opener or the
 * desktop's is used.
 */
#include "platform/wine/wineshellopen.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace platform {

WineShellOpener::WineShellOpener(WinePrefix prefix)
    : m_prefix(std::move(prefix))
{
}

QStringList WineShellOpener::command(const QString &path) const
{
    // An absolute path can never be taken for one of start's switches.
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The first element is empty when no loader is found; open() checks for that before starting
    // anything.
    return {wineLoader(), QStringLiteral("start"), QStringLiteral("/unix"), target};
}

bool WineShellOpener::open(const QString &path, quintptr ownerWindow)
{
    Q_UNUSED(ownerWindow);
    if (path.isEmpty())
        return false;
    const QStringList parts = command(path);
    if (parts.front().isEmpty())
        return false;
    QProcess start;
    start.setProgram(parts.front());
    start.setArguments(parts.mid(1));
    start.setProcessEnvironment(m_prefix.environment());
    start.setStandardInputFile(QProcess::nullDevice());
    start.setStandardOutputFile(QProcess::nullDevice());
    start.setStandardErrorFile(QProcess::nullDevice());
    // The result covers only the launch of the loader: the process is detached, so what "start"
    // does with the file afterwards is not seen here.
    const bool started = start.startDetached();
    tell({QDir::cleanPath(QFileInfo(path).absoluteFilePath()),
          started ? HandOverAnswer::Outcome::Opened : HandOverAnswer::Outcome::Failed, QStringLiteral("Wine")});
    return started;
}

std::shared_ptr<ShellOpener> handOverShellOpener(Asking asking)
{
    // The prefix alone decides; a missing loader shows up later, as false from open().
    if (std::optional<WinePrefix> prefix = activeWinePrefix())
        return std::make_shared<WineShellOpener>(*prefix);
    return defaultShellOpener(asking);
}

} // namespace platform
