/*
 * Finds pictures for packages, from the cache first and from child processes for the rest. A
 * request starts a reader thread, which posts what it finds for each package back to the object's
 * own thread. There a cached picture is emitted at once, and a package with neither a picture nor
 * a recorded failure joins the queue for the thumbnailer. The queue and the list of running
 * processes are touched only on that thread, so they need no lock; the reader shares just a stop
 * flag with it.
 */
#include "app/windows/library/librarythumbnails.h"

#include <QPointer>
#include <QProcess>

namespace {

constexpr int thumbnailersAtOnce = 2;

} // namespace

LibraryThumbnails::LibraryThumbnails(QString thumbnailer, bool noSandbox, QObject *parent)
    : QObject(parent)
    , m_thumbnailer(std::move(thumbnailer))
    , m_noSandbox(noSandbox)
{
}

LibraryThumbnails::~LibraryThumbnails()
{
    stopReading();
    for (QProcess *process : std::as_const(m_running)) {
        // Cut off first: otherwise the finished handler would run during the wait and start the
        // next thumbnailer from an object being destroyed.
        process->disconnect(this);
        process->kill();
        process->waitForFinished(2000);
    }
}

void LibraryThumbnails::stopReading()
{
    if (m_stop)
        *m_stop = true;
    if (m_reader.joinable())
        m_reader.join();
}

void LibraryThumbnails::request(const QStringList &packages)
{
    stopReading();
    m_toMake.clear();
    // A new flag for each request: findings the old reader has already posted hold the old flag,
    // still true, and drop themselves when they arrive.
    m_stop = std::make_shared<std::atomic<bool>>(false);
    const QPointer<LibraryThumbnails> self = this;
    // The cache is read apart from the window: two thousand pictures take
    // a second or two to decode.
    m_reader = std::thread([self, packages, stop = m_stop] {
        for (const QString &package : packages) {
            if (*stop)
                return;
            const QImage picture = content::cachedThumbnail(package);
            const bool failed = picture.isNull() && content::thumbnailFailedBefore(package);
            if (*stop)
                return;
            QMetaObject::invokeMethod(
                self, [self, package, picture, failed, stop] {
                    if (!self || *stop)
                        return;
                    if (!picture.isNull())
                        emit self->pictureReady(package, picture);
                    else if (!failed)
                        self->queueForThumbnailer(package);
                },
                Qt::QueuedConnection);
        }
    });
}

void LibraryThumbnails::queueForThumbnailer(const QString &package)
{
    m_toMake << package;
    startNext();
}

void LibraryThumbnails::startNext()
{
    // Runs when a package is queued and again when a process ends, so the queue drains by itself.
    // Processes begun for an earlier request still count towards the limit.
    while (m_running.size() < thumbnailersAtOnce && !m_toMake.isEmpty()) {
        const content::ThumbnailRequest request{m_toMake.takeFirst(), m_thumbnailer, m_noSandbox,
                                                content::ThumbnailSize::Normal};
        QString error;
        const QString output = content::thumbnailerOutput(request.size, error);
        if (output.isEmpty())
            return;
        auto *process = new QProcess(this);
        process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
        process->setStandardErrorFile(QProcess::nullDevice());
        m_running << process;
        connect(process, &QProcess::finished, this, [this, process, request, output](int code, QProcess::ExitStatus status) {
            m_running.removeOne(process);
            process->deleteLater();
            QString error;
            // A crash leaves no usable exit code, so it is passed on as -1.
            const QImage picture =
                content::keepMadeThumbnail(request, output, status == QProcess::NormalExit ? code : -1, error);
            if (!picture.isNull())
                emit pictureReady(request.package, picture);
            startNext();
        });
        connect(process, &QProcess::errorOccurred, this, [this, process, request, output](QProcess::ProcessError error) {
            // A crash raises this signal too, but finished follows it and cleans up. After a
            // failed start finished never comes, so the clean-up is done here.
            if (error != QProcess::FailedToStart)
                return;
            m_running.removeOne(process);
            process->deleteLater();
            QString message;
            content::keepMadeThumbnail(request, output, -1, message);
            // No thumbnailer at all: the rest would fail alike.
            m_toMake.clear();
        });
        process->start(m_thumbnailer, content::thumbnailerArguments(request, output));
    }
}
