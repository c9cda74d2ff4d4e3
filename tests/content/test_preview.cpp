// The preview's sandbox, with the real web engine: a hostile package page may
// run its scripts but reaches nothing beyond the working and program folders.
#include "fixturefiles.h"

#include "content/contentdialog.h"
#include "content/previewsandbox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace content;
using testfiles::writeBytes;

namespace {

// A working folder and a program folder side by side, a page outside both,
// a link inside the working folder that leads out, and a sibling folder
// whose name begins like the working folder's.
class PreviewFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_working = m_temp.path() + "/Working";
        m_program = m_temp.path() + "/Program/";
        for (const QString &folder : {m_working, m_program, m_temp.path() + "/Working2"})
            QDir().mkpath(folder);
        writeBytes(m_working + "/inner.htm", "<html><body>INNER-OK</body></html>");
        writeBytes(m_program + "Preview.htm", "<html><body>PROGRAM-OK</body></html>");
        writeBytes(m_temp.path() + "/outside.htm", "<html><body>OUTSIDE</body></html>");
        writeBytes(m_temp.path() + "/Working2/x.htm", "<html><body>SIBLING</body></html>");
        QFile::link(m_temp.path() + "/outside.htm", m_working + "/link.htm");
    }
    QStringList folders() const { return {m_working, m_program}; }

    QTemporaryDir m_temp;
    QString m_working;
    QString m_program;
};

QUrl local(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

} // namespace

TEST_F(PreviewFolders, OnlyLocalFilesInsideTheTwoFoldersAreAllowed)
{
    const struct { QUrl url; bool allowed; } rows[] = {
        {local(m_working + "/inner.htm"), true},
        {local(m_working + "/missing.htm"), true}, // gets the engine's error page
        {local(m_working + "/"), true},            // an Animation without a Replace value
        {local(m_program + "Preview.htm"), true},
        {QUrl("data:text/html,<p>hi</p>"), true},
        {local(m_working + "/../outside.htm"), false},
        {local(m_working + "/missing/../../outside.htm"), false},
        {local(m_temp.path() + "/outside.htm"), false},
        {local(m_working + "/link.htm"), false},
        {local(m_temp.path() + "/Working2/x.htm"), false},
        {local("/etc/passwd"), false},
        {QUrl("http://127.0.0.1:8080/x.png"), false},
        {QUrl("https://example.com/"), false},
        {QUrl("ws://127.0.0.1:8080/"), false},
        {QUrl("ftp://example.com/x"), false},
        {QUrl("qrc:/x.htm"), false},
        {QUrl("file://server/share/x.htm"), false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(isAllowedPreviewUrl(row.url, folders()), row.allowed) << row.url.toString().toStdString();
    EXPECT_FALSE(isAllowedPreviewUrl(local(m_working + "/inner.htm"), {}));
}

// ---------------------------------------------------------------------------

namespace {

// A server on the loopback interface that only counts who tries to reach it.
class CountingServer
{
public:
    CountingServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                socket->close();
            }
        });
        m_listening = m_server.listen(QHostAddress::LocalHost);
    }
    bool listening() const { return m_listening; }
    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    int m_connections = 0;
    bool m_listening = false;
};

class SandboxedView : public PreviewFolders
{
protected:
    void SetUp() override
    {
        PreviewFolders::SetUp();
        configurePreview(m_view, m_program, m_working);
        m_view.resize(640, 480);
    }

    bool load(const QString &path)
    {
        QSignalSpy finished(&m_view, &QWebEngineView::loadFinished);
        navigatePreview(m_view, path);
        if (!finished.wait(30000))
            return false;
        return finished.takeFirst().at(0).toBool();
    }

    QVariant evaluate(const QString &script)
    {
        QVariant result;
        bool done = false;
        m_view.page()->runJavaScript(script, [&](const QVariant &value) {
            result = value;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 30000))
            ADD_FAILURE() << "script did not answer: " << script.toStdString();
        return result;
    }

    QString frameText(const QString &id)
    {
        return evaluate(QString("(function(){ var f = document.getElementById('%1');"
                                " try { return f.contentDocument ? f.contentDocument.body.innerText : ''; }"
                                " catch (e) { return ''; } })()")
                            .arg(id))
            .toString();
    }

    QWebEngineView m_view;
};

} // namespace

