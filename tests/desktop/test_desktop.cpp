// Quillbox on the desktop, in process: the kind a package's path gives, the
// command line, a package given by path or dropped on the real window, one
// copy per working folder, the recently used files and the shell hand-over
// that never comes back to Quillbox.
#include "app/startup/commandline.h"
#include "app/startup/packagehandover.h"
#include "app/startup/singleinstance.h"
#include "app/widgets/radiogroup.h"
#include "apptestsupport.h"
#include "packagefixtures.h"

#include "content/kinds.h"
#include "content/selectpackage.h"
#include "platform/desktop/recentfiles.h"
#include "platform/desktop/shellopen.h"
#include "platform/files/folderlock.h"
#include "platform/files/filenames.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <QXmlStreamReader>

#include <sys/wait.h>
#include <cstdio>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace desktoptest;

// The last extension decides, in any letter case, and for .imf the folder must be called exactly
// "ecard", again in any case: "Ecards" gives a letter. The folder means nothing for other
// extensions, so a .gif in Ecard has no kind. A file called just "imf" has no extension, and
// "summer.imf.bak" ends in the wrong one.
TEST(PackageKind, ComesFromTheExtensionAndAnEcardFolder)
{
    const struct
    {
        const char *path;
        std::optional<int> kind;
    } cases[] = {
        {"/data/Letter/summer.imf", content::kindLetter},
        {"/data/ECARD/thanks.IMF", content::kindEcard},
        {"/data/ecard/thanks.imf", content::kindEcard},
        {"/data/Ecards/thanks.imf", content::kindLetter},
        {"/data/Sound/waves.imw", content::kindSound},
        {"/data/x/stars.IMI", content::kindAnimation},
        {"/data/x/Blue Sky.ims", content::kindSkin},
        {"/data/Ecard/picture.gif", std::nullopt},
        {"/data/Letter/imf", std::nullopt},
        {"/data/Letter/summer.imf.bak", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(content::kindForPackagePath(QString::fromUtf8(c.path)), c.kind) << c.path;
}

TEST(CommandLineTest, PackageHelpVersionAndRefusals)
{
    // The first argument is the program's own name, so a list with one entry means a start without
    // a package.
    const CommandLine none = parseCommandLine({QStringLiteral("quillbox")});
    EXPECT_EQ(none.action, CommandLine::Action::Run);
    EXPECT_TRUE(none.packagePath.isEmpty());

    // The path comes back absolute and tidied: "a/../summer.imf" becomes summer.imf in the current
    // folder, even though no folder "a" exists. An absolute path still means the same file when
    // another process with another current folder receives it.
    const CommandLine relative = parseCommandLine({QStringLiteral("quillbox"), QStringLiteral("a/../summer.imf")});
    EXPECT_EQ(relative.action, CommandLine::Action::Run);
    EXPECT_EQ(relative.packagePath, QDir::current().filePath(QStringLiteral("summer.imf")));

    // A package whose name starts with a dash is reached after "--".
    const CommandLine dashed = parseCommandLine({QStringLiteral("quillbox"), QStringLiteral("--"), QStringLiteral("-odd.imf")});
    EXPECT_EQ(dashed.packagePath, QDir::current().filePath(QStringLiteral("-odd.imf")));

    for (const char *option : {"--help", "-h"}) {
        const CommandLine help = parseCommandLine({QStringLiteral("quillbox"), QString::fromLatin1(option)});
        EXPECT_EQ(help.action, CommandLine::Action::ShowHelp) << option;
        EXPECT_TRUE(help.output.startsWith(QStringLiteral("Usage: quillbox [PACKAGE]"))) << option;
    }
    // The text does not change with the way the program was called, here by its full path.
    const CommandLine version = parseCommandLine({QStringLiteral("/usr/bin/quillbox"), QStringLiteral("--version")});
    EXPECT_EQ(version.action, CommandLine::Action::ShowVersion);
    EXPECT_EQ(version.output, QStringLiteral("Quillbox 2.05\n"));

    // Two packages are refused just like an unknown option, instead of one of them being quietly
    // dropped. The exit status 2 sets a refusal apart from a normal end.
    for (const QStringList &refused : {QStringList{QStringLiteral("quillbox"), QStringLiteral("--bogus")},
                                       QStringList{QStringLiteral("quillbox"), QStringLiteral("a.imf"), QStringLiteral("b.imf")}}) {
        const CommandLine line = parseCommandLine(refused);
        EXPECT_EQ(line.action, CommandLine::Action::Refused) << refused.join(u' ').toStdString();
        EXPECT_EQ(finishCommandLine(line), 2);
    }
}

// The real window, given packages by path as the command line, a second
// start and a drop give them.
class GivenPackageTest : public AppTest
{
protected:
    // Waits until the window is really on screen, because the tests go on to send it drag events
    // and open modal boxes over it.
    void SetUp() override
    {
        AppTest::SetUp();
        m_window = makeWindow();
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Destroys the window while the fixture is still whole, before the destructor of AppTest runs.
    void TearDown() override { m_window.reset(); }

    // The relative path brings the folder and extension from which the kind is derived, while the
    // kind argument sets what the package holds. The two can differ on purpose, as with
    // renamed.cab.
    QString package(const QString &relative, int kind)
    {
        const QString file = path(QStringLiteral("packages/") + relative);
        writePackage(kind, file);
        return file;
    }
    // A drop or a request is carried out later from the event loop, so the test has to keep that
    // loop running until the path turns up, for ten seconds at most. The comparison is by exact
    // text.
    bool waitForSelected(const QString &file)
    {
        return QTest::qWaitFor([&] { return m_window->state().selectedPackagePath == file; }, 10000);
    }

    std::unique_ptr<TfrmMain> m_window;
};

TEST_F(GivenPackageTest, EachKindIsSelectedAsIfPickedInTheDialog)
{
    const struct
    {
        const char *relative;
        int kind;
        const char *previewEnd;
    } cases[] = {
        {"Letter/summer.imf", content::kindLetter, "/Flavor.htm"},
        {"eCard/thanks.imf", content::kindEcard, "/Flavor.htm"},
        {"Sound/ding.imw", content::kindSound, "PreviewSound.htm"},
        {"Image/wings.imi", content::kindAnimation, "/wings.gif"},
        {"Skin/blue.ims", content::kindSkin, "/Thumbnail.gif"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.relative);
        // Read before the selection, which moves the radio group. Whether the typed title survives
        // depends on this alone: it is emptied when the kind changes and kept when it stays the
        // same.
        const bool kindChanges = m_window->ContentRadioGroup->itemIndex() != c.kind;
        m_window->edtNewTitle->setText(QStringLiteral("typed"));
        // Each package has a file of its own, so a selection left from the row before cannot pass
        // for this one.
        const QString file = package(QString::fromLatin1(c.relative), c.kind);
        m_window->selectGivenPackage(file);
        EXPECT_EQ(m_window->ContentRadioGroup->itemIndex(), c.kind);
        EXPECT_EQ(m_window->state().selectedPackagePath, file);
        EXPECT_EQ(m_window->dialogFileName(), file);
        EXPECT_FALSE(m_window->edtOldCollection->text().isEmpty());
        EXPECT_TRUE(m_window->edtFilename->text().endsWith(QLatin1String(c.previewEnd))) << m_window->edtFilename->text().toStdString();
        // Changing the kind empties the new fields, as the user's click does.
        EXPECT_EQ(m_window->edtNewTitle->text(), kindChanges ? QString() : QStringLiteral("typed"));
        // Asks whether the button would be visible inside its window, so the answer does not
        // depend on the state of the window itself.
        EXPECT_EQ(m_window->btnPlay->isVisibleTo(m_window.get()), c.kind == content::kindSound);
    }
}

// The extension .cab gives no kind, so the package is read as the kind that is set, here Skin. For
// the missing file the extension would mean a letter, yet neither the kind nor the selection may
// move, because the switch must not happen before the file is known to exist.
TEST_F(GivenPackageTest, AnUnknownExtensionKeepsTheKindAndAMissingFileIsReported)
{
    m_window->ContentRadioGroup->setItemIndex(content::kindSkin);
    const QString renamed = package(QStringLiteral("renamed.cab"), content::kindSkin);
    m_window->selectGivenPackage(renamed);
    EXPECT_EQ(m_window->ContentRadioGroup->itemIndex(), content::kindSkin);
    EXPECT_EQ(m_window->state().selectedPackagePath, renamed);

    QString shown;
    // Set up before the call: the message box is modal, so selectGivenPackage returns only after
    // something has closed it.
    onModal<QMessageBox>([&](QMessageBox *box) {
        shown = box->text();
        box->accept();
    });
    m_window->selectGivenPackage(path(QStringLiteral("nowhere/gone.imf")));
    // The message names the file alone, without its folder.
    EXPECT_EQ(shown, QString::fromLatin1(content::selectNotFoundText).arg(QStringLiteral("gone.imf")));
    EXPECT_EQ(m_window->state().selectedPackagePath, renamed);
    // The skin stays shown, so the kind stays Skin, whatever the name said.
    EXPECT_EQ(m_window->ContentRadioGroup->itemIndex(), content::kindSkin);
}

// The caller owns the result; the tests hold it in a unique_ptr that outlives both the enter and
// the drop event, which only point to it.
QMimeData *filesData(const QStringList &files)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &file : files)
        urls << QUrl::fromLocalFile(file);
    data->setUrls(urls);
    return data;
}

// Drags as the window system delivers them: enter, then the drop.
bool dragAndDrop(QWidget *target, const QMimeData *data)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    // A target that refuses the enter event never gets the drop from a real window system, so none
    // is sent here. The result is true only when both events were accepted.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

TEST_F(GivenPackageTest, ADroppedPackageIsSelectedAndNeverBecomesAFieldsText)
{
    new PackageHandOver(*m_window);
    const QString letter = package(QStringLiteral("Letter/summer.imf"), content::kindLetter);
    const QString skin = package(QStringLiteral("Skin/blue.ims"), content::kindSkin);
    m_window->edtNewCollection->setText(QStringLiteral("mine"));

    const std::unique_ptr<QMimeData> one(filesData({letter}));
    // QMimeData offers URLs as text too, and a QLineEdit takes dropped text by itself. Unless the
    // drop is caught before the field sees it, the path would end up in the field in place of
    // "mine".
    EXPECT_TRUE(dragAndDrop(m_window->edtNewCollection, one.get()));
    ASSERT_TRUE(waitForSelected(letter));
    EXPECT_EQ(m_window->edtNewCollection->text(), QStringLiteral("mine"));

    const std::unique_ptr<QMimeData> other(filesData({skin}));
    // A web view receives its input in an inner widget, which it names as its focus proxy, so the
    // drop goes there. The view itself is the fallback while no such widget exists.
    EXPECT_TRUE(dragAndDrop(m_window->ContentHtmlPanel->focusProxy() ? m_window->ContentHtmlPanel->focusProxy()
                                                                     : m_window->ContentHtmlPanel,
                            other.get()));
    ASSERT_TRUE(waitForSelected(skin));
    EXPECT_EQ(m_window->ContentRadioGroup->itemIndex(), content::kindSkin);

    // Several files, or a folder, are no package: refused, and no field
    // takes them as text either.
    const std::unique_ptr<QMimeData> two(filesData({letter, skin}));
    EXPECT_FALSE(dragAndDrop(m_window->edtNewTitle, two.get()));
    const std::unique_ptr<QMimeData> folder(filesData({path(QStringLiteral("packages"))}));
    EXPECT_FALSE(dragAndDrop(m_window->edtNewTitle, folder.get()));
    // Gives a selection that was wrongly queued the time to happen; without the pause the checks
    // below would pass too early.
    QTest::qWait(50);
    EXPECT_EQ(m_window->edtNewTitle->text(), QString());
    EXPECT_EQ(m_window->state().selectedPackagePath, skin);
}

// A package named in the Windows code page ("Noël.imf" with the "ë" as the
// byte 0xEB) is opened from the program's arguments and from a drop, whose
// URL keeps the byte; the open dialog hands over only Qt's text, in which the
// byte is lost, and the window says so instead of "not found".
TEST_F(GivenPackageTest, ANameThatIsNoUtf8IsKeptByteForByte)
{
    new PackageHandOver(*m_window);
    // The package is first written under a plain name and then renamed with the C function. Qt
    // encodes file names as UTF-8, so its own calls could not create a name with a lone EB byte.
    const QString plain = package(QStringLiteral("Letter/plain.imf"), content::kindLetter);
    const QByteArray bytes = QFile::encodeName(path(QStringLiteral("packages/Letter/"))) + "No\xEBl.imf";
    ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), bytes.constData()), 0);
    // This decoding keeps the odd byte in the QString, so the path can be compared and turned back
    // into the same file name. QFile::decodeName, used further down, does not.
    const QString file = platform::decodeFileName(bytes);

    char program[] = "quillbox";
    // The argument array needs writable characters, and a copy leaves the original bytes for the
    // later steps.
    QByteArray argument = bytes;
    char *argv[] = {program, argument.data()};
    EXPECT_EQ(parseCommandLine(commandLineArguments(2, argv)).packagePath, file);
    m_window->selectGivenPackage(file);
    EXPECT_EQ(m_window->state().selectedPackagePath, file);
    EXPECT_FALSE(m_window->edtOldCollection->text().isEmpty());

    // Selects another package in between. Otherwise the wait after the drop would be met at once
    // by the selection already made.
    m_window->selectGivenPackage(package(QStringLiteral("Skin/blue.ims"), content::kindSkin));
    auto *data = new QMimeData;
    // Percent-encoding carries the byte as %EB through the URL, while the slash is left out of the
    // encoding so that the path keeps its parts.
    data->setUrls({QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"))});
    const std::unique_ptr<QMimeData> dropped(data);
    EXPECT_TRUE(dragAndDrop(m_window->edtNewTitle, dropped.get()));
    EXPECT_TRUE(waitForSelected(file));

    QString shown;
    onModal<QMessageBox>([&](QMessageBox *box) {
        shown = box->text();
        box->accept();
    });
    // Here the byte has already become U+FFFD, so the path names no file on disk. The message must
    // speak of the name and show the replacement character, and the earlier selection stays.
    m_window->selectGivenPackage(QFile::decodeName(bytes));
    EXPECT_EQ(shown, QString::fromUtf8(content::undecodableNameText).arg(u"No\uFFFDl.imf"_qs));
    EXPECT_EQ(m_window->state().selectedPackagePath, file);
    ::unlink(bytes.constData());
}

TEST_F(GivenPackageTest, ARequestWaitsForAModalWindowToClose)
{
    auto *handOver = new PackageHandOver(*m_window);
    const QString letter = package(QStringLiteral("Letter/summer.imf"), content::kindLetter);
    QMessageBox box(QMessageBox::Information, QStringLiteral("Quillbox"), QStringLiteral("busy"), QMessageBox::Ok,
                    m_window.get());
    // The outer timer fires inside the event loop of box.exec(), so the request arrives while the
    // box is open. The inner one looks 400 ms later, long enough for a request that did not wait
    // to have been carried out, and then closes the box.
    QTimer::singleShot(0, [&] {
        handOver->request(letter);
        QTimer::singleShot(400, [&] {
            EXPECT_TRUE(m_window->state().selectedPackagePath.isEmpty());
            box.accept();
        });
    });
    box.exec();
    // The request must not be lost by waiting: it is carried out once the box has gone.
    EXPECT_TRUE(waitForSelected(letter));
}

class SingleInstanceTest : public ::testing::Test
{
protected:
    // The working folder has to exist before a claim, since the lock and the socket belong to that
    // folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(working()));
    }
    // Lies two levels below config, so a test can reach the same folder through a link to config.
    QString working() const { return m_dir.filePath(QStringLiteral("config/Quillbox/Working")); }

    QTemporaryDir m_dir;
};

