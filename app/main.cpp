#include "app/startup/commandline.h"
#include "app/startup/packagehandover.h"
#include "app/startup/quillboxapplication.h"
#include "app/startup/settingslocation.h"
#include "app/startup/singleinstance.h"
#include "app/windows/cabinetmessagebox.h"
#include "app/windows/UnitMain.h"
#include "app/windows/UnitMessage.h"
#include "app/windows/UnitWarning.h"
#include "app/windows/UnitZoom.h"

#include "content/view/previewsandbox.h"
#include "platform/desktop/recentfiles.h"
#include "platform/system.h"

#include <QScreen>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

#include <unistd.h>

namespace {

// Chromium refuses to run its sandbox as root.
void allowWebEngineAsRoot()
{
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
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
    allowWebEngineAsRoot();
    content::preparePreviewEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QuillboxApplication app(argc, argv);
    // The working folder is made now rather than at the first window, so
    // that a second start finds it, and its lock, however it names it.
    const SettingsLocation settings = locateSettings(platform::dataFolder());
    createSettingsFolders(settings);
    SingleInstance instance(settings.workingFolder);
    if (const int code = claimWorkingFolder(instance, commandLine.packagePath); code >= 0)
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
    if (!commandLine.packagePath.isEmpty())
        handOver->request(commandLine.packagePath);
    return app.exec();
}
