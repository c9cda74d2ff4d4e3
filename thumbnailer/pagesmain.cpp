// quillbox-thumbnail-pages [--no-sandbox] [--idle-ms N]: the page service
// the thumbnailer starts (thumbnailer/pageservice.h).  It runs offscreen,
// with no window and no terminal, and ends by itself once no thumbnail has
// been asked for in N milliseconds (15 seconds unless told).
#include "pageservice.h"

#include "content/view/previewsandbox.h"
#include "platform/files/signalcleanup.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char *argv[])
{
    bool noSandbox = false;
    int idleMs = thumbnail::PageService::defaultIdleMs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-sandbox") == 0) {
            noSandbox = true;
        } else if (std::strcmp(argv[i], "--idle-ms") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            idleMs = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: quillbox-thumbnail-pages [--no-sandbox] [--idle-ms N]\n");
            return 2;
        }
    }
    // Detached from the thumbnailer that started it: a file manager that
    // ends its thumbnailer's process group does not end the service with it.
    ::setsid();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (content::decideRendererSandbox(noSandbox) == content::RendererSandbox::Refused) {
        std::fprintf(stderr, "quillbox-thumbnail-pages: as root pages are drawn only with --no-sandbox\n");
        return 2;
    }
    // Frames as fast as they are drawn rather than at a screen's rate: no
    // screen shows them, and a letter is grabbed a frame after its
    // pictures are decoded.  And no frame without a picture that is still
    // being decoded: the engine would otherwise draw a letter's background
    // tiles a frame or more after the rest, longer on a busy machine.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            flags + (flags.isEmpty() ? "" : " ") + "--disable-frame-rate-limit --disable-checker-imaging --run-all-compositor-stages-before-draw");
    content::preparePreviewEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    thumbnail::PageService service(noSandbox, idleMs);
    QString error;
    if (!service.start(error)) {
        if (!error.isEmpty())
            std::fprintf(stderr, "quillbox-thumbnail-pages: %s\n", qUtf8Printable(error));
        return error.isEmpty() ? 0 : 1;
    }
    // Ended by a signal (a session that ends, a user's kill), it leaves no
    // socket and no folder of its own behind; the lock stays for the next.
    const platform::CleanupOnSignal socketOnSignal(thumbnail::pageServiceSocket(noSandbox));
    const platform::CleanupOnSignal folderOnSignal(service.ownFolder());
    platform::installSignalCleanup();
    QObject::connect(&service, &thumbnail::PageService::idle, &app, &QCoreApplication::quit);
    // Nobody waits for an idle service: the engine shuts down in order.
    return QApplication::exec();
}
