// The main window as start-up leaves it, and the handlers of the shell:
// kind buttons, Help, Exit and the standard error box.
#include "apptestsupport.h"

#include "app/windows/UnitMessage.h"

#include "app/widgets/drawedge.h"
#include "app/widgets/gradient.h"
#include "app/widgets/radiogroup.h"
#include "app/windows/mainwindowaccess.h"

#include "platform/files/profilefile.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

namespace {

// The text a user reads, access-key marks aside.
QString textOf(const QWidget *control)
{
    // The casts give null for other types, so the control falls through to the next test. A line
    // edit's text is returned as it is, because an ampersand there is plain text and no access-key
    // mark. Panels reach the end and give a null string, which compares equal to the "" in their
    // rows.
    if (auto *label = qobject_cast<const QLabel *>(control))
        return shownText(label->text());
    if (auto *button = qobject_cast<const QAbstractButton *>(control))
        return shownText(button->text());
    if (auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    return {};
}

// One row of the design: the object name by which the control is found, its place in the window,
// its size, its caption without access-key marks and its tool tip.
struct ControlRow
{
    const char *name;
    int x, y;
    int width, height; // -1: sized by its text
    const char *text;
    const char *hint;
};

// The window's design, control by control.
const ControlRow layoutRows[] = {
    {"Gradient1", 0, 0, 697, 577, "", ""},
    {"ContentHtmlPanel", 24, 24, 650, 353, "", ""},
    {"LMDDrawEdge1", 24, 392, 510, 113, "", ""},
    {"Label1", 40, 404, -1, -1, "Old Collection:", ""},
    {"edtOldCollection", 144, 402, 369, 21, "", ""},
    {"Label3", 40, 428, -1, -1, "Old Title:", ""},
    {"edtOldTitle", 144, 426, 369, 21, "", ""},
    {"Label2", 40, 452, -1, -1, "New Collection:", ""},
    {"edtNewCollection", 144, 450, 369, 21, "", ""},
    {"Label4", 40, 476, -1, -1, "New Title:", ""},
    {"edtNewTitle", 144, 474, 369, 21, "", ""},
    {"ContentRadioGroup", 536, 392, 138, 113, "", ""},
    {"btnSelect", 24, 520, 75, 25, "Select", "Select a IncrediMail content file"},
    {"btnConvert", 119, 520, 75, 25, "Convert", "Embed new collection and/or title in IncrediMail content file"},
    {"btnExtract", 215, 520, 75, 25, "Extract", "Extract images and sounds for later use"},
    {"btnPlay", 312, 520, 75, 25, "Play", "Play sound file"},
    {"btnZoom", 312, 520, 75, 25, "Full preview", "View content fullscreen"},
    {"btnStop", 408, 520, 75, 25, "Stop", "Stop playing sound file"},
    {"btnHelp", 504, 520, 75, 25, "Help", "Display help information about this program"},
    {"btnExit", 599, 520, 75, 25, "Exit", "Close this program"},
};

using MainWindowTest = AppTest;

// Walks the table and then the kind items and the gradient's colours. The window is never shown,
// so this is the layout as construction leaves it.
TEST_F(MainWindowTest, EveryControlSitsWhereTheDesignPutsIt)
{
    auto window = makeWindow();
    for (const ControlRow &row : layoutRows) {
        SCOPED_TRACE(row.name);
        auto *control = window->findChild<QWidget *>(QLatin1String(row.name));
        ASSERT_NE(control, nullptr);
        // A position is counted from the parent, so the table's figures are window coordinates
        // only while the control is a direct child.
        EXPECT_EQ(control->parentWidget(), window.get());
        EXPECT_EQ(control->pos(), QPoint(row.x, row.y));
        // Labels have -1 here: their size follows text and font, which differ between systems.
        if (row.width >= 0) {
            EXPECT_EQ(control->size(), QSize(row.width, row.height));
        }
        EXPECT_EQ(textOf(control), QString::fromUtf8(row.text));
        EXPECT_EQ(control->toolTip(), QString::fromUtf8(row.hint));
    }
    QStringList items;
    for (int i = 0; i < window->ContentRadioGroup->count(); ++i)
        items << shownText(window->ContentRadioGroup->item(i)->text());
    EXPECT_EQ(items, QStringList({"Letter", "Ecard", "Sound", "Animation", "Skin"}));
    EXPECT_EQ(window->Gradient1->colorBegin(), QColor(70, 163, 255));
    EXPECT_EQ(window->Gradient1->colorEnd(), QColor(240, 248, 255));
}

// Checks the window in two steps, before and after it is shown, because the start page is loaded
// only in the second.
TEST_F(MainWindowTest, StartsAsLetterWithTheStartPageAndKindButtons)
{
    auto window = makeWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillbox 2.05"));
    EXPECT_EQ(window->size(), QSize(700, 580));
    EXPECT_EQ(window->ContentRadioGroup->itemIndex(), 0);
    // The start page follows once the window is on the screen, so that the
    // window does not wait for the web engine to start.
    EXPECT_TRUE(window->ContentHtmlPanel->isHidden());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The panel appears some time after the window is exposed, so its URL can be read only after
    // this wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->ContentHtmlPanel->isHidden(); }));
    EXPECT_EQ(window->ContentHtmlPanel->url(), QUrl::fromLocalFile(programFolder() + "Preview.htm"));
    // isHidden() tells a control's own state, whatever its parents do. The casts give the braced
    // list one element type.
    for (QWidget *shown : {static_cast<QWidget *>(window->btnSelect), static_cast<QWidget *>(window->btnConvert),
                           static_cast<QWidget *>(window->btnExtract), static_cast<QWidget *>(window->btnZoom),
                           static_cast<QWidget *>(window->btnHelp), static_cast<QWidget *>(window->btnExit)})
        EXPECT_FALSE(shown->isHidden()) << shown->objectName().toStdString();
    for (QWidget *hidden : {static_cast<QWidget *>(window->btnPlay), static_cast<QWidget *>(window->btnStop),
                            static_cast<QWidget *>(window->edtRegistryID), static_cast<QWidget *>(window->edtFilename)})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    // The old values can be selected and copied, not changed.
    for (QLineEdit *old : {window->edtOldCollection, window->edtOldTitle}) {
        EXPECT_TRUE(old->isEnabled());
        EXPECT_TRUE(old->isReadOnly());
    }
    EXPECT_FALSE(window->edtNewCollection->isReadOnly());
    // No package is chosen at the start.
    EXPECT_TRUE(window->state().selectedPackagePath.isEmpty());
}

// Rows run in order on one window; a click on the kind already chosen
// (the start's Letter, then Sound again) changes nothing.
TEST_F(MainWindowTest, PickingAKindShowsItsButtonsAndEmptiesTheNewValues)
{
    // What one click must lead to. Play and Full preview share one place in the window, so
    // playStop and zoom are never both true. The field emptied depends on the row before: it is
    // true only when the kind really changes.
    struct Row
    {
        int kind;
        bool playStop;
        bool zoom;
        bool emptied;
    };
    // The kinds run 0, 2, 2, 0, 3, 1, 4, 4. The first row repeats the start's Letter, the third
    // the second and the last the one before it; in these three the typed text must stay.
    // Reordering the rows changes which of them must empty the fields.
    const Row rows[] = {{0, false, true, false}, {2, true, false, true},  {2, true, false, false},
                        {0, false, true, true},  {3, false, false, true}, {1, false, true, true},
                        {4, false, false, true}, {4, false, false, false}};
    auto window = makeWindow();
    window->show();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.kind);
        // Filled again before each click; otherwise fields emptied by one row would hide whether
        // the next row empties them.
        window->edtNewCollection->setText("typed collection");
        window->edtNewTitle->setText("typed title");
        QRadioButton *item = window->ContentRadioGroup->item(row.kind);
        // Clicks near the left edge, where the radio mark is drawn. The default would be the
        // middle of the widget, which may lie beyond a short caption.
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(8, item->height() / 2));
        EXPECT_EQ(window->ContentRadioGroup->itemIndex(), row.kind);
        EXPECT_EQ(window->btnPlay->isVisible(), row.playStop);
        EXPECT_EQ(window->btnStop->isVisible(), row.playStop);
        EXPECT_EQ(window->btnZoom->isVisible(), row.zoom);
        EXPECT_EQ(window->edtNewCollection->text(), row.emptied ? QString() : QStringLiteral("typed collection"));
        EXPECT_EQ(window->edtNewTitle->text(), row.emptied ? QString() : QStringLiteral("typed title"));
    }
}

