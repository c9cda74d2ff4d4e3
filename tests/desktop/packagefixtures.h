#pragma once
// Small packages of every kind, made by the tests themselves: a page with
// colour, a sound, an animation and a skin with a two-colour picture.
#include <QString>

namespace desktoptest {

// A GIF of `width` × `height`, left half red, right half blue.
QByteArray twoColourGif(int width, int height);

// Writes a package of `kind` (content kind index) at `path`.
void writePackage(int kind, const QString &path);

// A letter whose page is `colour` (an HTML colour) with a picture, red on
// the left and blue on the right, over its top left quarter.
void writeColouredLetter(const QString &path, const QString &colour);

// A package whose entries try to land outside the folder they are unpacked
// into, beside a valid page.
void writeHostilePackage(const QString &path);

} // namespace desktoptest
