#include "pageservice.h"

#include "thumbnail.h"

#include "content/view/previewsandbox.h"
#include "platform/files/folderlock.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QUrl>
#include <QWebEngineScript>

#include <sys/socket.h>
#include <unistd.h>

namespace thumbnail {
namespace {

// The size the page is laid out at before it is scaled down.
constexpr int pageWidth = 800;
constexpr int pageHeight = 600;
// A page whose load finished may need a moment more to paint.
constexpr int paintRetryMs = 4;
constexpr int largestSize = 2048;

// A letter is painted in steps, its pictures after its text, and what the
// view shows lags behind what the engine has drawn, the more so on a busy
// machine: no picture taken at a guessed moment is sure to be whole.  So
// this probe, run in a world of its own (the letter's scripts stay off),
// waits until the letter's document has loaded, decodes every picture it
// names (in <img> or as a background) and then adds a marker, two pixels
// of colours of its own in the page's bottom right corner.  The engine
// draws no frame before the pictures in it are decoded, so the first grab
// that shows the marker shows the whole letter; the marker's pixels are
// then given their neighbour's colour.  The probe answers with the
// marker's place once it is added.  Until the letter's document replaces
// the one before (the letter before, or the empty page), the probe runs in
// that one, which is told by its path: %1, the letter's.
const QString paintedProbe = QStringLiteral(R"js((() => {
  if (decodeURIComponent(location.pathname) !== %1 || document.readyState !== 'complete')
    return false;
  if (window.quillboxMarker !== undefined)
    return window.quillboxMarker;
  window.quillboxMarker = false;
  const urls = new Set();
  for (const image of document.images)
    if (image.src) urls.add(image.src);
  for (const element of Array.from(document.querySelectorAll('*')).slice(0, 5000))
    for (const match of getComputedStyle(element).backgroundImage.matchAll(/url\("?(.*?)"?\)/g))
      urls.add(match[1]);
  Promise.all(Array.from(urls, url => { const image = new Image(); image.src = url; return image.decode().catch(() => {}); }))
    .then(() => {
      const x = document.documentElement.clientWidth - 2, y = document.documentElement.clientHeight - 1;
      for (const [dx, colour] of [[0, '#00ff01'], [1, '#fe01ff']]) {
        const pixel = document.createElement('div');
        pixel.style.cssText = `position:fixed;left:${x + dx}px;top:${y}px;width:1px;height:1px;margin:0;padding:0;`
          + `border:0;background:${colour};z-index:2147483647;pointer-events:none`;
        document.documentElement.appendChild(pixel);
      }
      window.quillboxMarker = [x, y];
    });
  return false;
})())js");
const QRgb markerLeft = qRgb(0x00, 0xff, 0x01);
const QRgb markerRight = qRgb(0xfe, 0x01, 0xff);
// A page whose probe never places its marker (it does not load whole) is
// grabbed after this long, once it shows something.
constexpr int probeLimitMs = 3000;
constexpr int clearLimitMs = 1000;
// Hides the letter shown, so that the view can be seen empty before the
// next is loaded.
const QString hideProbe = QStringLiteral("document.documentElement.style.setProperty('display', 'none', 'important'); true");

bool fromThisUser(const QLocalSocket &socket)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0
           && peer.uid == ::getuid();
}

} // namespace

PageService::PageService(bool noSandbox, int idleMs, QObject *parent)
    : QObject(parent)
    , m_noSandbox(noSandbox)
{
    m_view.setAttribute(Qt::WA_DontShowOnScreen);
    m_view.resize(pageWidth, pageHeight);
    m_view.show();
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleMs);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (!m_current && m_jobs.empty())
            emit idle();
    });
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        if (m_current)
            finish({false, QByteArray("the page did not paint in time")});
        else
            freshPage(); // the empty page did not load, or the letter did not go
    });
    m_grabber.setInterval(paintRetryMs);
    connect(&m_grabber, &QTimer::timeout, this, [this] { m_clearing ? checkCleared() : grab(); });
    connect(&m_server, &QLocalServer::newConnection, this, &PageService::accept);
    QFile blank(m_blank.filePath(QStringLiteral("blank.htm")));
    if (blank.open(QIODevice::WriteOnly))
        blank.write("<html><body></body></html>");
}

PageService::~PageService()
{
    stop();
}

bool PageService::start(QString &error)
{
    if (!m_blank.isValid()) {
        error = m_blank.errorString();
        return false;
    }
    m_lock = platform::FolderLock::tryLockFile(pageServiceLock(m_noSandbox));
    if (!m_lock)
        return false;
    // The lock is ours, so a socket left there is one a dead service left.
    QLocalServer::removeServer(pageServiceSocket(m_noSandbox));
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(pageServiceSocket(m_noSandbox))) {
        error = m_server.errorString();
        m_lock.reset();
        return false;
    }
    m_idle.start();
    freshPage();
    return true;
}

void PageService::stop()
{
    if (!m_lock)
        return;
    m_server.close();
    QFile::remove(pageServiceSocket(m_noSandbox));
    m_lock.reset();
}

