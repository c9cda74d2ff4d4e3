#pragma once
// The preview browser's sandbox.  Package pages are untrusted: the preview may
// read local files in the working folder and the program folder only, and no
// request of any other kind (http, https, ws, file:// elsewhere) leaves it.
// Their scripts stay off unless the user turns them on; when they run, they
// run inside that fence, WebRTC has no way out that is not proxied (and the
// proxy does not exist), and their alert, confirm and prompt are answered by
// the page itself, since a modal box raised by a page would hold up the
// window.  Each navigation gets a fresh page with a renderer of its own, so a
// page that pins its renderer cannot hold up the next one, and a page whose
// scripts stop it responding is replaced after a few seconds.
#include "content/renderersandbox.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

class QUrl;
class QWebEngineProfile;
class QWebEngineView;

namespace content {

// Adds the engine switches the sandbox relies on to QTWEBENGINE_CHROMIUM_FLAGS
// (keeping what the user put there).  They are read once, when the web engine
// starts, so this must run before the first page or profile is made; the
// program and every test program call it before the application object.
void preparePreviewEngine();

// True when the preview may load `url`: a local file or folder inside one of
// `folders` (compared after links and "../" are resolved), or data: and
// blob: content, which carries its bytes with it and reaches nothing.
bool isAllowedPreviewUrl(const QUrl &url, const QStringList &folders);

// Blocks every request that isAllowedPreviewUrl refuses.
class PreviewRequestGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    explicit PreviewRequestGuard(QObject *parent = nullptr);

    void setFolders(const QStringList &folders) { m_folders = folders; }
    QStringList folders() const { return m_folders; }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    QStringList m_folders;
};

// A page on its own off-the-record profile, which it owns together with the
// guard, so nothing a package page stores or sets outlives the page, the
// default profile of the process stays untouched, and no other page shares
// its renderer.
class PreviewPage : public QWebEnginePage
{
    Q_OBJECT
public:
    PreviewPage(const QStringList &folders, bool scriptsEnabled, QObject *parent = nullptr);

    PreviewRequestGuard &guard() { return *m_guard; }
    // The page at `url` is one of the program's own: its links to the
    // program's actions (convertreport.h) are taken, while it shows `url`.
    void setOwnUrl(const QUrl &url) { m_ownUrl = url; }
    bool showsOwnPage() const { return !m_ownUrl.isEmpty() && url() == m_ownUrl; }

signals:
    // A link of an own page to one of the program's actions was followed.
    void ownAction(const QString &action);

protected:
    // A package page never opens a file chooser: the dialog would be the
    // user's, its answer the page's.
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;
    // The program's own loads, moves within the page (fragments) and the
    // package's own pages; a link, a form or a refresh elsewhere is refused
    // and the page stays shown.
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;

private:
    PreviewPage(QWebEngineProfile *profile, const QStringList &folders, bool scriptsEnabled, QObject *parent);

    PreviewRequestGuard *m_guard = nullptr;
    bool m_firstLoadTaken = false;
    QUrl m_ownUrl;
};

// What a preview view may do, kept with the view (as its child) so that each
// page made for it is set up alike, and the watch over the page it shows.
class PreviewSandbox : public QObject
{
    Q_OBJECT
public:
    // How long a page may go without finishing its load, or without
    // answering once loaded, before it counts as stuck.  A fresh renderer
    // starts with every page, and on a busy machine that alone took more
    // than four seconds: a healthy page must not be taken for a stuck one.
    static constexpr int stallMs = 8000;

    explicit PreviewSandbox(QWebEngineView &view);
    ~PreviewSandbox() override;

    // The sandbox of a view that configurePreview has set up, else null.
    static PreviewSandbox *of(const QWebEngineView &view);

    void setFolders(const QStringList &folders);
    QStringList folders() const { return m_folders; }
    // Takes effect with the next navigation.
    void setScriptsEnabled(bool enabled);
    bool scriptsEnabled() const { return m_scriptsEnabled; }

    // A fresh, empty page, so the view never makes an unguarded one itself.
    void showEmptyPage();
    void navigate(const QUrl &url);
    // Shows one of the program's own pages and, once it has loaded, runs
    // `script` on it in the application's own world; its action links are
    // taken (ownPageAction).
    void navigateOwnPage(const QUrl &url, const QString &script);
    // Runs `script` on the own page shown now, and again whenever it is
    // loaded anew; nothing on any other page.
    void setOwnPageScript(const QString &script);

signals:
    // A link of the program's own page asked for `action`.
    void ownPageAction(const QString &action);
    // A page was stuck and has been replaced by a short note.
    void pageStopped(const QUrl &url);

private:
    PreviewPage *installFreshPage();
    void watch();
    void ping();
    void stopStuckPage();

    QWebEngineView &m_view;
    QPointer<PreviewPage> m_page;
    QStringList m_folders;
    bool m_scriptsEnabled = false;
    void runOwnPageScript();

    QString m_ownPageScript;
    QTimer m_watch;
    QElapsedTimer m_since;
    bool m_loading = false;
    bool m_pingPending = false;
    // Counts the pages made, so an answer from a page already replaced is
    // not taken for one from the page shown now.
    quint64 m_generation = 0;
};

// Text of the note that takes a stuck page's place, as written; it is shown
// translated.
extern const QString stoppedPageText;

// Gives `view` a sandbox and a sandboxed page that may read the given
// folders.  The folders and the scripts switch may change later.  Scripts
// start off.
void configurePreview(QWebEngineView &view, const QString &programFolder, const QString &workingFolder = {});
// The same sandbox without a page: the first navigatePreview makes it, and
// the web engine starts then rather than with the window.  Until then the
// view must stay hidden, or it would make an unguarded page of its own.
void preparePreview(QWebEngineView &view, const QString &programFolder, const QString &workingFolder = {});

// Changes the folders whose files the view's sandbox may read.
void setPreviewFolders(QWebEngineView &view, const QString &programFolder, const QString &workingFolder);

// Lets package pages run their scripts, or not, from the next navigation on.
void setPreviewScripts(QWebEngineView &view, bool enabled);

// Shows a local file (or folder) in the view, on a fresh page; one that does
// not exist shows the engine's own error page.
void navigatePreview(QWebEngineView &view, const QString &localFile);

// Shows one of the program's own pages, filled by `script` once loaded
// (PreviewSandbox::navigateOwnPage).
void navigateOwnPage(QWebEngineView &view, const QString &localFile, const QString &script);

} // namespace content