// The items are drawn navy and bold, as the group's design says.
TEST_F(MainWindowTest, TheKindItemsAreNavyAndBold)
{
    auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (int i = 0; i < window->ContentRadioGroup->count(); ++i) {
        QRadioButton *item = window->ContentRadioGroup->item(i);
        SCOPED_TRACE(item->text().toStdString());
        // QFontInfo describes the font the system really found, while QFont would only repeat what
        // was asked for.
        EXPECT_TRUE(QFontInfo(item->font()).bold());
        EXPECT_EQ(item->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        // What is drawn: bold text is wider than the same text in the
        // normal weight.
        QFont normal = item->font();
        normal.setBold(false);
        EXPECT_GT(QFontMetrics(item->font()).horizontalAdvance(item->text()),
                  QFontMetrics(normal).horizontalAdvance(item->text()));
    }
}

// Two presses must give two calls: the handler neither remembers that help was opened nor blocks a
// second request.
TEST_F(MainWindowTest, HelpHandsTheHelpFileToTheShellOnEveryPress)
{
    auto window = makeWindow();
    window->show();
    QTest::mouseClick(window->btnHelp, Qt::LeftButton);
    QTest::mouseClick(window->btnHelp, Qt::LeftButton);
    ASSERT_EQ(m_shell->calls().size(), 2u);
    for (const auto &call : m_shell->calls()) {
        EXPECT_EQ(call.path, programFolder() + "Quillbox.chm");
        // The main window is passed as owner of whatever the shell opens.
        EXPECT_EQ(call.ownerWindow, window->winId());
    }
}

// Help opens the help of the user's language where one lies beside the
// designed "Quillbox.chm", which stays the fallback.
TEST_F(MainWindowTest, HelpOpensTheHelpOfTheUsersLanguage)
{
    writeBytes(programFolder() + "Quillbox.chm", "help");
    // Only the language decides, so Austria gets the same file as Germany. The third row lacks the
    // German file and falls back. French and English must not pick up the German help although it
    // is there.
    const struct {
        QLocale locale;
        bool germanHelpThere;
        const char *opened;
    } rows[] = {
        {QLocale(QLocale::German, QLocale::Germany), true, "Quillbox.de.chm"},
        {QLocale(QLocale::German, QLocale::Austria), true, "Quillbox.de.chm"},
        {QLocale(QLocale::German, QLocale::Germany), false, "Quillbox.chm"},
        {QLocale(QLocale::French, QLocale::France), true, "Quillbox.chm"},
        {QLocale(QLocale::English, QLocale::UnitedStates), true, "Quillbox.chm"},
    };
    // A default-constructed QLocale takes the current default, so this is a copy of the state to
    // restore at the end.
    const QLocale before;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.locale.name().toStdString() + (row.germanHelpThere ? " with" : " without"));
        // Clears what an earlier row left; the third row depends on it, since the second has just
        // written this file.
        QFile::remove(programFolder() + "Quillbox.de.chm");
        if (row.germanHelpThere)
            writeBytes(programFolder() + "Quillbox.de.chm", "Hilfe");
        // Set before the window is made, so that its construction and the click see the same
        // language.
        QLocale::setDefault(row.locale);
        auto window = makeWindow();
        QTest::mouseClick(window->btnHelp, Qt::LeftButton);
        ASSERT_FALSE(m_shell->calls().empty());
        // The recorder keeps the calls of the earlier rows as well, so only the last one belongs
        // to this window.
        EXPECT_EQ(m_shell->calls().back().path, programFolder() + row.opened);
    }
    // The default locale is shared by the whole process; later tests would otherwise run in the
    // language of the last row.
    QLocale::setDefault(before);
}

