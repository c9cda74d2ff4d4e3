// What a sound or a skin package shows, from its own files: the sound its
// Replace value names, a skin's largest picture when it has no thumbnail.
#include "thumbnail.h"

#include "cabinet/cabfiles.h"
#include "data/soundfixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using Files = std::map<QString, QByteArray>;

// Encodes in memory: the QBuffer writes straight into `bytes`, so no file is needed until pack()
// writes one. `format` is the name Qt's image writer goes by, such as "JPG" or "BMP".
QByteArray pictureBytes(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    image.setPixelColor(0, 0, Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// One black pixel; Qt reads GIF but does not write it.
QByteArray tinyGif()
{
    return QByteArray::fromHex("47494638396101000100800000000000ffffff2c00000000010001000002024401003b");
}

// A null `replace` leaves out the whole [$\] section, which makes a package that names no sound.
// With "ding.wav" the text ends in "Replace=ding.wav" under that section.
QByteArray ini(const char *replace)
{
    QByteArray text = "[General]\r\nCollection=C\r\nDisplay=T\r\nID=1\r\n";
    if (replace)
        text += QByteArray("[$\\]\r\nReplace=") + replace + "\r\n";
    return text;
}

// Builds the cabinet at `path` from real files written below `sources`. It must return void for
// ASSERT_TRUE to compile, and a failed assertion leaves only this helper, not the test that called
// it.
void pack(const QString &path, const Files &files, const QTemporaryDir &sources)
{
    TCABFile cabinet;
    int index = 0;
    for (const auto &[name, bytes] : files) {
        // Each file gets a numbered folder of its own. The map sorts by character code, capitals
        // first, so "unnamed.imw" gives 0/A.MID, 1/Content.ini and 2/b.wav.
        const QString source = sources.filePath(QStringLiteral("%1/").arg(index++) + name);
        QDir().mkpath(QFileInfo(source).absolutePath());
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the bytes to disk before Compress() has to read them.
        file.close();
        cabinet.CABFileContents()->Add()->Name = source;
    }
    cabinet.setCABFile(path);
    ASSERT_TRUE(cabinet.Compress()) << cabinet.ErrorString().toStdString();
}

TEST(PlanTest, SoundsAndSkinsShowWhatTheyHold)
{
    // Qt picks its platform while the application object is built, so this has to come first.
    // QGuiApplication also keeps a reference to argc, which must outlive it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "test_thumbnail";
    char *argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    const QByteArray tone = soundfixtures::sineWav(0.2, 8000);
    QByteArray adpcm = tone;
    // Offset 20 is 12 bytes of RIFF header plus 8 of chunk header. `tone` stays PCM, as writing
    // here detaches the copy.
    adpcm[20] = 2; // the format tag: MS ADPCM
    const struct
    {
        const char *package;
        Files files;
        thumbnail::Source source;
        const char *shown;
    } rows[] = {
        {"ding.imw", {{"Content.ini", ini("ding.wav")}, {"ding.wav", tone}}, thumbnail::Source::Waveform, "ding.wav"},
        {"tune.imw", {{"Content.ini", ini("tune.mid")}, {"a.wav", tone}, {"tune.mid", soundfixtures::heldChordMidi()}},
         thumbnail::Source::Notes, "tune.mid"},
        // Nothing named: the first sound by name.
        {"unnamed.imw", {{"Content.ini", ini(nullptr)}, {"b.wav", tone}, {"A.MID", soundfixtures::heldChordMidi()}},
         thumbnail::Source::Notes, "A.MID"},
        {"squeezed.imw", {{"Content.ini", ini("s.wav")}, {"s.wav", adpcm}}, thumbnail::Source::Waveform, "s.wav"},
        {"plain.ims",
         {{"Content.ini", ini(nullptr)}, {"button.gif", tinyGif()},
          {"frame.jpg", pictureBytes(40, 30, "JPG")}, {"sky.bmp", pictureBytes(90, 50, "BMP")}},
         thumbnail::Source::Picture, "sky.bmp"},
        {"shown.ims", {{"Content.ini", ini(nullptr)}, {"Thumbnail.gif", tinyGif()},
                       {"sky.bmp", pictureBytes(90, 50, "BMP")}},
         thumbnail::Source::Picture, "Thumbnail.gif"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.package);
        QTemporaryDir dir, sources, scratch;
        const QString package = dir.filePath(QLatin1String(row.package));
        pack(package, row.files, sources);
        thumbnail::Plan plan;
        QString error;
        ASSERT_TRUE(thumbnail::unpack(package, scratch.path(), plan, error)) << error.toStdString();
        // Holds for "squeezed.imw" too: the plan still says Waveform, and the icon comes in only
        // at draw().
        EXPECT_EQ(plan.source, row.source);
        EXPECT_EQ(QFileInfo(plan.path).fileName(), QLatin1String(row.shown));
        const QImage drawn = thumbnail::draw(plan, 128, error);
        ASSERT_FALSE(drawn.isNull()) << error.toStdString();
        // The longer side is exactly the size asked for, even for the one-pixel GIF, which has to
        // be scaled up.
        EXPECT_EQ(std::max(drawn.width(), drawn.height()), 128);
        // Only a sound that cannot be drawn falls back on the icon.
        const bool isIcon = drawn.convertToFormat(QImage::Format_ARGB32) == thumbnail::icon(128);
        EXPECT_EQ(isIcon, QLatin1String(row.package) == u"squeezed.imw");
    }
}

} // namespace
