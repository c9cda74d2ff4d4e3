// The windows for everyone: readable under any palette, described to screen
// readers, usable from the keyboard, scaled with the desktop and translated.
#include "apptestsupport.h"

#include "app/widgets/focusstyle.h"
#include "app/widgets/radiogroup.h"
#include "app/windows/formscale.h"
#include "app/windows/mainwindowaccess.h"
#include "app/windows/UnitMessage.h"
#include "app/windows/UnitWarning.h"
#include "app/windows/UnitZoom.h"

#include "content/convertpackage.h"
#include "content/kinds.h"
#include "content/texts.h"

#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>
#include <QWebEngineView>
#include <algorithm>
#include <cmath>

namespace {

// Checks the windows from four sides: pixels grabbed from them, the accessibility tree Qt builds
// over them, simulated key presses, and text widths against the room in each control. The colour
// tests install a palette for a scope, build a window inside it and pass cut-outs of the grabbed
// picture to one readability check, which rests on the luminance and contrast helpers. Tests that
// need the focus or the web preview show the window first and wait, because exposure, activation
// and the preview arrive through the event loop. Language tests install a translation scope before
// they build a window, so that its captions are made in that language.
const QColor navy(0, 0, 128);
const QColor maroon(128, 0, 0);

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. Navy has only a blue
// channel of 128/255 = 0.502, which becomes about 0.216 once linear and, times 0.0722, a luminance
// of about 0.016.
double luminance(const QColor &colour)
{
    // Turns a gamma-coded sRGB channel (0 to 1) into linear light, since the weights below only
    // hold for linear values. Very dark channels use the straight part of the curve.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// Contrast ratio from 1 (same luminance) to 21 (black on white: 1.05 / 0.05). The lighter colour
// goes on top whichever argument it is, so callers need not order them, and the added 0.05 keeps
// the divisor above zero for black. Navy on white gives about 1.05 / 0.066 = 16.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Sum of the three channel differences, from 0 to 765, with alpha left out. It answers whether a
// pixel has nearly a given colour, which contrast cannot, as two different hues may have the same
// luminance.
int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// A dark scheme as a desktop (or qt6ct) sets it.
QPalette darkPalette()
{
    // Each setColor call without a group sets the active, inactive and disabled groups alike, so a
    // window that loses activation during a test stays dark.
    QPalette p;
    p.setColor(QPalette::Window, QColor(53, 53, 53));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(42, 42, 42));
    p.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(53, 53, 53));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Light, QColor(80, 80, 80));
    p.setColor(QPalette::Midlight, QColor(66, 66, 66));
    p.setColor(QPalette::Mid, QColor(40, 40, 40));
    p.setColor(QPalette::Dark, QColor(30, 30, 30));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    return p;
}

// The application's palette for the life of a test.
class PaletteScope
{
public:
    // The member initialiser saves the current palette before the body replaces it; the destructor
    // puts it back, also when a failed ASSERT leaves the test early.
    explicit PaletteScope(const QPalette &palette) : m_saved(QApplication::palette())
    {
        QApplication::setPalette(palette);
    }
    ~PaletteScope() { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

// A text of a known colour in `area` of `picture`: its pixels are there,
// and it stands out from the colour behind it (the area's commonest).
void expectReadable(const QImage &picture, const QRect &area, const QColor &text, const QString &what)
{
    SCOPED_TRACE(what.toStdString());
    // Counts how often each colour occurs in the area. The bounds are inclusive because QRect's
    // bottom and right name the last row and column inside it. The area is in widget coordinates
    // and the picture in pixels, so the two agree at a device pixel ratio of 1.
    QHash<QRgb, int> counts;
    int inkPixels = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            ++counts[pixel.rgb()];
            // Edges of letters are blended with the background, so a near match counts as ink. For
            // navy (0, 0, 128), a pixel (20, 20, 140) is 52 away and counts; (30, 30, 150) is 82
            // away and does not.
            if (distance(pixel, text) <= 60)
                ++inkPixels;
        }
    }
    // Dereferencing a QHash iterator gives the value, so this finds the highest count without a
    // comparison of its own; the colour is then the key.
    const auto commonest = std::max_element(counts.cbegin(), counts.cend());
    // An area without pixels leaves the table empty, and key() on the end iterator would be
    // invalid. The ASSERT returns from this function only, so the caller goes on with its next
    // row.
    ASSERT_NE(commonest, counts.cend());
    const QColor background = QColor::fromRgb(commonest.key());
    // The contrast below is worked out from the expected colour, not from drawn pixels, so it
    // would pass for a missing text. This line is what proves that something was drawn.
    EXPECT_GE(inkPixels, 3) << "no text drawn in " << text.name().toStdString();
    EXPECT_GE(contrast(text, background), 4.5)
        << text.name().toStdString() << " on " << background.name().toStdString();
}