// Packages may go to a client under Wine; the help still opens in the
// desktop's viewer, never through the package hand-over.
TEST_F(MainWindowTest, HelpGoesToItsOwnViewerWhenOneIsGiven)
{
    AppServices withViewer = services();
    // A second recorder, apart from m_shell, shows which of the two routes the help took.
    const auto viewer = std::make_shared<RecordingShellOpener>();
    withViewer.helpShell = viewer;
    TfrmMain window(withViewer);
    window.show();
    QTest::mouseClick(window.btnHelp, Qt::LeftButton);
    ASSERT_EQ(viewer->calls().size(), 1u);
    EXPECT_EQ(viewer->calls().front().path, programFolder() + "Quillbox.chm");
    EXPECT_TRUE(m_shell->calls().empty());
}

// A working folder with loose files and a sub-folder, as a selection leaves it.
void fillWorkingFolder(const QString &working)
{
    // The two loose files are what Exit must delete. The picture in the sub-folder must outlive
    // it, and closing by the title bar must touch none of them.
    writeBytes(working + "/Flavor.htm", "<html></html>");
    writeBytes(working + "/summer.cab", "MSCF");
    writeBytes(working + "/Images/kept.gif", "GIF89a");
}

// Gives Exit something to clear in both places, the working folder and the notice lines in the
// settings file, and then checks that the window has closed as well.
TEST_F(MainWindowTest, ExitEmptiesTheWorkingFolderClearsTheNoticeAndCloses)
{
    auto window = makeWindow();
    const QString working = window->state().workingFolder;
    fillWorkingFolder(working);
    // The lines of an earlier notice.
    platform::ProfileFile settings(settingsFile());
    for (const char *key : {"Line1", "Line2", "Line3", "Line4"})
        settings.writeString("Message", key, "shown before");
    window->show();
    QTest::mouseClick(window->btnExit, Qt::LeftButton);

    EXPECT_FALSE(QFile::exists(working + "/Flavor.htm"));
    EXPECT_FALSE(QFile::exists(working + "/summer.cab"));
    EXPECT_EQ(readBytes(working + "/Images/kept.gif"), QByteArray("GIF89a"));
    // The default "missing" tells a cleared line from a deleted one: the key must still be there,
    // with an empty value.
    for (const char *key : {"Line1", "Line2", "Line3", "Line4"})
        EXPECT_EQ(settings.readString("Message", key, "missing"), QString()) << key;
    // Reads the raw bytes because access by key would not show the order of the sections or the
    // line ends.
    EXPECT_TRUE(readBytes(settingsFile()).startsWith("[Balloons]\r\nShow=Yes\r\n[Message]\r\n"));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, ClosingByTheTitleBarLeavesFilesAndNoticeAlone)
{
    auto window = makeWindow();
    const QString working = window->state().workingFolder;
    fillWorkingFolder(working);
    // Taken after the window is made, so that anything written during construction does not count
    // as a change made by closing.
    const QByteArray settingsBefore = readBytes(settingsFile());
    window->show();
    window->close();

    EXPECT_TRUE(QFile::exists(working + "/Flavor.htm"));
    EXPECT_TRUE(QFile::exists(working + "/summer.cab"));
    EXPECT_EQ(readBytes(settingsFile()), settingsBefore);
}

