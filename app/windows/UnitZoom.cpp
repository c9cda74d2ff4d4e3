#include "app/windows/UnitZoom.h"

#include "app/startup/quillboxapplication.h"
#include "app/widgets/focusstyle.h"
#include "app/widgets/gradient.h"
#include "app/widgets/titleonlyframe.h"
#include "app/windows/accessibility.h"
#include "app/windows/activeform.h"
#include "app/windows/formlook.h"

#include "content/view/previewsandbox.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWebEngineView>

namespace {

const QColor navy(0, 0, 128);

QSize primaryWorkArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

} // namespace

TfrmZoom::TfrmZoom(QWidget *owner, content::ZoomRequest request)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_request(std::move(request))
    , m_workArea(primaryWorkArea)
{
    setObjectName(QStringLiteral("frmZoom"));
    setWindowTitle(tr(content::zoomCaption));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    // The size the window is designed at; every activation replaces it.
    setFixedSize(815, 671);

    Gradient1 = new TGradient(QColor(70, 163, 255), QColor(240, 248, 255), this);
    Gradient1->setObjectName(QStringLiteral("Gradient1"));
    setDecorative(Gradient1);
    ZoomedContentPanel = new QWebEngineView(this);
    ZoomedContentPanel->setObjectName(QStringLiteral("ZoomedContentPanel"));
    btnClose = new QPushButton(tr(content::zoomCloseCaption), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Under the hint style's style sheet a control no longer takes its
    // window's font: the caption is given the form's own.
    btnClose->setFont(font);
    QPalette palette = btnClose->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::ButtonText, navy);
    btnClose->setPalette(palette);
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, [this] { runHandler([this] { btnCloseClick(); }); });
    applyLayout(content::zoomLayout(size()));
    TitleOnlyFrame::apply(this);
    applyFormPalette(this);
}

bool TfrmZoom::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && becomesActiveForm(this))
        runHandler([this] { FormActivate(); });
    return QDialog::event(event);
}

void TfrmZoom::FormActivate()
{
    applyLayout(content::zoomLayout(m_workArea()));
    showPreviewTarget();
    update();
}

void TfrmZoom::btnCloseClick()
{
    close();
}

// The layout's window rectangle is the outer frame, as the design places
// windows; the controls are placed in the client area.
void TfrmZoom::applyLayout(const content::ZoomLayout &layout)
{
    const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(),
                         frameGeometry().bottom() - geometry().bottom());
    setFixedSize(layout.window.size().shrunkBy(frame).expandedTo(QSize(1, 1)));
    move(layout.window.topLeft());
    Gradient1->setGeometry(layout.gradient);
    ZoomedContentPanel->setGeometry(layout.browser);
    btnClose->setGeometry(fittedToText(btnClose, layout.closeButton));
}

// The button at its designed place, widened about its centre where its
// caption needs more room than the design gives it (a longer language, a
// wider font).
QRect TfrmZoom::fittedToText(const QPushButton *button, const QRect &designed)
{
    QString text = button->text();
    text.remove(u'&');
    const int needed = button->fontMetrics().horizontalAdvance(text) + FocusStyle::buttonClearance;
    if (needed <= designed.width())
        return designed;
    QRect widened = designed;
    widened.setWidth(needed);
    widened.moveCenter(designed.center());
    return widened;
}

// The sandbox is set up on the first showing, so the instance that is made
// at start-up and never shown starts no browser.
void TfrmZoom::showPreviewTarget()
{
    if (!m_previewConfigured) {
        content::configurePreview(*ZoomedContentPanel, m_request.programFolder, m_request.workingFolder);
        content::setPreviewScripts(*ZoomedContentPanel, m_request.scriptsEnabled);
        m_previewConfigured = true;
    }
    content::navigatePreview(*ZoomedContentPanel, m_request.previewTarget);
}

