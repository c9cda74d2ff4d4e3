// quillbox-thumbnailer INPUT OUTPUT SIZE: the freedesktop thumbnailer for the
// mail client's content packages (installed with quillbox.thumbnailer).  It
// never shows a window, gives up after a time limit whatever it is waiting
// for, and writes nothing but OUTPUT and a private unpacked copy of the
// package, which it removes.
#include "thumbnail.h"

#include "content/view/previewsandbox.h"
#include "platform/files/filenames.h"
#include "platform/files/signalcleanup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// The event loop stops waiting for a page after this long ...
constexpr int softLimitMs = 6000;
// ... and the process ends after this long whatever it is doing (a cabinet
// that takes forever to unpack included).
constexpr unsigned hardLimitSeconds = 10;
// The size the page is laid out at before it is scaled down.
constexpr int pageWidth = 800;
constexpr int pageHeight = 600;
// A page whose load finished may need a moment more to paint.
constexpr int paintRetryMs = 50;
constexpr int largestSize = 2048;

enum ExitCode { Written = 0, Failed = 1, Usage = 2, TimedOut = 3 };

void endHard(int)
{
    // Only async-signal-safe calls here; the output was never touched.
    platform::removeRegisteredFolders();
    static const char message[] = "quillbox-thumbnailer: time limit reached\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(TimedOut);
}

int fail(const QString &message, int code = Failed)
{
    std::fprintf(stderr, "quillbox-thumbnailer: %s\n", qUtf8Printable(message));
    return code;
}

// Lays the page out offscreen in the preview's sandbox (the unpacked copy
// is the only folder it may read, its scripts stay off) and grabs it once
// it has painted something.
int renderPage(const QString &page, const QString &folder, const QString &output, int size)
{
    QWebEngineView view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    auto *sandboxed = new content::PreviewPage({folder}, false, &view);
    view.setPage(sandboxed);
    view.resize(pageWidth, pageHeight);
    view.show();

    int code = TimedOut;
    QString error;
    QTimer grabber;
    grabber.setInterval(paintRetryMs);
    QObject::connect(&grabber, &QTimer::timeout, &view, [&] {
        const QImage picture = view.grab().toImage();
        if (thumbnail::isBlank(picture))
            return;
        grabber.stop();
        code = thumbnail::save(thumbnail::fitted(picture, size), output, error) ? Written : Failed;
        QCoreApplication::exit();
    });
    QObject::connect(sandboxed, &QWebEnginePage::loadFinished, &view, [&](bool ok) {
        if (!ok) {
            code = Failed;
            error = QStringLiteral("the page does not load");
            QCoreApplication::exit();
            return;
        }
        grabber.start();
    });
    QTimer::singleShot(softLimitMs, &view, [] { QCoreApplication::exit(); });
    sandboxed->load(QUrl::fromLocalFile(page));
    QCoreApplication::exec();
    if (code == TimedOut)
        return fail(QStringLiteral("the page did not paint in time"), TimedOut);
    return code == Written ? Written : fail(error);
}

} // namespace

int main(int argc, char *argv[])
{
    // As root the renderer cannot use its sandbox; a page is drawn only when
    // the caller asks for that with --no-sandbox, as the window program.
    const bool noSandbox = argc > 1 && std::strcmp(argv[1], "--no-sandbox") == 0;
    char **arguments = noSandbox ? argv + 1 : argv;
    if (argc - (noSandbox ? 1 : 0) != 4)
        return fail(QStringLiteral("usage: quillbox-thumbnailer [--no-sandbox] INPUT OUTPUT SIZE"), Usage);
    const QString input = platform::decodeFileName(arguments[1]);
    const QString output = platform::decodeFileName(arguments[2]);
    bool sizeOk = false;
    const int size = QString::fromLatin1(arguments[3]).toInt(&sizeOk);
    if (!sizeOk || size < 1 || size > largestSize)
        return fail(QStringLiteral("SIZE must be a number from 1 to %1").arg(largestSize), Usage);

    std::signal(SIGALRM, endHard);
    ::alarm(hardLimitSeconds);

    // Never a window on the user's screen, and no display needed at all.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool pagesAllowed = content::decideRendererSandbox(noSandbox) != content::RendererSandbox::Refused;
    content::preparePreviewEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/quillbox-thumbnailer-XXXXXX"));
    if (!scratch.isValid())
        return fail(QStringLiteral("no private folder to unpack into: %1").arg(scratch.errorString()));
    // File managers end thumbnailers that take too long; what was unpacked
    // (up to the limits, tens of megabytes) goes with it.
    const platform::CleanupOnSignal scratchOnSignal(scratch.path());
    platform::installSignalCleanup();
    thumbnail::Plan plan;
    QString error;
    if (!thumbnail::unpack(input, scratch.path(), plan, error))
        return fail(error);
    if (plan.source == thumbnail::Source::Page && !pagesAllowed)
        plan = thumbnail::planWithoutPage(scratch.path());

    if (plan.source == thumbnail::Source::Page) {
        const int code = renderPage(plan.path, scratch.path(), output, size);
        // The picture is written and the unpacked copy goes now; the web
        // engine's orderly shutdown would only add a fifth to the run, and
        // its renderer ends with this process.
        scratch.remove();
        std::fflush(nullptr);
        ::_exit(code);
    }
    const QImage picture = thumbnail::draw(plan, size, error);
    if (picture.isNull())
        return fail(error);
    return thumbnail::save(picture, output, error) ? Written : fail(error);
}
