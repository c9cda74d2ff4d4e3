#include "content/view/previewsandbox.h"

#include "content/convertreport.h"
#include "content/texts.h"

#include "content/unpackrecord.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <optional>

#include <unistd.h>

namespace content {

namespace {

// The real place a local path names, with links and "../" resolved by the
// file system itself.  A missing file is judged by its existing folder, so a
// missing page inside an allowed folder still gets the engine's error page.
QString resolvedLocalPath(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString name = info.fileName();
    if (name.isEmpty() || name == u"." || name == u"..")
        return QString();
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return QString();
    return folder.canonicalFilePath() + u'/' + name;
}

bool isInside(const QString &path, const QString &folder)
{
    const QString root = resolvedLocalPath(folder);
    if (root.isEmpty())
        return false;
    if (path == root)
        return true;
    return path.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

QStringList nonEmpty(const QStringList &folders)
{
    QStringList result;
    for (const QString &folder : folders) {
        if (!folder.isEmpty())
            result << folder;
    }
    return result;
}

void applySandboxSettings(QWebEngineSettings &settings, bool scriptsEnabled)
{
    settings.setAttribute(QWebEngineSettings::JavascriptEnabled, scriptsEnabled);
    settings.setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings.setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // Pages show pictures from their own folder; the guard keeps every other
    // file out of reach.
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings.setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings.setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings.setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings.setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    settings.setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    settings.setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings.setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    settings.setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings.setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    // A page that is missing (a file that is no cabinet gave none) or
    // refused shows empty, not the engine's error page with a button that
    // only loads the same nothing again.
    settings.setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // A page that finishes loading must not take the keyboard focus from
    // the button that asked for it.
    settings.setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    // Not the fence itself (the engine switches are), but no private address
    // is handed to a page either.
    settings.setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
}

// With scripts on, a page could still put its text on the user's clipboard
// from a click (document.execCommand("copy") needs only the click, not the
// clipboard setting).  The page's own world gets these before any of its
// scripts, in every frame, and cannot take them back.
void denyClipboardWrites(QWebEnginePage &page)
{
    QWebEngineScript script;
    script.setName(QStringLiteral("quillbox-no-clipboard"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QStringLiteral(R"((function () {
  const fixed = (object, name, value) =>
    Object.defineProperty(object, name, {value: value, writable: false, configurable: false});
  const exec = Document.prototype.execCommand;
  fixed(Document.prototype, 'execCommand', function (command, ...rest) {
    const name = String(command).toLowerCase();
    if (name === 'copy' || name === 'cut')
      return false;
    return exec.call(this, command, ...rest);
  });
  if (typeof Clipboard !== 'undefined') {
    const refused = () => Promise.reject(new DOMException('Not allowed', 'NotAllowedError'));
    fixed(Clipboard.prototype, 'writeText', refused);
    fixed(Clipboard.prototype, 'write', refused);
  }
})();)"));
    page.scripts().insert(script);
}

// Answers every request of the program's action scheme with a refusal: an
// action is asked for by a page's navigation, which the page refuses, and
// never fetched.  With a handler the scheme is the engine's own to route.
class RefusingSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

// The engine is started by the first profile; the switches must be in place
// by then.
QWebEngineProfile *newPreviewProfile()
{
    preparePreviewEngine();
    auto *profile = new QWebEngineProfile;
    profile->installUrlSchemeHandler(ownActionScheme, new RefusingSchemeHandler(profile));
    return profile;
}

constexpr int watchIntervalMs = 1000;

} // namespace

const QString stoppedPageText =
    QStringLiteral(QT_TRANSLATE_NOOP("content", "This page was stopped: it did not respond for several seconds."));

void preparePreviewEngine()
{
    // The program's own actions are links of its pages.  Known to the engine,
    // such a link is an ordinary navigation that the page is asked about
    // (and refuses); an unknown scheme would go the way of an outside
    // program's link, which the engine drops without asking.
    static const bool registered = [] {
        QWebEngineUrlScheme scheme(ownActionScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::NoAccessAllowed);
        QWebEngineUrlScheme::registerScheme(scheme);
        return true;
    }();
    Q_UNUSED(registered);
    // The request guard never sees WebRTC, which opens its own sockets.
    // Allowed only through a proxy, and with a proxy at port 0 (where no
    // server can listen) that even loopback addresses must use, it reaches
    // nothing, whatever host a page names and with or without its scripts.
    static const QByteArrayList switches{
        "--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
        "--proxy-server=http://127.0.0.1:0",
        "--proxy-bypass-list=<-loopback>",
    };
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains(switches.first()))
        return;
    // Appended, so ours win over a user's own proxy switches.
    for (const QByteArray &flag : switches)
        flags += (flags.isEmpty() ? "" : " ") + flag;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

namespace {

bool textInside(const QString &path, const QString &root)
{
    if (root.isEmpty())
        return false;
    return path == root || path.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

// The files an unpack record beside `folder` names, case-folded; read again
// only when the record changes.  Requests come on the engine's IO thread.
std::optional<QSet<QString>> recordedFilesOf(const QString &folder)
{
    struct Cached
    {
        QDateTime modified;
        qint64 size = -1;
        QSet<QString> files;
    };
    static QMutex mutex;
    static QHash<QString, Cached> cache;
    const QFileInfo record(unpackRecordPath(folder));
    if (!record.exists())
        return std::nullopt;
    const QMutexLocker lock(&mutex);
    Cached &cached = cache[folder];
    if (cached.modified != record.lastModified() || cached.size != record.size()) {
        cached.modified = record.lastModified();
        cached.size = record.size();
        cached.files.clear();
        for (const QString &file : recordedFiles(folder))
            cached.files.insert(file.toCaseFolded());
    }
    return cached.files;
}

// A folder that a Select unpacked into gives its top-level files (the
// package Select left there) and the files its record names: what earlier
// packages left in sub-folders is not this page's to read.  Any other folder
// (the program's pages, a thumbnailer's private copy) gives all it holds.
bool isOwnFileOf(const QString &path, const QString &folder)
{
    const std::optional<QSet<QString>> recorded = recordedFilesOf(folder);
    if (!recorded)
        return true;
    const QString root = resolvedLocalPath(folder);
    const QString relative = path.mid(root.size() + 1);
    return !relative.contains(u'/') || recorded->contains(relative.toCaseFolded());
}

} // namespace

bool isAllowedPreviewUrl(const QUrl &url, const QStringList &folders)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"data" || scheme == u"blob")
        return true;
    if (!url.isLocalFile() || !url.host().isEmpty())
        return false;
    // Judged from the text first: a page may name any path, and looking at
    // one outside the package ("/net/host/share/x.png") can mount a share or
    // look up a host.  Only a path whose text lies inside an allowed folder
    // is looked up, with its links resolved, and judged again.
    const QString text = QDir::cleanPath(url.toLocalFile());
    if (!QDir::isAbsolutePath(text))
        return false;
    for (const QString &folder : folders) {
        if (!textInside(text, QDir::cleanPath(folder)) && !textInside(text, resolvedLocalPath(folder)))
            continue;
        const QString path = resolvedLocalPath(text);
        if (!path.isEmpty() && isInside(path, folder) && isOwnFileOf(path, folder))
            return true;
    }
    return false;
}

PreviewRequestGuard::PreviewRequestGuard(QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
}

void PreviewRequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!isAllowedPreviewUrl(info.requestUrl(), m_folders))
        info.block(true);
}

