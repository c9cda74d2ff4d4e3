#include "platform/desktop/trash.h"

#include "platform/files/filenames.h"
#include "platform/files/winfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The record's Path is the absolute path, percent-encoded as in a URL's
// path: file managers decode it so, and a name with a newline or "%" in it
// would otherwise break the record.
QByteArray infoText(const QString &originalPath)
{
    // The name's own bytes, so that one in the Windows code page is
    // restored under the name it had.
    const QByteArray path = encodeFileName(QFileInfo(originalPath).absoluteFilePath()).toPercentEncoding("/");
    const QByteArray date = QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toLatin1();
    return "[Trash Info]\nPath=" + path + "\nDeletionDate=" + date + "\n";
}

// Creates the record under a name no other trashed file has; that name is
// the file's name in Trash/files too.
QString claimTrashName(const QString &trash, const QString &original, const QByteArray &info)
{
    const QFileInfo file(original);
    const QString base = file.completeBaseName();
    const QString suffix = file.suffix().isEmpty() ? QString() : u'.' + file.suffix();
    for (int number = 1; number < 10000; ++number) {
        const QString name = number == 1 ? file.fileName() : QStringLiteral("%1.%2%3").arg(base).arg(number).arg(suffix);
        const QByteArray infoPath = encodeFileName(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size() && ::fsync(fd) == 0;
        ::close(fd);
        struct stat taken {};
        if (!written || ::lstat(encodeFileName(trash + QStringLiteral("/files/") + name).constData(), &taken) == 0) {
            ::unlink(infoPath.constData());
            if (!written)
                return {};
            continue;
        }
        return name;
    }
    return {};
}

} // namespace

QString trashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

QString moveToTrash(const QString &path)
{
    const QString trash = trashFolder();
    if (!QDir().mkpath(trash + QStringLiteral("/files")) || !QDir().mkpath(trash + QStringLiteral("/info")))
        return {};
    QFile::setPermissions(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString name = claimTrashName(trash, path, infoText(path));
    if (name.isEmpty())
        return {};
    const QString trashed = trash + QStringLiteral("/files/") + name;
    if (!moveFile(path, trashed)) {
        ::unlink(encodeFileName(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo")).constData());
        return {};
    }
    return trashed;
}

bool restoreFromTrash(const QString &trashedPath, const QString &originalPath)
{
    const QFileInfo trashed(trashedPath);
    // Only a file of the trash itself, never any path handed in.
    if (trashed.absolutePath() != QDir(trashFolder() + QStringLiteral("/files")).absolutePath())
        return false;
    if (!moveFile(trashedPath, originalPath))
        return false;
    ::unlink(encodeFileName(trashFolder() + QStringLiteral("/info/") + trashed.fileName() + QStringLiteral(".trashinfo"))
                 .constData());
    return true;
}

} // namespace platform
