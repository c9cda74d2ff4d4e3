/*
 * Fences the preview browser in: the page's profile hands its requests to a guard, which blocks
 * those whose URL does not resolve into one of the folders it holds. A page makes its profile and
 * guard together and answers script dialogs itself. configurePreview must come first, since it
 * installs that page; setPreviewFolders then only swaps the guard's list. navigatePreview checks
 * nothing, because the guard judges the request that follows.
 */
#include "content/previewsandbox.h"

#include <QFileInfo>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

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

// `path` must already be resolved; only `folder` is resolved here. A folder that cannot be
// resolved contains nothing.
bool isInside(const QString &path, const QString &folder)
{
    const QString root = resolvedLocalPath(folder);
    if (root.isEmpty())
        return false;
    if (path == root)
        return true;
    // The slash keeps siblings out: with root /tmp/work, /tmp/work2/a.htm starts with the root but
    // not with /tmp/work/. The root "/" already ends in one, and a second would match nothing.
    return path.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

// The working folder may be empty, as it is by default in configurePreview; such an entry names no
// folder to allow.
QStringList nonEmpty(const QStringList &folders)
{
    QStringList result;
    for (const QString &folder : folders) {
        if (!folder.isEmpty())
            result << folder;
    }
    return result;
}

void applySandboxSettings(QWebEngineSettings &settings)
{
    settings.setAttribute(QWebEngineSettings::JavascriptEnabled, true);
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
    settings.setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
}

} // namespace

bool isAllowedPreviewUrl(const QUrl &url, const QStringList &folders)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"data" || scheme == u"blob")
        return true;
    if (!url.isLocalFile() || !url.host().isEmpty())
        return false;
    const QString path = resolvedLocalPath(url.toLocalFile());
    if (path.isEmpty())
        return false;
    for (const QString &folder : folders) {
        if (isInside(path, folder))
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

// The base class needs the profile before the body runs, so it is made here and passed on. Having
// no storage name is what makes it off the record.
PreviewPage::PreviewPage(QObject *parent)
    : PreviewPage(new QWebEngineProfile, parent)
{
}

PreviewPage::PreviewPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_guard(new PreviewRequestGuard(profile))
{
    // The profile must outlive the page's engine side; as the page's child it
    // is destroyed only after the page's own destructor has run.
    profile->setParent(this);
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    // The guard's list is still empty here, so until setFolders is called only data: and blob:
    // URLs get through.
    profile->setUrlRequestInterceptor(m_guard);
    applySandboxSettings(*settings());
}

void PreviewPage::javaScriptAlert(const QUrl &, const QString &)
{
}

bool PreviewPage::javaScriptConfirm(const QUrl &, const QString &)
{
    // The same answer as Cancel, given at once.
    return false;
}

bool PreviewPage::javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *)
{
    return false;
}

void configurePreview(QWebEngineView &view, const QString &programFolder, const QString &workingFolder)
{
    auto *page = new PreviewPage(&view);
    page->guard().setFolders(nonEmpty({workingFolder, programFolder}));
    view.setPage(page);
}

void setPreviewFolders(QWebEngineView &view, const QString &programFolder, const QString &workingFolder)
{
    auto *page = qobject_cast<PreviewPage *>(view.page());
    Q_ASSERT(page); // configurePreview comes first
    // Where assertions are compiled out, a view without a PreviewPage is left unchanged.
    if (page)
        page->guard().setFolders(nonEmpty({workingFolder, programFolder}));
}

void navigatePreview(QWebEngineView &view, const QString &localFile)
{
    view.setUrl(QUrl::fromLocalFile(localFile));
}

} // namespace content
