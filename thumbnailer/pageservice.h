#pragma once
// The page service: one web engine that draws letters' pages for
// thumbnailers one after another, each allowed to read only its own
// unpacked copy, and ends once none has been asked for a while.  Only the
// user who runs it may connect.
#include "pageprotocol.h"

#include <QLocalServer>
#include <QObject>
#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <deque>
#include <memory>

class QLocalSocket;

namespace platform {
class FolderLock;
}

namespace content {
class PreviewPage;
}

namespace thumbnail {

class PageService : public QObject
{
    Q_OBJECT
public:
    // Without a thumbnail asked for in this long the service ends.
    static constexpr int defaultIdleMs = 15000;
    // A page that has not painted in this long is given up.
    static constexpr int renderLimitMs = 6000;
    // Letters drawn on one page before it is replaced by a fresh one.
    static constexpr int lettersPerPage = 50;
    // However long it has run, the service stops listening after this many
    // pages, and the next thumbnailer starts a fresh one: an engine that has
    // drawn thousands of pages holds more memory than it needs.
    static constexpr int mostPages = 2000;

    explicit PageService(bool noSandbox, int idleMs = defaultIdleMs, QObject *parent = nullptr);
    ~PageService() override;

    // Takes the service's lock and listens.  False when another service
    // holds the lock (`error` empty: nothing to do) or the socket cannot be
    // made (`error` says why).
    bool start(QString &error);
    // Stops listening and gives the socket and the lock up.
    void stop();
    // The service's own folder, with the empty page in it.
    QString ownFolder() const { return m_blank.path(); }

signals:
    void idle();

private:
    struct Job
    {
        QPointer<QLocalSocket> client;
        PageRequest request;
    };
    void accept();
    void read(QLocalSocket *client);
    void next();
    void grab();
    void finish(PageReply reply);
    void freshPage();
    void clearPage();
    void checkCleared();

    bool m_noSandbox;
    std::unique_ptr<platform::FolderLock> m_lock;
    QLocalServer m_server;
    QWebEngineView m_view;
    // A page's renderer starts with its first load and takes longer than a
    // letter's own load, so each page first loads an empty page of the
    // service's own and then serves several letters (its scripts off, each
    // letter able to read only its own copy); it is replaced after a few,
    // or after one that failed.
    QPointer<content::PreviewPage> m_page;
    int m_lettersOnPage = 0;
    bool m_pageReady = false;
    // Where the letter's probe put its marker once the pictures were
    // decoded, and whether a probe is under way; the job's number tells a
    // late answer from an earlier job.
    std::optional<QPoint> m_marker;
    bool m_probing = false;
    quint64 m_job = 0;
    QElapsedTimer m_sinceLoad;
    // Between letters the one before is hidden and the view seen empty
    // before the next is loaded.
    bool m_clearing = false;
    QTemporaryDir m_blank;
    std::deque<Job> m_jobs;
    std::optional<Job> m_current;
    QTimer m_idle;
    QTimer m_limit;
    QTimer m_grabber;
    int m_pages = 0;
};

} // namespace thumbnail