PreviewPage::PreviewPage(const QStringList &folders, bool scriptsEnabled, QObject *parent)
    : PreviewPage(newPreviewProfile(), folders, scriptsEnabled, parent)
{
}

PreviewPage::PreviewPage(QWebEngineProfile *profile, const QStringList &folders, bool scriptsEnabled,
                         QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_guard(new PreviewRequestGuard(profile))
{
    // The profile must outlive the page's engine side; as the page's child it
    // is destroyed only after the page's own destructor has run.
    profile->setParent(this);
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setUrlRequestInterceptor(m_guard);
    m_guard->setFolders(folders);
    applySandboxSettings(*settings(), scriptsEnabled);
    if (scriptsEnabled)
        denyClipboardWrites(*this);
}

QStringList PreviewPage::chooseFiles(FileSelectionMode, const QStringList &, const QStringList &)
{
    return {};
}

bool PreviewPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // The program's actions are never a place to go: a link of the program's
    // own page asks for one, and any other page's link to one is refused
    // without a word, so a package page cannot undo or open anything.
    if (url.scheme().compare(QLatin1String(ownActionScheme), Qt::CaseInsensitive) == 0) {
        if (isMainFrame && type == NavigationTypeLinkClicked && showsOwnPage())
            emit ownAction(url.path());
        return false;
    }
    // Frames load under the request guard like any other request.
    if (!isMainFrame)
        return true;
    // The first load of a page is the program's own (each page shows one).
    if (!m_firstLoadTaken && type == NavigationTypeTyped) {
        m_firstLoadTaken = true;
        return true;
    }
    const QUrl shown = this->url();
    if (url.adjusted(QUrl::RemoveFragment) == shown.adjusted(QUrl::RemoveFragment) && type != NavigationTypeFormSubmitted)
        return true;
    if (type == NavigationTypeFormSubmitted)
        return false;
    const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
    const bool page = suffix == u"htm" || suffix == u"html";
    return url.isLocalFile() && page && isAllowedPreviewUrl(url, m_guard->folders());
}

