#pragma once
// TGradient: a window's background, a linear blend from ColorBegin at the top
// to ColorEnd at the bottom.
#include <QColor>
#include <QWidget>

class TGradient : public QWidget
{
    Q_OBJECT
public:
    TGradient(const QColor &colorBegin, const QColor &colorEnd, QWidget *parent = nullptr);

    QColor colorBegin() const { return m_colorBegin; }
    QColor colorEnd() const { return m_colorEnd; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colorBegin;
    QColor m_colorEnd;
};
