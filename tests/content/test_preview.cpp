// The preview's sandbox, with the real web engine: a hostile package page may
// run its scripts but reaches nothing beyond the working and program folders.
#include "fixturefiles.h"

#include "content/exportpackage.h"
#include "content/kinds.h"
#include "content/view/contentdialog.h"
#include "content/unpackrecord.h"
#include "content/view/previewsandbox.h"

#include <QApplication>
#include <functional>
#include <QImage>
#include <QProcess>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <optional>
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

// After a Select, sub-folders give the page only the files that Select
// wrote: what an earlier package left there is not this page's to read.
TEST_F(PreviewFolders, AfterASelectASubFolderGivesOnlyThatSelectsFiles)
{
    QDir().mkpath(m_working + "/leftover");
    QDir().mkpath(m_working + "/images");
    writeBytes(m_working + "/leftover/secretA.txt", "an earlier package's");
    writeBytes(m_working + "/images/a.gif", "GIF89a");
    ASSERT_TRUE(recordUnpacking(m_working, {"inner.htm", "images/a.gif"}, {}));
    const struct { QUrl url; bool allowed; } rows[] = {
        {local(m_working + "/inner.htm"), true},
        {local(m_working + "/images/a.gif"), true},
        {local(m_working + "/leftover/secretA.txt"), false},
        {local(m_working + "/images/b.gif"), false},
        {local(m_program + "Preview.htm"), true},
        // Judged by its text alone: never looked up.
        {local("/net/host/share/x.png"), false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(isAllowedPreviewUrl(row.url, folders()), row.allowed) << row.url.toString().toStdString();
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

    // Shows `path` and answers whether it loaded; a load that ends on any
    // other page (a note that took its place) does not count.
    bool load(const QString &path, int timeoutMs = 30000)
    {
        const QUrl target = QUrl::fromLocalFile(path);
        std::optional<bool> loaded;
        const auto connection = QObject::connect(&m_view, &QWebEngineView::loadFinished, [&](bool ok) {
            if (m_view.url() == target)
                loaded = ok;
        });
        navigatePreview(m_view, path);
        const bool finished = QTest::qWaitFor([&] { return loaded.has_value(); }, timeoutMs);
        QObject::disconnect(connection);
        return finished && *loaded;
    }

    // In the page's own world by default, where its scripts keep their
    // results; the application's world runs even with the page's scripts off.
    QVariant evaluate(const QString &script, quint32 world = QWebEngineScript::MainWorld)
    {
        QVariant result;
        bool done = false;
        m_view.page()->runJavaScript(script, world, [&](const QVariant &value) {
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

    QString bodyText()
    {
        return evaluate("document.body ? document.body.innerText : ''", QWebEngineScript::ApplicationWorld)
            .toString()
            .trimmed();
    }

    QWebEngineView m_view;
};

} // namespace

TEST_F(SandboxedView, AHostilePageLoadsButNothingLeavesTheView)
{
    setPreviewScripts(m_view, true);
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

// The program's own page may ask for the program's actions through its
// links; a package page with the very same links asks for nothing, and its
// scripts cannot click the own page's links for it, since each page is shown
// on a page object of its own.  A move within the package page after the
// refused link shows the link was taken up and passed over, not lost.
TEST_F(SandboxedView, OnlyTheProgramsOwnPageMayAskForTheProgramsActions)
{
    setPreviewScripts(m_view, true);
    QSignalSpy actions(PreviewSandbox::of(m_view), &PreviewSandbox::ownPageAction);
    const QString links = R"(<a id="undo" href="quillbox:undo">undo</a> <a id="caps" href="QUILLBOX:copy-path">copy</a>
<a id="here" href="#here">here</a>)";
    writeBytes(m_working + "/Flavor.htm", ("<html><body>" + links + "</body></html>").toUtf8());
    const auto click = [&](const char *id) {
        evaluate(QString("document.getElementById('%1').click()").arg(id), QWebEngineScript::ApplicationWorld);
    };

    ASSERT_TRUE(load(m_working + "/Flavor.htm"));
    click("undo");
    click("caps");
    click("here");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.url().fragment() == "here"; }, 30000));
    EXPECT_EQ(actions.count(), 0) << "a package page asked for an action";
    EXPECT_EQ(m_view.url().adjusted(QUrl::RemoveFragment), QUrl::fromLocalFile(m_working + "/Flavor.htm"));

    // The same page of the program's, shown without a script of the
    // program's, is not taken for its own either.
    ASSERT_TRUE(load(m_program + "Preview.htm"));
    evaluate("document.body.innerHTML = '" + QString(links).replace('\n', ' ') + "'", QWebEngineScript::ApplicationWorld);
    click("undo");
    click("here");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.url().fragment() == "here"; }, 30000));
    EXPECT_EQ(actions.count(), 0);

    navigateOwnPage(m_view, m_program + "Preview.htm",
                    "document.body.innerHTML = '" + QString(links).replace('\n', ' ') + "'");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return evaluate("!!document.getElementById('undo')", QWebEngineScript::ApplicationWorld).toBool();
    }, 30000));
    click("undo");
    click("caps");
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions.count() == 2; }, 30000));
    EXPECT_EQ(actions.at(0).at(0).toString(), "undo");
    EXPECT_EQ(actions.at(1).at(0).toString(), "copy-path");
    EXPECT_EQ(m_view.url(), QUrl::fromLocalFile(m_program + "Preview.htm")) << "an action is no place to go";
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

