#include "app/startup/commandline.h"
#include "app/startup/packagehandover.h"
#include "app/startup/quillboxapplication.h"
#include "app/startup/settingslocation.h"
#include "app/startup/singleinstance.h"
#include "content/translations.h"
#include "app/windows/cabinetmessagebox.h"
#include "app/windows/UnitMain.h"
#include "app/windows/libraryaction.h"
#include "app/windows/UnitMessage.h"
#include "app/windows/UnitWarning.h"
#include "app/windows/UnitZoom.h"

#include "content/view/previewsandbox.h"
#include "platform/desktop/recentfiles.h"
#include "platform/system.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

#include <cstdio>

namespace {

constexpr char rootRefusal[] = QT_TRANSLATE_NOOP(
    "main", "Quillbox does not run as root: the web renderer that shows each package cannot use its sandbox "
            "there, so a hostile package could take over the whole system.\n\n"
            "Start Quillbox as your own user.  If you must run it as root, start it with --no-sandbox.");
constexpr char noSandboxWarning[] =
    "quillbox: warning: running as root with the web renderer's sandbox switched off\n";

// As root the program runs only when asked to run without the renderer's
// sandbox; the refusal is shown in a box where there is a display to show
// one, and always on stderr.
int refuseToRunAsRoot(int argc, char *argv[])
{
    std::fprintf(stderr, "quillbox: %s\n", rootRefusal);
    const bool display = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (display && !qEnvironmentVariableIsSet("QUILLBOX_SCREENSHOT")) {
        QApplication app(argc, argv);
        installTranslations(app);
        QMessageBox::critical(nullptr, QStringLiteral("Quillbox"), QCoreApplication::translate("main", rootRefusal));
    }
    return 1;
}

// Headless proof that the program runs: once the start page has loaded, or
// after a grace period if it never does, the main window is saved as a PNG
// and the program ends.
void arrangeScreenshot(TfrmMain &window, const QString &path)
{
    constexpr int settleMs = 500;
    constexpr int graceMs = 10000;
    auto take = [&window, path] {
        QPixmap picture;
        if (QWindow *handle = window.windowHandle(); handle && handle->screen())
            picture = handle->screen()->grabWindow(window.winId());
        if (picture.isNull() || picture.size() != window.size())
            picture = window.grab();
        const bool saved = picture.save(path, "PNG");
        QCoreApplication::exit(saved ? 0 : 1);
    };
    QObject::connect(window.ContentHtmlPanel, &QWebEngineView::loadFinished, &window,
                     [take] { QTimer::singleShot(settleMs, take); });
    QTimer::singleShot(graceMs, &window, take);
}

} // namespace

int main(int argc, char *argv[])
{
    const CommandLine commandLine = parseCommandLine(commandLineArguments(argc, argv));
    if (const int code = finishCommandLine(commandLine); code >= 0)
        return code;
    switch (content::decideRendererSandbox(commandLine.noSandbox)) {
    case content::RendererSandbox::Refused:
        return refuseToRunAsRoot(argc, argv);
    case content::RendererSandbox::OffAsAsked:
        std::fputs(noSandboxWarning, stderr);
        break;
    case content::RendererSandbox::On:
        break;
    }
    content::preparePreviewEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QuillboxApplication app(argc, argv);
    // The working folder is made now rather than at the first window, so
    // that a second start finds it, and its lock, however it names it.
    const SettingsLocation settings = locateSettings(platform::dataFolder());
    createSettingsFolders(settings);
    SingleInstance instance(settings.workingFolder);
    if (const int code = claimWorkingFolder(instance, commandLine.packagePath, commandLine.library); code >= 0)
        return code;
    // Made before the first window and ended after the last one, so every
    // message of the cabinet component reaches a real box.
    ScopedCabinetMessageBox cabinetMessageBox;

    TfrmMain mainWindow(AppServices::standard());
    // Never shown: every window the program shows is made fresh when needed.
    new TfrmMessage(&mainWindow, mainWindow.services());
    new TfrmWarning(&mainWindow, mainWindow.services().isClientRunning);
    new TfrmZoom(&mainWindow);

    const QString screenshot = qEnvironmentVariable("QUILLBOX_SCREENSHOT");
    if (!screenshot.isEmpty())
        arrangeScreenshot(mainWindow, screenshot);
    mainWindow.show();
    mainWindow.setRecentFileSink(platform::addRecentFile);
    auto *handOver = new PackageHandOver(mainWindow);
    QObject::connect(&instance, &SingleInstance::requested, handOver, &PackageHandOver::request);
    QObject::connect(&instance, &SingleInstance::libraryRequested, &mainWindow,
                     [&mainWindow] { mainWindow.libraryAction().show(); });
    if (!commandLine.packagePath.isEmpty())
        handOver->request(commandLine.packagePath);
    if (commandLine.library)
        mainWindow.libraryAction().show();
    return app.exec();
}
