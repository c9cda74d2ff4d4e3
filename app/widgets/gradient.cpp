/*
 * Fills the widget with a vertical blend of its two colours at each paint.
 */
#include "app/widgets/gradient.h"

#include <QLinearGradient>
#include <QPainter>

TGradient::TGradient(const QColor &colorBegin, const QColor &colorEnd, QWidget *parent)
    : QWidget(parent)
    , m_colorBegin(colorBegin)
    , m_colorEnd(colorEnd)
{
    // A background only: clicks fall through to the window.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TGradient::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The line runs to the current height, so after a resize the end colour still falls at the
    // bottom edge.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, m_colorBegin);
    gradient.setColorAt(1, m_colorEnd);
    painter.fillRect(rect(), gradient);
}
