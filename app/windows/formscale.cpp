/*
 * Scales a window with fixed places by one factor, taken from the desktop's font size and the room
 * on the screen. The design size, places, font sizes and pictures are kept as dynamic properties
 * on the widgets themselves, so each rescale starts from the design and rounding errors do not add
 * up. Fitting a window records its design size, scales it at once and installs a filter that
 * scales it again when it is shown; a redesign replaces recorded values and keeps the present
 * factor. A second filter, on the application, shrinks and moves dialogs whose size is not fixed.
 */
#include "app/windows/formscale.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {

constexpr char scaleProperty[] = "quillboxFormScale";
constexpr char designSizeProperty[] = "quillboxDesignSize";
constexpr char designGeometryProperty[] = "quillboxDesignGeometry";
constexpr char designFontProperty[] = "quillboxDesignPointSize";
constexpr char designPixmapProperty[] = "quillboxDesignPixmap";

int scaled(int value, double factor)
{
    // Halves round away from zero: 10 at a factor of 1.25 is 12.5 and becomes 13.
    return static_cast<int>(std::lround(value * factor));
}

QRect scaled(const QRect &rect, double factor)
{
    return {scaled(rect.x(), factor), scaled(rect.y(), factor), scaled(rect.width(), factor),
            scaled(rect.height(), factor)};
}

// The design value of `property`, recorded from `now` the first time.
QVariant designValue(QWidget *widget, const char *property, const QVariant &now)
{
    // A dynamic property that was never set reads as an invalid QVariant, which marks the first
    // call. From then on `now` is ignored, so an already scaled value cannot replace the design's.
    QVariant value = widget->property(property);
    if (!value.isValid()) {
        widget->setProperty(property, now);
        value = now;
    }
    return value;
}

void scaleFont(QWidget *widget, double factor)
{
    // A widget without a font of its own takes the scaled one from its parent; setting it here
    // would cut that inheritance.
    if (!widget->testAttribute(Qt::WA_SetFont))
        return;
    const double design = designValue(widget, designFontProperty, widget->font().pointSizeF()).toDouble();
    // A font sized in pixels reports a point size of -1 and stays as it is.
    if (design <= 0)
        return;
    QFont font = widget->font();
    font.setPointSizeF(design * factor);
    widget->setFont(font);
}

void scaleChild(QWidget *child, double factor)
{
    // For a control added after the first scaling, the geometry it has now becomes its design
    // place.
    const QRect design = designValue(child, designGeometryProperty, child->geometry()).toRect();
    auto *label = qobject_cast<QLabel *>(child);
    if (label && !label->pixmap().isNull()) {
        const QPixmap picture = designValue(child, designPixmapProperty, label->pixmap()).value<QPixmap>();
        // Each scaling starts from the kept original, so repeated changes do not blur the picture
        // further.
        label->setPixmap(factor == 1.0 ? picture
                                       : picture.scaled(picture.size() * factor, Qt::KeepAspectRatio,
                                                        Qt::SmoothTransformation));
        child->setGeometry(scaled(design, factor));
    } else if (label) {
        // The design's labels size themselves to their text.
        child->move(scaled(design.topLeft().x(), factor), scaled(design.topLeft().y(), factor));
        // applyScale sets the fonts before it places the children, so the text is measured at its
        // new size.
        label->adjustSize();
    } else if (!child->isHidden() || design.isValid()) {
        // A hidden control gets here only if its design rectangle is not empty.
        child->setGeometry(scaled(design, factor));
    }
}

void applyScale(QWidget *window, double factor)
{
    const QSize design = window->property(designSizeProperty).toSize();
    window->setProperty(scaleProperty, factor);
    // Minimum and maximum size become equal here, and by that DialogFit recognises a window it
    // must leave alone.
    window->setFixedSize(scaled(design.width(), factor), scaled(design.height(), factor));
    QList<QWidget *> widgets{window};
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        // findChildren also descends into child windows; their widgets have another window() and
        // are left out.
        if (widget->window() == window)
            widgets.append(widget);
    }
    // A control's own font may leave its size to the window's: every design
    // size is read before the first one changes.
    for (QWidget *widget : widgets) {
        if (widget->testAttribute(Qt::WA_SetFont))
            designValue(widget, designFontProperty, widget->font().pointSizeF());
    }
    for (QWidget *widget : widgets)
        scaleFont(widget, factor);
    // Only direct children are placed here. Widgets nested deeper get the scaled font, but their
    // places are left to their parent.
    for (QObject *object : window->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isWindow())
            scaleChild(child, factor);
    }
}