// The control's rectangle in the coordinates of the window, which are also those of the window's
// grabbed picture. The inset trims the frame, so that border pixels count neither as ink nor as
// background: a 100 by 20 control at (10, 30) with an inset of 4 becomes 92 by 12 at (14, 34).
QRect areaIn(const QWidget *window, const QWidget *control, const QMargins &inset = {})
{
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size()).marginsRemoved(inset);
}

struct PaletteCase
{
    const char *name;
    // A function and not a ready palette, because the table is a global set up before main, when
    // there is no application yet to make a style with. It is called inside the test.
    QPalette (*make)();
};

// The factory hands over ownership of the style, so it is deleted here; the palette is returned by
// value and outlives it.
QPalette fusionPalette()
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

const PaletteCase paletteCases[] = {{"light", fusionPalette}, {"dark", darkPalette}};

using ContrastTest = AppTest;

// Every text whose colour the design fixes, and every text on a fixed
// background, at 4.5:1 or better against what is behind it.
TEST_F(ContrastTest, FixedColoursStayReadableUnderLightAndDarkPalettes)
{
    for (const PaletteCase &paletteCase : paletteCases) {
        SCOPED_TRACE(paletteCase.name);
        // Comes before the window on purpose: the window is built under the new palette, and at
        // the end of the pass it is destroyed before the old palette returns.
        PaletteScope scope(paletteCase.make());
        auto window = makeWindow();
        // Empty boxes would have no ink to find, so all four get a text before the picture is
        // taken.
        for (QLineEdit *edit : {window->edtOldCollection, window->edtOldTitle, window->edtNewCollection,
                                window->edtNewTitle})
            edit->setText(QStringLiteral("Summer Meadow"));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // One picture serves every row below, so everything the rows look at has to be in place by
        // now.
        const QImage picture = window->grab().toImage();

        // The expected colours stand in the table and not in the palette, so both passes demand
        // the same navy and maroon; only the background found in the picture can differ. The
        // insets leave out the frames of edits and buttons, while labels have none to skip.
        const struct
        {
            QWidget *control;
            QColor text;
            QMargins inset;
        } rows[] = {
            {window->Label1, navy, {}},
            {window->Label2, navy, {}},
            {window->Label3, navy, {}},
            {window->Label4, navy, {}},
            {window->edtOldCollection, navy, {3, 3, 3, 3}},
            {window->edtOldTitle, navy, {3, 3, 3, 3}},
            {window->edtNewCollection, maroon, {3, 3, 3, 3}},
            {window->edtNewTitle, maroon, {3, 3, 3, 3}},
            {window->btnSelect, navy, {4, 4, 4, 4}},
            {window->btnConvert, navy, {4, 4, 4, 4}},
            {window->btnExtract, navy, {4, 4, 4, 4}},
            {window->btnZoom, navy, {4, 4, 4, 4}},
            {window->btnHelp, navy, {4, 4, 4, 4}},
            {window->btnExit, navy, {4, 4, 4, 4}},
        };
        for (const auto &row : rows)
            expectReadable(picture, areaIn(window.get(), row.control, row.inset), row.text, row.control->objectName());
        for (int i = 0; i < window->ContentRadioGroup->count(); ++i) {
            // The 20 pixels cut off on the left hold the round mark, whose colours would otherwise
            // mix with those of the text.
            QRadioButton *item = window->ContentRadioGroup->item(i);
            expectReadable(picture, areaIn(window.get(), item, {20, 0, 0, 0}), navy, item->text());
        }

        TfrmWarning warning(window.get(), [] { return false; });
        warning.show();
        const QImage warningPicture = warning.grab().toImage();
        // Here the expected colour is read from each label's own palette, so the check is that
        // whatever colour the dialog gives a line is drawn and stands out from what is behind it.
        for (QLabel *line : {warning.Label1, warning.Label2, warning.Label3, warning.Label4})
            expectReadable(warningPicture, areaIn(&warning, line), line->palette().color(QPalette::WindowText),
                           line->text());
        expectReadable(warningPicture, areaIn(&warning, warning.btnOK, {4, 4, 4, 4}),
                       warning.btnOK->palette().color(QPalette::ButtonText), QStringLiteral("warning OK"));

        TfrmMessage message(window.get(), services());
        message.show();
        message.lblMessage1->setText(QStringLiteral("No file is selected, so there is nothing to convert."));
        // The text was set after the dialog was shown. Without a new size the label, and so the
        // area examined, could still be that of the earlier text.
        message.lblMessage1->adjustSize();
        const QImage messagePicture = message.grab().toImage();
        expectReadable(messagePicture, areaIn(&message, message.lblMessage1),
                       message.lblMessage1->palette().color(QPalette::WindowText), QStringLiteral("notice line"));
    }
}

