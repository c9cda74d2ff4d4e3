// The windows as the X server holds them, with no window manager between:
// the captions a window manager shows, the frame the notice and warning
// windows ask for, and the main window's first showing, which no activation
// follows here.
#include "apptestsupport.h"

#include "app/startup/quillboxapplication.h"
#include "app/windows/cabinetmessagebox.h"
#include "app/windows/UnitMessage.h"
#include "app/windows/UnitWarning.h"

#include "platform/desktop/shellopen.h"
#include "platform/desktop/windowlist.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <vector>

namespace {

// Motif's hint bits (MwmUtil.h), as a window manager reads them.
constexpr long mwmHintsFunctions = 1L << 0;
constexpr long mwmHintsDecorations = 1L << 1;
constexpr long mwmFuncAll = 1L << 0;
constexpr long mwmFuncResize = 1L << 1;
constexpr long mwmFuncMove = 1L << 2;
constexpr long mwmFuncMinimize = 1L << 3;
constexpr long mwmFuncMaximize = 1L << 4;
constexpr long mwmFuncClose = 1L << 5;
constexpr long mwmDecorAll = 1L << 0;
constexpr long mwmDecorTitle = 1L << 3;
constexpr long mwmDecorMenu = 1L << 4;
constexpr long mwmDecorMinimize = 1L << 5;
constexpr long mwmDecorMaximize = 1L << 6;

class XServerTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        if (QGuiApplication::platformName() != u"xcb")
            GTEST_SKIP() << "no X server: Xvfb is not installed";
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
    }
    void TearDown() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    // The raw value of a property of `window`, read on a connection of our
    // own: what the server holds, whatever the toolkit believes.
    std::vector<unsigned char> property(WId window, const char *name, int *format = nullptr)
    {
        Atom type = None;
        int bits = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        std::vector<unsigned char> bytes;
        if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 4096, False,
                               AnyPropertyType, &type, &bits, &count, &after, &data)
                == Success
            && data) {
            const size_t unit = bits == 32 ? sizeof(long) : bits / 8;
            bytes.assign(data, data + count * unit);
            XFree(data);
        }
        if (format)
            *format = bits;
        return bytes;
    }

    QString caption(WId window)
    {
        const std::vector<unsigned char> bytes = property(window, "_NET_WM_NAME");
        return QString::fromUtf8(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }

    std::vector<long> longs(WId window, const char *name)
    {
        int format = 0;
        const std::vector<unsigned char> bytes = property(window, name, &format);
        if (format != 32)
            return {};
        const long *values = reinterpret_cast<const long *>(bytes.data());
        return std::vector<long>(values, values + bytes.size() / sizeof(long));
    }

    Display *m_display = nullptr;
};

struct Caption
{
    const char *window;
    QString onServer;
    const char *expected;
};

// A modal window's caption, read once it is mapped; then `close` ends it.
template <typename Window>
void captureModal(XServerTest *, std::vector<Caption> &seen, const char *what, const char *expected,
                  std::function<QString(WId)> read, std::function<void(Window *)> close)
{
    onModal<Window>([&seen, what, expected, read, close](Window *window) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        seen.push_back({what, read(window->winId()), expected});
        close(window);
    });
}

TEST_F(XServerTest, CaptionsAreExactlyTheWindowsOwn)
{
    std::vector<Caption> seen;
    const auto read = [this](WId window) { return caption(window); };

    auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    seen.push_back({"main window", caption(window->winId()), "Quillbox 2.05"});

    captureModal<TfrmMessage>(this, seen, "notice", "Attention !", read,
                              [](TfrmMessage *notice) { notice->btnOK->click(); });
    QTest::mouseClick(window->btnConvert, Qt::LeftButton);

    TfrmWarning warning(window.get(), [] { return false; });
    warning.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&warning));
    seen.push_back({"warning window", caption(warning.winId()), "Attention !"});
    warning.btnOK->click();

    const auto closeBox = [](QMessageBox *box) { box->close(); };
    captureModal<QMessageBox>(this, seen, "cabinet component's box", "Warning", read, closeBox);
    CabinetMessageBox().showWarning(QStringLiteral("Warning"), QStringLiteral("A file could not be written."));
    captureModal<QMessageBox>(this, seen, "standard error box", "Quillbox", read, closeBox);
    ShowErrorBox(QStringLiteral("Unable to write to x"));

    ASSERT_EQ(seen.size(), 5u);
    for (const Caption &row : seen)
        EXPECT_EQ(row.onServer.toStdString(), row.expected) << row.window;
}

