#include "platform/system.h"

#include "platform/files/filenames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof buffer))
        return QStringLiteral(".");
    return QFileInfo(platform::decodeFileName(QByteArray(buffer, length))).absolutePath();
}

} // namespace

QString programFolder()
{
    QString folder = executableFolder();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

namespace {

// `relative` is the folder's path from the installed executable's folder,
// fixed when the program is configured; `marker` is a file that only that
// folder holds.  A copy that has the marker beside the executable (the build
// tree, a portable copy) is used as it is.
QString installedFolder(const char *relative, const char *marker)
{
    const QString beside = programFolder();
    if (QFileInfo::exists(beside + QLatin1String(marker)))
        return beside;
    QString folder = QDir::cleanPath(beside + QLatin1String(relative));
    if (!QFileInfo(folder).isDir())
        return beside;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

} // namespace

QString dataFolder()
{
    return installedFolder(QUILLBOX_DATA_FROM_BIN, "Preview.htm");
}

QString moduleFolder()
{
    return installedFolder(QUILLBOX_MODULE_FROM_BIN, "cabinet.so");
}

QString cacheHome()
{
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || QDir::isRelativePath(cache))
        return QDir::homePath() + QStringLiteral("/.cache");
    return cache;
}

bool isNewerSystem()
{
    const QString portable = qEnvironmentVariable("QUILLBOX_PORTABLE").trimmed().toLower();
    return !(portable == u"1" || portable == u"yes" || portable == u"true" || portable == u"on");
}

bool peerIsThisUser(qintptr socketDescriptor)
{
    struct ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

uint userId()
{
    return ::getuid();
}

} // namespace platform
