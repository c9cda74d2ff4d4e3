/*
 * Puts a file into an XBEL list by reading the old list whole, building the new text in memory and
 * replacing the list on disk as the last step. addRecentFile works out where the list lives and
 * ignores the result of addRecentFileTo, which does the work. writeBookmark emits the new entry,
 * whether the list is fresh or copied.
 */
#include "platform/desktop/recentfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace platform {
namespace {

const QString bookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString mimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

void writeBookmark(QXmlStreamWriter &writer, const QString &href, const QString &mimeType, const QString &stamp)
{
    writer.writeStartElement(QStringLiteral("bookmark"));
    writer.writeAttribute(QStringLiteral("href"), href);
    writer.writeAttribute(QStringLiteral("added"), stamp);
    writer.writeAttribute(QStringLiteral("modified"), stamp);
    writer.writeAttribute(QStringLiteral("visited"), stamp);
    writer.writeStartElement(QStringLiteral("info"));
    writer.writeStartElement(QStringLiteral("metadata"));
    writer.writeAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
    // An empty element takes the attributes written right after it and needs no writeEndElement.
    writer.writeEmptyElement(mimeNs, QStringLiteral("mime-type"));
    writer.writeAttribute(QStringLiteral("type"), mimeType);
    writer.writeStartElement(bookmarkNs, QStringLiteral("applications"));
    writer.writeEmptyElement(bookmarkNs, QStringLiteral("application"));
    writer.writeAttribute(QStringLiteral("name"), QStringLiteral("Quillbox"));
    writer.writeAttribute(QStringLiteral("exec"), QStringLiteral("'quillbox %f'"));
    writer.writeAttribute(QStringLiteral("modified"), stamp);
    writer.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
    writer.writeEndElement(); // applications
    writer.writeEndElement(); // metadata
    writer.writeEndElement(); // info
    writer.writeEndElement(); // bookmark
}

} // namespace

bool addRecentFileTo(const QString &listPath, const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Old entries are matched against this text, so it has to be in encoded form: a name "a b.txt"
    // ends in a%20b.txt.
    const QString href = QString::fromUtf8(QUrl::fromLocalFile(absolute).toEncoded());
    const QString mimeType = QMimeDatabase().mimeTypeForFile(absolute).name();
    const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);

    QByteArray old;
    if (QFile existing(listPath); existing.exists()) {
        // Going on with empty content would replace an unreadable list by one holding a single
        // entry.
        if (!existing.open(QIODevice::ReadOnly))
            return false;
        old = existing.readAll();
    }

    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    if (old.isEmpty()) {
        writer.writeStartDocument();
        writer.writeStartElement(QStringLiteral("xbel"));
        writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        writer.writeNamespace(bookmarkNs, QStringLiteral("bookmark"));
        writer.writeNamespace(mimeNs, QStringLiteral("mime"));
        writeBookmark(writer, href, mimeType, stamp);
        writer.writeEndElement();
        writer.writeEndDocument();
    } else {
        // Everything of the old list is copied as it is, except an older
        // entry for the same file, which the new one replaces at the end.
        QXmlStreamReader reader(old);
        // Number of open elements: 0 outside the root, 1 directly inside it. Only bookmarks at
        // depth 1 are compared; those nested in a folder are copied.
        int depth = 0;
        bool sawList = false;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement()) {
                if (depth == 0)
                    sawList = reader.name() == u"xbel";
                if (depth == 1 && reader.name() == u"bookmark"
                    && reader.attributes().value(QStringLiteral("href")) == href) {
                    // Consumes everything up to the matching end tag, so depth needs no change.
                    reader.skipCurrentElement();
                    continue;
                }
                ++depth;
            } else if (reader.isEndElement()) {
                // Depth reaches 0 on the root's end tag, which is not copied yet, so the new
                // bookmark still lands inside the root as its last child.
                if (--depth == 0 && sawList)
                    writeBookmark(writer, href, mimeType, stamp);
            }
            writer.writeCurrentToken(reader);
        }
        // Malformed or truncated input leaves a partial copy in out, which is dropped before the
        // disk is touched.
        if (reader.hasError() || !sawList)
            return false;
    }

    QDir().mkpath(QFileInfo(listPath).absolutePath());
    QSaveFile file(listPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(out);
    // QSaveFile remembers a failed write, and commit then returns false and keeps the old list.
    return file.commit();
}

void addRecentFile(const QString &path)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // With an empty folder the path would point into the root directory.
    if (!folder.isEmpty())
        addRecentFileTo(folder + QStringLiteral("/recently-used.xbel"), path);
}

} // namespace platform
