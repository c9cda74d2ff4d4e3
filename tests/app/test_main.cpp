// The GUI tests need one application object for the whole run, made before
// any test and with the settings of the real program.
#include "app/startup/quillboxapplication.h"

#include "content/view/previewsandbox.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    content::preparePreviewEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QuillboxApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
