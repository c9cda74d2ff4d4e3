#pragma once
// TfrmZoom: the full-screen preview window.  It fills the screen's work area,
// stays on top, has no title-bar buttons and closes only by its own button.
// It stays with the other windows because it shares their gradient and their
// record of the active form; where its controls go is content::zoomLayout.
#include "content/zoompreview.h"

#include <QDialog>
#include <QSize>
#include <functional>

class QPushButton;
class QWebEngineView;
class TGradient;

class TfrmZoom : public QDialog
{
    Q_OBJECT
public:
    // `request` carries the preview target and the folders the preview's
    // sandbox may read, copied from the main window when it is made.
    explicit TfrmZoom(QWidget *owner = nullptr, content::ZoomRequest request = {});

    // The work area the window fills, asked anew at every activation: the
    // primary screen's unless a test sets another.
    void setWorkArea(std::function<QSize()> workArea) { m_workArea = std::move(workArea); }

    void FormActivate();
    void btnCloseClick();

    TGradient *Gradient1 = nullptr;
    QWebEngineView *ZoomedContentPanel = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    // Runs FormActivate when the window becomes the program's active form.
    bool event(QEvent *event) override;

private:
    void applyLayout(const content::ZoomLayout &layout);
    static QRect fittedToText(const QPushButton *button, const QRect &designed);
    void showPreviewTarget();

    content::ZoomRequest m_request;
    std::function<QSize()> m_workArea;
    bool m_previewConfigured = false;
};
