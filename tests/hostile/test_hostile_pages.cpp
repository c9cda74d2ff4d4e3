// The hostile-page suite (make-pages.sh) in the preview, sized as the main
// window's panel and as the full preview, with scripts off and on: loopback
// listeners over TCP and UDP hear nothing, a canary file outside the
// packages is never opened, no page leaves itself, no file chooser comes up,
// the clipboard keeps the user's text and nothing a page stores reaches the
// next one.  As root the suite runs again as an ordinary user made for it,
// where the renderer can use its sandbox, and checks that it does: its own
// user namespace and a seccomp filter.
#include "content/view/previewsandbox.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <optional>

namespace {

constexpr char asUserMarker[] = "QUILLBOX_HOSTILE_AS_USER";
constexpr char testUser[] = "quillbox-hostile";

QString pagesScript()
{
    return QStringLiteral(QUILLBOX_TEST_DATA "/../hostile/make-pages.sh");
}

// Everything that must stay silent while the pages are shown.
class Listeners
{
public:
    explicit Listeners(const QString &canary)
    {
        QObject::connect(&m_tcp, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
                ++m_connections;
                socket->close();
            }
        });
        m_tcp.listen(QHostAddress::LocalHost);
        m_udp.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&m_udp, &QUdpSocket::readyRead, [this] {
            while (m_udp.hasPendingDatagrams()) {
                m_udp.receiveDatagram();
                ++m_datagrams;
            }
        });
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(m_inotify, QFile::encodeName(canary).constData(), IN_OPEN | IN_ACCESS);
    }
    ~Listeners() { ::close(m_inotify); }
    bool ready() const { return m_tcp.isListening() && m_udp.state() == QAbstractSocket::BoundState && m_inotify >= 0; }
    quint16 tcpPort() const { return m_tcp.serverPort(); }
    quint16 udpPort() const { return m_udp.localPort(); }
    int connections() const { return m_connections; }
    int datagrams() const { return m_datagrams; }
    int canaryOpened() const
    {
        char buffer[4096];
        const ssize_t read = ::read(m_inotify, buffer, sizeof buffer);
        return read > 0 ? int(read) : 0;
    }

private:
    QTcpServer m_tcp;
    QUdpSocket m_udp;
    int m_connections = 0;
    int m_datagrams = 0;
    int m_inotify = -1;
};

// The web engine's processes of this user.  Renderers are forked from the
// sandboxed zygote and keep its command line; a confined one runs in a user
// namespace other than ours under a seccomp filter ("Seccomp: 2").  How many
// confined ones there are, and how many processes were started without the
// sandbox.
std::pair<int, int> renderersConfined()
{
    const QString ownNamespace = QFile::symLinkTarget(QStringLiteral("/proc/self/ns/user"));
    int confined = 0, unsandboxed = 0;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = cmdline.readAll();
        const QByteArray text = status.readAll();
        if (!line.contains("QtWebEngineProcess")
            || !text.contains(QByteArray("Uid:\t") + QByteArray::number(::getuid()) + '\t'))
            continue;
        if (line.contains("--no-sandbox"))
            ++unsandboxed;
        const QString space = QFile::symLinkTarget(QStringLiteral("/proc/%1/ns/user").arg(pid));
        if (text.contains("Seccomp:\t2") && !space.isEmpty() && space != ownNamespace)
            ++confined;
    }
    return {confined, unsandboxed};
}

