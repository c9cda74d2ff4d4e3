// The library window as a user meets it: opened from the main window with
// Ctrl+L, its grid filled from the client's folders, searched, and a batch
// Convert of three packages into one new collection, said once at the end.
#include "apptestsupport.h"
#include "windowdriver.h"

#include "app/windows/library/batchconvertdialog.h"
#include "app/windows/library/batchoutcomedialog.h"
#include "app/windows/library/librarymodel.h"
#include "app/windows/library/librarywindow.h"
#include "app/windows/libraryaction.h"
#include "app/widgets/radiogroup.h"
#include "content/kinds.h"
#include "platform/registry/registrystore.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTreeWidget>

namespace {

// Drives the library window with real key presses and clicks over a small set of client folders.
// The fixture writes three letters and one sound and points the cache into the test's own folder
// before a test opens a window. Scans run beside the test, so the tests wait on the grid's state
// with a time limit rather than reading it at once. Dialogs block the call that raises them, so
// their answers are registered with onModal beforehand. Results are then read from the grid, the
// folders, the registry file and the recorded shell calls.
class LibraryWindowTest : public ClientWindowTest
{
protected:
    void SetUp() override
    {
        ClientWindowTest::SetUp();
        // Kept before the next line overwrites it, so that TearDown can put it back. An unset
        // variable reads as an empty array, and the XDG rules treat an empty value like an unset
        // one.
        m_previousCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(path("cache")));
        // Builds the files of one letter. The title is added after the GIF header so that the
        // pictures of the three letters differ in their bytes.
        const auto letter = [](const char *collection, const char *title, const char *id) {
            // The three-argument arg() fills %1 to %3 in one pass: "Seasons", "Summer" and
            // "100401" give Collection=Seasons, Display=Summer and ID=100401.
            return PackageFiles{{"Content.ini", QStringLiteral("[General]\r\nCollection=%1\r\nDisplay=%2\r\nID=%3\r\n")
                                                    .arg(collection, title, id)
                                                    .toLatin1()},
                                {"Flavor.htm", "<HTML><BODY><DIV id=TextArea>&nbsp;</DIV></BODY></HTML>"},
                                {"picture.gif", QByteArray("GIF89a") + title}};
        };
        // Two letters share the collection Seasons and one stands alone in Birthdays; the group
        // counts and the search results below rest on this split.
        makePackage(kindFolder(content::kindLetter) + "/summer.imf", letter("Seasons", "Summer", "100401"));
        makePackage(kindFolder(content::kindLetter) + "/winter.imf", letter("Seasons", "Winter", "100402"));
        makePackage(kindFolder(content::kindLetter) + "/balloons.imf", letter("Birthdays", "Balloons", "100403"));
        // The one package that is no letter. It shows that choosing a kind leaves other kinds out,
        // and it stays in the grid when the letters are converted.
        makePackage(kindFolder(content::kindSound) + "/bell.imw",
                    {{"Content.ini", "[General]\r\nCollection=Household\r\nDisplay=Bell\r\nID=200001\r\n"},
                     {"bell.wav", "RIFF....WAVE"}});
    }
    // The environment belongs to the whole process, so without this the tests that run later would
    // keep a cache path inside this test's folder.
    void TearDown() override
    {
        qputenv("XDG_CACHE_HOME", m_previousCache);
        ClientWindowTest::TearDown();
    }

    // Opens the registry file anew on each call, so it sees what the window wrote last. The key is
    // built with the letters' registry name, so only letter IDs can be looked up. A missing value
    // comes back as nullopt, which keeps it apart from one that is there but empty.
    std::optional<QString> registryValue(const QString &id, const char *name)
    {
        platform::RegFileStore store(registryFile());
        const auto value = store.value(platform::RootKey::CurrentUser,
                                       QStringLiteral("Software\\IncrediMail\\Content\\%1\\%2")
                                           .arg(content::contentKind(content::kindLetter).registryName, id),
                                       name);
        return value ? std::optional<QString>(value->data) : std::nullopt;
    }