QSize frameOf(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    if (!handle || !window->isVisible())
        return {};
    // The frame takes room on both sides of the window, so opposite margins are added.
    const QMargins margins = handle->frameMargins();
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

const QScreen *screenOf(const QWidget *window)
{
    if (const QScreen *screen = window->screen())
        return screen;
    return QGuiApplication::primaryScreen();
}

double desktopFactor(const QWidget *window)
{
    const QScreen *screen = screenOf(window);
    if (!screen)
        return 1.0;
    // The application's font is the measure, as the window's own font may already have been scaled
    // here.
    return formScaleFor(window->property(designSizeProperty).toSize(), frameOf(window),
                        screen->availableGeometry().size(), QApplication::font().pointSizeF());
}

// Keeps a shown window, frame and all, inside the available area.
void keepOnScreen(QWidget *window)
{
    const QScreen *screen = screenOf(window);
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (available.contains(frame))
        return;
    QPoint place = frame.topLeft();
    // The furthest corner at which the frame still ends inside the area. QRect::right() is left +
    // width - 1, hence the + 1: an area 1920 wide from 0 and a frame 800 wide give 1919 - 800 + 1
    // = 1120. The maximum keeps the bounds in order for std::clamp when the frame is larger than
    // the area; the window then sits at the area's left or top edge.
    const QPoint last(std::max(available.left(), available.right() - frame.width() + 1),
                      std::max(available.top(), available.bottom() - frame.height() + 1));
    place.setX(std::clamp(place.x(), available.left(), last.x()));
    place.setY(std::clamp(place.y(), available.top(), last.y()));
    // For a window, move() places the frame's corner, which is what `place` holds.
    window->move(place);
}

// Scales the window anew once it is shown: controls added since are
// scaled too, and the window manager's frame is known only then.
class Refit : public QObject
{
public:
    // The window owns its filter, so both go together.
    explicit Refit(QWidget *window) : QObject(window) { window->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *window = static_cast<QWidget *>(watched);
            applyScale(window, desktopFactor(window));
            // The frame arrives when the window manager has taken the window.
            QPointer<QWidget> guard(window);
            // The first pass runs once control is back in the event loop, the second a quarter of
            // a second later, for a frame that is reported late.
            for (int delay : {0, 250}) {
                QTimer::singleShot(delay, this, [guard] {
                    if (!guard || !guard->isVisible())
                        return;
                    const double factor = desktopFactor(guard);
                    // Without a real change of factor the layout is not done again.
                    if (std::abs(factor - formScale(guard)) > 0.001)
                        applyScale(guard, factor);
                    keepOnScreen(guard);
                });
            }
        }
        return false;
    }
};

// Watches the whole application for dialogs being shown. The work waits for the event loop, when
// the dialog has its size, and the guard covers one deleted in between.
class DialogFit : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        // Our own windows are fitted by their form scale, or fill the work
        // area by design; both have a fixed size.
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || dialog->minimumSize() == dialog->maximumSize())
            return false;
        QPointer<QWidget> guard(dialog);
        QTimer::singleShot(0, this, [guard] {
            const QScreen *screen = guard ? screenOf(guard) : nullptr;
            if (!screen || !guard->isVisible())
                return;
            const QSize room = screen->availableGeometry().size() - frameOf(guard);
            // boundedTo takes the smaller of each dimension: 1200 x 700 in a room of 1000 x 800
            // becomes 1000 x 700. The dialog's minimum size still holds.
            if (guard->width() > room.width() || guard->height() > room.height())
                guard->resize(guard->size().boundedTo(room));
            keepOnScreen(guard);
        });
        return false;
    }
};

} // namespace

void keepDialogsOnScreen(QCoreApplication &application)
{
    application.installEventFilter(new DialogFit(&application));
}

double formScaleFor(QSize designSize, QSize frame, QSize available, double desktopPointSize)
{
    // The font proposes a factor and the screen can only lower it. With 12 points, a 900 x 600
    // design, a 10 x 40 frame and 1280 x 720 available, the font gives 1.33, the width 1270 / 900
    // = 1.41 and the height 680 / 600 = 1.13, so 1.13 is used. An empty design or area sets no
    // limit, which also avoids dividing by zero.
    double factor = desktopPointSize > 0 ? desktopPointSize / designDesktopPointSize : 1.0;
    if (designSize.width() > 0 && available.width() > 0)
        factor = std::min(factor, double(available.width() - frame.width()) / designSize.width());
    if (designSize.height() > 0 && available.height() > 0)
        factor = std::min(factor, double(available.height() - frame.height()) / designSize.height());
    // Rounding must not shift a layout that fits as designed.
    if (std::abs(factor - 1.0) < 0.005)
        return 1.0;
    return factor;
}

void fitFormToDesktop(QWidget *window, QSize designSize)
{
    // Must come before desktopFactor and applyScale, which both read this property.
    window->setProperty(designSizeProperty, designSize);
    applyScale(window, desktopFactor(window));
    new Refit(window);
}

QSize designSize(const QWidget *window)
{
    return window->property(designSizeProperty).toSize();
}

void redesignForm(QWidget *window, QSize designSize, const QList<QPair<QWidget *, QRect>> &places)
{
    window->setProperty(designSizeProperty, designSize);
    // Overwrites what designValue recorded, so `places` are in design units, not in scaled pixels.
    for (const auto &[child, place] : places)
        child->setProperty(designGeometryProperty, place);
    applyScale(window, formScale(window));
}

double formScale(const QWidget *window)
{
    const QVariant value = window->property(scaleProperty);
    return value.isValid() ? value.toDouble() : 1.0;
}