// The control that has the focus shows it plainly: a ring two pixels wide
// at 3:1 or better against the face behind it, in the light and the dark
// palette; a control without the focus has none.
TEST_F(ContrastTest, TheFocusIsARingOfTwoPixelsAtThreeToOne)
{
    for (const PaletteCase &paletteCase : paletteCases) {
        SCOPED_TRACE(paletteCase.name);
        PaletteScope scope(paletteCase.make());
        auto window = makeWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The list type is spelled out because the three pointers have different types, from which
        // the compiler could not deduce one.
        for (QWidget *control : std::initializer_list<QWidget *>{window->btnSelect, window->edtNewTitle,
                                                                 window->ContentRadioGroup->item(0)}) {
            SCOPED_TRACE(control->objectName().toStdString());
            // The focus is given with the reason that Tab gives, so the control is drawn as a
            // keyboard user would meet it.
            control->setFocus(Qt::TabFocusReason);
            // hasFocus() turns true only once the window is active, which the window system may
            // grant a little later.
            ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); }));
            const QImage focused = control->grab().toImage();
            // The Exit button is not among the controls measured, so moving the focus there gives
            // a picture of the same control, in the same size, without its ring.
            window->btnExit->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return window->btnExit->hasFocus(); }));
            const QImage unfocused = control->grab().toImage();
            // Along the middle of the left edge, from outside in: the ring's
            // two columns, each far from the face the unfocused control
            // shows at the same place.
            const int y = focused.height() / 2;
            // Up to eight columns are compared, or fewer for a control narrower than that. A pixel
            // that did not change has a contrast of 1 with itself and is not counted; one that
            // went from white to navy has about 16 and is.
            int ringColumns = 0;
            for (int x = 0; x < std::min(8, focused.width()); ++x) {
                const QColor now = focused.pixelColor(x, y), before = unfocused.pixelColor(x, y);
                if (contrast(now, before) >= 3.0)
                    ++ringColumns;
            }
            EXPECT_GE(ringColumns, 2);
        }
    }
}

// --- Screen readers ------------------------------------------------------

QAccessibleInterface *accessible(QObject *object)
{
    // The interface belongs to Qt's own cache and must not be deleted by the caller. The result is
    // null for a null object or one that has no interface.
    return QAccessible::queryAccessibleInterface(object);
}

// Object names of the direct children in tree order, which is the order a screen reader walks
// them. A child that is null or has no QObject behind it appears as "?", so it spoils the
// comparison in the caller and is not passed over.
QStringList childNames(QAccessibleInterface *parent)
{
    QStringList names;
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface *child = parent->child(i);
        names << (child && child->object() ? child->object()->objectName() : QStringLiteral("?"));
        if (child) {
            // A screen reader also goes the other way, from a child to its place in the parent, so
            // both directions must agree. A mismatch is reported but the list is still completed.
            EXPECT_EQ(parent->indexOfChild(child), i);
        }
    }
    return names;
}

// Asks the field which interfaces label it and looks for the given label among them. A field may
// have several relations, so all are searched before the answer is no.
bool labelledBy(QAccessibleInterface *field, QObject *label)
{
    for (const auto &relation : field->relations(QAccessible::Label)) {
        if (relation.first && relation.first->object() == label)
            return true;
    }
    return false;
}

