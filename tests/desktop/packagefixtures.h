#pragma once
// Small packages of every kind, made by the tests themselves: a page with
// colour, a sound, an animation and a skin with a two-colour picture.
#include <QString>

namespace desktoptest {

// A GIF of `width` × `height`, left half red, right half blue.
QByteArray twoColourGif(int width, int height);

// Writes a package of `kind` (content kind index) at `path`.
void writePackage(int kind, const QString &path);

// A package whose entries try to land outside the folder they are unpacked
// into, beside a valid page.
void writeHostilePackage(const QString &path);

} // namespace desktoptest
