#include "content/zoompreview.h"

namespace content {

namespace {

constexpr int browserMargin = 16;
constexpr int browserBottomSpace = 105;
constexpr QSize closeButtonSize(80, 25);
constexpr int closeButtonBottomSpace = 73;

// Half of `width` taken to the nearest integer, the even one when it lies
// between two, as the window's design computes it.
int halfRoundedToEven(int width)
{
    int half = width / 2;
    if (width % 2 != 0 && half % 2 != 0)
        ++half;
    return half;
}

} // namespace

ZoomLayout zoomLayout(const QSize &workArea)
{
    const int w = workArea.width();
    const int h = workArea.height();
    ZoomLayout layout;
    layout.window = QRect(0, 0, w, h);
    layout.gradient = QRect(0, 0, w, h);
    layout.browser = QRect(browserMargin, browserMargin, w - 2 * browserMargin, h - browserBottomSpace);
    layout.closeButton = QRect(QPoint(halfRoundedToEven(w) - closeButtonSize.width() / 2, h - closeButtonBottomSpace),
                               closeButtonSize);
    return layout;
}

} // namespace content