// Exit writes empty notice lines before it closes the window. When that write fails, the error
// must end the handler there, so the closing step is not reached and the user gets a message
// instead.
TEST_F(MainWindowTest, AnErrorInAHandlerIsShownAndTheWindowStays)
{
    auto window = makeWindow();
    window->show();
    // A folder where the settings file should be makes every write fail.
    ASSERT_TRUE(QFile::remove(settingsFile()));
    ASSERT_TRUE(QDir().mkdir(settingsFile()));
    QString title, text;
    onModal<QMessageBox>([&](QMessageBox *box) {
        title = box->windowTitle();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // Returns only after the box has been answered, so title and text are filled when the checks
    // below read them.
    QTest::mouseClick(window->btnExit, Qt::LeftButton);

    EXPECT_EQ(title, QStringLiteral("Quillbox"));
    EXPECT_EQ(text, QStringLiteral("Unable to write to %1").arg(settingsFile()));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, ActivationReadsTheClientDataFolderAnew)
{
    writeBytes(path("registry.reg"), "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\IncrediMail]\r\n"
                                     "\"ApplicationPath\"=\"/srv/incredimail/data\"\r\n");
    auto window = makeWindow();
    // Called directly, so this test needs neither a visible window nor the focus; other tests here
    // go through a real activation.
    window->FormActivate();
    EXPECT_EQ(window->state().clientDataFolder, QStringLiteral("/srv/incredimail/data"));
}

// No registry value is written here, so the folder in the state must be the program's own, with
// its kind folders already made by the time the window is active. The folder names are not the
// captions: there is an "Image" folder but no "Animation" one.
TEST_F(MainWindowTest, WithoutAClientFolderTheOwnLibraryIsUsed)
{
    auto window = makeWindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QString library = path("data/Quillbox/Library");
    EXPECT_EQ(window->state().clientDataFolder, library);
    for (const char *kind : {"Letter", "Ecard", "Sound", "Image", "Skin"})
        EXPECT_TRUE(QFileInfo(library + "/" + kind).isDir()) << kind;
}

TEST_F(MainWindowTest, ABadClientFolderValueIsReportedAndKeepsTheOldFolder)
{
    auto window = makeWindow();
    // A value of its own, so that a folder kept after the error differs from an empty one and from
    // the program's own library.
    window->state().clientDataFolder = "/earlier";
    // The value exists but is a number where a string is expected. This is an error to report, not
    // a missing value that would lead to the own library.
    writeBytes(path("registry.reg"), "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\IncrediMail]\r\n"
                                     "\"ApplicationPath\"=dword:00000001\r\n");
    QStringList errors;
    onModal<QMessageBox>([&](QMessageBox *box) {
        errors << box->text();
        box->button(QMessageBox::Ok)->click();
    });
    window->show();
    window->activateWindow();
    // Waits for the message and not for the window to become active, because the box takes the
    // activation over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 10000));
    EXPECT_EQ(errors, QStringList{"Invalid data type for 'ApplicationPath'"});
    EXPECT_EQ(window->state().clientDataFolder, QStringLiteral("/earlier"));

    // A desktop gives the focus back to the main window when the box goes.
    // The box is no form of the program, so that is no new activation: the
    // error must not come back for ever.
    QTimer dismisser;
    // Catches any further error box while the window is activated again. Such a box would be added
    // to the list and closed, so the test ends with a wrong count instead of hanging in a modal
    // loop. The cast gives null when no box is open, and that tick does nothing.
    QObject::connect(&dismisser, &QTimer::timeout, [&errors] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            errors << box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    dismisser.start(10);
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Gives events still waiting, a late activation or a tick of the timer, the chance to run
    // before the count is read.
    QCoreApplication::processEvents();
    // Still the one message from the first activation.
    EXPECT_EQ(errors.size(), 1);
}

// The counterpart of the error box above: a notice is a form of the program, so coming back from
// it counts as a new activation and the folder is read again.
TEST_F(MainWindowTest, ReturningFromANoticeReadsTheClientDataFolderAnew)
{
    // Replaces the whole registry file. Registry text escapes backslashes, so the folders given
    // here use forward slashes and can be inserted as they are.
    const auto setClientFolder = [this](const QByteArray &folder) {
        writeBytes(path("registry.reg"), "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\IncrediMail]\r\n"
                                         "\"ApplicationPath\"=\"" + folder + "\"\r\n");
    };
    setClientFolder("/first");
    auto window = makeWindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(window->state().clientDataFolder, QStringLiteral("/first"));

    // Written after the first value has been read, so only a second reading can bring "/second"
    // into the state.
    setClientFolder("/second");
    onModal<TfrmMessage>([](TfrmMessage *message) {
        // The notice must really become active, so that the main window loses the activation and
        // can gain it again.
        message->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(message));
        QTest::mouseClick(message->btnOK, Qt::LeftButton);
    });
    // With no package selected, Convert answers with a notice. The call returns once the handler
    // above has pressed OK.
    QTest::mouseClick(window->btnConvert, Qt::LeftButton);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(window->state().clientDataFolder, QStringLiteral("/second"));
}

} // namespace
