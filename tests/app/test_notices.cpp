// The notices of Convert and Play before anything was selected: written to
// the settings file, read back by a fresh notice window.
#include "apptestsupport.h"

#include "app/widgets/radiogroup.h"
#include "app/windows/UnitMessage.h"
#include "content/convertpackage.h"
#include "content/texts.h"

#include "platform/files/profilefile.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Checks the four-line notice window by three routes: a main window button pressed with nothing
// selected, a NoticePresenter given a bare widget as owner, and such a presenter again in each
// shipped language. Each test registers a handler with onModal before the call that opens the
// notice; the handler copies what it needs out of the window and clicks OK. The expectations run
// after that call, on the copies. The first two tests also read lines back from the Message
// section of the settings file.
struct NoticeRow
{
    const char *name;
    int kind;
    // A pointer to member, because the rows are built before any window exists; the test binds it
    // to its own window with ->*.
    QPushButton *TfrmMain::*button;
    // Needs four entries, with "" for an unused line: the whole list is compared with the labels,
    // and at(0) to at(3) are read.
    QStringList lines;
};

// GoogleTest finds this by argument lookup and prints the row's name instead of its raw bytes.
void PrintTo(const NoticeRow &row, std::ostream *out)
{
    *out << row.name;
}

class NoticeTest : public AppTest, public ::testing::WithParamInterface<NoticeRow>
{
};

TEST_P(NoticeTest, WithNothingSelectedTheButtonShowsItsNotice)
{
    auto window = makeWindow();
    window->show();
    // A notice that Exit cleared earlier must not mix into this one.
    platform::ProfileFile(settingsFile()).writeString("Message", "Line4", "left over");
    window->ContentRadioGroup->item(GetParam().kind)->click();

    QStringList shown;
    QString caption;
    QSize size;
    onModal<TfrmMessage>([&](TfrmMessage *message) {
        caption = message->windowTitle();
        size = message->size();
        for (QLabel *label : {message->lblMessage1, message->lblMessage2, message->lblMessage3, message->lblMessage4})
            shown << label->text();
        QTest::mouseClick(message->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(window.get()->*GetParam().button, Qt::LeftButton);

    EXPECT_EQ(shown, GetParam().lines);
    EXPECT_EQ(caption, QStringLiteral("Attention !"));
    EXPECT_EQ(size, QSize(498, 209));
    const platform::ProfileFile settings(settingsFile());
    // Keys run from Line1 to Line4 while the list counts from 0. The default "?" tells a missing
    // key from an empty line, so for Convert Line4 must have been overwritten with "".
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(settings.readString("Message", QStringLiteral("Line%1").arg(i + 1), "?"), GetParam().lines.at(i));
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, NoticeTest,
    ::testing::Values(NoticeRow{"Convert", 0, &TfrmMain::btnConvert,
                                {"No file is selected, so there is nothing to convert.",
                                 "Please select a file first, then try this button again.", "", ""}},
                      NoticeRow{"Play", 2, &TfrmMain::btnPlay,
                                {"No soundfile is selected, so there is nothing to play.",
                                 "Please select a soundfile first, then try this button", "again.", ""}}),
    [](const ::testing::TestParamInfo<NoticeRow> &info) { return std::string(info.param.name); });

// A notice needs no main window: its owner, settings file and services are
// all it is given.
TEST_F(AppTest, ANoticeShowsOverTheOwnerItIsGiven)
{
    ASSERT_TRUE(QDir().mkpath(settingsFolder()));
    QWidget owner;
    owner.show();
    const NoticePresenter notices(owner, settingsFile(), services());
    QStringList shown;
    QWidget *parent = nullptr;
    onModal<TfrmMessage>([&](TfrmMessage *message) {
        parent = message->parentWidget();
        for (QLabel *label : {message->lblMessage1, message->lblMessage2, message->lblMessage3, message->lblMessage4})
            shown << label->text();
        QTest::mouseClick(message->btnOK, Qt::LeftButton);
    });
    // The empty third line shows that a gap keeps its place and "four" does not move up.
    notices.ShowNotice("one", "two", "", "four");

    EXPECT_EQ(parent, &owner);
    EXPECT_EQ(shown, QStringList({"one", "two", "", "four"}));
    EXPECT_EQ(platform::ProfileFile(settingsFile()).readString("Message", "Line4", "?"), QStringLiteral("four"));
}

// Every line of a notice fits its window in every language we ship: the
// window keeps its designed size where the lines fit, and grows where they
// are longer (German), the OK button still inside and centred below.
TEST_F(AppTest, ANoticesLinesFitInEveryLanguage)
{
    ASSERT_TRUE(QDir().mkpath(settingsFolder()));
    QWidget owner;
    owner.show();
    const NoticePresenter notices(owner, settingsFile(), services());
    for (const QLocale &locale : shippedLocales()) {
        SCOPED_TRACE(locale.name().toStdString());
        // Lives for one pass of the loop, so one language is gone before the next is set up.
        const TranslationScope translations(locale);
        const bool english = locale.language() == QLocale::English;
        QSize size;
        QStringList cut;
        // Starts false so that a handler that never ran fails the test.
        bool buttonInside = false;
        onModal<TfrmMessage>([&](TfrmMessage *message) {
            size = message->size();
            for (QLabel *label : {message->lblMessage1, message->lblMessage2, message->lblMessage3, message->lblMessage4}) {
                const int needed = label->fontMetrics().horizontalAdvance(label->text());
                // right() is the last pixel inside the label, so in a window 498 wide it may be
                // 497 at most.
                if (label->width() < needed || label->geometry().right() >= message->width())
                    cut << label->text();
            }
            // With a width of 498 the button's centre may lie from 233 to 265.
            buttonInside = message->rect().contains(message->btnOK->geometry())
                           && std::abs(message->btnOK->geometry().center().x() - message->width() / 2) <= 16;
            QTest::mouseClick(message->btnOK, Qt::LeftButton);
        });
        notices.ShowNotice(content::translated(content::convertNoticeLine1), content::translated(content::convertNoticeLine2),
                           QString(), QString());
        EXPECT_TRUE(cut.isEmpty()) << cut.join(u'|').toStdString();
        EXPECT_TRUE(buttonInside);
        if (english)
            EXPECT_EQ(size, QSize(498, 209));
        else
            EXPECT_EQ(size.height(), 209);
    }
}

} // namespace