void PageService::accept()
{
    while (QLocalSocket *client = m_server.nextPendingConnection()) {
        if (!fromThisUser(*client)) {
            client->abort();
            client->deleteLater();
            continue;
        }
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] { read(client); });
    }
}

void PageService::read(QLocalSocket *client)
{
    QByteArray buffer = client->property("received").toByteArray() + client->readAll();
    bool broken = false;
    std::optional<PageRequest> request = takeRequest(buffer, broken);
    client->setProperty("received", buffer);
    if (broken || (request && (request->size < 1 || request->size > largestSize))) {
        client->write(encode(PageReply{false, QByteArray("a request that is none")}));
        client->disconnectFromServer();
        return;
    }
    if (!request)
        return;
    m_idle.stop();
    m_jobs.push_back({client, *request});
    next();
}

// A fresh page, its renderer started by loading the empty page.
void PageService::freshPage()
{
    m_pageReady = false;
    m_clearing = false;
    m_grabber.stop();
    auto *page = new content::PreviewPage({m_blank.path()}, false, &m_view);
    connect(page, &QWebEnginePage::loadFinished, this, [this, page](bool ok) {
        if (page != m_page)
            return;
        if (m_current) {
            if (!ok)
                finish({false, QByteArray("the page does not load")});
        } else if (!m_pageReady) {
            m_limit.stop();
            m_pageReady = true;
            next();
        }
    });
    m_view.setPage(page);
    if (m_page)
        m_page->deleteLater();
    m_page = page;
    m_lettersOnPage = 0;
    m_limit.start(renderLimitMs);
    page->load(QUrl::fromLocalFile(m_blank.filePath(QStringLiteral("blank.htm"))));
}

// Hides the letter drawn last and waits until the view shows nothing.
void PageService::clearPage()
{
    m_pageReady = false;
    m_clearing = true;
    // A letter that does not go within a second goes with its page.
    m_limit.start(clearLimitMs);
    m_page->runJavaScript(hideProbe, QWebEngineScript::ApplicationWorld, [](const QVariant &) {});
    m_grabber.start();
}

void PageService::checkCleared()
{
    if (!isBlank(m_view.grab().toImage()))
        return;
    m_grabber.stop();
    m_limit.stop();
    m_clearing = false;
    m_pageReady = true;
    next();
}

void PageService::next()
{
    while (!m_current && !m_jobs.empty() && m_pageReady) {
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        if (!job.client)
            continue; // the thumbnailer gave up waiting
        m_current = std::move(job);
        m_marker.reset();
        m_probing = false;
        ++m_job;
        ++m_lettersOnPage;
        m_page->guard().setFolders({m_current->request.folder});
        m_limit.start(renderLimitMs);
        m_page->load(QUrl::fromLocalFile(m_current->request.page));
        // The probe tells when the letter has painted, from its first
        // moments on.
        m_sinceLoad.start();
        m_grabber.start();
    }
    if (!m_current && m_jobs.empty()) {
        if (!m_lock)
            emit idle(); // stopped: nothing more will come
        else
            m_idle.start();
    }
}

void PageService::grab()
{
    if (!m_current)
        return;
    const bool probeGivenUp = m_sinceLoad.elapsed() >= probeLimitMs;
    if (!m_marker && !probeGivenUp) {
        if (!m_probing) {
            m_probing = true;
            const QString path = QUrl::fromLocalFile(m_current->request.page).path();
            const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
            m_page->runJavaScript(paintedProbe.arg(quoted), QWebEngineScript::ApplicationWorld, [this, job = m_job](const QVariant &v) {
                if (job != m_job)
                    return;
                m_probing = false;
                const QVariantList place = v.toList();
                if (place.size() == 2)
                    m_marker = QPoint(place[0].toInt(), place[1].toInt());
            });
        }
        return;
    }
    QImage picture = m_view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (m_marker) {
        const QPoint at = *m_marker;
        if (!picture.rect().contains(at) || !picture.rect().contains(at + QPoint(1, 0))
            || picture.pixel(at) != markerLeft || picture.pixel(at + QPoint(1, 0)) != markerRight)
            return;
        const QRgb beside = at.x() > 0 ? picture.pixel(at - QPoint(1, 0)) : picture.pixel(at + QPoint(2, 0));
        picture.setPixel(at, beside);
        picture.setPixel(at + QPoint(1, 0), beside);
    } else if (isBlank(picture)) {
        return;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!fitted(picture, m_current->request.size).save(&buffer, "PNG"))
        finish({false, QByteArray("the picture cannot be made")});
    else
        finish({true, png});
}

void PageService::finish(PageReply reply)
{
    m_grabber.stop();
    m_limit.stop();
    if (!m_current)
        return;
    if (QLocalSocket *client = m_current->client) {
        client->write(encode(reply));
        client->disconnectFromServer();
    }
    m_current.reset();
    if (++m_pages >= mostPages)
        stop();
    // A page that failed may hold its renderer busy: a fresh one follows.
    if (!reply.drawn || m_lettersOnPage >= lettersPerPage)
        freshPage();
    else
        clearPage();
}

} // namespace thumbnail