TEST_F(SingleInstanceTest, ASecondStartHandsItsPathToTheFirstAndEnds)
{
    SingleInstance first(working());
    ASSERT_EQ(first.claim(QString()), SingleInstance::Role::First);
    // Both sides live in one process and one thread here, so the answer of the first copy depends
    // on the event loop running while the other one claims or the spy waits.
    QSignalSpy requests(&first, &SingleInstance::requested);

    const QString path = QStringLiteral("/data/Letter/sümmer 1.imf");
    // A second object on the same folder stands for a second start; the
    // first answers from the event loop the spy waits in.
    SingleInstance other(working());
    QString error;
    ASSERT_EQ(other.claim(path, &error), SingleInstance::Role::HandedOver) << error.toStdString();
    ASSERT_TRUE(requests.wait(5000) || requests.size() == 1);
    EXPECT_EQ(requests.at(0).at(0).toString(), path);

    SingleInstance raiseOnly(working());
    ASSERT_EQ(raiseOnly.claim(QString()), SingleInstance::Role::HandedOver);
    // The size is looked at first because QSignalSpy::wait counts only signals that arrive after
    // it was called, and the request may already have come during claim(). A start without a
    // package still sends a request, with an empty path, which asks only for the window.
    ASSERT_TRUE(requests.size() == 2 || requests.wait(5000));
    EXPECT_EQ(requests.at(1).at(0).toString(), QString());

    // "quillbox --library" while one runs: that one comes forward with its
    // library; a package named beside it is what the request carries.
    QSignalSpy libraries(&first, &SingleInstance::libraryRequested);
    SingleInstance library(working());
    // The third argument asks for the library. Without a path the first copy emits both signals,
    // libraryRequested and a request with an empty path.
    ASSERT_EQ(library.claim(QString(), nullptr, true), SingleInstance::Role::HandedOver);
    ASSERT_TRUE(libraries.size() == 1 || libraries.wait(5000));
    ASSERT_TRUE(requests.size() == 3 || requests.wait(5000));
    EXPECT_EQ(requests.at(2).at(0).toString(), QString());
    SingleInstance both(working());
    ASSERT_EQ(both.claim(path, nullptr, true), SingleInstance::Role::HandedOver);
    ASSERT_TRUE(requests.size() == 4 || requests.wait(5000));
    EXPECT_EQ(requests.at(3).at(0).toString(), path);
    // Still 1 after the claim with both a path and the library flag: the package takes precedence,
    // and no second library signal is sent.
    EXPECT_EQ(libraries.size(), 1);

    // Another working folder is another Quillbox.
    const QString elsewhere = m_dir.filePath(QStringLiteral("other/Working"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    SingleInstance second(elsewhere);
    // The first copy still holds its own folder at this point, so the two claims do not depend on
    // each other.
    EXPECT_EQ(second.claim(QString()), SingleInstance::Role::First);
}

// However a start names the working folder (through a link to the settings
// folder, with "." and ".." in it), it is the one folder, with its one lock
// and one socket; the runtime folder plays no part.
TEST_F(SingleInstanceTest, OneFolderByAnyOfItsNamesIsOneQuillbox)
{
    SingleInstance first(working());
    ASSERT_EQ(first.claim(QString()), SingleInstance::Role::First);
    QSignalSpy requests(&first, &SingleInstance::requested);
    const QString linked = m_dir.filePath(QStringLiteral("linked-config"));
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("config")), linked));
    // The first name goes through the link, the second uses "." and ".." and ends in a slash.
    // Comparing the names as text would make three folders of one.
    const QString names[] = {linked + QStringLiteral("/Quillbox/Working"),
                             m_dir.filePath(QStringLiteral("config/./Quillbox/../Quillbox/Working/"))};
    const QByteArray ownRuntime = qgetenv("XDG_RUNTIME_DIR");
    // A socket kept in the runtime folder would be looked for in the wrong place now, and the
    // claim would find the lock held but nobody to talk to.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("another-runtime"))));
    int handed = 0;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        SingleInstance second(name);
        QString error;
        EXPECT_EQ(second.claim(QStringLiteral("/data/x.imf"), &error), SingleInstance::Role::HandedOver)
            << error.toStdString();
        ++handed;
        // Each name must bring exactly one more request, so the count is compared with the number
        // of starts handed over so far.
        EXPECT_TRUE(requests.size() == handed || requests.wait(5000));
    }
    qputenv("XDG_RUNTIME_DIR", ownRuntime);
}

