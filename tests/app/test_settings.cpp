// Where start-up puts the settings and working folders, the settings file it
// writes, and the hints setting it reads.
#include "apptestsupport.h"

#include "app/widgets/hintswitch.h"

#include "content/view/previewsandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QWebEngineView>

namespace {

using SettingsTest = AppTest;

// The full text of a newly written settings file, compared byte for byte: CRLF line ends, and each
// of the four Message values is a single space. An editor that trims blanks inside this string
// breaks every test that compares with it.
const QByteArray defaultSettings =
    "[Balloons]\r\nShow=Yes\r\n[Message]\r\nLine1= \r\nLine2= \r\nLine3= \r\nLine4= \r\n";

TEST_F(SettingsTest, PerUserBranchCreatesFoldersAndTheDefaultSettingsFile)
{
    // The reference taken below points into the window's own state, so the window has to live
    // until the last check.
    auto window = makeWindow();
    const ProgramState &state = window->state();
    EXPECT_EQ(state.settingsFolder, settingsFolder());
    EXPECT_EQ(state.workingFolder, settingsFolder() + "/Working");
    EXPECT_EQ(state.settingsFile, settingsFile());
    EXPECT_TRUE(QFileInfo(state.workingFolder).isDir());
    EXPECT_EQ(readBytes(settingsFile()), defaultSettings);
    EXPECT_EQ(state.hintsSetting, QStringLiteral("Yes"));
}

// Every package the user opens is unpacked in the working folder: it and the
// settings folder are the user's alone, whatever the umask, and a working
// folder left open to others by an earlier version is narrowed.
TEST_F(SettingsTest, TheFoldersAreTheUsersAloneAndAWiderWorkingFolderIsNarrowed)
{
    // Gives the nine permission bits alone, without the file type. A folder that can't be examined
    // yields -1, which can't equal 0700, so a missing folder fails the check instead of passing
    // unnoticed.
    const auto access = [](const QString &folder) {
        struct stat st {};
        return ::stat(QFile::encodeName(folder).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    // A umask of 0 takes no bits away, so a result of 0700 can come only from the program and not
    // from a strict umask in the tester's shell. The value belongs to the whole process, hence it
    // is put back as soon as the window exists.
    const mode_t umask = ::umask(0);
    auto window = makeWindow();
    ::umask(umask);
    // A copy, because the window that owns the state is destroyed before the path is used again.
    const QString working = window->state().workingFolder;
    EXPECT_EQ(access(settingsFolder()), 0700);
    EXPECT_EQ(access(working), 0700);
    window.reset();

    ::chmod(QFile::encodeName(working).constData(), 0755);
    // This second start meets a folder that already exists with 0755, so here the mode has to be
    // corrected, not just chosen at creation.
    window = makeWindow();
    EXPECT_EQ(access(working), 0700);
}

TEST_F(SettingsTest, AFreshAccountWithoutAConfigFolderStillGetsItsSettings)
{
    const QString missing = path(QStringLiteral("home/.config"));
    // Set before makeWindow, since the folders are chosen during start-up. This test creates
    // neither the config folder nor the one below it, so start-up must make the whole chain.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(missing));
    auto window = makeWindow();
    EXPECT_EQ(window->state().settingsFile, missing + "/Quillbox/Qbx.ini");
    EXPECT_EQ(readBytes(missing + "/Quillbox/Qbx.ini"), defaultSettings);
    EXPECT_TRUE(QFileInfo(missing + "/Quillbox/Working").isDir());
}

TEST_F(SettingsTest, PortableBranchKeepsEverythingInTheProgramFolder)
{
    qputenv("QUILLBOX_PORTABLE", "1");
    auto window = makeWindow();
    const ProgramState &state = window->state();
    EXPECT_EQ(state.settingsFolder, programFolder());
    // No slash is added here, unlike with settingsFolder(): the program folder's path already ends
    // in one.
    EXPECT_EQ(state.workingFolder, programFolder() + "Working");
    EXPECT_EQ(state.settingsFile, programFolder() + "Qbx.ini");
    EXPECT_TRUE(QFileInfo(state.workingFolder).isDir());
    EXPECT_EQ(readBytes(programFolder() + "Qbx.ini"), defaultSettings);
    // Portable mode must leave no trace in the per-user place, not even an empty folder.
    EXPECT_FALSE(QFileInfo::exists(settingsFolder()));
}

TEST_F(SettingsTest, AnExistingSettingsFolderIsNotCompletedWithAWorkingFolder)
{
    // With the settings folder already there, start-up writes a missing settings file but does not
    // add the working folder, which comes only with a new settings folder.
    ASSERT_TRUE(QDir().mkpath(settingsFolder()));
    auto window = makeWindow();
    EXPECT_FALSE(QFileInfo::exists(settingsFolder() + "/Working"));
    EXPECT_EQ(readBytes(settingsFile()), defaultSettings);
}

TEST_F(SettingsTest, AnExistingSettingsFileIsLeftByteForByte)
{
    // LF line ends and no [Message] section: neither is "repaired".
    const QByteArray own = "; mine\n[Balloons]\nShow=No\n";
    writeBytes(settingsFile(), own);
    auto window = makeWindow();
    EXPECT_EQ(readBytes(settingsFile()), own);
}

// One settings text and whether the switched hints must show with it.
struct HintsRow
{
    // Becomes the last part of the test's name, so it must be unique among the rows and hold only
    // letters, digits or underscores.
    const char *name;
    QByteArray settings;
    bool shown;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HintsRow; without it a failure would print the row as raw bytes.
void PrintTo(const HintsRow &row, std::ostream *out)
{
    *out << row.name;
}

class HintsTest : public AppTest, public ::testing::WithParamInterface<HintsRow>
{
};

// Sends the help event directly instead of hovering and waiting for Qt's delay. A control without
// a tip costs the full 500 ms. The text is compared too, so a tip still on screen from another
// control with different text does not count.
bool tooltipAppears(QWidget *control)
{
    QToolTip::hideText();
    const QPoint inside = control->rect().center();
    QHelpEvent help(QEvent::ToolTip, inside, control->mapToGlobal(inside));
    QApplication::sendEvent(control, &help);
    return QTest::qWaitFor([] { return QToolTip::isVisible(); }, 500) && QToolTip::text() == control->toolTip();
}

TEST_P(HintsTest, BalloonsShowSwitchesTheButtonHints)
{
    writeBytes(settingsFile(), GetParam().settings);
    auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (QWidget *button : {window->btnSelect, window->btnConvert, window->btnExtract, window->btnPlay,
                            window->btnStop, window->btnHelp, window->btnExit})
        EXPECT_EQ(showsHint(button), GetParam().shown) << button->objectName().toStdString();
    // The zoom button is outside the switch: its hint is expected in every row, including those
    // with Show=No.
    EXPECT_TRUE(showsHint(window->btnZoom));
    EXPECT_EQ(tooltipAppears(window->btnSelect), GetParam().shown);
    EXPECT_TRUE(tooltipAppears(window->btnZoom));
    QToolTip::hideText();
}

// Only the exact value "Yes" switches hints on, so "yes" counts as off. A missing key or section
// falls back to on.
INSTANTIATE_TEST_SUITE_P(
    Values, HintsTest,
    ::testing::Values(HintsRow{"Yes", "[Balloons]\r\nShow=Yes\r\n", true},
                      HintsRow{"LowerCaseYes", "[Balloons]\r\nShow=yes\r\n", false},
                      HintsRow{"No", "[Balloons]\r\nShow=No\r\n", false},
                      HintsRow{"MissingKey", "[Balloons]\r\nColour=Blue\r\n", true},
                      HintsRow{"MissingSection", "[Message]\r\nLine1=x\r\n", true}),
    [](const ::testing::TestParamInfo<HintsRow> &info) { return std::string(info.param.name); });

// Package pages run their scripts only when the user has written exactly
// "Yes" into the settings file; start-up never writes the key.
TEST_F(SettingsTest, PreviewScriptsRunOnlyAtTheUsersWord)
{
    // An empty settings text means that no file is written beforehand, so start-up creates its
    // default one.
    const struct { const char *why; QByteArray settings; bool scripts; } rows[] = {
        {"new settings file", {}, false},
        {"Yes", "[Preview]\r\nScripts=Yes\r\n", true},
        {"lower-case yes", "[Preview]\r\nScripts=yes\r\n", false},
        {"No", "[Preview]\r\nScripts=No\r\n", false},
        {"other section", "[Balloons]\r\nScripts=Yes\r\n", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.why);
        // Removes the file left by the row before; otherwise a row without settings would start
        // from old ones.
        QFile::remove(settingsFile());
        if (!row.settings.isEmpty())
            writeBytes(settingsFile(), row.settings);
        auto window = makeWindow();
        EXPECT_EQ(window->state().previewScripts, row.scripts);
        // Checks the page view itself as well as the state: a correct flag is of no use if it
        // never reaches the view.
        const content::PreviewSandbox *sandbox = content::PreviewSandbox::of(*window->ContentHtmlPanel);
        ASSERT_NE(sandbox, nullptr);
        EXPECT_EQ(sandbox->scriptsEnabled(), row.scripts);
        // Shows that start-up adds no Scripts key, neither to the default text nor to a file it
        // found.
        EXPECT_EQ(readBytes(settingsFile()), row.settings.isEmpty() ? defaultSettings : row.settings);
    }
}

} // namespace