using AccessibilityTest = AppTest;

// The application lists the windows a user can meet: the main window, not
// the hidden window each web view draws into ("Offscreen" in a screen
// reader), nor the windows made but never shown.
TEST_F(AccessibilityTest, TheApplicationListsOnlyShownWindows)
{
    auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->ContentHtmlPanel->isHidden(); }));
    // Without a second top-level window there would be nothing to leave out, and the list below
    // would be right by accident. So the test waits until one exists.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWindow *top : QGuiApplication::topLevelWindows())
            if (top != window->windowHandle())
                return true; // the web view's own window is there
        return false;
    }));
    QAccessibleInterface *application = accessible(qApp);
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(application->role(), QAccessible::Application);
    EXPECT_EQ(application->text(QAccessible::Name), QStringLiteral("Quillbox"));
    EXPECT_EQ(childNames(application), QStringList{QStringLiteral("frmMain")});
    // The way back up must lead to the application too. A missing parent is turned into NoRole, so
    // that it fails the comparison and does not crash the test.
    EXPECT_EQ(application->child(0)->parent() ? application->child(0)->parent()->role() : QAccessible::NoRole,
              QAccessible::Application);
}

TEST_F(AccessibilityTest, EveryControlIsNamedWithItsRoleAndHiddenOnesAreLeftOut)
{
    auto window = makeWindow();
    // The preview joins the window once it is shown.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->ContentHtmlPanel->isHidden(); }));
    QAccessibleInterface *frame = accessible(window.get());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name), QStringLiteral("Quillbox 2.05"));

    const struct
    {
        QWidget *control;
        // NoRole means that the role is not checked, as for the preview.
        QAccessible::Role role;
        const char *name;
        // The label that must name the field, or null where none is expected. The numbers do not
        // follow the fields: Label2 belongs to the new collection and Label3 to the old title.
        QWidget *label;
    } rows[] = {
        {window->edtOldCollection, QAccessible::EditableText, "Old Collection:", window->Label1},
        {window->edtOldTitle, QAccessible::EditableText, "Old Title:", window->Label3},
        {window->edtNewCollection, QAccessible::EditableText, "New Collection:", window->Label2},
        {window->edtNewTitle, QAccessible::EditableText, "New Title:", window->Label4},
        {window->Label1, QAccessible::StaticText, "Old Collection:", nullptr},
        {window->ContentRadioGroup, QAccessible::Grouping, "Content kind", nullptr},
        {window->ContentRadioGroup->item(0), QAccessible::RadioButton, "Letter", nullptr},
        {window->ContentRadioGroup->item(3), QAccessible::RadioButton, "Animation", nullptr},
        {window->ContentHtmlPanel, QAccessible::NoRole, "Preview", nullptr},
        {window->btnSelect, QAccessible::PushButton, "Select", nullptr},
        {window->btnZoom, QAccessible::PushButton, "Full preview", nullptr},
        {window->btnExit, QAccessible::PushButton, "Exit", nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.control->objectName().toStdString());
        QAccessibleInterface *control = accessible(row.control);
        ASSERT_NE(control, nullptr);
        if (row.role != QAccessible::NoRole) {
            EXPECT_EQ(control->role(), row.role);
        }
        // The names are those shown on screen, without the ampersand that marks the access key in
        // a caption.
        EXPECT_EQ(control->text(QAccessible::Name), QString::fromUtf8(row.name));
        if (row.label) {
            EXPECT_TRUE(labelledBy(control, row.label));
        }
    }
    // Read-only and not disabled: a disabled field could not take the focus, so a keyboard user
    // could not reach its text.
    EXPECT_TRUE(accessible(window->edtOldCollection)->state().readOnly);
    EXPECT_FALSE(accessible(window->edtOldCollection)->state().disabled);
    EXPECT_FALSE(accessible(window->edtNewTitle)->state().readOnly);

    // The whole list is compared, so order counts as well as presence: each label stands directly
    // before its field, and btnPlay and btnStop are absent because the letter kind hides them.
    const QStringList atStart{"ContentHtmlPanel", "Label1", "edtOldCollection", "Label3", "edtOldTitle",
                              "Label2", "edtNewCollection", "Label4", "edtNewTitle", "ContentRadioGroup",
                              "btnSelect", "btnConvert", "btnExtract", "btnZoom", "btnHelp", "btnExit"};
    EXPECT_EQ(childNames(frame), atStart);
    EXPECT_EQ(childNames(accessible(window->ContentRadioGroup)),
              QStringList({"item0", "item1", "item2", "item3", "item4"}));

    // The sound kind shows Play and Stop and hides Full preview; the tree follows.
    window->ContentRadioGroup->item(2)->click();
    // The same interface is asked again with no wait for events, so it has to work out its
    // children from the present state of the window at each call.
    const QStringList sound = childNames(frame);
    EXPECT_TRUE(sound.contains("btnPlay") && sound.contains("btnStop"));
    EXPECT_FALSE(sound.contains("btnZoom"));
}

