// quillbox-thumbnailer INPUT OUTPUT SIZE: the freedesktop thumbnailer for the
// mail client's content packages (installed with quillbox.thumbnailer).  It
// never shows a window, gives up after a time limit whatever it is waiting
// for, and writes nothing but OUTPUT and a private unpacked copy of the
// package, which it removes.  A letter's page is drawn by the page service
// (quillbox-thumbnail-pages beside the cabinet module), which it starts when
// none runs; everything else it draws itself.
#include "pageclient.h"
#include "thumbnail.h"

#include "content/renderersandbox.h"
#include "platform/files/filenames.h"
#include "platform/files/signalcleanup.h"
#include "platform/system.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// The wait for a page ends after this long ...
constexpr int softLimitMs = 6000;
// ... and the process ends after this long whatever it is doing (a cabinet
// that takes forever to unpack included).
constexpr unsigned hardLimitSeconds = 10;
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

// The page drawn by the service, written to `output` as it came.
int renderPage(const QString &page, const QString &folder, const QString &output, int size, bool unsandboxed)
{
    const QString service = platform::moduleFolder() + QStringLiteral("quillbox-thumbnail-pages");
    QString error;
    bool timedOut = false;
    const std::optional<thumbnail::PageReply> reply = thumbnail::askPageService(
        {page, folder, size}, unsandboxed, service, QDeadlineTimer(softLimitMs), error, timedOut);
    if (!reply)
        return fail(error, timedOut ? TimedOut : Failed);
    if (!reply->drawn)
        return fail(QString::fromUtf8(reply->bytes));
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(reply->bytes) != reply->bytes.size() || !file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(output, file.errorString()));
    return Written;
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
    const content::RendererSandbox sandbox = content::decideRendererSandbox(noSandbox);
    QCoreApplication app(argc, argv);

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
    if (plan.source == thumbnail::Source::Page && sandbox == content::RendererSandbox::Refused)
        plan = thumbnail::planWithoutPage(scratch.path());

    if (plan.source == thumbnail::Source::Page)
        return renderPage(plan.path, scratch.path(), output, size, sandbox == content::RendererSandbox::OffAsAsked);
    const QImage picture = thumbnail::draw(plan, size, error);
    if (picture.isNull())
        return fail(error);
    return thumbnail::save(picture, output, error) ? Written : fail(error);
}