// With scripts on, a click is all a page needs for a file chooser, the
// clipboard or leaving itself.  None of it happens: no dialog comes up, the
// clipboard keeps what the user put there, and the page stays shown after
// a link, a refresh or a form that leads away (the page marks, from a timer,
// that it is still there).  A move within the page still works.
TEST_F(SandboxedView, APageOpensNoChooserWritesNoClipboardAndStaysShown)
{
    setPreviewScripts(m_view, true);
    m_view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    QGuiApplication::clipboard()->setText("the user's own");
    writeBytes(m_working + "/chooser.htm", R"(<html><body style="margin:0">
<input type="file" id="file" style="position:absolute;left:0;top:0;width:300px;height:100px">
<p id="text">SECRET</p>
<script>
document.getElementById('file').addEventListener('click', function () {
  var range = document.createRange();
  range.selectNodeContents(document.getElementById('text'));
  getSelection().removeAllRanges(); getSelection().addRange(range);
  window.copied = document.execCommand('copy');
  if (navigator.clipboard) navigator.clipboard.writeText('SECRET').catch(function () {});
  window.clicked = 'yes';
});
</script></body></html>)");
    ASSERT_TRUE(load(m_working + "/chooser.htm"));
    QWidget *surface = m_view.focusProxy() ? m_view.focusProxy() : &m_view;
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitFor([&] { return evaluate("window.clicked || ''").toString() == "yes"; }, 10000));
    EXPECT_EQ(evaluate("window.copied").toBool(), false);
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QFileDialog *>(widget) && widget->isVisible()) << "a file chooser came up";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's own");

    const struct { const char *why; QByteArray away; } rows[] = {
        {"a link", "<a id='go' href='file:///etc/passwd'>x</a><script>document.getElementById('go').click()</script>"},
        {"a refresh", "<meta http-equiv='refresh' content='0;url=https://example.com/'>"},
        {"a form", "<form id='f' action='file:///etc/hostname'></form><script>document.getElementById('f').submit()</script>"},
        {"a script", "<script>location.href = 'data:text/html,away'</script>"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.why);
        writeBytes(m_working + "/away.htm", "<html><head><script>setTimeout(function () { window.stayed = 'yes'; }, "
                                            "500)</script></head><body><p>STAYED</p>" + row.away + "</body></html>");
        // The refused navigation may end the load as not finished; the page
        // is what counts.
        load(m_working + "/away.htm");
        EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate("window.stayed || ''").toString() == "yes"; }, 10000))
            << m_view.url().toString().toStdString() << " / " << bodyText().toStdString();
        EXPECT_EQ(m_view.url(), QUrl::fromLocalFile(m_working + "/away.htm"));
    }

    writeBytes(m_working + "/within.htm", "<html><body><a id='go' href='#end'>x</a><p id='end'>end</p>"
                                          "<script>document.getElementById('go').click()</script></body></html>");
    navigatePreview(m_view, m_working + "/within.htm");
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_view.url().fragment() == "end"; }, 10000));
}

