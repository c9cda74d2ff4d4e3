#pragma once
// The keyboard focus drawn so that it can be seen: a ring two pixels wide in
// the control's text colour, which stands out against its face in the light
// and the dark palette alike (the base style's one-pixel highlight border
// does not reach 3:1 against a button's face).
#include <QProxyStyle>

class FocusStyle : public QProxyStyle
{
public:
    // Takes over `base` (the style the application had).
    explicit FocusStyle(QStyle *base);

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

    static constexpr int ringWidth = 2;
    // What a push button's caption needs beside its text to stay clear of
    // the ring: the ring and a pixel, on either side.
    static constexpr int buttonClearance = 2 * (ringWidth + 1);
};

// Gives the application the focus ring over the style it has now.
void useFocusStyle();
