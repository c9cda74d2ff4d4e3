#pragma once
// The colours our windows are drawn in, whatever the desktop's palette or
// style.  The windows' design fixes navy and maroon texts and pale gradients;
// those were chosen against the light grey and white of a classic desktop,
// so each window carries that light palette itself rather than inherit a
// dark one that would put navy text on a dark field.
#include <QPalette>

class QWidget;

// The classic light palette: grey window and button faces, white fields,
// black text.
QPalette formPalette();

// Gives `window` and every control it has the form palette in full, each
// control's own colours kept, so nothing they draw is taken from the
// application's palette.  (Qt's handing down of a window's palette is not
// enough: it skips controls whose class the application gives a palette.)
void applyFormPalette(QWidget *window);

// The same for a control added to such a window afterwards.
void adoptFormPalette(QWidget *control);

// Sets one colour role in every colour group of `widget`'s palette.
void setPaletteColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour);
