#pragma once
// The library's pictures: those the shared thumbnail cache holds are read
// on a thread of their own; the rest are made by quillbox-thumbnailer, two
// at a time, each in its own process, and kept in the cache for the file
// manager too.  Nothing here waits: a package's picture is told when it is
// there, and the window shows its kind's stand-in until then.
#include "content/library/thumbnailcache.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>

class QProcess;

class LibraryThumbnails : public QObject
{
    Q_OBJECT
public:
    LibraryThumbnails(QString thumbnailer, bool noSandbox, QObject *parent = nullptr);
    // Stops reading and ends the thumbnailers still running.
    ~LibraryThumbnails() override;

    // The pictures of `packages`, in this order; those asked for before and
    // not yet told are forgotten.
    void request(const QStringList &packages);

signals:
    void pictureReady(const QString &package, const QImage &picture);

private:
    void stopReading();
    void queueForThumbnailer(const QString &package);
    void startNext();

    const QString m_thumbnailer;
    const bool m_noSandbox;
    std::thread m_reader;
    std::shared_ptr<std::atomic<bool>> m_stop;
    QStringList m_toMake;
    QList<QProcess *> m_running;
};