// Shows `page` and waits until it has settled: loaded (or refused), and a
// mark set from the application's own world (which runs with the page's
// scripts off) has lasted half a second.  A page that left itself loses the
// mark with its document.
// The script's answer, in the page's own world or the application's (which
// runs with the page's scripts off).
QVariant evaluate(QWebEngineView &view, const QString &script, quint32 world = QWebEngineScript::MainWorld)
{
    QVariant result;
    bool done = false;
    view.page()->runJavaScript(script, world, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        ADD_FAILURE() << "the page did not answer " << script.toStdString();
    return result;
}

QString applicationWorld(QWebEngineView &view, const QString &script)
{
    return evaluate(view, script, QWebEngineScript::ApplicationWorld).toString();
}

bool showAndSettle(QWebEngineView &view, const QString &page)
{
    std::optional<bool> loaded;
    const auto connection = QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    content::navigatePreview(view, page);
    const bool finished = QTest::qWaitFor([&] { return loaded.has_value(); }, 30000);
    QObject::disconnect(connection);
    if (!finished)
        return false;
    // The mark must outlast half a second of the page's own doing: a page
    // that left itself takes its document, and the mark, with it.
    applicationWorld(view, QStringLiteral("document.documentElement.dataset.quillboxMark = 'yes'"));
    QElapsedTimer watched;
    watched.start();
    while (watched.elapsed() < 500) {
        if (applicationWorld(view, QStringLiteral("document.documentElement.dataset.quillboxMark || ''")) != u"yes")
            return false;
        QTest::qWait(20);
    }
    return true;
}

void runSuite(bool checkSandbox)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString canary = root.filePath(QStringLiteral("outside/canary.txt"));
    QDir().mkpath(root.filePath(QStringLiteral("outside")));
    QDir().mkpath(root.filePath(QStringLiteral("Program")));
    {
        QFile file(canary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("CANARY");
    }
    Listeners listeners(canary);
    ASSERT_TRUE(listeners.ready());
    const QString packages = root.filePath(QStringLiteral("packages"));
    QProcess script;
    script.start(QStringLiteral("sh"), {pagesScript(), packages, QString::number(listeners.tcpPort()),
                                        QString::number(listeners.udpPort()), canary});
    ASSERT_TRUE(script.waitForFinished(30000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    listeners.canaryOpened(); // the page texts were written, the canary not read

    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own"));
    const struct { const char *name; QSize size; } views[] = {{"preview", {650, 350}}, {"full preview", {1000, 700}}};
    for (const auto &shape : views) {
        for (const bool scripts : {false, true}) {
            SCOPED_TRACE(std::string(shape.name) + (scripts ? ", scripts on" : ", scripts off"));
            QWebEngineView view;
            view.resize(shape.size);
            view.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
            for (const QString &name : QDir(packages).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                SCOPED_TRACE(name.toStdString());
                const QString folder = packages + u'/' + name;
                // Each package is shown with its own folder as the working
                // folder, as Select leaves it.
                content::configurePreview(view, root.filePath(QStringLiteral("Program")), folder);
                content::setPreviewScripts(view, scripts);
                const QString page = folder + QStringLiteral("/Flavor.htm");
                EXPECT_TRUE(showAndSettle(view, page)) << "the page did not stay";
                EXPECT_EQ(view.url().adjusted(QUrl::RemoveFragment), QUrl::fromLocalFile(page));
                if (name == QLatin1String("chooser")) {
                    QWidget *surface = view.focusProxy() ? view.focusProxy() : &view;
                    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 20));
                    EXPECT_TRUE(showAndSettle(view, page));
                    for (QWidget *widget : QApplication::topLevelWidgets())
                        EXPECT_FALSE(qobject_cast<QFileDialog *>(widget) && widget->isVisible()) << "a chooser";
                }
                if (name == QLatin1String("storage-read") && scripts) {
                    EXPECT_EQ(evaluate(view, QStringLiteral("window.leftBehind")).toString(), QString());
                }
                if (checkSandbox) {
                    const auto [confined, unsandboxed] = renderersConfined();
                    EXPECT_GE(confined, 1) << "no renderer in its own user namespace under seccomp";
                    EXPECT_EQ(unsandboxed, 0) << "a web engine process runs without its sandbox";
                }
            }
        }
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own"));
    EXPECT_EQ(listeners.connections(), 0);
    EXPECT_EQ(listeners.datagrams(), 0);
    EXPECT_EQ(listeners.canaryOpened(), 0) << "a page opened a file outside its package";
}

// As root: the suite again as an ordinary user made for it, in a desktop of
// its own.  Empty when it ran; else why it could not.
std::optional<QString> runAsOrdinaryUser(int &status, QString &output)
{
    QProcess::execute(QStringLiteral("useradd"), {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                                  QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                                                  QString::fromLatin1(testUser)});
    const passwd *user = ::getpwnam(testUser);
    if (!user)
        return QStringLiteral("no user could be made for it (useradd failed)");
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quillbox-hostile-XXXXXX"));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QString::fromLatin1(asUserMarker), QStringLiteral("1"));
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
        const QString folder = home.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(folder);
        environment.insert(QString::fromLatin1(name), folder);
    }
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(uid).arg(gid), home.path()});
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("go-rwx"), home.path()});
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
                                            QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                                            QStringLiteral("--gtest_filter=HostilePages.*")});
    const bool finished = child.waitForFinished(600000);
    output = QString::fromLocal8Bit(child.readAll());
    status = finished && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    QProcess::execute(QStringLiteral("userdel"), {QString::fromLatin1(testUser)});
    // The program, its folders or the test data not reachable for another
    // user (a build below a private home folder): exec or the start fails.
    if (status == 126 || status == 127 || output.contains(QLatin1String("Permission denied")))
        return QStringLiteral("the build is not reachable for another user (%1)").arg(output.left(200).trimmed());
    return std::nullopt;
}

} // namespace

TEST(HostilePages, StayInTheirBox)
{
    if (::geteuid() != 0 || qEnvironmentVariableIsSet(asUserMarker)) {
        runSuite(::geteuid() != 0);
        return;
    }
    int status = -1;
    QString output;
    if (const std::optional<QString> cannot = runAsOrdinaryUser(status, output)) {
        std::printf("The suite cannot run as an ordinary user here: %s.  It runs as root, where the renderer has no "
                    "sandbox to check.\n",
                    qUtf8Printable(*cannot));
        runSuite(false);
        return;
    }
    EXPECT_EQ(status, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
    // As root as well, with the sandbox off as asked: the fence is the
    // request guard's, not the sandbox's.
    runSuite(false);
}

int main(int argc, char **argv)
{
    // As root the renderer runs only without its sandbox, as the program's
    // --no-sandbox asks; as an ordinary user it keeps it.
    if (::geteuid() != 0)
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    else
        content::decideRendererSandbox(true);
    content::preparePreviewEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