TEST_F(AccessibilityTest, NoticeAndWarningAreAlertsCarryingTheirWholeMessage)
{
    auto window = makeWindow();
    // The checks sit in a handler that runs only if the notice comes up. This flag makes a notice
    // that never appeared a failure.
    bool checked = false;
    // Registered before ShowNotice, because the notice is handled while that call is running; the
    // click on OK at the end lets it return.
    onModal<TfrmMessage>([&](TfrmMessage *message) {
        QAccessibleInterface *alert = accessible(message);
        EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
        EXPECT_EQ(alert->text(QAccessible::Name), QStringLiteral("Attention !"));
        // The lines are joined by line breaks into one description. The fourth line is empty and
        // adds no break at the end.
        EXPECT_EQ(alert->text(QAccessible::Description),
                  QStringLiteral("No soundfile is selected, so there is nothing to play.\n"
                                 "Please select a soundfile first, then try this button\nagain."));
        QAccessibleInterface *picture = accessible(message->Image1);
        EXPECT_EQ(picture->role(), QAccessible::Graphic);
        EXPECT_FALSE(picture->text(QAccessible::Name).isEmpty());
        EXPECT_FALSE(childNames(alert).contains("Gradient1"));
        checked = true;
        message->btnOK->click();
    });
    window->notices().ShowNotice(QStringLiteral("No soundfile is selected, so there is nothing to play."),
                                 QStringLiteral("Please select a soundfile first, then try this button"),
                                 QStringLiteral("again."), QString());
    EXPECT_TRUE(checked);

    TfrmWarning warning(window.get(), [] { return false; });
    warning.show();
    QAccessibleInterface *alert = accessible(&warning);
    EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
    // The blank before the second line break belongs to the text and is compared with it.
    EXPECT_EQ(alert->text(QAccessible::Description),
              QStringLiteral("It seems IncrediMail is opened.\nYou need to close it as Quillbox will not\n"
                             "function properly otherwise. \nNow close IncrediMail before clicking the OK button."));
}

// --- Keyboard ------------------------------------------------------------

using KeyboardTest = AppTest;

// Takes the window over, activates it and hands it back, since key presses and focus changes need
// an active window. It uses EXPECT because a gtest ASSERT can only stand in a function that
// returns nothing; after a failure the caller still gets its window.
std::unique_ptr<TfrmMain> activeWindow(std::unique_ptr<TfrmMain> window)
{
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return window;
}

// In every language we ship every control keeps a key, each a letter of its
// own caption and no two alike.
TEST_F(KeyboardTest, EveryLanguageGivesEveryControlAKeyOfItsOwn)
{
    for (const QLocale &locale : shippedLocales()) {
        SCOPED_TRACE(locale.name().toStdString());
        // Must be in force before the window is built, because the captions are read from that
        // window.
        const TranslationScope translations(locale);
        {
            auto window = makeWindow();
            // Starts empty for each language: a letter may serve one control in German and another
            // in English, but not two in one window.
            QList<QKeySequence> seen;
            // Play and Stop are in the list although they are hidden at first, since a switch of
            // kind brings them up in the same window.
            QList<QWidget *> controls{window->Label1, window->Label2, window->Label3, window->Label4};
            for (QPushButton *button : {window->btnSelect, window->btnConvert, window->btnExtract, window->btnPlay,
                                        window->btnZoom, window->btnStop, window->btnHelp, window->btnExit})
                controls << button;
            for (int i = 0; i < window->ContentRadioGroup->count(); ++i)
                controls << window->ContentRadioGroup->item(i);
            for (QWidget *control : controls) {
                // QWidget has no text(), so the label or the button has to be found first. The
                // list holds nothing else, so the second cast cannot give null.
                const QString caption = qobject_cast<QLabel *>(control) ? qobject_cast<QLabel *>(control)->text()
                                                                       : qobject_cast<QAbstractButton *>(control)->text();
                // Gives Alt with the letter after the ampersand, so "&Select" gives Alt+S, and an
                // empty sequence for a caption that has no such mark.
                const QKeySequence key = QKeySequence::mnemonic(caption);
                EXPECT_FALSE(key.isEmpty()) << caption.toStdString();
                EXPECT_FALSE(seen.contains(key)) << caption.toStdString();
                seen << key;
            }
        }
    }
}

