// A mail client installed under Wine, in a real prefix: Quillbox finds its
// data folder, a Convert writes its registry entry where Wine sees it, the
// new package goes to Wine's start, and a Windows program's window counts as
// the running client.
#include "winetestsupport.h"

#include "app/startup/appservices.h"
#include "app/windows/UnitWarning.h"
#include "cabinet/cabfiles.h"
#include "content/clientdatafolder.h"
#include "content/convertpackage.h"
#include "content/kinds.h"
#include "doubles/recordingshell.h"
#include "platform/registry/registry.h"
#include "platform/wine/wineshellopen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using winetest::ScopedEnvironment;
using winetest::writeFile;

const QString clientFolder = QStringLiteral("C:\\Program Files\\IncrediMail\\Data");

// The client's keys as its installer leaves them, set through Wine, and
// its data folder on drive C in another letter case than the registry's.
class WineClientTest : public winetest::PrefixTest
{
protected:
    // Runs for every test of the class, so the folders and the registry value are set up again
    // each time.
    void SetUp() override
    {
        PrefixTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_dataFolder = m_prefix->folder() + "/drive_c/Program Files/incredimail/DATA";
        // Every content kind gets its subfolder, among them the "Letter" folder that the Convert
        // test writes into.
        for (int kind = 0; kind < content::kindCount; ++kind)
            QDir().mkpath(m_dataFolder + "/" + content::contentKind(kind).subFolder);
        // "/f" overwrites without asking, which replaces a value left by an earlier test, such as
        // the drive Q path of the data folder test.
        ASSERT_EQ(winetest::runWine({"reg", "add", "HKCU\\Software\\IncrediMail", "/v", "ApplicationPath", "/d", clientFolder, "/f"}).exitCode, 0);
        // From here on the program's own lookups use the test prefix rather than one the developer
        // may have.
        m_useOurPrefix.emplace("QUILLBOX_WINEPREFIX", QFile::encodeName(m_prefix->folder()));
        // A registry file named in the developer's environment would be chosen before the prefix,
        // so the variable is set to nothing.
        m_noRegistryFile.emplace("QUILLBOX_REGISTRY", QByteArray());
    }

    QString m_dataFolder;
    // Optional because they can be filled only once the prefix is known. They hold the variables
    // until the fixture is destroyed.
    std::optional<ScopedEnvironment> m_useOurPrefix, m_noRegistryFile;
};

// The same lookup is made along both ways to the registry, the file while no server runs and "reg"
// while one does, and has to give the same folder.
TEST_F(WineClientTest, TheDataFolderIsFoundThroughTheDriveLinkInAnotherLetterCase)
{
    // The canonical path has the letter case found on disk and no links, so the lookup has to
    // return the real folder and not the registry's spelling.
    const QString found = QDir(m_dataFolder).canonicalPath();
    // Ending the server also brings the value just added into user.reg, where the first lookup
    // reads it.
    winetest::stopServer();
    EXPECT_EQ(lookupClientDataFolder(QString()), found) << "from user.reg";
    winetest::startServer();
    EXPECT_EQ(lookupClientDataFolder(QString()), found) << "through reg";

    ASSERT_EQ(winetest::runWine({"reg", "add", "HKCU\\Software\\IncrediMail", "/v", "ApplicationPath", "/d", "Q:\\Data", "/f"}).exitCode, 0);
    // The folder passed in must not come back as a fallback when the registry names a drive that
    // cannot be mapped.
    EXPECT_EQ(lookupClientDataFolder(QStringLiteral("/before")), QString()) << "a drive with no link: no client folder";
    winetest::stopServer();
}

