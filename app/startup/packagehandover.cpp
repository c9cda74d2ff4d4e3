#include "app/startup/packagehandover.h"

#include "app/startup/quillboxapplication.h"
#include "app/windows/UnitMain.h"
#include "platform/files/filenames.h"
#include "platform/files/winfiles.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace {

// How often a request waits for a modal window to close.
constexpr int modalRetryMs = 300;

} // namespace

PackageHandOver::PackageHandOver(TfrmMain &window)
    : QObject(&window)
    , m_window(window)
{
    // The fields accept text drops of their own and the preview navigates to
    // a dropped file; watching the whole application lets the window decide
    // for all of them before they do.
    qApp->installEventFilter(this);
}

PackageHandOver::~PackageHandOver()
{
    qApp->removeEventFilter(this);
}

QString PackageHandOver::droppedPackage(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    // From the URL's own bytes: toLocalFile would turn a name in the Windows
    // code page ("No%EBl.imf") into one that names no file (filenames.h).
    const QString path = platform::decodeFileName(
        QByteArray::fromPercentEncoding(urls.first().path(QUrl::FullyEncoded).toLatin1()));
    if (path.isEmpty() || platform::directoryExists(path))
        return {};
    return path;
}

bool PackageHandOver::isOverWindow(QObject *watched) const
{
    auto *widget = qobject_cast<QWidget *>(watched);
    return widget && widget->window() == &m_window;
}

bool PackageHandOver::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    if (!isOverWindow(watched))
        return QObject::eventFilter(watched, event);
    auto *drop = static_cast<QDropEvent *>(event);
    const QString path = droppedPackage(drop->mimeData());
    if (path.isEmpty()) {
        // A file the window does not take never falls through to a field as
        // its text or to the preview as a page.
        if (drop->mimeData() && drop->mimeData()->hasUrls()) {
            drop->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop)
        request(path);
    return true;
}

void PackageHandOver::request(const QString &path)
{
    raiseWindow();
    if (path.isEmpty())
        return;
    m_pending << path;
    if (!m_scheduled) {
        m_scheduled = true;
        QTimer::singleShot(0, this, &PackageHandOver::selectPending);
    }
}

void PackageHandOver::raiseWindow()
{
    m_window.setWindowState(m_window.windowState() & ~Qt::WindowMinimized);
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
}

void PackageHandOver::selectPending()
{
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(modalRetryMs, this, &PackageHandOver::selectPending);
        return;
    }
    m_scheduled = false;
    if (m_pending.isEmpty())
        return;
    const QString path = m_pending.takeFirst();
    runHandler([this, &path] { m_window.selectGivenPackage(path); });
    if (!m_pending.isEmpty()) {
        m_scheduled = true;
        QTimer::singleShot(0, this, &PackageHandOver::selectPending);
    }
}