TEST_F(KeyboardTest, AccessKeysAreUniqueAndLeaveTheTextAsItReads)
{
    auto window = activeWindow(makeWindow());
    EXPECT_EQ(QApplication::focusWidget(), window->btnSelect);

    // The letter is not always the first one, because many captions share it: E goes to Extract,
    // so Exit answers to X and Ecard to R.
    const struct
    {
        QWidget *control;
        const char *shown;
        Qt::Key key;
    } rows[] = {
        {window->Label1, "Old Collection:", Qt::Key_O}, {window->Label3, "Old Title:", Qt::Key_D},
        {window->Label2, "New Collection:", Qt::Key_N}, {window->Label4, "New Title:", Qt::Key_I},
        {window->btnSelect, "Select", Qt::Key_S},       {window->btnConvert, "Convert", Qt::Key_C},
        {window->btnExtract, "Extract", Qt::Key_E},     {window->btnPlay, "Play", Qt::Key_P},
        {window->btnZoom, "Full preview", Qt::Key_F},   {window->btnStop, "Stop", Qt::Key_T},
        {window->btnHelp, "Help", Qt::Key_H},           {window->btnExit, "Exit", Qt::Key_X},
        {window->ContentRadioGroup->item(0), "Letter", Qt::Key_L},
        {window->ContentRadioGroup->item(1), "Ecard", Qt::Key_R},
        {window->ContentRadioGroup->item(2), "Sound", Qt::Key_U},
        {window->ContentRadioGroup->item(3), "Animation", Qt::Key_A},
        {window->ContentRadioGroup->item(4), "Skin", Qt::Key_K},
    };
    QList<QKeySequence> seen;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.shown);
        const QString caption = qobject_cast<QLabel *>(row.control)
                                    ? qobject_cast<QLabel *>(row.control)->text()
                                    : qobject_cast<QAbstractButton *>(row.control)->text();
        EXPECT_EQ(shownText(caption), QString::fromUtf8(row.shown));
        const QKeySequence key = QKeySequence::mnemonic(caption);
        EXPECT_EQ(key, QKeySequence(Qt::ALT | row.key));
        EXPECT_FALSE(seen.contains(key));
        seen << key;
    }

    // A label's key takes the focus to its field.
    for (const auto &[key, field] : {std::pair{Qt::Key_O, window->edtOldCollection}, {Qt::Key_D, window->edtOldTitle},
                                     {Qt::Key_N, window->edtNewCollection}, {Qt::Key_I, window->edtNewTitle}}) {
        // Each key goes to whatever holds the focus, which is the field the round before ended in,
        // so the keys are shown to work from inside a text box too.
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), field);
    }
    // A kind's key picks the kind, as a click does (a key's click is shown
    // pressed for a moment first).
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->ContentRadioGroup->itemIndex() == 2; }));
    EXPECT_FALSE(window->btnPlay->isHidden());
    // A button's key presses it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
    // The Help button is known to have been pressed by the one call that reaches the recording
    // shell.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_shell->calls().size() == 1u; }));
}

