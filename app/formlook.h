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

// Gives `window` the form palette in full, so nothing it or its controls
// draw is taken from the application's palette.  Call before its controls
// are made: a control that sets one colour of its own copies the rest from
// its parent at that moment.
void applyFormPalette(QWidget *window);

// Sets one colour role in every colour group of `widget`'s palette.
void setPaletteColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour);