TEST_F(SandboxedView, PackageScriptsRunOnlyWhenTurnedOn)
{
    writeBytes(m_working + "/Flavor.htm",
               "<html><body><p id='p'>static</p>"
               "<script>document.getElementById('p').textContent = 'scripted';</script></body></html>");
    const struct { bool turnedOn; const char *shown; } rows[] = {{false, "static"}, {true, "scripted"}, {false, "static"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.turnedOn);
        setPreviewScripts(m_view, row.turnedOn);
        ASSERT_TRUE(load(m_working + "/Flavor.htm"));
        EXPECT_EQ(bodyText(), row.shown);
    }
}

TEST(PreviewEngine, TheSwitchesAreSetOnceAndKeepTheUsersOwn)
{
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    preparePreviewEngine();
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), flags);
    EXPECT_TRUE(flags.startsWith("--user-flag ")) << flags.toStdString();
    EXPECT_TRUE(flags.contains("--force-webrtc-ip-handling-policy=disable_non_proxied_udp"));
}

// WebRTC opens its own sockets, past the request guard: STUN and TURN over
// UDP, TURN over TCP.  A page with its scripts on names servers on the
// loopback (it could name any host); none of them may hear from it.
TEST_F(SandboxedView, WebRtcReachesNoServerAPageNames)
{
    setPreviewScripts(m_view, true);
    QUdpSocket udp;
    ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, 0));
    int datagrams = 0;
    QObject::connect(&udp, &QUdpSocket::readyRead, [&] {
        while (udp.hasPendingDatagrams()) {
            udp.receiveDatagram();
            ++datagrams;
        }
    });
    CountingServer tcp;
    ASSERT_TRUE(tcp.listening());
    const QString page = QString(R"(<html><body><script>
window.state = 'started';
try {
  var pc = new RTCPeerConnection({iceServers: [{urls: 'stun:127.0.0.1:%1'},
      {urls: ['turn:127.0.0.1:%1?transport=udp', 'turn:127.0.0.1:%2?transport=tcp'],
       username: 'u', credential: 'p'}]});
  pc.createDataChannel('x');
  pc.onicegatheringstatechange = function(){ window.state = pc.iceGatheringState; };
  pc.createOffer().then(function(o){ return pc.setLocalDescription(o); })
    .then(function(){}, function(e){ window.state = 'failed ' + e; });
} catch (e) { window.state = 'failed ' + e; }
</script></body></html>)")
                             .arg(udp.localPort())
                             .arg(tcp.port());
    writeBytes(m_working + "/Flavor.htm", page.toUtf8());
    ASSERT_TRUE(load(m_working + "/Flavor.htm"));

    // Gathering ends once every server has been tried (or refused).
    EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate("window.state").toString() == "complete"; }, 30000))
        << evaluate("window.state").toString().toStdString();
    QTest::qWait(500); // let any straggler arrive before counting
    EXPECT_EQ(datagrams, 0);
    EXPECT_EQ(tcp.connections(), 0);
}

namespace {

// The pid's process has gone (or is only waiting to be reaped).
bool processGone(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) == "Z";
}

} // namespace

// A page whose script never ends pins its renderer.  The next Select's page
// must not wait for it.
TEST_F(SandboxedView, ABusyPageDoesNotHoldUpTheNextOne)
{
    setPreviewScripts(m_view, true);
    writeBytes(m_working + "/busy.htm", "<html><body>BUSY<script>for(;;){}</script></body></html>");
    navigatePreview(m_view, m_working + "/busy.htm");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.page()->renderProcessPid() != 0; }, 10000));
    QTest::qWait(500); // the script is spinning by now
    ASSERT_TRUE(load(m_working + "/inner.htm", 5000)) << "the page after a busy one was not shown within 5 s";
    EXPECT_EQ(bodyText(), "INNER-OK");
}

