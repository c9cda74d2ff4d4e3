#pragma once
// The drawn frame round a group of controls: a sunken outer line and a raised
// inner one, as a 3-D etched edge.
#include <QWidget>

class DrawEdge : public QWidget
{
    Q_OBJECT
public:
    explicit DrawEdge(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
