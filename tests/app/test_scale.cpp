// The windows at the scale factor this run was started with (QT_SCALE_FACTOR,
// which Qt reads only when the application object is made, so each factor is
// a run of its own) on a private 1280 x 1024 X server: every control lies
// inside the screen's available area and inside its window.
#include "app/startup/quillboxapplication.h"
#include "apptestsupport.h"
#include "privatexserver.h"

#include "app/widgets/radiogroup.h"
#include "app/windows/formscale.h"
#include "app/windows/UnitMessage.h"
#include "app/windows/UnitWarning.h"

#include "content/view/previewsandbox.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <memory>

namespace {

using ScaleTest = AppTest;

// Once shown, the window is fitted again with its frame known.
void showSettled(QWidget *window)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(400);
}

void expectInsideScreen(QWidget *window)
{
    SCOPED_TRACE(window->objectName().toStdString());
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << "frame " << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " in "
        << available.width() << "x" << available.height();
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (control->window() != window || !control->isVisible() || control->objectName().isEmpty())
            continue;
        SCOPED_TRACE(control->objectName().toStdString());
        const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
        EXPECT_TRUE(window->rect().contains(place));
        EXPECT_TRUE(available.contains(QRect(control->mapToGlobal(QPoint(0, 0)), control->size())));
    }
}

TEST_F(ScaleTest, EveryControlLiesInsideTheAvailableScreen)
{
    const double screenFactor = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    auto window = makeWindow();
    showSettled(window.get());
    expectInsideScreen(window.get());
    // At 2 the 1280 x 1024 screen holds 640 x 512 of the design's pixels:
    // the layout shrinks; at 1 and 1.5 it keeps its designed size.
    if (screenFactor >= 2) {
        EXPECT_LT(formScale(window.get()), 1.0);
    } else {
        EXPECT_DOUBLE_EQ(formScale(window.get()), 1.0);
        EXPECT_EQ(window->size(), QSize(700, 580));
    }

    TfrmWarning warning(window.get(), [] { return false; });
    showSettled(&warning);
    expectInsideScreen(&warning);

    TfrmMessage message(window.get(), services());
    showSettled(&message);
    expectInsideScreen(&message);
}

// A desktop set to a 14 pt font: the form's font and layout grow with it,
// as far as the screen allows.
TEST_F(ScaleTest, TheFormFollowsTheDesktopFontSize)
{
    const QFont desktop = QApplication::font();
    QFont large = desktop;
    large.setPointSizeF(14);
    QApplication::setFont(large);
    auto window = makeWindow();
    showSettled(window.get());
    const double factor = formScale(window.get());
    const QSize available = window->screen()->availableGeometry().size();
    EXPECT_NEAR(factor, formScaleFor({700, 580}, {}, available, 14), 0.005);
    EXPECT_GT(factor * 700, 0.9 * std::min(available.width() * 1.0, 700 * 14 / 9.0));
    EXPECT_NEAR(window->font().pointSizeF(), 8 * factor, 0.01);
    EXPECT_NEAR(window->Label1->font().pointSizeF(), 8 * factor, 0.01);
    EXPECT_NEAR(window->btnSelect->font().pointSizeF(), 8 * factor, 0.01);
    expectInsideScreen(window.get());
    window.reset();
    QApplication::setFont(desktop);
}

// Qt's own dialogs follow the desktop's font, not the form scale: one that
// would reach past the screen is made smaller and moved inside.
TEST_F(ScaleTest, QtsOwnDialogsAreKeptOnScreen)
{
    const QFont desktop = QApplication::font();
    QFont large = desktop;
    large.setPointSizeF(20);
    QApplication::setFont(large);
    auto window = makeWindow();
    showSettled(window.get());
    QFileDialog *dialog = window->contentDialog();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QTest::qWait(300);
    const QRect available = dialog->screen()->availableGeometry();
    const QSize least = dialog->minimumSizeHint().expandedTo(dialog->minimumSize());
    if (least.width() <= available.width() && least.height() <= available.height()) {
        EXPECT_TRUE(available.contains(dialog->frameGeometry()));
    } else {
        EXPECT_TRUE(available.contains(dialog->frameGeometry().topLeft()));
    }
    dialog->hide();
    window.reset();
    QApplication::setFont(desktop);
}

} // namespace

int main(int argc, char **argv)
{
    PrivateXServer server;
    if (!server.running()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(server.display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    content::preparePreviewEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int result = 0;
    {
        QuillboxApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