// The kernel drops a copy's lock when it ends, however it ends: a copy
// killed outright leaves nothing that stops the next start.
TEST_F(SingleInstanceTest, TheLockOfACopyThatWasKilledIsFree)
{
    // The pipe tells the parent when the child holds the lock. Without it the parent could claim
    // the folder before the child had got that far.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child keeps the lock in a local object and then sleeps. SIGKILL ends it without
        // running a destructor, so only the kernel can give the lock back.
        const std::unique_ptr<platform::FolderLock> lock = platform::FolderLock::tryLock(working());
        const char held = lock ? '1' : '0';
        (void)::write(ready[1], &held, 1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    // Blocks until the child has written its byte; '0' would mean that it could not get the lock.
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, '1');
    {
        // The child holds only the lock and opens no socket, so the claim can neither take the
        // folder nor hand its path over. The inner scope ends this object before the folder is
        // claimed again.
        SingleInstance blocked(working());
        // Held, and nobody listens: no second copy on the folder.
        EXPECT_EQ(blocked.claim(QString()), SingleInstance::Role::Failed);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    // waitpid() has returned, so the child is gone and its lock with it; this claim does not race
    // against the end of the process.
    SingleInstance next(working());
    QString error;
    EXPECT_EQ(next.claim(QStringLiteral("/data/a.imf"), &error), SingleInstance::Role::First) << error.toStdString();
}

TEST(RecentFilesTest, APackageIsAddedOnceAndOtherEntriesStay)
{
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("data/recently-used.xbel"));
    const QString package = dir.filePath(QStringLiteral("Letter/my summer.imf"));
    writePackage(content::kindLetter, package);
    // The folder "data" does not exist yet, so this first call also has to create it along with a
    // new list.
    ASSERT_TRUE(platform::addRecentFileTo(list, package));

    // Another program's entry, as GLib writes it.
    QByteArray text = readBytes(list);
    // The foreign entry goes in after the package's own, just before the closing tag, so the order
    // of the two shows what the second call does.
    text.replace("</xbel>", "<bookmark href=\"file:///other/notes.txt\" added=\"2020-01-01T00:00:00Z\" "
                            "modified=\"2020-01-01T00:00:00Z\" visited=\"2020-01-01T00:00:00Z\"/>\n</xbel>");
    writeBytes(list, text);
    ASSERT_TRUE(platform::addRecentFileTo(list, package));

    QXmlStreamReader reader(readBytes(list));
    QStringList hrefs;
    QStringList applications;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"bookmark")
            hrefs << reader.attributes().value(QStringLiteral("href")).toString();
        if (reader.isStartElement() && reader.name() == u"application")
            applications << reader.attributes().value(QStringLiteral("name")).toString();
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString() << "\n" << readBytes(list).toStdString();
    // The package was added first but now stands last: adding it again moves its entry to the end
    // instead of making a second one, and the other program's entry is left in place.
    EXPECT_EQ(hrefs, (QStringList{QStringLiteral("file:///other/notes.txt"),
                                  QString::fromUtf8(QUrl::fromLocalFile(package).toEncoded())}));
    // The foreign bookmark names no application, so one name means that the second call did not
    // register Quillbox twice for the package.
    EXPECT_EQ(applications, QStringList{QStringLiteral("Quillbox")});

    // A list that is not XBEL is left as it is.
    writeBytes(list, "not a list");
    // The call reports failure instead of starting a new list, which would wipe out whatever
    // another program keeps in the file.
    EXPECT_FALSE(platform::addRecentFileTo(list, package));
    EXPECT_EQ(readBytes(list), QByteArray("not a list"));
}

