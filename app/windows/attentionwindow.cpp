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
#include <QFontMetrics>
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
constexpr int textRightMargin = 12;
constexpr int textPointSize = 10;
constexpr int buttonLeft = 224;
constexpr int buttonTop = 168;
constexpr int buttonWidth = 75;
constexpr int buttonHeight = 25;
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
    // Under the hint style's style sheet a control no longer takes its
    // window's font: the caption is given the form's own.
    btnOK->setFont(font);
    btnOK->setGeometry(buttonLeft, buttonTop, buttonWidth, buttonHeight);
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
    font.setPointSize(textPointSize);
    font.setBold(true);
    label->setFont(font);
    label->move(textLeft, top);
    label->adjustSize();
    adoptFormPalette(label);
    m_lines.append(label);
    return label;
}

void AttentionWindow::fitTextLines()
{
    // Measured as designed, whatever the window is scaled by now.
    int widest = 0;
    for (const QLabel *label : m_lines) {
        QFont font = label->font();
        font.setPointSizeF(textPointSize);
        widest = std::max(widest, QFontMetrics(font).horizontalAdvance(label->text()));
    }
    const int width = std::max(clientWidth, textLeft + widest + textRightMargin);
    if (width == designSize(this).width())
        return;
    // The OK button keeps its place against the middle of the window.
    const int grown = width - clientWidth;
    redesignForm(this, {width, clientHeight},
                 {{Gradient1, QRect(0, 0, width - 1, clientHeight)},
                  {btnOK, QRect(buttonLeft + grown / 2, buttonTop, buttonWidth, buttonHeight)}});
    if (parentWidget())
        centreOver(parentWidget()->window());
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
    if (event->type() == QEvent::Show)
        fitTextLines();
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