TEST_F(WineClientTest, ConvertWritesTheEntryWineSeesWithTheServerStoppedAndRunning)
{
    const QString entryKey = QStringLiteral("HKCU\\Software\\IncrediMail\\Content\\Letter\\");
    // A value outside the client's keys, read again after each Convert to show that the write left
    // it alone.
    ASSERT_EQ(winetest::runWine({"reg", "add", "HKCU\\Software\\Unrelated", "/v", "Keep", "/d", "kept", "/f"}).exitCode, 0);

    // Stopped comes first, then running. Each pass has its own ID, 100 and 200, so the entry
    // written by the first cannot satisfy the checks of the second.
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "server running" : "server stopped");
        if (running)
            winetest::startServer();
        else
            winetest::stopServer();
        const QString id = running ? QStringLiteral("200") : QStringLiteral("100");

        QTemporaryDir working;
        // Looked up inside the loop, so the Convert works on the folder found in the server state
        // of this pass.
        const QString folder = lookupClientDataFolder(QString());
        ASSERT_FALSE(folder.isEmpty());
        const QString selected = folder + "/Letter/summer.imf";
        // Plain text and not a cabinet: the package's contents are given unpacked in the working
        // folder.
        writeFile(selected, "the selected package");
        // Collection, title and ID here agree with oldCollection, oldTitle and registryID in the
        // request below.
        writeFile(working.filePath("Content.ini"), "[General]\r\nCollection=Seasons\r\nDisplay=Summer\r\nID=" + id.toLatin1() + "\r\n");
        writeFile(working.filePath("Flavor.htm"), "<X-FCOL>Seasons</X-FCOL>\r\n<X-FDIS>Summer</X-FDIS>\r\n");

        content::ConvertRequest request;
        request.kind = content::kindLetter;
        request.clientDataFolder = folder;
        request.workingFolder = working.path();
        request.programFolder = working.path() + "/";
        request.selectedPackagePath = selected;
        request.selectedPackageName = "summer.imf";
        request.oldCollection = "Seasons";
        request.oldTitle = "Summer";
        // The letter outside ASCII tests the escapes of user.reg in one pass and the argument to
        // "reg" in the other. The titles stay ASCII, so they can be compared exactly in the file
        // and in console output.
        request.newCollection = QStringLiteral("Fr\u00fchling");
        request.newTitle = running ? "Tulips" : "Roses";
        request.registryID = id;
        TCABFile cabinet;
        // The hand-over goes to a test double, so no package is started under Wine. The real
        // opener has a test of its own below.
        RecordingShellOpener shell;
        // Which store this is follows from the variables set in SetUp. Whether it uses the files
        // or "reg" depends on the server.
        const auto registry = platform::defaultRegistryStore();
        const content::ConvertResult result = content::convertPackage(request, cabinet, *registry, shell);
        ASSERT_EQ(result.outcome, content::ConvertOutcome::Converted) << result.error.toStdString();
        EXPECT_TRUE(QFile::exists(result.targetPath));

        // Both checks must come before the first queryValue, which starts a server: after that the
        // server would be found running whatever Convert had done.
        if (!running) {
            EXPECT_FALSE(m_prefix->serverRunning()) << "Convert started no server";
            EXPECT_TRUE(winetest::readFile(m_prefix->userRegistryPath()).contains("\"Display\"=\"Roses\"\n"));
        }
        // "reg query" starts a server where none runs: Wine loads the file.
        EXPECT_EQ(winetest::queryValue(entryKey + id, "Display"), request.newTitle);
        EXPECT_EQ(winetest::queryValue(entryKey + id, "Collection").left(2), "Fr") << "the console shows letters as it can";
        EXPECT_EQ(winetest::queryValue("HKCU\\Software\\Unrelated", "Keep"), "kept");
        // Every letter arrived: read back through the store.
        platform::Registry check(platform::RootKey::CurrentUser, registry);
        // With false a missing key is not created, so the call fails if Convert wrote no entry.
        ASSERT_TRUE(check.openKey("\\Software\\IncrediMail\\Content\\Letter\\" + id, false));
        EXPECT_EQ(check.readString("Collection"), request.newCollection);
    }
    winetest::stopServer();
}

TEST_F(WineClientTest, TheNewPackageGoesToWinesStart)
{
    const auto shell = platform::handOverShellOpener();
    // The pointer belongs to shell, which has to stay alive while the command is asked for.
    const auto *wine = dynamic_cast<const platform::WineShellOpener *>(shell.get());
    ASSERT_NE(wine, nullptr);
    // The path is cleaned, "/a/b/../new pkg.imf" becoming "/a/new pkg.imf", and its space needs no
    // quotes because each argument is an entry of its own.
    EXPECT_EQ(wine->command("/a/b/../new pkg.imf"),
              (QStringList{platform::wineLoader(), "start", "/unix", "/a/new pkg.imf"}));
    // A registry file of our own takes the prefix out of use, and the hand-over must then not go
    // to Wine either.
    ScopedEnvironment file("QUILLBOX_REGISTRY", "/tmp/registry.reg");
    EXPECT_EQ(dynamic_cast<const platform::WineShellOpener *>(platform::handOverShellOpener().get()), nullptr);
}