// Uses a window of its own with a sink that only collects paths. The missing package is tried last
// and must not appear: a path is reported once its selection has succeeded, not when it is asked
// for.
TEST_F(GivenPackageTest, EverySelectedPackageGoesToTheRecentFiles)
{
    QStringList added;
    TfrmMain window(services());
    window.setRecentFileSink([&added](const QString &file) { added << file; });
    const QString letter = package(QStringLiteral("Letter/summer.imf"), content::kindLetter);
    window.selectGivenPackage(letter);
    onModal<QMessageBox>([](QMessageBox *box) { box->accept(); });
    window.selectGivenPackage(path(QStringLiteral("missing.imf")));
    EXPECT_EQ(added, QStringList{letter});
}

// The desktop's handler, asked the way xdg-open asks it, in a scratch
// desktop whose file types and defaults the test sets.
TEST(ShellHandOverTest, APackageWhoseHandlerIsQuillboxIsNotOpened)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data + QStringLiteral("/mime/packages"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLBOX_SOURCE_DIR "/packaging/quillbox.xml"),
                            data + QStringLiteral("/mime/packages/quillbox.xml")));
    // The type description takes effect only after this tool has built the database from it; until
    // then .imf files would have no type and no handler.
    ASSERT_EQ(QProcess::execute(QStringLiteral("update-mime-database"), {data + QStringLiteral("/mime")}), 0);
    // A default counts only when its entry is installed and its program
    // exists; both entries take the packages.
    for (const auto &[entry, program] : {std::pair{"quillbox.desktop", QUILLBOX_BIN_DIR "/quillbox"},
                                         std::pair{"incredimail.desktop", "/bin/true"}})
        writeBytes(data + QStringLiteral("/applications/") + QLatin1String(entry),
                   QByteArray("[Desktop Entry]\nType=Application\nName=") + entry + "\nExec=" + program
                       + " %f\nMimeType=application/x-incredimail-letter;\n");
    const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray savedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    // The scratch folder comes first so that its entries win, with the system's folders still
    // behind it.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(data) + ':' + savedDirs);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    // The xdg tools choose their way of asking by this variable, and a desktop may have a list of
    // defaults of its own. Without it, only the mimeapps.list written below decides.
    qunsetenv("XDG_CURRENT_DESKTOP");
    const QString letter = dir.filePath(QStringLiteral("summer.imf"));
    writePackage(content::kindLetter, letter);

    // Writes the whole file anew, so each call replaces the earlier default and a single handler
    // is named at a time.
    const auto setDefault = [&](const char *desktopId) {
        writeBytes(dir.filePath(QStringLiteral("config/mimeapps.list")),
                   QByteArray("[Default Applications]\napplication/x-incredimail-letter=") + desktopId + "\n");
    };
    setDefault("quillbox.desktop");
    const bool backToUs = platform::XdgShellOpener::handsBackToUs(letter);
    setDefault("incredimail.desktop");
    const bool toTheClient = platform::XdgShellOpener::handsBackToUs(letter);

    // Both answers are already held in variables, so the environment is put back before anything
    // is judged.
    qputenv("XDG_DATA_DIRS", savedDirs);
    qputenv("XDG_CONFIG_HOME", savedConfig);
    // A variable that was not set stays unset, instead of coming back as an empty one.
    if (!savedDesktop.isEmpty())
        qputenv("XDG_CURRENT_DESKTOP", savedDesktop);
    EXPECT_TRUE(backToUs);
    EXPECT_FALSE(toTheClient);
}

