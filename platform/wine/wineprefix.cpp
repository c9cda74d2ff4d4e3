#include "platform/wine/wineprefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

const QString kDosDevices = QStringLiteral("/dosdevices/");

bool isDriveLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The entry of `folder` named `name`, or one whose name differs only in
// letter case; empty when there is none.
QString matchingEntry(const QString &folder, const QString &name)
{
    if (QFileInfo::exists(folder + u'/' + name))
        return name;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

// Whether some process holds a lock on the file, without taking one.
bool isLockHeld(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock query = {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_GETLK, &query) == 0 && query.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// Debian's Wine keeps its server folders in a folder of a random name that
// it records in the prefix; a name from there is used only when it is a
// single plain name.
QString recordedServerRoot(const QString &prefix)
{
    QFile file(prefix + QStringLiteral("/wineserver"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString name = QString::fromLocal8Bit(file.read(256)).trimmed();
    static const QString allowed = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-");
    if (name.isEmpty() || name.startsWith(u'.'))
        return {};
    for (const QChar c : name) {
        if (!allowed.contains(c))
            return {};
    }
    return name;
}

} // namespace

WinePrefix::WinePrefix(const QString &folder)
    : m_folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
{
}

std::optional<WinePrefix> WinePrefix::fromEnvironment()
{
    QString folder;
    if (qEnvironmentVariableIsSet("QUILLBOX_WINEPREFIX"))
        folder = qEnvironmentVariable("QUILLBOX_WINEPREFIX");
    else if (!qEnvironmentVariableIsEmpty("WINEPREFIX"))
        folder = qEnvironmentVariable("WINEPREFIX");
    else
        folder = QDir::homePath() + QStringLiteral("/.wine");
    // Wine refuses a relative prefix too.
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return std::nullopt;
    WinePrefix prefix(folder);
    if (!QFileInfo(prefix.userRegistryPath()).isFile())
        return std::nullopt;
    return prefix;
}

QString WinePrefix::userRegistryPath() const
{
    return m_folder + QStringLiteral("/user.reg");
}

QString WinePrefix::systemRegistryPath() const
{
    return m_folder + QStringLiteral("/system.reg");
}

QStringList WinePrefix::serverFolders() const
{
    struct stat info = {};
    if (::stat(QFile::encodeName(m_folder).constData(), &info) != 0)
        return {};
    const QString name = QStringLiteral("/server-%1-%2")
                             .arg(static_cast<qulonglong>(info.st_dev), 0, 16)
                             .arg(static_cast<qulonglong>(info.st_ino), 0, 16);
    QStringList roots;
    if (const QString recorded = recordedServerRoot(m_folder); !recorded.isEmpty()) {
        roots << QDir::tempPath() + u'/' + recorded;
        roots << QStringLiteral("/tmp/") + recorded;
    }
    roots << QStringLiteral("/tmp/.wine-%1").arg(::getuid());
    QStringList folders;
    for (const QString &root : roots) {
        if (!folders.contains(root + name))
            folders << root + name;
    }
    return folders;
}

bool WinePrefix::serverRunning() const
{
    // A server that died leaves its socket behind but not its lock.
    for (const QString &folder : serverFolders()) {
        if (QFileInfo::exists(folder + QStringLiteral("/socket")) && isLockHeld(folder + QStringLiteral("/lock")))
            return true;
    }
    return false;
}

QString WinePrefix::unixPath(const QString &windowsPath) const
{
    const QString path = windowsPath.trimmed();
    if (path.size() < 2 || !isDriveLetter(path[0]) || path[1] != u':')
        return {};
    if (path.size() > 2 && path[2] != u'\\' && path[2] != u'/')
        return {}; // "C:folder" is relative to the drive's current folder
    const QString link = m_folder + kDosDevices + path[0].toLower() + u':';
    if (!QFileInfo::exists(link))
        return {};
    const QString drive = QFileInfo(link).canonicalFilePath();

    QStringList names;
    for (const QString &name : path.mid(2).split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts)) {
        if (name == u"..") {
            if (!names.isEmpty())
                names.removeLast();
        } else if (name != u".") {
            names << name;
        }
    }
    QString result = drive;
    bool onDisk = true;
    for (const QString &name : names) {
        const QString found = onDisk ? matchingEntry(result, name) : QString();
        onDisk = !found.isEmpty();
        result += (result.endsWith(u'/') ? QString() : QStringLiteral("/")) + (onDisk ? found : name);
    }
    return result;
}

QString WinePrefix::windowsPath(const QString &unixPath) const
{
    const QString target = QFileInfo(unixPath).canonicalFilePath();
    if (target.isEmpty())
        return {};
    QString best;
    qsizetype bestLength = -1;
    const QStringList links = QDir(m_folder + kDosDevices).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &link : links) {
        if (link.size() != 2 || !isDriveLetter(link[0]) || link[1] != u':')
            continue;
        const QString drive = QFileInfo(m_folder + kDosDevices + link).canonicalFilePath();
        if (drive.isEmpty() || drive.size() <= bestLength)
            continue;
        const QString root = drive.endsWith(u'/') ? drive : drive + u'/';
        if (target != drive && !target.startsWith(root))
            continue;
        bestLength = drive.size();
        best = link.toUpper() + u'\\' + target.mid(root.size()).replace(u'/', u'\\');
    }
    if (best.endsWith(u'\\') && best.size() > 3)
        best.chop(1);
    return best;
}

QProcessEnvironment WinePrefix::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WINEPREFIX"), m_folder);
    if (!environment.contains(QStringLiteral("WINEDEBUG")))
        environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // Wine decodes its command line in the locale's character set, and we
    // pass UTF-8: under the C locale (a service, a bare session) it would
    // strip "é" to "C)" in a value written through "reg" or a path given to
    // "start".  Where LC_CTYPE can carry it, only the character set is
    // forced and the language stays; an LC_ALL that overrides everything
    // has to be replaced whole.
    const auto isUtf8 = [](const QString &locale) {
        return locale.contains(QLatin1String("UTF-8"), Qt::CaseInsensitive)
            || locale.contains(QLatin1String("utf8"), Qt::CaseInsensitive);
    };
    const QString all = environment.value(QStringLiteral("LC_ALL"));
    if (!all.isEmpty()) {
        if (!isUtf8(all))
            environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    } else {
        QString ctype = environment.value(QStringLiteral("LC_CTYPE"));
        if (ctype.isEmpty())
            ctype = environment.value(QStringLiteral("LANG"));
        if (!isUtf8(ctype))
            environment.insert(QStringLiteral("LC_CTYPE"), QStringLiteral("C.UTF-8"));
    }
    return environment;
}

QString wineLoader()
{
    const QString loader = qEnvironmentVariable("WINELOADER");
    if (!loader.isEmpty() && QFileInfo(loader).isExecutable())
        return loader;
    for (const char *name : {"wine", "wine64"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    const QString debian = QStringLiteral("/usr/lib/wine/wine64");
    return QFileInfo(debian).isExecutable() ? debian : QString();
}

std::optional<WinePrefix> activeWinePrefix()
{
    if (!qEnvironmentVariableIsEmpty("QUILLBOX_REGISTRY"))
        return std::nullopt;
    return WinePrefix::fromEnvironment();
}

} // namespace platform