    // Asks the view's model and not library.model(), so the answer is what search and group leave
    // visible, in the order shown. One entry holds title and collection with a line break between,
    // such as "Bell\nHousehold".
    static QStringList shownTitles(const LibraryWindow &library)
    {
        QStringList titles;
        const QAbstractItemModel *shown = library.lvPackages->model();
        for (int row = 0; row < shown->rowCount(); ++row)
            titles << shown->index(row, 0).data().toString();
        return titles;
    }

    QByteArray m_previousCache;
};

TEST_F(LibraryWindowTest, ShowsSearchesAndConvertsManyAtOnce)
{
    auto window = openWindow();
    // Beside the fixed form: the window carries the key, the kind group's
    // menu offers the action.
    EXPECT_TRUE(window->ContentRadioGroup->actions().contains(window->libraryAction().action()));
    // A shortcut of a window fires only while that window is active, so activation is asked for
    // and waited on before Ctrl+L is sent.
    QApplication::setActiveWindow(window.get());
    window->btnSelect->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }));
    QTest::keyClick(window->btnSelect, Qt::Key_L, Qt::ControlModifier);
    ASSERT_NE(window->libraryAction().window(), nullptr);
    LibraryWindow &library = *window->libraryAction().window();
    EXPECT_EQ(library.windowTitle(), QStringLiteral("Quillbox Library"));
    // Both conditions are needed: four rows may be there while the scan still runs, and a scan
    // that is not running says nothing about what was found.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library.isScanning() && library.model().rowCount() == 4; }, 30000));

    // The grid, by title: each item its title and collection.
    EXPECT_EQ(shownTitles(library), (QStringList{"Balloons\nBirthdays", "Bell\nHousehold", "Summer\nSeasons",
                                                 "Winter\nSeasons"}));
    EXPECT_EQ(library.lblCount->text(), QStringLiteral("4 of 4 packages"));
    // Grouped: each kind with its collections.
    QStringList groups;
    // Flattens the tree into one list, with two spaces before a collection, so that a single
    // comparison covers names, counts, order and nesting.
    for (int i = 0; i < library.tvGroups->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *kind = library.tvGroups->topLevelItem(i);
        groups << kind->text(0);
        for (int j = 0; j < kind->childCount(); ++j)
            groups << "  " + kind->child(j)->text(0);
    }
    // Kinds without packages stay listed with a zero and have no children. The first count is the
    // sum of the kinds: 3 letters and 1 sound make 4.
    EXPECT_EQ(groups, (QStringList{"All packages (4)", "Letter (3)", "  Birthdays (1)", "  Seasons (2)", "Ecard (0)",
                                   "Sound (1)", "  Household (1)", "Animation (0)", "Skin (0)"}));

    // Search as the user types: collection, title or file name.
    QTest::keyClicks(library.edtSearch, "seas");
    EXPECT_EQ(shownTitles(library), (QStringList{"Summer\nSeasons", "Winter\nSeasons"}));
    EXPECT_EQ(library.lblCount->text(), QStringLiteral("2 of 4 packages"));
    library.edtSearch->clear();
    // Only the file name bell.imw can match this, since the title "Bell" lacks the extension.
    QTest::keyClicks(library.edtSearch, "BELL.IMW");
    EXPECT_EQ(shownTitles(library), QStringList{"Bell\nHousehold"});
    library.edtSearch->clear();

    // The three letters, into one new collection.
    library.tvGroups->setCurrentItem(library.tvGroups->topLevelItem(1));
    EXPECT_EQ(library.lvPackages->model()->rowCount(), 3);
    library.lvPackages->setFocus();
    QTest::keyClick(library.lvPackages, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(library.selectedPackages().size(), 3);
    // Taken before the conversion, which moves these files away; the paths are needed later to
    // prove that they are gone.
    const QStringList originals = library.selectedPackages();
    // Only the collection is given, so the titles must survive: "Summer" is still the Display
    // value of 100401 afterwards.
    onModal<BatchConvertDialog>([](BatchConvertDialog *ask) {
        ask->edtCollection->setText("Holiday");
        ask->accept();
    });
    // Filled while the outcome dialog is open and checked after the click returns, when the dialog
    // has been answered.
    QString summary;
    QStringList lines;
    bool offersOpening = false;
    bool folderOffered = false;
    onModal<BatchOutcomeDialog>([&](BatchOutcomeDialog *told) {
        summary = told->findChild<QLabel *>("lblSummary")->text();
        lines = told->edtList->toPlainText().split(u'\n');
        offersOpening = told->btnOpenAll && told->btnOpenAll->isVisible();
        folderOffered = told->btnOpenFolder != nullptr;
        // Either branch ends the dialog. Without the second one a missing button would leave the
        // click on Convert waiting.
        if (told->btnOpenAll)
            told->btnOpenAll->click();
        else
            told->reject();
    });
    // Only calls made from here on count, so the later check asks for this number plus three.
    const size_t handedBefore = m_shell->calls().size();
    QTest::mouseClick(library.btnConvert, Qt::LeftButton);

    EXPECT_EQ(summary, QStringLiteral("Converted: 3 of 3."));
    const QString letters = kindFolder(content::kindLetter);
    // Named as Convert names them, in lower case.
    const QStringList made{"_holiday-balloons.imf", "_holiday-summer.imf", "_holiday-winter.imf"};
    // Comparing the full listing also proves that the three old files have left the folder and
    // that no half-made file stays behind.
    EXPECT_EQ(QDir(letters).entryList(QDir::Files, QDir::Name), made);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    // Looks for the full path in the platform's spelling; exactly one line may hold it, so a
    // package reported twice fails too.
    for (const QString &name : made)
        EXPECT_EQ(lines.filter(QDir::toNativeSeparators(letters + u'/' + name)).size(), 1) << name.toStdString();
    // The IDs are those of the original packages: a converted letter keeps its ID, and its
    // registry entry takes the new collection.
    for (const char *id : {"100401", "100402", "100403"})
        EXPECT_EQ(registryValue(id, "Collection"), QStringLiteral("Holiday")) << id;
    EXPECT_EQ(registryValue("100401", "Display"), QStringLiteral("Summer"));
    // The replaced packages wait in the trash, each with where it came from.
    const QString trash = path("data/Trash");
    EXPECT_EQ(QDir(trash + "/files").entryList(QDir::Files, QDir::Name),
              (QStringList{"balloons.imf", "summer.imf", "winter.imf"}));
    EXPECT_EQ(QDir(trash + "/info").entryList(QDir::Files).size(), 3);
    for (const QString &original : originals)
        EXPECT_FALSE(QFileInfo::exists(original));
    // Handed to the desktop only when asked, all at once.
    EXPECT_TRUE(offersOpening);
    EXPECT_FALSE(folderOffered) << "the new packages lie in their kinds' folders, not one";
    ASSERT_EQ(m_shell->calls().size(), handedBefore + 3);
    // The grid follows.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The row count alone would also fit the old grid, since three packages replace three
            // and the sound remains. The three "Holiday" entries tell the new state from the old.
            return !library.isScanning() && library.model().rowCount() == 4
                   && shownTitles(library).filter("Holiday").size() == 3;
        },
        30000));
}

