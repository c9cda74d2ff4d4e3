#include "content/library/thumbnailcache.h"

#include "content/version.h"
#include "platform/files/filenames.h"
#include "platform/files/foldertree.h"
#include "platform/system.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryFile>

namespace content {

namespace {

QString cacheHome()
{
    return platform::cacheHome() + QStringLiteral("/thumbnails");
}

QString hashedName(const QString &path)
{
    return QString::fromLatin1(QCryptographicHash::hash(thumbnailUri(path), QCryptographicHash::Md5).toHex())
           + QStringLiteral(".png");
}

QString sizeFolder(ThumbnailSize size)
{
    return size == ThumbnailSize::Large ? QStringLiteral("large") : QStringLiteral("normal");
}

// The modification time the cache compares, in whole seconds; the file's
// name may be no UTF-8, so it is asked of the system by its bytes.
QString mtimeKey(const QString &path)
{
    const std::optional<platform::FileStamp> stamp = platform::fileStamp(path);
    return stamp ? QString::number(stamp->modifiedMs / 1000) : QString();
}

// Each cache folder may be read by its owner alone, as the thumbnails show
// what the user's files hold.
bool makePrivateFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(cacheHome(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool keysMatch(const QImage &image, const QString &path)
{
    const QString mtime = mtimeKey(path);
    return !mtime.isEmpty() && image.text(QStringLiteral("Thumb::URI")).toLatin1() == thumbnailUri(path)
           && image.text(QStringLiteral("Thumb::MTime")) == mtime;
}

// Writes beside the target and renames over it, so that a reader (the file
// manager) never sees half a picture.
bool saveWithKeys(QImage image, const QString &target, const QString &path)
{
    const std::optional<platform::FileStamp> stamp = platform::fileStamp(path);
    if (!stamp)
        return false;
    image.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(thumbnailUri(path)));
    image.setText(QStringLiteral("Thumb::MTime"), QString::number(stamp->modifiedMs / 1000));
    image.setText(QStringLiteral("Thumb::Size"), QString::number(stamp->size));
    image.setText(QStringLiteral("Thumb::Mimetype"),
                  QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name());
    image.setText(QStringLiteral("Software"), QStringLiteral("Quillbox %1").arg(QString::fromLatin1(versionText)));
    if (!makePrivateFolder(QFileInfo(target).path()))
        return false;
    QTemporaryFile temporary(QFileInfo(target).path() + QStringLiteral("/.quillbox-XXXXXX.png"));
    if (!temporary.open() || !image.save(&temporary, "PNG"))
        return false;
    temporary.close();
    if (!QFile::setPermissions(temporary.fileName(), QFile::ReadOwner | QFile::WriteOwner))
        return false;
    QFile::remove(target);
    if (!temporary.rename(target))
        return false;
    temporary.setAutoRemove(false);
    return true;
}

} // namespace

QByteArray thumbnailUri(const QString &path)
{
    // The path's own bytes, a name that is no UTF-8 included, as file
    // managers make the URI from the bytes they read.
    const QByteArray bytes = platform::encodeFileName(QDir::cleanPath(QDir(path).absolutePath()));
    return "file://" + bytes.toPercentEncoding("/");
}

QString thumbnailPath(const QString &path, ThumbnailSize size)
{
    return cacheHome() + u'/' + sizeFolder(size) + u'/' + hashedName(path);
}

QString failedThumbnailPath(const QString &path)
{
    return cacheHome() + QStringLiteral("/fail/quillbox-%1/").arg(QString::fromLatin1(versionText)) + hashedName(path);
}

QImage cachedThumbnail(const QString &path, ThumbnailSize size)
{
    QImageReader reader(thumbnailPath(path, size), "PNG");
    const QImage image = reader.read();
    if (image.isNull() || !keysMatch(image, path))
        return {};
    return image;
}

bool thumbnailFailedBefore(const QString &path)
{
    QImageReader reader(failedThumbnailPath(path), "PNG");
    const QImage image = reader.read();
    return !image.isNull() && keysMatch(image, path);
}

bool storeThumbnail(const QString &path, const QImage &picture, ThumbnailSize size)
{
    return saveWithKeys(picture, thumbnailPath(path, size), path);
}

QStringList thumbnailerArguments(const ThumbnailRequest &request, const QString &output)
{
    QStringList arguments;
    if (request.noSandbox)
        arguments << QStringLiteral("--no-sandbox");
    arguments << request.package << output << QString::number(int(request.size));
    return arguments;
}

QString thumbnailerOutput(ThumbnailSize size, QString &error)
{
    const QString folder = cacheHome() + u'/' + sizeFolder(size);
    if (!makePrivateFolder(folder)) {
        error = QCoreApplication::translate("content", "The thumbnail folder %1 cannot be made.").arg(folder);
        return {};
    }
    QTemporaryFile output(folder + QStringLiteral("/.quillbox-out-XXXXXX.png"));
    output.setAutoRemove(false);
    if (!output.open()) {
        error = output.errorString();
        return {};
    }
    return output.fileName();
}

QImage keepMadeThumbnail(const ThumbnailRequest &request, const QString &output, int exitCode, QString &error)
{
    QImage image;
    if (exitCode == 0)
        image = QImageReader(output, "PNG").read();
    QFile::remove(output);
    if (image.isNull()) {
        if (error.isEmpty())
            error = QCoreApplication::translate("content", "The thumbnailer made no picture of %1.").arg(request.package);
        // A mark in the fail folder, as the cache's rules ask, so that no
        // program tries this version of the file again; a thumbnailer that
        // ran out of time (on a busy machine) or crashed may succeed later.
        if (exitCode == 1) {
            QImage mark(1, 1, QImage::Format_ARGB32);
            mark.fill(Qt::transparent);
            saveWithKeys(mark, failedThumbnailPath(request.package), request.package);
        }
        return {};
    }
    const QString target = thumbnailPath(request.package, request.size);
    if (!saveWithKeys(image, target, request.package))
        error = QCoreApplication::translate("content", "The thumbnail of %1 could not be kept in %2.")
                    .arg(request.package, target);
    return image;
}

QImage makeThumbnail(const ThumbnailRequest &request, QString &error)
{
    const QString output = thumbnailerOutput(request.size, error);
    if (output.isEmpty())
        return {};
    QProcess thumbnailer;
    thumbnailer.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    thumbnailer.start(request.thumbnailer, thumbnailerArguments(request, output));
    // The thumbnailer ends itself after ten seconds whatever it waits for.
    const bool ended = thumbnailer.waitForFinished(15000);
    if (!ended)
        thumbnailer.kill();
    const bool normal = ended && thumbnailer.exitStatus() == QProcess::NormalExit;
    if (!normal || thumbnailer.exitCode() != 0)
        error = QString::fromLocal8Bit(thumbnailer.readAllStandardError()).trimmed();
    return keepMadeThumbnail(request, output, normal ? thumbnailer.exitCode() : -1, error);
}

} // namespace content