TEST_F(XServerTest, NoticeAndWarningAskForATitleBarWithoutButtons)
{
    TfrmMessage notice(nullptr, services());
    TfrmWarning warning(nullptr, [] { return false; });
    const struct
    {
        const char *name;
        QDialog *window;
    } rows[] = {{"notice", &notice}, {"warning", &warning}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Qt::WindowFlags flags = row.window->windowFlags();
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        for (Qt::WindowType button : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                      Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
            EXPECT_FALSE(flags & button) << button;

        row.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(row.window));
        const std::vector<long> hints = longs(row.window->winId(), "_MOTIF_WM_HINTS");
        ASSERT_GE(hints.size(), 3u);
        // The functions must be named, or the window manager allows them all
        // and draws every button.
        EXPECT_TRUE(hints[0] & mwmHintsFunctions);
        EXPECT_TRUE(hints[0] & mwmHintsDecorations);
        EXPECT_EQ(hints[1] & (mwmFuncAll | mwmFuncResize | mwmFuncMinimize | mwmFuncMaximize | mwmFuncClose), 0);
        EXPECT_TRUE(hints[1] & mwmFuncMove);
        EXPECT_EQ(hints[2] & (mwmDecorAll | mwmDecorMenu | mwmDecorMinimize | mwmDecorMaximize), 0);
        EXPECT_TRUE(hints[2] & mwmDecorTitle);
        const std::vector<long> type = longs(row.window->winId(), "_NET_WM_WINDOW_TYPE");
        ASSERT_FALSE(type.empty());
        EXPECT_EQ(static_cast<Atom>(type.front()), XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DIALOG", False));
    }
    warning.btnOK->click();
}

// No window manager activates the window here: its first showing alone must
// read the client data folder, or Select would open in the wrong folder.
TEST_F(XServerTest, TheFirstShowingReadsTheClientDataFolder)
{
    writeBytes(path(QStringLiteral("registry.reg")),
               "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\IncrediMail]\r\n"
               "\"ApplicationPath\"=\"/srv/incredimail/data\"\r\n");
    auto window = makeWindow();
    EXPECT_TRUE(window->state().clientDataFolder.isEmpty());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->state().clientDataFolder == QStringLiteral("/srv/incredimail/data"); }, 5000))
        << window->state().clientDataFolder.toStdString();
    EXPECT_FALSE(window->isActiveWindow()) << "a window manager's activation would hide the fault";
}

// Help hands the help file to the desktop, which must have a viewer for it
// on a machine set up by the start command.  The machine's own viewer is the
// point here, so this test alone reaches the machine's desktop entries.
TEST_F(XServerTest, HelpOpensTheHelpFileInAViewer)
{
    const QString help = QStringLiteral(QUILLBOX_BIN_DIR "/Quillbox.chm");
    ASSERT_TRUE(QFileInfo::exists(help)) << "the help file is built beside the program";
    const QByteArray ownData = qgetenv("XDG_DATA_DIRS");
    const QByteArray ownConfig = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_DATA_DIRS", ownData + ":/usr/local/share:/usr/share");
    qputenv("XDG_CONFIG_DIRS", "/etc/xdg");
    const bool handedOver = platform::defaultShellOpener()->open(help, 0);
    qputenv("XDG_DATA_DIRS", ownData);
    qputenv("XDG_CONFIG_DIRS", ownConfig);
    ASSERT_TRUE(handedOver);
    platform::WindowHandle viewer = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            viewer = platform::FindWindowByTitle(QStringLiteral("Quillbox Help"));
            return viewer != 0;
        },
        30000))
        << "no window shows the help file's title";
    if (viewer == 0)
        return;
    // The viewer was started for this test; it goes with it.
    const std::vector<long> pid = longs(viewer, "_NET_WM_PID");
    ASSERT_FALSE(pid.empty());
    ::kill(static_cast<pid_t>(pid.front()), SIGTERM);
}

} // namespace