TEST_F(LibraryWindowTest, APatternNumbersTheTitlesAndOpenSelectsInTheMainWindow)
{
    auto window = openWindow();
    LibraryWindow &library = window->libraryAction().show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library.isScanning() && library.model().rowCount() == 4; }, 30000));
    library.selectPackages({kindFolder(content::kindLetter) + "/summer.imf", kindFolder(content::kindLetter) + "/winter.imf"});
    EXPECT_FALSE(library.btnOpen->isEnabled()) << "one package opens at a time";
    onModal<BatchConvertDialog>([](BatchConvertDialog *ask) {
        ask->rbPattern->setChecked(true);
        // For the first letter {collection} is Seasons, {n} is 1 and {title} is Summer, which
        // gives "Seasons No. 1 (Summer)". The numbers go on through the batch, so Winter gets 2.
        ask->edtPattern->setText("{collection} No. {n} ({title})");
        ask->accept();
    });
    // Closes without asking to open anything, which is why the shell must have recorded no call.
    onModal<BatchOutcomeDialog>([](BatchOutcomeDialog *told) { told->btnClose->click(); });
    library.convertSelected();
    EXPECT_EQ(registryValue("100401", "Display"), QStringLiteral("Seasons No. 1 (Summer)"));
    EXPECT_EQ(registryValue("100402", "Display"), QStringLiteral("Seasons No. 2 (Winter)"));
    EXPECT_EQ(registryValue("100401", "Collection"), QStringLiteral("Seasons"));
    EXPECT_TRUE(m_shell->calls().empty()) << "nothing is handed over unasked";

    // Open: the main window selects it, as Select would.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library.isScanning() && library.model().rowCount() == 4; }, 30000));
    // The sound took no part in the conversion, so its path still holds. With a single package
    // selected the Open button becomes available.
    library.selectPackages({kindFolder(content::kindSound) + "/bell.imw"});
    ASSERT_TRUE(library.btnOpen->isEnabled());
    QTest::mouseClick(library.btnOpen, Qt::LeftButton);
    EXPECT_EQ(window->ContentRadioGroup->itemIndex(), content::kindSound);
    EXPECT_EQ(window->edtOldTitle->text(), QStringLiteral("Bell"));
    EXPECT_EQ(window->edtOldCollection->text(), QStringLiteral("Household"));
}

