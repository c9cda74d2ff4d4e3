// Messages as a length and a QDataStream body, so that a reader knows when
// it has one whole and a stray or hostile peer cannot make it wait for more
// than a page's worth.
#include "pageprotocol.h"

#include <QDataStream>
#include <QDir>
#include <QStandardPaths>
#include <QtEndian>

namespace thumbnail {
namespace {

constexpr quint32 requestTag = 0x51425051; // "QBPQ"
constexpr quint32 replyTag = 0x51425052;   // "QBPR"
// A thumbnail of the largest size as PNG stays far below this.
constexpr quint32 largestMessage = 64u << 20;

QByteArray framed(const QByteArray &body)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), out.data());
    return out + body;
}

// The body of the first whole message, taken off `buffer`.
std::optional<QByteArray> takeBody(QByteArray &buffer, bool &broken)
{
    if (buffer.size() < 4)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length > largestMessage) {
        broken = true;
        return std::nullopt;
    }
    if (quint64(buffer.size()) < 4 + quint64(length))
        return std::nullopt;
    QByteArray body = buffer.mid(4, qsizetype(length));
    buffer.remove(0, 4 + qsizetype(length));
    return body;
}

QString runtimeFile(bool noSandbox, const char *extension)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(QStringLiteral("quillbox-thumbnail-pages")
                                 + (noSandbox ? QStringLiteral("-no-sandbox") : QString()) + QLatin1String(extension));
}

} // namespace

QString pageServiceSocket(bool noSandbox)
{
    return runtimeFile(noSandbox, "");
}

QString pageServiceLock(bool noSandbox)
{
    return runtimeFile(noSandbox, ".lock");
}

QByteArray encode(const PageRequest &request)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out << requestTag << request.page << request.folder << qint32(request.size);
    return framed(body);
}

QByteArray encode(const PageReply &reply)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out << replyTag << reply.drawn << reply.bytes;
    return framed(body);
}

std::optional<PageRequest> takeRequest(QByteArray &buffer, bool &broken)
{
    const std::optional<QByteArray> body = takeBody(buffer, broken);
    if (!body)
        return std::nullopt;
    QDataStream in(*body);
    quint32 tag = 0;
    PageRequest request;
    qint32 size = 0;
    in >> tag >> request.page >> request.folder >> size;
    if (in.status() != QDataStream::Ok || tag != requestTag || !in.atEnd()) {
        broken = true;
        return std::nullopt;
    }
    request.size = size;
    return request;
}

std::optional<PageReply> takeReply(QByteArray &buffer, bool &broken)
{
    const std::optional<QByteArray> body = takeBody(buffer, broken);
    if (!body)
        return std::nullopt;
    QDataStream in(*body);
    quint32 tag = 0;
    PageReply reply;
    in >> tag >> reply.drawn >> reply.bytes;
    if (in.status() != QDataStream::Ok || tag != replyTag || !in.atEnd()) {
        broken = true;
        return std::nullopt;
    }
    return reply;
}

} // namespace thumbnail
