#include "app/widgets/titleonlyframe.h"

#include "platform/desktop/windowframe.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

namespace {

void askForTitleOnly(QWidget *window)
{
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        platform::setTitleOnlyFrame(x11->display(), window->winId());
}

} // namespace

TitleOnlyFrame::TitleOnlyFrame(QWidget *window)
    : QObject(window)
{
    window->installEventFilter(this);
}

void TitleOnlyFrame::apply(QWidget *window)
{
    new TitleOnlyFrame(window);
}

bool TitleOnlyFrame::eventFilter(QObject *watched, QEvent *event)
{
    auto *window = static_cast<QWidget *>(watched);
    // Qt has no flags for a title bar without buttons that window managers
    // honour: most draw the buttons by the Motif functions, which Qt leaves at
    // "all" unless a button is asked for.  The show event comes before the
    // window is mapped, which is when the window manager reads them.
    if (event->type() == QEvent::Show) {
        askForTitleOnly(window);
    } else if (event->type() == QEvent::WindowStateChange && (window->windowState() & Qt::WindowMinimized)) {
        // Some window managers (openbox among them) draw their buttons
        // whatever the hints say.
        QTimer::singleShot(0, window, [window] {
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            window->show();
            window->raise();
            window->activateWindow();
        });
    }
    return QObject::eventFilter(watched, event);
}