namespace {

struct TranslatedMessage
{
    QString source;
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete" or empty
};

// Every message of a Qt Linguist file; false when it cannot be read whole.
bool readMessages(const QString &path, std::vector<TranslatedMessage> &messages)
{
    QFile ts(path);
    if (!ts.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&ts);
    // A message has its source before its translation, so the source is remembered until the
    // translation arrives and the two are stored as a pair.
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The attributes must be read first: readElementText moves the reader on to the end
            // tag, where they are gone. It also raises an error on a child element, so a
            // translation split into plural forms makes the function return false.
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            messages.push_back({source, xml.readElementText(), type});
        }
    }
    // A broken or truncated file ends the loop through the reader's error. The messages read up to
    // that point stay in the vector, so the caller has to check the result.
    return !xml.hasError();
}

} // namespace

// Every shipped language translates every text marked for translation, and
// keeps each placeholder the text has: an untranslated line would show in
// English among the language's, a lost "%1" would drop a name.
TEST(TranslationFilesTest, EveryMarkedTextIsTranslatedWithItsPlaceholders)
{
    const QDir folder(QStringLiteral(QUILLBOX_SOURCE_DIR "/resources/translations"));
    const QStringList files = folder.entryList({QStringLiteral("*.ts")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    // Matches one digit, so "%1" to "%9" are told apart.
    const QRegularExpression placeholder(QStringLiteral("%\\d"));
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        std::vector<TranslatedMessage> messages;
        EXPECT_TRUE(readMessages(folder.filePath(file), messages));
        int current = 0;
        for (const TranslatedMessage &message : messages) {
            // These entries belong to texts no longer in the code; nothing shows them, so they
            // need no translation.
            if (message.type == QLatin1String("vanished") || message.type == QLatin1String("obsolete"))
                continue;
            ++current;
            EXPECT_FALSE(message.type == QLatin1String("unfinished") || message.translation.isEmpty())
                << "untranslated: " << message.source.toStdString();
            QStringList wanted, kept;
            for (auto it = placeholder.globalMatch(message.source); it.hasNext();)
                wanted << it.next().captured();
            for (auto it = placeholder.globalMatch(message.translation); it.hasNext();)
                kept << it.next().captured();
            // Sorted because another language may need another order: "%1 of %2" and "%2: %1" pass
            // alike. A placeholder missing, or used twice instead of once, still shows.
            wanted.sort();
            kept.sort();
            EXPECT_EQ(wanted, kept) << message.source.toStdString();
        }
        // Without this, a file with no current messages would pass, as the loop above would have
        // nothing to check.
        EXPECT_GT(current, 0);
    }
}

// A text marked for translation in the code but missing from a language's
// file would show in English there.  lupdate, run over the code into a copy
// of each file, marks such a text unfinished; the copy must have none.
TEST(TranslationFilesTest, EveryTextMarkedInTheCodeIsInEveryLanguage)
{
    const QDir folder(QStringLiteral(QUILLBOX_SOURCE_DIR "/resources/translations"));
    QTemporaryDir scratch;
    for (const QString &file : folder.entryList({QStringLiteral("quillbox_*.ts")}, QDir::Files)) {
        SCOPED_TRACE(file.toStdString());
        const QString copy = scratch.filePath(file);
        ASSERT_TRUE(QFile::copy(folder.filePath(file), copy));
        // QFile::copy takes the permissions over from the source, which may be read-only, and
        // lupdate has to write into the copy.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        QProcess lupdate;
        // The folder names passed to lupdate are relative, so it has to start in the source
        // folder. Only the scratch copy is given as its target, and the shipped files stay as they
        // are.
        lupdate.setWorkingDirectory(QStringLiteral(QUILLBOX_SOURCE_DIR));
        lupdate.start(QStringLiteral(QUILLBOX_LUPDATE),
                      {"-silent", "-no-obsolete", "-locations", "none", "app", "content", "cli", "cabinet",
                       "platform", "-ts", copy});
        ASSERT_TRUE(lupdate.waitForFinished(120000));
        ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
        // The tool adds each text it does not find in the copy with the mark "unfinished", so one
        // such message is a text that this language lacks.
        std::vector<TranslatedMessage> messages;
        EXPECT_TRUE(readMessages(copy, messages));
        for (const TranslatedMessage &message : messages)
            EXPECT_NE(message.type, QLatin1String("unfinished")) << "not translated: " << message.source.toStdString();
    }
}

// The menu entry and the file types speak every shipped language too: each
// text a desktop shows of them (the entry's generic name, comment and
// search words, each type's description) has its translation.
TEST(TranslationFilesTest, TheMenuEntryAndTheFileTypesAreTranslated)
{
    QStringList languages;
    // The language is what remains of the file name without the nine characters of "quillbox_" and
    // the three of ".ts": quillbox_de.ts gives "de".
    for (const QString &file : QDir(QStringLiteral(QUILLBOX_SOURCE_DIR "/resources/translations"))
                                   .entryList({QStringLiteral("quillbox_*.ts")}, QDir::Files))
        languages << file.mid(9).chopped(3);
    ASSERT_FALSE(languages.isEmpty());

    QFile entry(QStringLiteral(QUILLBOX_SOURCE_DIR "/packaging/quillbox.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
    for (const QString &language : languages) {
        for (const char *key : {"GenericName", "Comment", "Keywords"}) {
            // For German the line must start with "GenericName[de]=" and go on after the equals
            // sign, so an entry left empty counts as missing.
            const QString prefix = QStringLiteral("%1[%2]=").arg(QLatin1String(key), language);
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const QString &line) { return line.startsWith(prefix) && line.size() > prefix.size(); }))
                << prefix.toStdString();
        }
    }

    QFile types(QStringLiteral(QUILLBOX_SOURCE_DIR "/packaging/quillbox.xml"));
    ASSERT_TRUE(types.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&types);
    QString type;
    // The English description carries no xml:lang attribute and is therefore filed under the empty
    // string.
    QMap<QString, QStringList> described; // type -> languages of its comments ("" for the English one)
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("mime-type"))
            type = xml.attributes().value(QLatin1String("type")).toString();
        else if (xml.name() == QLatin1String("comment")) {
            const QString language = xml.attributes().value(QLatin1String("xml:lang")).toString();
            // An empty description is not recorded, so the checks below report it as missing.
            if (!xml.readElementText().isEmpty())
                described[type] << language;
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // Fixes the number of described types, so a type that drops out of the file or loses all its
    // descriptions is noticed.
    ASSERT_EQ(described.size(), 5);
    for (auto it = described.begin(); it != described.end(); ++it) {
        EXPECT_TRUE(it->contains(QString())) << it.key().toStdString();
        for (const QString &language : languages)
            EXPECT_TRUE(it->contains(language)) << it.key().toStdString() << " " << language.toStdString();
    }
}

