// The full-screen preview: its layout over a table of work areas, laid out
// anew at every activation, and opened and closed from the main window.
#include "apptestsupport.h"

#include "app/widgets/gradient.h"
#include "app/windows/UnitZoom.h"

#include "content/view/previewsandbox.h"
#include "platform/files/profilefile.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

struct ZoomRow
{
    QSize workArea;
    QRect browser;
    QRect button;
};

void PrintTo(const ZoomRow &row, std::ostream *out)
{
    *out << row.workArea.width() << 'x' << row.workArea.height();
}

class ZoomLayoutTest : public AppTest, public ::testing::WithParamInterface<ZoomRow>
{
};

TEST_P(ZoomLayoutTest, FillsTheWorkArea)
{
    const ZoomRow &row = GetParam();
    TfrmZoom zoom;
    zoom.setWorkArea([&row] { return row.workArea; });
    zoom.show();
    zoom.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&zoom));

    // The work area is the outer frame's; the controls lie in the client area.
    EXPECT_EQ(zoom.frameGeometry(), QRect(QPoint(0, 0), row.workArea));
    EXPECT_EQ(zoom.Gradient1->geometry(), QRect(QPoint(0, 0), row.workArea));
    EXPECT_EQ(zoom.ZoomedContentPanel->geometry(), row.browser);
    EXPECT_EQ(zoom.btnClose->geometry(), row.button);
}

INSTANTIATE_TEST_SUITE_P(
    WorkAreas, ZoomLayoutTest,
    ::testing::Values(ZoomRow{{1280, 984}, {16, 16, 1248, 879}, {600, 911, 80, 25}},
                      // an odd width's half lies between two integers: the even one is taken
                      ZoomRow{{1023, 740}, {16, 16, 991, 635}, {472, 667, 80, 25}},
                      ZoomRow{{1025, 740}, {16, 16, 993, 635}, {472, 667, 80, 25}},
                      ZoomRow{{1021, 740}, {16, 16, 989, 635}, {470, 667, 80, 25}},
                      ZoomRow{{800, 570}, {16, 16, 768, 465}, {360, 497, 80, 25}}));

TEST_F(ZoomLayoutTest, TheWindowLooksAsDesigned)
{
    TfrmZoom zoom;
    EXPECT_EQ(zoom.windowTitle(), QStringLiteral("Content Preview"));
    const Qt::WindowFlags flags = zoom.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    for (Qt::WindowType icon : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint, Qt::WindowContextHelpButtonHint})
        EXPECT_FALSE(flags & icon) << "border icon " << int(icon);
    EXPECT_EQ(zoom.btnClose->text(), QStringLiteral("Close Preview"));
    EXPECT_EQ(zoom.btnClose->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
    EXPECT_EQ(zoom.Gradient1->colorBegin(), QColor(70, 163, 255));
    EXPECT_EQ(zoom.Gradient1->colorEnd(), QColor(240, 248, 255));
}

// The work area is asked again whenever the window becomes the active form.
TEST_F(ZoomLayoutTest, EveryActivationLaysItOutAnew)
{
    QSize workArea(1280, 984);
    TfrmZoom zoom;
    zoom.setWorkArea([&workArea] { return workArea; });
    zoom.show();
    zoom.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&zoom));

    workArea = QSize(1025, 740);
    TfrmZoom other;
    other.setWorkArea([] { return QSize(640, 480); });
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    zoom.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&zoom));
    EXPECT_EQ(zoom.frameGeometry(), QRect(QPoint(0, 0), workArea));
    EXPECT_EQ(zoom.btnClose->geometry(), QRect(472, 667, 80, 25));
}