// The folders are watched while the window is open: what another program
// adds, removes or takes away whole shows without a word from the user.
TEST_F(LibraryWindowTest, TheGridFollowsChangesMadeElsewhere)
{
    auto window = openWindow();
    LibraryWindow &library = window->libraryAction().show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library.isScanning() && library.model().rowCount() == 4; }, 30000));
    // Nothing here asks the window to refresh; the wait succeeds only if it notices the new file
    // itself. A Content.ini alone is enough for a package to be listed.
    makePackage(kindFolder(content::kindLetter) + "/autumn.imf",
                {{"Content.ini", "[General]\r\nCollection=Seasons\r\nDisplay=Autumn\r\nID=100404\r\n"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownTitles(library).contains("Autumn\nSeasons"); }, 20000));
    ASSERT_TRUE(QFile::remove(kindFolder(content::kindLetter) + "/summer.imf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownTitles(library).contains("Summer\nSeasons"); }, 20000));
    // Takes away a whole watched folder, unlike the single file above.
    ASSERT_TRUE(QDir(kindFolder(content::kindSound)).removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownTitles(library).contains("Bell\nHousehold"); }, 20000));
    // Four at the start, plus Autumn, minus Summer, minus Bell leaves three.
    EXPECT_EQ(library.lblCount->text(), QStringLiteral("3 of 3 packages"));
}

} // namespace

namespace {

// In every language shipped, each control of the library window that a
// key reaches has a key of its own, and each caption fits its button.
TEST_F(LibraryWindowTest, EveryLanguageKeepsAnAccessKeyForEachControl)
{
    for (const QLocale &locale : shippedLocales()) {
        SCOPED_TRACE(locale.name().toStdString());
        // Declared before the window and therefore destroyed after it, so the translation lasts
        // for the window's whole life.
        const TranslationScope translation(locale);
        LibraryWindow::Setup setup = LibraryWindow::standardSetup();
        // A database for each locale keeps one round from meeting what an earlier round stored.
        setup.databasePath = path("cache/" + locale.name() + ".sqlite");
        LibraryWindow library(setup);
        library.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&library));
        QStringList captions;
        // Buttons must carry a mark without exception. A label counts only with a buddy, because
        // its access key does nothing but move the focus there.
        for (const QPushButton *button : library.findChildren<QPushButton *>())
            captions << button->text();
        for (const QLabel *label : library.findChildren<QLabel *>()) {
            if (label->buddy())
                captions << label->text();
        }
        QSet<QChar> keys;
        for (const QString &caption : captions) {
            const qsizetype mark = caption.indexOf(u'&');
            // Guards the read of the next character: a caption without a mark, or with the mark as
            // its last character, names no key.
            ASSERT_TRUE(mark >= 0 && mark + 1 < caption.size()) << caption.toStdString();
            // Access keys ignore case, so "&S" and "&s" would clash and must count as the same
            // key.
            const QChar key = caption.at(mark + 1).toLower();
            EXPECT_FALSE(keys.contains(key)) << "twice: " << caption.toStdString();
            keys.insert(key);
        }
        for (const QPushButton *button : library.findChildren<QPushButton *>()) {
            if (button->isVisible()) {
                EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
            }
        }
        // Lets the scan end before this window is destroyed and the next language begins.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !library.isScanning(); }, 30000));
    }
}

} // namespace
