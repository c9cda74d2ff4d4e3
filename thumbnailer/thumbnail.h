#pragma once
// The package thumbnailer's work, apart from its process: what picture a
// package gives, made from a private unpacked copy.  The freedesktop
// thumbnailer program (main.cpp) runs it once per package under a time limit.
#include <QImage>
#include <QString>

namespace thumbnail {

// What a package shows: a Skin its Thumbnail.gif, else the largest of its
// own pictures; a Letter or an Ecard its page; an Animation its first
// frame; a Sound its recording's waveform or its MIDI file's notes.  The
// program's icon stands in where there is nothing to draw.
enum class Source { Picture, Page, Waveform, Notes, Icon };

struct Plan
{
    Source source = Source::Icon;
    QString path; // the picture, page or sound in the unpacked copy
};

// The picture the plan asks for at `size`, for every source but a page; a
// sound that cannot be drawn (a WAV in a compressed format) gets the icon.
// Null with `error` set when a picture cannot be read.
QImage draw(const Plan &plan, int size, QString &error);

// Unpacks `package` into `scratchFolder` (which must be empty and private)
// and decides what it shows.  The kind comes from the name as Select takes
// it; a renamed package is judged by what it holds.  Returns false with
// `error` set when the file is no package that could be read.
bool unpack(const QString &package, const QString &scratchFolder, Plan &plan, QString &error);

// What a letter is drawn from when its page may not be rendered (as root
// without the renderer's sandbox): its own thumbnail, else its first
// picture, else the program's icon.
Plan planWithoutPage(const QString &folder);

// The picture scaled to fit `size` × `size`, its longer side exactly `size`.
QImage fitted(const QImage &image, int size);

// The program's icon at `size`.
QImage icon(int size);

// Whether a picture shows anything: not every pixel alike.
bool isBlank(const QImage &image);

// Writes `image` as a PNG beside `output` and renames it over `output`, so a
// reader never sees half a file and a failure leaves no file.
bool save(const QImage &image, const QString &output, QString &error);

} // namespace thumbnail
