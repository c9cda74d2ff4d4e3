#pragma once
// The preview browser's sandbox.  Package pages are untrusted: the preview may
// read local files in the working folder and the program folder only, and no
// request of any other kind (http, https, ws, file:// elsewhere) leaves it.
// Scripts run inside that fence; their alert, confirm and prompt are answered
// by the page itself, since a modal box raised by a page would hold up the
// window.
#include <QString>
#include <QStringList>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

class QUrl;
class QWebEngineProfile;
class QWebEngineView;

namespace content {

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
// guard, so nothing a package page stores or sets outlives the page and the
// default profile of the process stays untouched.
class PreviewPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit PreviewPage(QObject *parent = nullptr);

    PreviewRequestGuard &guard() { return *m_guard; }

protected:
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;

private:
    PreviewPage(QWebEngineProfile *profile, QObject *parent);

    PreviewRequestGuard *m_guard = nullptr;
};

// Gives `view` a sandboxed PreviewPage that may read the given folders.  The
// window calls it once, when it is created; the folders may change later.
void configurePreview(QWebEngineView &view, const QString &programFolder, const QString &workingFolder = {});

// Changes the folders whose files the view's sandbox may read.
void setPreviewFolders(QWebEngineView &view, const QString &programFolder, const QString &workingFolder);

// Shows a local file (or folder) in the view; one that does not exist shows
// the engine's own error page.
void navigatePreview(QWebEngineView &view, const QString &localFile);

} // namespace content