TEST_F(KeyboardTest, EnterF1CtrlQAndEscapeDoWhatAUserExpects)
{
    auto window = activeWindow(makeWindow());
    window->btnHelp->setFocus();
    QTest::keyClick(window->btnHelp, Qt::Key_Return);
    QTest::keyClick(window->btnHelp, Qt::Key_Enter);
    // The recorded calls are never cleared in this test, so the counts add up: two from Return and
    // keypad Enter, and a third from F1 pressed on another control.
    EXPECT_EQ(m_shell->calls().size(), 2u);
    window->btnSelect->setFocus();
    QTest::keyClick(window->btnSelect, Qt::Key_F1);
    EXPECT_EQ(m_shell->calls().size(), 3u);

    // Escape leaves the main window alone but closes a notice.
    QTest::keyClick(window->btnSelect, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    bool closedByEscape = false;
    onModal<TfrmMessage>([&](TfrmMessage *message) {
        QTest::keyClick(message, Qt::Key_Escape);
        // Read inside the handler, while the notice surely still exists. If Escape did not close
        // it, OK does, so the test reports a failure and does not wait forever.
        closedByEscape = !message->isVisible();
        if (!closedByEscape)
            message->btnOK->click();
    });
    window->notices().ShowNotice(QStringLiteral("one"), QString(), QString(), QString());
    EXPECT_TRUE(closedByEscape);

    TfrmZoom zoom(window.get(), {});
    zoom.show();
    QTest::keyClick(&zoom, Qt::Key_Escape);
    EXPECT_FALSE(zoom.isVisible());

    // The zoom window had been in front. The shortcut below is sent to the main window, which has
    // to be active again for it.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window->btnSelect, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(KeyboardTest, ThePreviewShowsWhenItHasTheFocus)
{
    auto window = activeWindow(makeWindow());
    auto *ring = window->findChild<QWidget *>(QStringLiteral("previewFocusRing"));
    ASSERT_NE(ring, nullptr);
    EXPECT_FALSE(ring->isVisible());
    EXPECT_NE(window->ContentHtmlPanel->focusPolicy(), Qt::NoFocus);
    window->ContentHtmlPanel->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ring->isVisible(); }));
    // contains() is also true for two equal rectangles, so the next line excludes that: together
    // they say that the ring reaches beyond the preview on at least one side and could not be
    // hidden under it.
    EXPECT_TRUE(ring->geometry().contains(window->ContentHtmlPanel->geometry()));
    EXPECT_FALSE(window->ContentHtmlPanel->geometry().contains(ring->geometry()));
    window->btnSelect->setFocus();
    EXPECT_FALSE(ring->isVisible());
}

// --- Scaling and translations ----------------------------------------------

TEST(FormScaleTest, FollowsTheDesktopFontAndShrinksToTheAvailableArea)
{
    // Each expected factor is the smallest of three: the point size over 9, and the available
    // width and height, less the window frame, over the design's. At 18 points the font asks for
    // 2, but the height allows only 1024 / 580 = 1.77. With a frame of 24 the height 512 leaves
    // 488, hence 488 / 580. On 800 by 600 there is room for 1.03, yet the font asks for just 1.
    const QSize design(700, 580);
    const struct
    {
        QSize frame;
        QSize available;
        double pointSize;
        double factor;
    } rows[] = {
        {{0, 0}, {1280, 1024}, 9, 1.0},
        {{0, 0}, {1280, 1024}, 14, 14.0 / 9.0},
        {{0, 0}, {1280, 1024}, 18, 1024.0 / 580.0},
        {{0, 0}, {640, 512}, 9, 512.0 / 580.0},
        {{2, 24}, {640, 512}, 9, 488.0 / 580.0},
        {{0, 0}, {800, 600}, 9, 1.0},
    };
    for (const auto &row : rows)
        EXPECT_DOUBLE_EQ(formScaleFor(design, row.frame, row.available, row.pointSize), row.factor);
}

// Every caption's text fits its control, in every language we ship, with
// the font the windows are laid out for: a button's text inside the room its
// frame leaves, a radio button's beside its mark, a label's in the label.
class CaptionFitTest : public AppTest
{
};