// Full preview shows edtFilename's target in its own sandboxed browser over
// the screen's work area, and Close Preview ends it.  With nothing selected
// the field is empty, and the full preview shows what the main preview
// shows: the start page.
TEST_F(ZoomLayoutTest, FullPreviewShowsThePreviewTargetUntilClosed)
{
    auto window = makeWindow();
    window->show();
    const QString page = window->state().workingFolder + QStringLiteral("/Flavor.htm");
    writeBytes(page, "<html><body>Summer</body></html>");
    writeBytes(window->state().programFolder + QStringLiteral("Preview.htm"), "<html><body>Start</body></html>");

    for (const QString &target : {page, QString()}) {
        SCOPED_TRACE(target.toStdString());
        window->edtFilename->setText(target);
        bool shown = false;
        QUrl url;
        QStringList sandboxFolders;
        QRect frame;
        onModal<TfrmZoom>([&](TfrmZoom *zoom) {
            shown = true;
            EXPECT_EQ(zoom->parentWidget(), window.get());
            // Its activation has run once the work area's size is applied.
            const QSize workArea = QGuiApplication::primaryScreen()->availableGeometry().size();
            EXPECT_TRUE(QTest::qWaitFor([&] { return zoom->frameGeometry().size() == workArea; }));
            url = zoom->ZoomedContentPanel->url();
            frame = zoom->frameGeometry();
            if (auto *preview = qobject_cast<content::PreviewPage *>(zoom->ZoomedContentPanel->page()))
                sandboxFolders = preview->guard().folders();
            QTest::mouseClick(zoom->btnClose, Qt::LeftButton);
        });
        QTest::mouseClick(window->btnZoom, Qt::LeftButton);

        EXPECT_TRUE(shown);
        const QString expected = target.isEmpty() ? window->state().programFolder + QStringLiteral("Preview.htm") : target;
        EXPECT_EQ(url.toLocalFile(), expected) << url.toString().toStdString();
        EXPECT_EQ(frame, QRect(QPoint(0, 0), QGuiApplication::primaryScreen()->availableGeometry().size()));
        EXPECT_EQ(sandboxFolders, QStringList({window->state().workingFolder, window->state().programFolder}));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(window->findChildren<TfrmZoom *>().isEmpty()) << "each showing gets a fresh window";
    }
}

// The full preview follows the user's word on package scripts, as the main
// preview does: a page's script runs there exactly when Scripts is "Yes".
TEST_F(ZoomLayoutTest, FullPreviewRunsScriptsExactlyWhenTheSettingSaysSo)
{
    for (const bool scripts : {false, true}) {
        SCOPED_TRACE(scripts);
        {
            auto first = makeWindow(); // makes the settings file
        }
        platform::ProfileFile(settingsFolder() + "/Qbx.ini").writeString("Preview", "Scripts", scripts ? "Yes" : "No");
        auto window = makeWindow();
        ASSERT_EQ(window->state().previewScripts, scripts);
        window->show();
        const QString page = window->state().workingFolder + QStringLiteral("/Flavor.htm");
        writeBytes(page, "<html><head><title>static</title></head><body>"
                         "<script>document.title = 'scripted';</script></body></html>");
        window->edtFilename->setText(page);
        QString title;
        bool sandboxSaysScripts = !scripts;
        onModal<TfrmZoom>([&](TfrmZoom *zoom) {
            QWebEngineView *view = zoom->ZoomedContentPanel;
            // An inline script runs while the page is parsed, so once the page
            // has loaded its title is the one it keeps.
            const bool loaded = QTest::qWaitFor(
                [&] {
                    return view->url().toLocalFile() == page && !view->page()->isLoading()
                           && (view->title() == u"scripted" || view->title() == u"static");
                },
                20000);
            EXPECT_TRUE(loaded) << view->title().toStdString();
            title = view->title();
            if (const content::PreviewSandbox *sandbox = content::PreviewSandbox::of(*view))
                sandboxSaysScripts = sandbox->scriptsEnabled();
            QTest::mouseClick(zoom->btnClose, Qt::LeftButton);
        });
        QTest::mouseClick(window->btnZoom, Qt::LeftButton);
        EXPECT_EQ(sandboxSaysScripts, scripts);
        EXPECT_EQ(title, scripts ? QStringLiteral("scripted") : QStringLiteral("static"));
    }
}

} // namespace
