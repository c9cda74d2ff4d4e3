/*
 * Builds small cabinet packages and the pictures inside them in memory, then writes them to disk
 * for the desktop tests. Each package starts as a list of entry names and contents, with a
 * Content.ini made by one shared function; cabcraft turns the list into cabinet bytes, and a
 * single writer creates the folder and the file. The GIF is assembled byte by byte with its own
 * minimal LZW coder, while the JPEG comes from Qt's image writer. Nothing is shared between calls,
 * so packages can be made in any order.
 */
#include "packagefixtures.h"

#include "data/soundfixtures.h"

#include "cablib/fdi/cabcraft.h"
#include "content/kinds.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace desktoptest {
namespace {

// GIF's LZW at its simplest: a clear code before every two pixels keeps the
// codes three bits wide, so no table ever needs to be tracked.
QByteArray lzwTwoColours(const QByteArray &pixels)
{
    constexpr int clear = 4;
    constexpr int end = 5;
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    // Packs three-bit codes from the lowest bit up and hands out each byte as it fills. For the
    // pixels 0 and 1 the codes are 4, 0, 1: the buffer becomes 4 + 64 = 0x44 with nine bits, so
    // 0x44 goes out and one bit stays.
    auto put = [&](int code) {
        buffer |= quint32(code) << bits;
        bits += 3;
        while (bits >= 8) {
            out.append(char(buffer & 0xff));
            buffer >>= 8;
            bits -= 8;
        }
    };
    for (int i = 0; i < pixels.size(); i += 2) {
        put(clear);
        put(pixels[i]);
        // With an odd number of pixels the last clear code is followed by a single pixel.
        if (i + 1 < pixels.size())
            put(pixels[i + 1]);
    }
    put(end);
    // The last codes rarely fill a byte; the rest goes out padded with zero bits, or the end code
    // could be lost.
    if (bits > 0)
        out.append(char(buffer & 0xff));
    return out;
}

void put16(QByteArray &bytes, int value)
{
    bytes.append(char(value & 0xff));
    bytes.append(char((value >> 8) & 0xff));
}

// The text in more follows the [General] lines, so it can open a section of its own, as the sound
// and animation packages do.
std::string ini(const char *collection, const char *display, const char *more = "")
{
    return std::string("[General]\r\nCollection=") + collection + "\r\nDisplay=" + display
           + "\r\nID=100417\r\n" + more;
}

const std::string page = "<html><body style=\"margin:0;background:#1e50c8\">"
                         "<div style=\"width:50%;height:300px;background:#f0c020\"></div>"
                         "<p style=\"color:white;font-size:40px\">X-FCOL X-FDIS</p></body></html>\r\n";

void write(const QString &path, const cabcraft::Cabinet &cabinet)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write a fixture");
    file.write(QByteArray::fromStdString(cabcraft::build(cabinet)));
}

} // namespace

QByteArray twoColourGif(int width, int height)
{
    QByteArray gif("GIF89a");
    put16(gif, width);
    put16(gif, height);
    gif.append(char(0x81)); // global colour table of 4 entries
    gif.append('\0');
    gif.append('\0');
    // The length is given because the table holds zero bytes, at the first of which a plain C
    // string would end.
    gif.append(QByteArray("\xff\x00\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff", 12));
    gif.append(',');
    put16(gif, 0);
    put16(gif, 0);
    put16(gif, width);
    put16(gif, height);
    gif.append('\0');
    QByteArray pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.append(char(x < width / 2 ? 0 : 1));
    gif.append(char(2)); // minimum code size
    const QByteArray data = lzwTwoColours(pixels);
    // GIF stores the data in blocks with a one-byte length, hence at most 255 bytes each. The zero
    // byte after the loop ends the chain.
    for (int i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        gif.append(char(block.size()));
        gif.append(block);
    }
    gif.append('\0');
    gif.append(';');
    return gif;
}

// The caller chooses the path freely; kind decides only the content, so a package can carry a name
// that does not fit it. An unknown kind throws before anything is written.
void writePackage(int kind, const QString &path)
{
    const std::string picture = twoColourGif(16, 12).toStdString();
    cabcraft::Cabinet cabinet;
    switch (kind) {
    case content::kindLetter:
    case content::kindEcard:
        cabinet.files = {{"Content.ini", ini("Seasons", "Summer")}, {"Flavor.htm", page}};
        break;
    case content::kindSound:
        cabinet.files = {{"Content.ini", ini("Bells", "Ding", "[$\\]\r\nReplace=ding.wav\r\n")},
                         {"ding.wav", soundfixtures::sineWav(0.3, 8000).toStdString()}};
        break;
    case content::kindAnimation:
        cabinet.files = {{"Content.ini", ini("Insects", "Butterfly", "[$\\]\r\nReplace=wings.gif\r\n")},
                         {"wings.gif", picture}};
        break;
    case content::kindSkin:
        cabinet.files = {{"Content.ini", ini("Skies", "Blue")}, {"Thumbnail.gif", picture},
                         {"toolbar.gif", picture}};
        break;
    default:
        throw std::invalid_argument("no such kind");
    }
    write(path, cabinet);
}

void writeColouredLetter(const QString &path, const QString &colour)
{
    const std::string page = "<HTML><BODY bgColor=" + colour.toStdString()
                             + " leftMargin=0 topMargin=0>"
                               "<DIV style=\"BACKGROUND-IMAGE: url(tile.jpg); WIDTH: 400px; HEIGHT: 300px\"></DIV>"
                               "</BODY></HTML>";
    cabcraft::Cabinet cabinet;
    // A picture large enough that the engine decodes it after it has
    // painted the page's colour: a half-painted letter lacks it.
    QImage tile(400, 300, QImage::Format_RGB32);
    tile.fill(Qt::red);
    for (int y = 0; y < tile.height(); ++y)
        for (int x = tile.width() / 2; x < tile.width(); ++x)
            tile.setPixel(x, y, qRgb(0, 0, 255));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "JPG", 95);
    cabinet.files = {{"Content.ini", ini("Colours", "Letter")}, {"Flavor.htm", page}, {"tile.jpg", jpeg.toStdString()}};
    write(path, cabinet);
}

// The entry names climb with both separators, one level with "/" and two with "\", because a
// cabinet may hold either. Content.ini and the page are ordinary, so the names are the only thing
// out of place.
void writeHostilePackage(const QString &path)
{
    cabcraft::Cabinet cabinet;
    cabinet.files = {{"Content.ini", ini("Evil", "Escape")},
                     {"../escaped.txt", "outside"},
                     {"..\\..\\escaped.txt", "outside"},
                     {"Flavor.htm", page}};
    write(path, cabinet);
}

} // namespace desktoptest
