#include "app/windows/attentionwindow.h"

#include "app/widgets/gradient.h"
#include "app/widgets/hintswitch.h"
#include "app/widgets/titleonlyframe.h"
#include "app/windows/accessibility.h"
#include "app/windows/activeform.h"
#include "app/windows/formlook.h"
#include "app/windows/formscale.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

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
    setWindowTitle(tr("Attention !"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    setFixedSize(clientWidth, clientHeight);

    Gradient1 = new TGradient(colorBegin, colorEnd, this);
    Gradient1->setObjectName(QStringLiteral("Gradient1"));
    Gradient1->setGeometry(0, 0, 497, 209);
    setDecorative(Gradient1);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(32, 32, 81, 105);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/exclamation.png")));
    Image1->setAccessibleName(tr("Exclamation mark"));

    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(224, 168, 75, 25);
    btnOK->setDefault(true);
    btnOK->setFocus();
    btnOK->setToolTip(tr("Close this window"));
    setShowHint(btnOK, true);

    TitleOnlyFrame::apply(this);
    applyFormPalette(this);
    fitFormToDesktop(this, {clientWidth, clientHeight});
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
    adoptFormPalette(label);
    m_lines.append(label);
    return label;
}

QString AttentionWindow::messageText() const
{
    QStringList lines;
    for (const QLabel *label : m_lines) {
        if (!label->text().trimmed().isEmpty())
            lines.append(label->text());
    }
    return lines.join(u'\n');
}

bool AttentionWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        becomesActiveForm(this);
    const bool handled = QDialog::event(event);
    // Announced once shown, when the window's own handlers have filled in its
    // lines.
    if (event->type() == QEvent::Show) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    return handled;
}

// The owner may not be on screen yet (the warning comes before the main
// window shows), so the place is worked out here rather than left to Qt.
void AttentionWindow::centreOver(const QWidget *owner)
{
    move(owner->geometry().center() - rect().center());
}
