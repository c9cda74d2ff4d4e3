#include "app/widgets/focusstyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

void drawRing(QPainter *painter, const QRect &area, const QPalette &palette)
{
    painter->save();
    QPen pen(palette.color(QPalette::WindowText), FocusStyle::ringWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The pen is centred on the path: half its width in from the edge.
    const qreal half = FocusStyle::ringWidth / 2.0;
    painter->drawRect(QRectF(area).adjusted(half, half, -half, -half));
    painter->restore();
}

} // namespace

FocusStyle::FocusStyle(QStyle *base)
    : QProxyStyle(base)
{
}

void FocusStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    if (!(option->state & State_HasFocus))
        return;
    // Round the whole control: over a button's own border, leaving its
    // caption all the room the design gave it.
    if (element == CE_PushButton || element == CE_RadioButton || element == CE_CheckBox)
        drawRing(painter, option->rect, option->palette);
}

void FocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    // The rings above replace the base style's dotted or one-pixel ones.
    if (element == PE_FrameFocusRect)
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element == PE_PanelLineEdit && (option->state & State_HasFocus))
        drawRing(painter, option->rect, option->palette);
}

void useFocusStyle()
{
    QApplication::setStyle(new FocusStyle(QStyleFactory::create(QApplication::style()->name())));
}