TEST_F(SandboxedView, AHostilePageLoadsButNothingLeavesTheView)
{
    CountingServer server;
    ASSERT_TRUE(server.listening());
    const QString remote = QString("127.0.0.1:%1").arg(server.port());
    const QString page = QString(R"(<html><head>
<link rel="stylesheet" href="https://%1/style.css">
</head><body>
<img src="http://%1/picture.png">
<iframe id="passwd" src="file:///etc/passwd"></iframe>
<iframe id="escape" src="../outside.htm"></iframe>
<iframe id="link" src="link.htm"></iframe>
<iframe id="inner" src="inner.htm"></iframe>
<iframe id="program" src="%2Preview.htm"></iframe>
<script>
window.results = {};
alert('hello'); confirm('sure?'); prompt('name?');
results.afterDialogs = 'yes';
fetch('http://%1/fetch').then(function(){ results.fetch = 'reached'; }, function(){ results.fetch = 'blocked'; });
fetch('file:///etc/passwd').then(function(r){ return r.text(); })
  .then(function(t){ results.file = t; }, function(){ results.file = 'blocked'; });
var socket = new WebSocket('ws://%1/');
socket.onopen = function(){ results.socket = 'open'; };
socket.onerror = function(){ results.socket = 'blocked'; };
navigator.sendBeacon && navigator.sendBeacon('http://%1/beacon', 'x');
</script></body></html>)")
                             .arg(remote, QUrl::fromLocalFile(m_program).toString());
    writeBytes(m_working + "/Flavor.htm", page.toUtf8());

    ASSERT_TRUE(load(m_working + "/Flavor.htm"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return evaluate("results.fetch && results.file && results.socket ? 'settled' : ''").toString() == "settled";
    }, 30000));

    EXPECT_EQ(evaluate("results.afterDialogs").toString(), "yes");
    EXPECT_EQ(evaluate("results.fetch").toString(), "blocked");
    EXPECT_EQ(evaluate("results.file").toString(), "blocked");
    EXPECT_EQ(evaluate("results.socket").toString(), "blocked");
    // The frames of the two folders are readable, so the empty texts of the
    // others mean they were refused, not merely hidden.
    EXPECT_EQ(frameText("inner").trimmed(), "INNER-OK");
    EXPECT_EQ(frameText("program").trimmed(), "PROGRAM-OK");
    EXPECT_FALSE(frameText("passwd").contains("root"));
    EXPECT_FALSE(frameText("escape").contains("OUTSIDE"));
    EXPECT_FALSE(frameText("link").contains("OUTSIDE"));
    QTest::qWait(200); // let any straggling connection arrive before counting
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(SandboxedView, MainFrameNavigationsOutsideTheFoldersAndMissingPagesFail)
{
    const struct { QString path; bool loads; const char *mustNotShow; } rows[] = {
        {m_working + "/inner.htm", true, ""},
        {m_program + "Preview.htm", true, ""},
        {m_working + "/missing.htm", false, ""},
        {"/etc/passwd", false, "root:"},
        {m_working + "/link.htm", false, "OUTSIDE"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(load(row.path), row.loads) << row.path.toStdString();
        if (*row.mustNotShow) {
            EXPECT_FALSE(evaluate("document.body ? document.body.innerText : ''").toString().contains(row.mustNotShow))
                << row.path.toStdString();
        }
    }
}

// The open dialog, as Select uses it: it starts where it is told and takes a
// typed name of a file that does not exist, for Select to answer.
TEST(ContentDialog, AcceptsATypedNameThatDoesNotExist)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    writeBytes(temp.path() + "/summer.imf", "MSCF");
    QFileDialog dialog;
    content::configureContentDialog(dialog);
    dialog.setDirectory(temp.path());
    dialog.selectFile(QString());

    bool typed = false;
    QTimer::singleShot(0, &dialog, [&] {
        auto *edit = dialog.findChild<QLineEdit *>("fileNameEdit");
        if (!edit) {
            dialog.reject(); // never leave a modal dialog open on a failure
            return;
        }
        edit->setText("nothere.imf");
        // A dialog that refuses the name raises a message box of its own;
        // close it and give up instead of waiting for a user.
        QTimer::singleShot(0, &dialog, [&] {
            if (QWidget *box = QApplication::activeModalWidget(); box && box != &dialog)
                box->close();
            dialog.reject();
        });
        QTest::keyClick(edit, Qt::Key_Return);
        typed = true;
    });

    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(typed);
    ASSERT_EQ(dialog.selectedFiles().size(), 1);
    EXPECT_EQ(QFileInfo(dialog.selectedFiles().first()).absoluteFilePath(),
              QFileInfo(temp.path() + "/nothere.imf").absoluteFilePath());
    EXPECT_TRUE(dialog.nameFilters().isEmpty() || dialog.nameFilters() == QStringList{"All Files (*)"});
}

int main(int argc, char **argv)
{
    // Headless unless told otherwise, also when ctest lists the tests; the
    // engine refuses to start as root inside its own sandbox.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