void PreviewPage::javaScriptAlert(const QUrl &, const QString &)
{
}

bool PreviewPage::javaScriptConfirm(const QUrl &, const QString &)
{
    return false;
}

bool PreviewPage::javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *)
{
    return false;
}

PreviewSandbox::PreviewSandbox(QWebEngineView &view)
    : QObject(&view)
    , m_view(view)
{
    setObjectName(QStringLiteral("previewSandbox"));
    m_watch.setInterval(watchIntervalMs);
    connect(&m_watch, &QTimer::timeout, this, &PreviewSandbox::watch);
}

PreviewSandbox::~PreviewSandbox()
{
    // Pages answer their pending script calls while they are destroyed; the
    // answers must still find this object whole.
    m_watch.stop();
    qDeleteAll(findChildren<PreviewPage *>(Qt::FindDirectChildrenOnly));
}

PreviewSandbox *PreviewSandbox::of(const QWebEngineView &view)
{
    return view.findChild<PreviewSandbox *>(QStringLiteral("previewSandbox"), Qt::FindDirectChildrenOnly);
}

void PreviewSandbox::setFolders(const QStringList &folders)
{
    m_folders = folders;
    if (m_page)
        m_page->guard().setFolders(folders);
}

void PreviewSandbox::setScriptsEnabled(bool enabled)
{
    m_scriptsEnabled = enabled;
}

PreviewPage *PreviewSandbox::installFreshPage()
{
    auto *page = new PreviewPage(m_folders, m_scriptsEnabled, this);
    const quint64 generation = ++m_generation;
    connect(page, &QWebEnginePage::loadStarted, this, [this, generation] {
        if (generation != m_generation)
            return;
        m_loading = true;
        m_since.start();
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this, generation] {
        if (generation != m_generation)
            return;
        m_loading = false;
        m_pingPending = false;
        m_since.start();
        runOwnPageScript();
    });
    connect(page, &PreviewPage::ownAction, this, &PreviewSandbox::ownPageAction);
    QPointer<PreviewPage> old = m_page;
    m_page = page;
    m_view.setPage(page);
    // Its renderer goes with it, however busy it is.
    if (old)
        old->deleteLater();
    return page;
}