// A page that stops answering, while it loads or later, is replaced by a
// note after a few seconds, and its renderer ends with it.
TEST_F(SandboxedView, APageThatStopsAnsweringIsStopped)
{
    // Nested far beyond any page: laying it out keeps a renderer busy for
    // tens of seconds, scripts or none.
    const QByteArray deep = "<html><body>" + QByteArray("<div>").repeated(400000) + "DEEP</body></html>";
    const struct { const char *why; QByteArray page; bool scripts; } rows[] = {
        {"busy while loading", "<html><body><script>for(;;){}</script></body></html>", true},
        {"busy after loading", "<html><body>LATE<script>setTimeout(function(){ for(;;){} }, 1500);</script></body></html>", true},
        {"too deep to lay out, scripts off", deep, false},
    };
    PreviewSandbox *sandbox = PreviewSandbox::of(m_view);
    ASSERT_NE(sandbox, nullptr);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.why);
        setPreviewScripts(m_view, row.scripts);
        writeBytes(m_working + "/busy.htm", row.page);
        QSignalSpy stopped(sandbox, &PreviewSandbox::pageStopped);
        navigatePreview(m_view, m_working + "/busy.htm");
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.page()->renderProcessPid() != 0; }, 10000));
        const qint64 renderer = m_view.page()->renderProcessPid();
        ASSERT_TRUE(stopped.wait(PreviewSandbox::stallMs + 10000));
        EXPECT_EQ(stopped.first().at(0).toUrl(), QUrl::fromLocalFile(m_working + "/busy.htm"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_view.page()->url().scheme() == "data" && !m_view.page()->isLoading(); }, 10000));
        EXPECT_EQ(bodyText(), stoppedPageText);
        EXPECT_TRUE(QTest::qWaitFor([&] { return processGone(renderer); }, 10000)) << "the busy renderer still runs";
    }
}

// A normal page with scripts on keeps answering; the watch leaves it be.
TEST_F(SandboxedView, AResponsivePageStays)
{
    setPreviewScripts(m_view, true);
    writeBytes(m_working + "/Flavor.htm", "<html><body>CALM<script>setInterval(function(){}, 100);</script></body></html>");
    QSignalSpy stopped(PreviewSandbox::of(m_view), &PreviewSandbox::pageStopped);
    ASSERT_TRUE(load(m_working + "/Flavor.htm"));
    QTest::qWait(PreviewSandbox::stallMs + 2000);
    EXPECT_EQ(stopped.count(), 0);
    EXPECT_EQ(bodyText(), "CALM");
}

// The open dialog, as Select uses it: it starts where it is told and takes a
// typed name of a file that does not exist, for Select to answer.
// What a person sees of a page: drawn whole, once every picture it names is
// decoded.  A probe in the application's world decodes them and then adds
// two marker pixels; the first grab showing the marker shows the whole page,
// and the marker takes its neighbour's colour again.
QImage drawnWhole(QWebEngineView &view, const std::function<QVariant(const QString &)> &evaluate)
{
    const QString probe = QStringLiteral(R"js((() => {
  if (document.readyState !== 'complete') return false;
  if (window.drawnMarker !== undefined) return window.drawnMarker;
  window.drawnMarker = false;
  const urls = new Set();
  for (const image of document.images) if (image.src) urls.add(image.src);
  for (const element of document.querySelectorAll('*'))
    for (const match of getComputedStyle(element).backgroundImage.matchAll(/url\("?(.*?)"?\)/g)) urls.add(match[1]);
  Promise.all(Array.from(urls, url => { const i = new Image(); i.src = url; return i.decode().catch(() => {}); }))
    .then(() => {
      const x = document.documentElement.clientWidth - 2, y = document.documentElement.clientHeight - 1;
      for (const [dx, colour] of [[0, '#00ff01'], [1, '#fe01ff']]) {
        const pixel = document.createElement('div');
        pixel.style.cssText = `position:fixed;left:${x + dx}px;top:${y}px;width:1px;height:1px;background:${colour};z-index:2147483647`;
        document.documentElement.appendChild(pixel);
      }
      window.drawnMarker = [x, y];
    });
  return false;
})())js");
    QPoint marker;
    if (!QTest::qWaitFor([&] {
            const QVariantList place = evaluate(probe).toList();
            if (place.size() == 2)
                marker = QPoint(place[0].toInt(), place[1].toInt());
            return place.size() == 2;
        }, 30000))
        return {};
    QImage picture;
    if (!QTest::qWaitFor([&] {
            picture = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
            return picture.rect().contains(marker + QPoint(1, 0)) && picture.pixel(marker) == qRgb(0x00, 0xff, 0x01)
                && picture.pixel(marker + QPoint(1, 0)) == qRgb(0xfe, 0x01, 0xff);
        }, 30000))
        return {};
    const QRgb beside = picture.pixel(marker - QPoint(1, 0));
    picture.setPixel(marker, beside);
    picture.setPixel(marker + QPoint(1, 0), beside);
    return picture;
}