// Each of the program's pages has its translation for every shipped
// language beside it, marked as that language and saying something else
// than the English page.
TEST(TranslationFilesTest, EveryPageHasItsTranslations)
{
    QStringList languages;
    for (const QString &file : QDir(QStringLiteral(QUILLBOX_SOURCE_DIR "/resources/translations"))
                                   .entryList({QStringLiteral("quillbox_*.ts")}, QDir::Files))
        languages << file.mid(9).chopped(3);
    const QDir pages(QStringLiteral(QUILLBOX_SOURCE_DIR "/resources/pages"));
    // Only what lies between the body tags is compared. The whole files always differ, if only by
    // their lang attribute, and would hide a page copied without being translated.
    const QRegularExpression body(QStringLiteral("<body[^>]*>(.*)</body>"), QRegularExpression::DotMatchesEverythingOption);
    int english = 0;
    for (const QString &name : pages.entryList({QStringLiteral("*.htm")}, QDir::Files)) {
        // A translation has the language as an extra part of its name, as about.de.htm beside
        // about.htm, so two dots mark it.
        if (name.count(u'.') > 1)
            continue; // a translation
        ++english;
        QFile page(pages.filePath(name));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QString original = QString::fromUtf8(page.readAll());
        for (const QString &language : languages) {
            SCOPED_TRACE(name.toStdString() + " " + language.toStdString());
            // Cuts ".htm" off the English name and puts the language in between. A missing
            // translation fails at the open below.
            QFile translation(pages.filePath(name.chopped(4) + u'.' + language + QStringLiteral(".htm")));
            ASSERT_TRUE(translation.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(translation.readAll());
            EXPECT_TRUE(text.contains(QStringLiteral("<html lang=\"%1\">").arg(language)));
            EXPECT_NE(body.match(text).captured(1), body.match(original).captured(1));
        }
    }
    // Guards against a folder that was moved or emptied, where the loop would run over nothing and
    // pass.
    EXPECT_EQ(english, 3);
}

// Every shipped language has its help: a folder of the same pages as the
// English help, each in the language, with its contents, index and a
// project file that names the language's help file and code page.
TEST(TranslationFilesTest, EveryLanguageHasItsHelp)
{
    const QDir help(QStringLiteral(QUILLBOX_SOURCE_DIR "/resources/help"));
    const QStringList pages = help.entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_FALSE(pages.isEmpty());
    const QRegularExpression body(QStringLiteral("<body[^>]*>(.*)</body>"), QRegularExpression::DotMatchesEverythingOption);
    for (const QString &file : QDir(QStringLiteral(QUILLBOX_SOURCE_DIR "/resources/translations"))
                                   .entryList({QStringLiteral("quillbox_*.ts")}, QDir::Files)) {
        const QString language = file.mid(9).chopped(3);
        SCOPED_TRACE(language.toStdString());
        const QDir translated(help.filePath(language));
        // QDir sorts both lists by name, so they can be compared directly. A page too many fails
        // as well as one too few.
        EXPECT_EQ(translated.entryList({QStringLiteral("*.html")}, QDir::Files), pages);
        for (const QString &name : pages) {
            QFile original(help.filePath(name));
            QFile page(translated.filePath(name));
            ASSERT_TRUE(original.open(QIODevice::ReadOnly) && page.open(QIODevice::ReadOnly)) << name.toStdString();
            const QString text = QString::fromUtf8(page.readAll());
            EXPECT_TRUE(text.contains(QStringLiteral("<html lang=\"%1\">").arg(language))) << name.toStdString();
            // Equal bodies mean an English page that was copied into the language's folder and
            // never translated.
            EXPECT_NE(body.match(text).captured(1), body.match(QString::fromUtf8(original.readAll())).captured(1))
                << name.toStdString();
        }
        QFile project(translated.filePath(QStringLiteral("Quillbox.hhp")));
        ASSERT_TRUE(project.open(QIODevice::ReadOnly));
        EXPECT_TRUE(project.readAll().contains("Compiled file=Quillbox." + language.toLatin1() + ".chm"));
        for (const char *name : {"toc.hhc", "index.hhk"})
            EXPECT_TRUE(QFileInfo::exists(translated.filePath(QLatin1String(name)))) << name;
        // This file comes from the build and not from the sources, so the help has to be built
        // before the test runs.
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(QUILLBOX_BIN_DIR "/Quillbox.%1.chm").arg(language)));
    }
}

