#include "attentionwindow.h"

#include "activeform.h"
#include "gradient.h"
#include "hintswitch.h"

#include "platform/windowframe.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

// The picture lives in this static library; the call keeps its resource
// object from being dropped by the linker.
static void initPictures()
{
    Q_INIT_RESOURCE(quillbox);
}

namespace {
constexpr int clientWidth = 498;
constexpr int clientHeight = 209;
constexpr int textLeft = 136;
} // namespace

AttentionWindow::AttentionWindow(QWidget *owner, const QColor &colorBegin, const QColor &colorEnd)
    : QDialog(owner, frameFlags)
{
    initPictures();
    setWindowTitle(QStringLiteral("Attention !"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    setFixedSize(clientWidth, clientHeight);

    Gradient1 = new TGradient(colorBegin, colorEnd, this);
    Gradient1->setObjectName(QStringLiteral("Gradient1"));
    Gradient1->setGeometry(0, 0, 497, 209);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(32, 32, 81, 105);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/exclamation.png")));

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(224, 168, 75, 25);
    btnOK->setDefault(true);
    btnOK->setFocus();
    btnOK->setToolTip(QStringLiteral("Close this window"));
    setShowHint(btnOK, true);

    if (owner)
        centreOver(owner->window());
}

QLabel *AttentionWindow::addTextLine(const char *name, const QString &text, int top)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(10);
    font.setBold(true);
    label->setFont(font);
    label->move(textLeft, top);
    label->adjustSize();
    return label;
}

bool AttentionWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        becomesActiveForm(this);
    return QDialog::event(event);
}

// Qt has no flags for a title bar without buttons that window managers
// honour: most draw the buttons by the Motif functions, which Qt leaves at
// "all" unless a button is asked for.  The window exists by now but is not
// yet mapped, which is when the window manager reads the hints.
void AttentionWindow::showEvent(QShowEvent *event)
{
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        platform::setTitleOnlyFrame(x11->display(), winId());
    QDialog::showEvent(event);
}

// Some window managers (openbox among them) draw their buttons whatever the
// hints say.  A minimised warning would leave the user with no window at
// all, so the window comes straight back.
void AttentionWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            show();
            raise();
            activateWindow();
        });
    }
}

// The owner may not be on screen yet (the warning comes before the main
// window shows), so the place is worked out here rather than left to Qt.
void AttentionWindow::centreOver(const QWidget *owner)
{
    move(owner->geometry().center() - rect().center());
}
