// The warning window: its OK loop while the mail client stays open, and its
// place in start-up before the main window shows.
#include "apptestsupport.h"

#include "app/widgets/hintswitch.h"
#include "app/windows/UnitMessage.h"
#include "app/windows/UnitWarning.h"
#include "doubles/scriptedcheck.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

using WarningTest = AppTest;

// Dismisses `count` reminders in a row, recording their texts.
void dismissReminders(int count, QStringList &texts)
{
    // Ends the recursion: with no reminders left to expect, no further handler is armed.
    if (count == 0)
        return;
    // With a count of 2, the first box records its text, arms a handler for one more and is
    // dismissed; the second does the same with 0, which arms nothing. The list is captured by
    // reference, so it must outlive the last box.
    onModal<QMessageBox>([count, &texts](QMessageBox *box) {
        texts << box->text();
        dismissReminders(count - 1, texts); // armed before this box goes
        box->button(QMessageBox::Ok)->click();
    });
}

TEST_F(WarningTest, OkRemindsUntilTheClientHasGoneThenCloses)
{
    for (int stillRunning : {0, 1, 2}) {
        SCOPED_TRACE(stillRunning);
        // The check reports a running client this many times and then a closed one. With 2, OK
        // asks three times and shows two reminders.
        ScriptedClientCheck check(stillRunning);
        TfrmWarning warning(nullptr, check);
        warning.show();
        QStringList texts;
        // Armed before the click, because the reminders are modal and appear while the click is
        // still being handled.
        dismissReminders(stillRunning, texts);
        QTest::mouseClick(warning.btnOK, Qt::LeftButton);

        // Compares number and wording at once: the list holds one copy per reminder and is empty
        // for 0.
        EXPECT_EQ(texts, QStringList(stillRunning, stillOpenText));
        EXPECT_EQ(check.asked(), stillRunning + 1);
        EXPECT_FALSE(warning.isVisible());
        EXPECT_EQ(warning.result(), QDialog::Accepted);
    }
    // The comparison in the loop uses this same constant, so only this line pins the wording
    // itself.
    EXPECT_EQ(stillOpenText, QStringLiteral("IncrediMail is still open,\nyou have to close it before continuing!"));
}

TEST_F(WarningTest, OnlyOkLeavesTheWindow)
{
    // The client counts as gone, so a refusal to close can't be blamed on a running client.
    TfrmWarning warning(nullptr, [] { return false; });
    warning.show();
    QTest::keyClick(&warning, Qt::Key_Escape);
    warning.close();
    EXPECT_TRUE(warning.isVisible());
}

// Where a window manager still draws a minimise button, the window comes
// straight back: a minimised warning would leave no window on screen.
TEST_F(WarningTest, NoticeAndWarningDoNotStayMinimised)
{
    TfrmWarning warning(nullptr, [] { return false; });
    TfrmMessage notice(nullptr, services());
    // The casts give both pointers one type, which the braced list needs.
    for (QDialog *window : {static_cast<QDialog *>(&warning), static_cast<QDialog *>(&notice)}) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->setWindowState(Qt::WindowMinimized);
        // The window state changes through events, so the test polls for up to two seconds instead
        // of looking once.
        EXPECT_TRUE(QTest::qWaitFor([window] { return !(window->windowState() & Qt::WindowMinimized); }, 2000));
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(WarningTest, LooksAsDesigned)
{
    TfrmWarning warning(nullptr, [] { return false; });
    EXPECT_EQ(warning.windowTitle(), QStringLiteral("Attention !"));
    EXPECT_EQ(warning.size(), QSize(498, 209));
    EXPECT_FALSE(warning.windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(warning.windowFlags() & Qt::WindowCloseButtonHint);
    const struct
    {
        QLabel *label;
        int top;
        const char *text;
    } lines[] = {{warning.Label1, 40, "It seems IncrediMail is opened."},
                 {warning.Label2, 56, "You need to close it as Quillbox will not"},
                 {warning.Label3, 72, "function properly otherwise. "},
                 {warning.Label4, 102, "Now close IncrediMail before clicking the OK button."}};
    for (const auto &line : lines) {
        EXPECT_EQ(line.label->pos(), QPoint(136, line.top));
        EXPECT_EQ(line.label->text(), QString::fromUtf8(line.text));
        // The labels start at 136 in a window 498 wide, so a label may be at most 363 wide: 136 +
        // 363 - 1 = 498.
        EXPECT_LE(line.label->geometry().right(), warning.width()) << "runs off the window";
    }
    EXPECT_EQ(warning.btnOK->geometry(), QRect(224, 168, 75, 25));
    EXPECT_EQ(warning.btnOK->toolTip(), QStringLiteral("Close this window"));
    EXPECT_TRUE(showsHint(warning.btnOK));
    EXPECT_EQ(warning.Image1->pixmap().size(), QSize(75, 94));
}

TEST_F(WarningTest, ARunningClientIsWarnedAboutBeforeTheMainWindowShows)
{
    // Running at the start-up check and at the first OK, gone at the second.
    ScriptedClientCheck check(2);
    // Set before makeWindow, as start-up itself asks the check.
    m_clientRunning = check;
    bool warned = false;
    // Starts as true so that the later check also fails if the warning never appears.
    bool mainShownMeanwhile = true;
    QStringList reminders;
    onModal<TfrmWarning>([&](TfrmWarning *warning) {
        warned = true;
        // Has to be read while the warning is open; once makeWindow returns it is too late. A
        // warning without a parent counts as no main window shown.
        mainShownMeanwhile = warning->parentWidget() && warning->parentWidget()->isVisible();
        dismissReminders(1, reminders);
        QTest::mouseClick(warning->btnOK, Qt::LeftButton);
    });
    auto window = makeWindow();

    EXPECT_TRUE(warned);
    EXPECT_FALSE(mainShownMeanwhile);
    EXPECT_EQ(reminders.size(), 1);
    // One question at start-up, one at the first OK, which brings the single reminder, and one at
    // the second OK, which lets start-up go on.
    EXPECT_EQ(check.asked(), 3);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillbox 2.05"));
}

} // namespace