// Describes every caption that is too wide for its control or whose control runs past the window;
// an empty list means that all of them fit. The text carries the width needed and the width there
// is, to make a failure readable.
QStringList captionsCut(QWidget &window)
{
    QStringList cut;
    for (QWidget *control : window.findChildren<QWidget *>()) {
        // Asks whether the control would show with the window, so the buttons hidden for the
        // present kind are not measured.
        if (!control->isVisibleTo(&window))
            continue;
        int room = 0;
        QString text;
        if (auto *button = qobject_cast<QPushButton *>(control)) {
            // The caption keeps clear of the focus ring drawn over the border.
            room = button->width() - FocusStyle::buttonClearance;
            text = button->text();
        } else if (auto *radio = qobject_cast<QRadioButton *>(control)) {
            QStyleOptionButton option;
            // Fills in the rectangle, font and state of the button, from which the style works out
            // the place left beside the mark.
            option.initFrom(radio);
            option.text = radio->text();
            room = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio).width();
            // Labels that carry a picture have no caption to measure and fall through to the last
            // branch.
            text = radio->text();
        } else if (auto *label = qobject_cast<QLabel *>(control); label && label->pixmap().isNull()) {
            room = label->contentsRect().width();
            text = label->text();
        } else {
            continue;
        }
        // The ampersand marks the access key and is not drawn, so it must not add to the width.
        text.remove(u'&');
        if (text.isEmpty())
            continue;
        const int needed = control->fontMetrics().horizontalAdvance(text);
        // A caption may fit its control while the control itself sticks out of the window, so the
        // corner at its right end is tested as well.
        const bool outside = !window.rect().contains(control->mapTo(&window, control->rect().topRight()));
        if (needed > room || outside)
            cut << QStringLiteral("%1 \"%2\" (%3 of %4 px)").arg(control->objectName(), text).arg(needed).arg(room);
    }
    return cut;
}

TEST_F(CaptionFitTest, EveryCaptionFitsItsControlInEveryLanguage)
{
    // QFontInfo tells which font was really found, not which was asked for. With a substitute the
    // widths would say nothing about the layout, so the test stops here.
    ASSERT_EQ(QFontInfo(QFont(QStringLiteral("Tahoma"))).family(), QStringLiteral("Tahoma"))
        << "the metric Tahoma (fonts-wine) is missing";
    for (const QLocale &locale : shippedLocales()) {
        SCOPED_TRACE(locale.name().toStdString());
        const TranslationScope translations(locale);
        {
            auto window = makeWindow();
            window->show();
            // Two kinds are enough to see both sets of buttons: Letter shows Full preview, Sound
            // shows Play and Stop in its stead.
            for (int kind : {content::kindLetter, content::kindSound}) {
                window->ContentRadioGroup->setItemIndex(kind);
                window->ContentRadioGroupClick();
                EXPECT_TRUE(captionsCut(*window).isEmpty()) << captionsCut(*window).join(u'\n').toStdString();
            }
            TfrmZoom zoom(window.get());
            zoom.show();
            EXPECT_TRUE(captionsCut(zoom).isEmpty()) << captionsCut(zoom).join(u'\n').toStdString();
            TfrmWarning warning(window.get(), [] { return false; });
            warning.show();
            EXPECT_TRUE(captionsCut(warning).isEmpty()) << captionsCut(warning).join(u'\n').toStdString();
            warning.btnOK->click();
        }
    }
}

// Qt's own texts and ours follow the user's locale; the English of the
// design is what shows without a translation.
TEST(TranslationsTest, QtsTextsAndOursFollowTheLocale)
{
    const struct
    {
        QLocale locale;
        // Null where Qt's own text is not checked. For Japanese only our texts are, and they are
        // expected to stay English.
        const char *cancel;
        const char *select;
    } rows[] = {{QLocale(QLocale::German, QLocale::Germany), "Abbrechen", "Ausw\xc3\xa4hlen"},
                {QLocale(QLocale::English, QLocale::UnitedStates), "Cancel", "Select"},
                {QLocale(QLocale::Japanese, QLocale::Japan), nullptr, "Select"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.locale.name().toStdString());
        const TranslationScope translations(row.locale);
        if (row.cancel) {
            EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(row.cancel));
        }
        EXPECT_EQ(TfrmMain::tr("Select"), QString::fromUtf8(row.select));
        const bool english = row.locale.language() != QLocale::German;
        // Compares the two truths, so one line covers both cases: in German the text must differ
        // from the English, elsewhere it must be the same. No translation has to be written down
        // here.
        EXPECT_EQ(TfrmMain::tr("Old Collection:") == QStringLiteral("Old Collection:"), english);
        EXPECT_EQ(content::translated(content::convertNoticeLine1) == content::convertNoticeLine1, english);
    }
    // The last scope has ended with the loop, so the English texts must be back; a translator left
    // installed would show here.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    EXPECT_EQ(TfrmMain::tr("Select"), QStringLiteral("Select"));
}

} // namespace
