// The windows on a real X server: a private Xvfb with no window manager,
// started before the application object so that Qt's xcb platform connects
// to it.  Without Xvfb the program runs offscreen and its tests skip.
#include "app/startup/quillboxapplication.h"
#include "privatexserver.h"

#include "content/view/previewsandbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

bool onlyListing(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    std::unique_ptr<PrivateXServer> server;
    if (!onlyListing(argc, argv))
        server = std::make_unique<PrivateXServer>();
    if (server && server->running()) {
        qputenv("DISPLAY", QByteArray::fromStdString(server->display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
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
