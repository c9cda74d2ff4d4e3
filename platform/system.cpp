#include "platform/system.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <climits>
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
    return QFileInfo(QFile::decodeName(QByteArray(buffer, length))).absolutePath();
}

} // namespace

QString programFolder()
{
    QString folder = executableFolder();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

bool isNewerSystem()
{
    const QString portable = qEnvironmentVariable("QUILLBOX_PORTABLE").trimmed().toLower();
    return !(portable == u"1" || portable == u"yes" || portable == u"true" || portable == u"on");
}

} // namespace platform
