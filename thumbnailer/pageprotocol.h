#pragma once
// What the thumbnailer and its page service say to each other.  Starting
// the web engine takes most of a letter's thumbnail, and a file manager
// starts one thumbnailer per file: so the pages are drawn by a service that
// keeps one engine running while thumbnails are asked for, and ends when
// none has been for a while.  The service listens on a socket in the user's
// runtime folder, which no other user may enter.
#include <QByteArray>
#include <QString>

#include <optional>

class QIODevice;

namespace thumbnail {

// The runtime folder's socket of the service for a sandbox mode: a service
// whose renderer runs without its sandbox never draws for a thumbnailer
// that did not ask for that.
QString pageServiceSocket(bool noSandbox);
// The lock its one service holds while it runs.
QString pageServiceLock(bool noSandbox);

struct PageRequest
{
    QString page;   // the letter's page in the unpacked copy
    QString folder; // the unpacked copy, the only folder the page may read
    int size = 0;
};

struct PageReply
{
    bool drawn = false;
    QByteArray bytes; // the PNG when drawn, else the reason in UTF-8
};

QByteArray encode(const PageRequest &request);
QByteArray encode(const PageReply &reply);
// A whole message from the start of `buffer`, taken off it; nothing while
// it is incomplete.  A message that cannot be one sets `broken`.
std::optional<PageRequest> takeRequest(QByteArray &buffer, bool &broken);
std::optional<PageReply> takeReply(QByteArray &buffer, bool &broken);

} // namespace thumbnail