void PreviewSandbox::showEmptyPage()
{
    m_watch.stop();
    installFreshPage();
    m_loading = false;
    m_pingPending = false;
}

void PreviewSandbox::navigate(const QUrl &url)
{
    navigateOwnPage(url, QString());
}

void PreviewSandbox::navigateOwnPage(const QUrl &url, const QString &script)
{
    m_ownPageScript = script;
    PreviewPage *page = installFreshPage();
    if (!script.isEmpty())
        page->setOwnUrl(url);
    m_loading = true;
    m_pingPending = false;
    m_since.start();
    // Scripts are not all that can pin a renderer: a page of a few hundred
    // thousand nested elements does it with scripts off, so every page is
    // watched.
    m_watch.start();
    page->setUrl(url);
}

void PreviewSandbox::setOwnPageScript(const QString &script)
{
    m_ownPageScript = script;
    if (!m_loading)
        runOwnPageScript();
}

void PreviewSandbox::runOwnPageScript()
{
    if (m_page && !m_ownPageScript.isEmpty() && m_page->showsOwnPage())
        m_page->runJavaScript(m_ownPageScript, QWebEngineScript::ApplicationWorld);
}

// A page that has not finished loading, or once loaded no longer answers a
// trivial script in the application's own world, has pinned its renderer (a
// script that never ends, a layout that never finishes).
void PreviewSandbox::watch()
{
    if (!m_page) {
        m_watch.stop();
        return;
    }
    if (m_loading || m_pingPending) {
        if (m_since.elapsed() > stallMs)
            stopStuckPage();
        return;
    }
    ping();
}

void PreviewSandbox::ping()
{
    m_pingPending = true;
    m_since.start();
    const quint64 generation = m_generation;
    // The application's own world runs even where the page's scripts are
    // off, and shares nothing with them.
    m_page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                          [this, generation](const QVariant &) {
                              if (generation == m_generation)
                                  m_pingPending = false;
                          });
}

void PreviewSandbox::stopStuckPage()
{
    const QUrl url = m_page->requestedUrl();
    m_watch.stop();
    PreviewPage *page = installFreshPage();
    page->setHtml(
        QStringLiteral("<html><body><p>%1</p></body></html>").arg(translated(stoppedPageText).toHtmlEscaped()));
    emit pageStopped(url);
}

namespace {

QStringList previewFolders(const QString &programFolder, const QString &workingFolder)
{
    return nonEmpty({workingFolder, programFolder});
}

PreviewSandbox &sandboxOf(QWebEngineView &view)
{
    PreviewSandbox *sandbox = PreviewSandbox::of(view);
    Q_ASSERT(sandbox); // configurePreview comes first
    if (!sandbox)
        sandbox = new PreviewSandbox(view);
    return *sandbox;
}

} // namespace

void preparePreview(QWebEngineView &view, const QString &programFolder, const QString &workingFolder)
{
    PreviewSandbox *sandbox = PreviewSandbox::of(view);
    if (!sandbox)
        sandbox = new PreviewSandbox(view);
    sandbox->setFolders(previewFolders(programFolder, workingFolder));
}

void configurePreview(QWebEngineView &view, const QString &programFolder, const QString &workingFolder)
{
    preparePreview(view, programFolder, workingFolder);
    sandboxOf(view).showEmptyPage();
}

void setPreviewFolders(QWebEngineView &view, const QString &programFolder, const QString &workingFolder)
{
    sandboxOf(view).setFolders(previewFolders(programFolder, workingFolder));
}

void setPreviewScripts(QWebEngineView &view, bool enabled)
{
    sandboxOf(view).setScriptsEnabled(enabled);
}

void navigatePreview(QWebEngineView &view, const QString &localFile)
{
    sandboxOf(view).navigate(QUrl::fromLocalFile(localFile));
}

void navigateOwnPage(QWebEngineView &view, const QString &localFile, const QString &script)
{
    sandboxOf(view).navigateOwnPage(QUrl::fromLocalFile(localFile), script);
}

} // namespace content
