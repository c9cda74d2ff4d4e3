#include "thumbnail.h"

#include "soundpicture.h"

#include "cabinet/cabfiles.h"
#include "content/kinds.h"
#include "content/selectpackage.h"
#include "content/workfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

// The icon is compiled into this library; a static library's resources are
// registered only when asked.
static void registerResources()
{
    Q_INIT_RESOURCE(thumbnailer);
}

namespace thumbnail {
namespace {

// A thumbnail needs a page and a few pictures; anything near the program's
// own limits is no package worth unpacking for a picture.
constexpr int64_t unpackedBytesLimit = int64_t{64} << 20;
constexpr int unpackedFilesLimit = 500;

QString known(const QString &folder, const char *name)
{
    return content::findKnownFile(folder, QString::fromLatin1(name));
}

// A file of the unpacked copy named by the package, kept inside the copy.
QString inside(const QString &folder, const QString &relative)
{
    if (relative.isEmpty())
        return {};
    QString name = relative;
    name.replace(u'\\', u'/');
    const QString found = name.contains(u'/') ? QDir(folder).filePath(name)
                                              : content::findKnownFile(folder, name);
    const QString canonical = QFileInfo(found).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath() + u'/';
    if (canonical.isEmpty() || !canonical.startsWith(root) || !QFileInfo(canonical).isFile())
        return {};
    return canonical;
}

// An animation that names no picture still holds one: the first by name.
QString firstPicture(const QString &folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        if (!QImageReader::imageFormat(file.filePath()).isEmpty())
            return file.filePath();
    }
    return {};
}

// A skin without a thumbnail is best shown by its largest picture (its
// background, as a rule, rather than a button); the first by name of those
// alike.  Only the headers are read.
QString largestPicture(const QString &folder)
{
    QString largest;
    qint64 largestArea = 0;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        QImageReader reader(file.filePath());
        const QSize size = reader.canRead() ? reader.size() : QSize();
        if (const qint64 area = qint64(size.width()) * size.height(); size.isValid() && area > largestArea) {
            largest = file.filePath();
            largestArea = area;
        }
    }
    return largest;
}

// The sound a sound package plays: the one its Replace value names, else
// its first sound by name.
Plan soundPlan(const QString &folder)
{
    QString sound = inside(folder, content::replaceValue(folder));
    if (sound.isEmpty()) {
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.wav"), QStringLiteral("*.mid")},
                                                               QDir::Files, QDir::Name | QDir::IgnoreCase);
        if (!files.isEmpty())
            sound = files.first().filePath();
    }
    if (sound.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive))
        return {Source::Waveform, sound};
    if (sound.endsWith(QStringLiteral(".mid"), Qt::CaseInsensitive))
        return {Source::Notes, sound};
    return {Source::Icon, {}};
}

Plan planFor(int kind, const QString &folder)
{
    switch (kind) {
    case content::kindLetter:
    case content::kindEcard:
        if (const QString page = known(folder, content::flavorHtmName); !page.isEmpty())
            return {Source::Page, page};
        break;
    case content::kindAnimation:
        if (const QString frame = inside(folder, content::replaceValue(folder)); !frame.isEmpty())
            return {Source::Picture, frame};
        if (const QString picture = firstPicture(folder); !picture.isEmpty())
            return {Source::Picture, picture};
        break;
    case content::kindSkin:
        if (const QString picture = known(folder, content::thumbnailGifName); !picture.isEmpty())
            return {Source::Picture, picture};
        if (const QString picture = largestPicture(folder); !picture.isEmpty())
            return {Source::Picture, picture};
        break;
    case content::kindSound:
        return soundPlan(folder);
    default:
        break;
    }
    return {Source::Icon, {}};
}

} // namespace

Plan planWithoutPage(const QString &folder)
{
    if (const QString picture = known(folder, content::thumbnailGifName); !picture.isEmpty())
        return {Source::Picture, picture};
    if (const QString picture = firstPicture(folder); !picture.isEmpty())
        return {Source::Picture, picture};
    return {Source::Icon, {}};
}

namespace {

// A renamed package: a page makes it a Letter, a thumbnail a Skin, a
// picture named by its Replace value an Animation; anything else a Sound.
int kindByContents(const QString &folder)
{
    if (!known(folder, content::flavorHtmName).isEmpty())
        return content::kindLetter;
    if (!known(folder, content::thumbnailGifName).isEmpty())
        return content::kindSkin;
    const QString replaced = inside(folder, content::replaceValue(folder));
    if (!replaced.isEmpty() && !QImageReader::imageFormat(replaced).isEmpty())
        return content::kindAnimation;
    return content::kindSound;
}

} // namespace

bool unpack(const QString &package, const QString &scratchFolder, Plan &plan, QString &error)
{
    const QFileInfo file(package);
    if (!file.isFile()) {
        error = QStringLiteral("%1 is no file").arg(package);
        return false;
    }
    TCABFile cabinet;
    cabinet.setExtractionLimits({unpackedBytesLimit, unpackedFilesLimit});
    cabinet.setCABFile(file.absoluteFilePath());
    cabinet.setTargetPath(scratchFolder);
    cabinet.ReadContents();
    if (cabinet.CABFileContents()->Count() == 0) {
        error = QStringLiteral("%1 is no content package: %2").arg(package, cabinet.ErrorString());
        return false;
    }
    // A damaged package, or one beyond the limits, gets no picture: what was
    // read of it is not what it shows.
    if (!cabinet.Decompress() || cabinet.LastFailure() != TCABFile::Failure::None) {
        error = QStringLiteral("%1 was not read whole: %2").arg(package, cabinet.ErrorString());
        return false;
    }
    const int kind = content::kindForPackagePath(package).value_or(kindByContents(scratchFolder));
    plan = planFor(kind, scratchFolder);
    return true;
}

QImage draw(const Plan &plan, int size, QString &error)
{
    switch (plan.source) {
    case Source::Picture: {
        QImageReader reader(plan.path); // the first frame of an animation
        QImage picture = fitted(reader.read(), size);
        if (picture.isNull())
            error = QStringLiteral("%1: %2").arg(QFileInfo(plan.path).fileName(), reader.errorString());
        return picture;
    }
    case Source::Waveform:
        if (QImage picture = waveformPicture(plan.path, size); !picture.isNull())
            return picture;
        break;
    case Source::Notes:
        if (QImage picture = notesPicture(plan.path, size); !picture.isNull())
            return picture;
        break;
    case Source::Page:
    case Source::Icon:
        break;
    }
    return icon(size);
}

QImage fitted(const QImage &image, int size)
{
    if (image.isNull() || size <= 0)
        return {};
    QImage scaled = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Rounding may leave the longer side a pixel short.
    if (scaled.width() != size && scaled.height() != size)
        scaled = image.width() >= image.height() ? image.scaledToWidth(size, Qt::SmoothTransformation)
                                                 : image.scaledToHeight(size, Qt::SmoothTransformation);
    return scaled.convertToFormat(QImage::Format_ARGB32);
}

QImage icon(int size)
{
    registerResources();
    return fitted(QImage(QStringLiteral(":/thumbnailer/quillbox.png")), size);
}

bool isBlank(const QImage &image)
{
    if (image.isNull())
        return true;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            if (line[x] != first)
                return false;
    }
    return true;
}

bool save(const QImage &image, const QString &output, QString &error)
{
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(output, file.errorString());
        return false;
    }
    return true;
}

} // namespace thumbnail