// --- The running client: a Windows program's window under Wine ------------

class WineWindowTest : public WineClientTest
{
protected:
    void SetUp() override
    {
        WineClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QString why;
        m_tools = winetest::windowsToolsFolder(&why);
        if (m_tools.isEmpty())
            GTEST_SKIP() << why.toStdString();
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        // A private display, whose number the server picks and tells.
        m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        ASSERT_TRUE(m_server.waitForStarted());
        QByteArray number;
        // The number may arrive in pieces, so reading goes on until the newline. The wait gives up
        // after 20 seconds without output or when Xvfb ends, and the assertion below reports it.
        while (!number.contains('\n') && m_server.waitForReadyRead(20000))
            number += m_server.readAllStandardOutput();
        ASSERT_TRUE(number.contains('\n')) << "Xvfb named no display";
        // Output of "99" and a newline becomes the display ":99".
        m_display.emplace("DISPLAY", ":" + number.trimmed());
        // Wine's desktop takes its display when the server starts: a server
        // started before has none.
        winetest::stopServer();
    }

    // Runs after a skipped SetUp as well, when Xvfb may never have been started, hence the look at
    // its state. Wine's programs are ended first, while their display still exists.
    void TearDown() override
    {
        winetest::stopServer(); // ends every Windows program of the prefix
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished();
        }
    }

    // Polls until the answer is the wanted one and gives false after 30 seconds, leaving it to the
    // caller to fail. The wait between two looks keeps Qt's events running, so timers may fire
    // during it.
    static bool waitForClient(bool running)
    {
        QElapsedTimer waited;
        waited.start();
        while (IsIncrediMailRunning() != running) {
            if (waited.elapsed() > 30000)
                return false;
            QTest::qWait(100);
        }
        return true;
    }

    QString m_tools;
    // The Xvfb process, not Wine's server.
    QProcess m_server;
    std::optional<ScopedEnvironment> m_display;
};

TEST_F(WineWindowTest, AWindowOfAWindowsProgramUnderWineIsTheRunningClient)
{
    // Without this a client found later could be one that was there before the program was
    // started.
    EXPECT_FALSE(IsIncrediMailRunning());
    // Started the way a new package is handed over.
    platform::WineShellOpener start(*m_prefix);
    ASSERT_TRUE(start.open(m_tools + "/incmailwindow.exe", 0));
    ASSERT_TRUE(waitForClient(true)) << "no window titled \"IncMail Test\" appeared";

    // The warning's OK reminds while the program runs; once it has ended
    // the warning closes.
    TfrmWarning warning(nullptr, IsIncrediMailRunning);
    QStringList reminders;
    // warning.exec() and the reminder's own box both block this function, so a timer that fires
    // inside their event loops has to do the rest of the work.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // While the warning alone is open, the cast gives null and the tick does nothing. It acts
        // once the reminder is the active box.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        reminders << box->text();
        // Stopping the server ends the window's program. The wait that follows lets its window
        // vanish before OK is clicked, so the warning does not find the client still running.
        winetest::stopServer();
        waitForClient(false);
        box->button(QMessageBox::Ok)->click();
    });
    watcher.start(50);
    // The click waits for an event loop, and the first to run is the one in exec(), so the button
    // is pressed when the warning is already open.
    QTimer::singleShot(0, &warning, [&] { QTest::mouseClick(warning.btnOK, Qt::LeftButton); });
    warning.exec();
    // Guards front() below, which must not be called on an empty list.
    ASSERT_FALSE(reminders.isEmpty());
    EXPECT_EQ(reminders.front(), "IncrediMail is still open,\nyou have to close it before continuing!");
    EXPECT_FALSE(IsIncrediMailRunning());
}

} // namespace
