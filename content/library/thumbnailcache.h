#pragma once
// The freedesktop thumbnail cache ($XDG_CACHE_HOME/thumbnails), shared with
// the user's file manager: a package's picture lies under the MD5 of its URI
// with the keys that tell whether it is still the package's (Thumb::URI,
// Thumb::MTime), so either program makes it once and both show it.  The
// pictures are made by quillbox-thumbnailer, as the file manager's are.
#include <QImage>
#include <QString>

namespace content {

enum class ThumbnailSize { Normal = 128, Large = 256 };

// The URI the cache keys a file by: "file://" and the absolute path, its
// bytes outside the unreserved set percent-encoded.
QByteArray thumbnailUri(const QString &path);

// Where the cache keeps the picture of `path` at `size`.
QString thumbnailPath(const QString &path, ThumbnailSize size = ThumbnailSize::Normal);

// Where the cache records that Quillbox could not make a picture of `path`.
QString failedThumbnailPath(const QString &path);

// The cached picture of `path`, when its keys say it is of the file as it is
// now (its URI, and its modification time in whole seconds); else null.
QImage cachedThumbnail(const QString &path, ThumbnailSize size = ThumbnailSize::Normal);

// Whether an earlier attempt failed for the file as it is now.
bool thumbnailFailedBefore(const QString &path);

struct ThumbnailRequest
{
    QString package;    // absolute path
    QString thumbnailer; // the quillbox-thumbnailer program
    bool noSandbox = false; // as root: the renderer runs without its sandbox
    ThumbnailSize size = ThumbnailSize::Normal;
};

// Keeps `picture` in the cache as the picture of `path` as it is now, with
// the keys; false when it could not be written.
bool storeThumbnail(const QString &path, const QImage &picture, ThumbnailSize size = ThumbnailSize::Normal);

// What the thumbnailer is run with to write its picture to `output`.
QStringList thumbnailerArguments(const ThumbnailRequest &request, const QString &output);

// After the thumbnailer ran to `output` and ended with `exitCode` (-1 when
// it crashed or was stopped): its picture, kept in the cache with the keys;
// or null, a failure of its own recorded so that it is not tried again
// until the package changes.  `output` is removed.
QImage keepMadeThumbnail(const ThumbnailRequest &request, const QString &output, int exitCode, QString &error);

// A private file in the cache for the thumbnailer to write to; empty with
// `error` set when there is none.
QString thumbnailerOutput(ThumbnailSize size, QString &error);

// Runs the thumbnailer for the package and keeps its picture in the cache
// with the keys; a failure is recorded in the cache's fail folder, so that
// it is not tried again until the package changes.  Null when none was made.
// Blocks for as long as the thumbnailer runs (its own limit is ten seconds).
QImage makeThumbnail(const ThumbnailRequest &request, QString &error);

} // namespace content
