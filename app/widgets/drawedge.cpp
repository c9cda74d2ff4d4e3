/*
 * Paints a two-line etched frame inside the widget's own bounds, with grey and white trading sides
 * between the outer and the inner rectangle.
 */
#include "app/widgets/drawedge.h"

#include <QPainter>

DrawEdge::DrawEdge(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DrawEdge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    const QColor shadow(128, 128, 128);
    const QColor light(255, 255, 255);
    painter.setPen(shadow);
    painter.drawLine(outer.topLeft(), outer.topRight());
    painter.drawLine(outer.topLeft(), outer.bottomLeft());
    // Drawn after the grey pair, so the two corners they share, bottom left and top right, end up
    // white; on the inner rectangle the same order leaves them grey.
    painter.setPen(light);
    painter.drawLine(outer.bottomLeft(), outer.bottomRight());
    painter.drawLine(outer.topRight(), outer.bottomRight());
    painter.setPen(light);
    painter.drawLine(inner.topLeft(), inner.topRight());
    painter.drawLine(inner.topLeft(), inner.bottomLeft());
    painter.setPen(shadow);
    painter.drawLine(inner.bottomLeft(), inner.bottomRight());
    painter.drawLine(inner.topRight(), inner.bottomRight());
}
