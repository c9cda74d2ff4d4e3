#pragma once
// Our windows are laid out at fixed places, as designed for a classic
// desktop.  A form scale makes the layout follow the desktop instead: the
// font grows with the desktop's font size and every place and size with it,
// and where the screen's available area is too small for the window the
// whole layout shrinks until the window fits, rather than being cut off.
#include <QList>
#include <QPair>
#include <QRect>
#include <QSize>

class QCoreApplication;
class QWidget;

// The desktop font size at which the windows show at their designed size.
inline constexpr double designDesktopPointSize = 9.0;

// The factor for a window of `designSize` (frame included as `frame`) on a
// desktop with the given font size and available area: the font's
// proportion, reduced where the window would not fit.
double formScaleFor(QSize designSize, QSize frame, QSize available, double desktopPointSize);

// Scales `window`, whose controls sit at their design places now, to fit
// the desktop; and again, with the window manager's frame counted, once it
// has been shown.  Controls added later are scaled when the window shows.
void fitFormToDesktop(QWidget *window, QSize designSize);

// The factor the window is scaled by now (1 when it was never scaled).
double formScale(const QWidget *window);

// The size a fitted window was designed at.
QSize designSize(const QWidget *window);

// Changes the design of a fitted window, where its text needs more room than
// designed (a language whose lines are longer): its size, and the design
// places of the given controls; then scales it anew.
void redesignForm(QWidget *window, QSize designSize, const QList<QPair<QWidget *, QRect>> &places);

// Qt's own dialogs (files, folders, message boxes) size themselves by the
// desktop's font; each one that would reach past the available area when it
// shows is made smaller, as far as it allows, and moved inside.
void keepDialogsOnScreen(QCoreApplication &application);