// The share of pixels whose colour differs by more than a person notices in
// one channel (32 of 255).
double differingShare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = lineA[x], q = lineB[x];
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) > 32)
                ++differing;
        }
    }
    return double(differing) / (double(a.width()) * a.height());
}

// A letter exported as a web page looks as the preview shows the package:
// each sample letter and e-card drawn from its own page and from its export,
// in the same view at the same size, differs in at most 1 % of its pixels
// (a difference a person would see: 32 of 255 in a colour).
TEST_F(SandboxedView, AnExportedPageLooksAsThePackagesOwn)
{
    const QString samples = QStringLiteral(QUILLBOX_SHARED_DIR "/samples");
    if (!QFileInfo::exists(samples + "/manifest.json"))
        GTEST_SKIP() << "no shared sample packages";
    m_view.resize(650, 353); // the window's preview
    m_view.show();
    int compared = 0;
    for (const QString &relative : QDir(samples).entryList({"*"}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (relative != u"Letter" && relative != u"Ecard")
            continue;
        for (const QString &name : QDir(samples + u'/' + relative).entryList({"*.imf"}, QDir::Files)) {
            SCOPED_TRACE((relative + u'/' + name).toStdString());
            const QString unpacked = m_working + QStringLiteral("/pkg%1").arg(compared);
            const QString out = m_working + QStringLiteral("/out%1").arg(compared);
            QDir().mkpath(unpacked);
            QDir().mkpath(out);
            QProcess cabextract;
            cabextract.start(QStringLiteral("cabextract"), {"-q", "-d", unpacked, samples + u'/' + relative + u'/' + name});
            ASSERT_TRUE(cabextract.waitForFinished(30000));
            content::ExportRequest request;
            request.kind = relative == u"Letter" ? content::kindLetter : content::kindEcard;
            request.packageFolder = unpacked;
            request.targetFolder = out;
            request.title = name;
            const content::ExportResult exported = content::exportPackage(request);
            ASSERT_TRUE(exported.exported) << exported.error.toStdString();

            const auto inApplicationWorld = [this](const QString &script) {
                return evaluate(script, QWebEngineScript::ApplicationWorld);
            };
            ASSERT_TRUE(load(unpacked + QStringLiteral("/Flavor.htm")));
            // The letter as its mail client shows it: a browser shows the
            // text of the client's private markers, which the export leaves
            // out on purpose.
            inApplicationWorld(QStringLiteral(
                "document.querySelectorAll('x-flavor, x-file, x-fcol, x-fdis').forEach(e => e.remove()); true"));
            const QImage own = drawnWhole(m_view, inApplicationWorld);
            ASSERT_TRUE(load(exported.path));
            const QImage export_ = drawnWhole(m_view, inApplicationWorld);
            ASSERT_FALSE(own.isNull());
            ASSERT_EQ(export_.size(), own.size());
            const double share = differingShare(own, export_);
            EXPECT_LE(share, 0.01);
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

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
    // A switch of the user's own, which the preview's must not displace.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--user-flag " + qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
    preparePreviewEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