// A window asks the desktop in the background: open() returns at once
// however slow the desktop's answers, and what became of the request comes
// later, on the same thread.  The stand-in xdg-mime takes a second for each
// query; the stand-in xdg-open writes down what it was given.
TEST(ShellHandOverTest, AskingInTheBackgroundReturnsAtOnceAndAnswersLater)
{
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString handlerFile = dir.filePath(QStringLiteral("default"));
    const QString openedFile = dir.filePath(QStringLiteral("opened"));
    // The second argument tells the two queries apart: "filetype" prints the letter's type, and
    // the other prints whatever the handler file holds, which lets each row choose its own
    // handler.
    writeBytes(bin + QStringLiteral("/xdg-mime"),
               "#!/bin/sh\nsleep 1\ncase \"$2\" in filetype) echo application/x-incredimail-letter ;;\n"
               "default) cat '" + handlerFile.toUtf8() + "' ;; esac\n");
    writeBytes(bin + QStringLiteral("/xdg-open"), "#!/bin/sh\necho \"$1\" >> '" + openedFile.toUtf8() + "'\n");
    for (const char *tool : {"/xdg-mime", "/xdg-open"})
        QFile::setPermissions(bin + QLatin1String(tool), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + savedPath);
    const QString letter = dir.filePath(QStringLiteral("summer.imf"));
    writePackage(content::kindLetter, letter);

    struct Row
    {
        const char *handler;
        platform::HandOverAnswer::Outcome outcome;
        bool opened;
    };
    for (const Row &row : {Row{"quillbox.desktop", platform::HandOverAnswer::Outcome::KeptHere, false},
                           Row{"incredimail.desktop", platform::HandOverAnswer::Outcome::Opened, true}}) {
        SCOPED_TRACE(row.handler);
        QFile::remove(openedFile);
        writeBytes(handlerFile, QByteArray(row.handler) + "\n");
        platform::XdgShellOpener opener(platform::Asking::InTheBackground);
        std::optional<platform::HandOverAnswer> answer;
        // Set before open(), so that no answer can come too early to be heard. The listener writes
        // into a local of this pass, which was declared after the opener.
        opener.setAnswerListener([&answer](const platform::HandOverAnswer &a) { answer = a; });
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(opener.open(letter, 0));
        // One query alone sleeps for a second, so an open() that waited for either of them could
        // not stay under this limit.
        EXPECT_LT(clock.elapsed(), 1000) << "the two queries take two seconds";
        // Nothing has run the event loop since open(), and the answer comes on this thread, so it
        // cannot be here yet.
        EXPECT_FALSE(answer.has_value());
        // Runs the event loop, through which the answer arrives, with ample time beyond the two
        // seconds of the queries.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 15000));
        EXPECT_EQ(answer->outcome, row.outcome);
        EXPECT_EQ(answer->path, letter);
        EXPECT_EQ(answer->handler, QLatin1String(row.handler));
        if (row.opened)
            EXPECT_TRUE(QTest::qWaitFor([&] { return readBytes(openedFile) == letter.toUtf8() + "\n"; }, 10000));
        else
            EXPECT_FALSE(QFile::exists(openedFile));
    }
    qputenv("PATH", savedPath);
}

} // namespace
