// FindWindowByTitle against real X11 windows on a private Xvfb display.
#include "platform/desktop/windowlist.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

namespace {

// Starts a separate X server for each test, so the stacking order holds no windows from the user's
// desktop or from another test.
class WindowListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        m_previousDisplay = qgetenv("DISPLAY");
        // -displayfd lets the server pick a free display and tell us which,
        // so parallel tests never race for a number.
        m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        ASSERT_TRUE(m_server.waitForStarted());
        QByteArray number;
        // The number may arrive in pieces, so reading goes on until the line end; "1" could be the
        // start of "12". Each wait is limited to 20 seconds. The server writes the number once it
        // is ready for connections, so the display can be opened right away.
        while (!number.contains('\n') && m_server.waitForReadyRead(20000))
            number += m_server.readAllStandardOutput();
        ASSERT_TRUE(number.contains('\n')) << "Xvfb named no display";
        // Output such as "7" and a line end becomes ":7". The variable is needed beyond this
        // fixture's own connection, because FindWindowByTitle is given no display.
        qputenv("DISPLAY", ":" + number.trimmed());
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
    }

    void TearDown() override
    {
        // The connection is closed before the server stops, since Xlib by default ends the process
        // when its server vanishes. TearDown also runs after a failed SetUp, hence the checks for
        // a null display and for a server that isn't running.
        if (m_display)
            XCloseDisplay(m_display);
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished();
        }
        if (m_previousDisplay.isEmpty())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", m_previousDisplay);
    }

    // Chooses whether a window carries both WM_NAME and _NET_WM_NAME or the older WM_NAME alone.
    enum class Naming { Both, WmNameOnly };

    // A top-level window titled `title`; mapped unless `hidden`.  Each new
    // window goes on top of the stacking order.
    Window makeWindow(const std::string &title, bool hidden = false, Naming naming = Naming::Both)
    {
        Window window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 100, 100, 0, 0, 0);
        if (naming == Naming::Both) {
            Xutf8SetWMProperties(m_display, window, title.c_str(), nullptr, nullptr, 0, nullptr, nullptr, nullptr);
            XChangeProperty(m_display, window, XInternAtom(m_display, "_NET_WM_NAME", False),
                            XInternAtom(m_display, "UTF8_STRING", False), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(title.data()), static_cast<int>(title.size()));
        } else {
            XStoreName(m_display, window, title.c_str());
        }
        if (!hidden)
            XMapWindow(m_display, window);
        // Xlib buffers requests. Without this the server might not yet know the window or its
        // title when FindWindowByTitle looks.
        XSync(m_display, False);
        m_windows.push_back(window);
        return window;
    }

    // Called between rows so that a match from an earlier row can't be found in a later one.
    // Windows a test leaves behind go when its connection closes.
    void destroyAll()
    {
        for (Window window : m_windows)
            XDestroyWindow(m_display, window);
        m_windows.clear();
        XSync(m_display, False);
    }

    Display *m_display = nullptr;

private:
    QProcess m_server;
    QByteArray m_previousDisplay;
    std::vector<Window> m_windows;
};

struct TitleRow
{
    const char *why;
    std::string title;
    bool hidden;
    bool found;
};

TEST_F(WindowListTest, FindsIncMailInTitlesAsTheDesignSays)
{
    // 247 characters plus the 7 of "IncMail" make 254, which is still found. One more x moves the
    // end of the text to 255, and the window is no longer matched.
    const std::string x247(247, 'x');
    const TitleRow rows[] = {
        {"hidden window", "IncMail", true, true},
        {"text in the middle", "Inbox - IncMail - Main window", false, true},
        {"other letter case", "Inbox - incmail and INCMAIL", false, false},
        {"only the full name", "IncrediMail", false, false},
        {"ends at character 254", x247 + "IncMail", false, true},
        {"begins after character 254", x247 + "xIncMail", false, false},
        {"UTF-8 before the text", "Posteingang \xc3\xa4\xc3\xb6 IncMail", false, true},
    };
    for (const TitleRow &row : rows) {
        SCOPED_TRACE(row.why);
        // Windows that don't match lie below and above the one under test, so simply returning the
        // bottom or top window would fail.
        makeWindow("Unrelated editor");
        const Window window = makeWindow(row.title, row.hidden);
        makeWindow("Another one");
        EXPECT_EQ(platform::FindWindowByTitle("IncMail"), row.found ? window : 0);
        destroyAll();
    }
}

TEST_F(WindowListTest, ReadsTheOldTitlePropertyToo)
{
    // Without _NET_WM_NAME the title can be read only from WM_NAME.
    const Window window = makeWindow("Legacy IncMail", false, Naming::WmNameOnly);
    EXPECT_EQ(platform::FindWindowByTitle("IncMail"), window);
}

TEST_F(WindowListTest, TheTopmostOfTwoMatchesWins)
{
    const Window lower = makeWindow("IncMail one");
    // Unmapped, yet it wins while it is on top: stacking order decides, not visibility.
    const Window upper = makeWindow("IncMail two", true);
    EXPECT_EQ(platform::FindWindowByTitle("IncMail"), upper);
    // Reverses the order of the same two windows, which rules out a result that depends on
    // creation order.
    XRaiseWindow(m_display, lower);
    XSync(m_display, False);
    EXPECT_EQ(platform::FindWindowByTitle("IncMail"), lower);
}

// Uses no fixture, as it needs no server. Without a display the answer is the same 0 as for no
// match.
TEST(WindowListNoDisplay, FindsNothingWithoutAnXDisplay)
{
    const QByteArray previous = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    EXPECT_EQ(platform::FindWindowByTitle("IncMail"), 0u);
    if (!previous.isEmpty())
        qputenv("DISPLAY", previous);
}

} // namespace
