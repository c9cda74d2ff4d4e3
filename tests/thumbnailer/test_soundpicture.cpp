// A sound's picture follows the sound: loud where it is loud, a note high
// where it is high, in every sample format the pictures claim; anything
// else gives no picture rather than a wrong one.
#include "soundpicture.h"

#include "data/soundfixtures.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace soundfixtures;

namespace {

// The offscreen platform: QPainter on a QImage needs a GUI application
// for fonts no more than for pixels, but the drawing code may use either.
struct Application
{
    Application()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_thumbnail";
        static char *argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }
};

QString writeTemp(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// A WAV of `frames` frames in the given format, each sample from `value`
// (frame, channel) in -1 to 1.
QByteArray wav(unsigned format, unsigned channels, unsigned bits, int frames,
               const std::function<double(int, unsigned)> &value, bool extensible = false)
{
    QByteArray data;
    for (int f = 0; f < frames; ++f) {
        for (unsigned c = 0; c < channels; ++c) {
            const double v = std::clamp(value(f, c), -1.0, 1.0);
            if (format == 3) {
                const float x = float(v);
                quint32 word;
                std::memcpy(&word, &x, 4);
                appendLE32(data, word);
            } else if (bits == 8) {
                data.append(char(quint8(std::lround(128 + v * 127))));
            } else if (bits == 16) {
                appendLE16(data, quint16(qint16(std::lround(v * 32767))));
            } else if (bits == 24) {
                const qint32 s = qint32(std::lround(v * 8388607));
                data.append(char(s & 0xFF)).append(char((s >> 8) & 0xFF)).append(char((s >> 16) & 0xFF));
            } else {
                appendLE32(data, quint32(qint32(std::lround(v * 2147483647.0))));
            }
        }
    }
    QByteArray fmt;
    appendLE16(fmt, quint16(extensible ? 0xFFFE : format));
    appendLE16(fmt, quint16(channels));
    appendLE32(fmt, 8000);
    appendLE32(fmt, 8000 * channels * bits / 8);
    appendLE16(fmt, quint16(channels * bits / 8));
    appendLE16(fmt, quint16(bits));
    if (extensible) {
        appendLE16(fmt, 22);
        appendLE16(fmt, quint16(bits));
        appendLE32(fmt, 0);
        appendLE16(fmt, quint16(format)); // the sub-format GUID's first word
        fmt += QByteArray::fromHex("000000001000800000aa00389b71");
    }
    QByteArray out("RIFF");
    appendLE32(out, quint32(4 + 8 + fmt.size() + 8 + data.size()));
    out += "WAVEfmt ";
    appendLE32(out, quint32(fmt.size()));
    out += fmt;
    // A chunk the reader does not know comes first, as editors write them.
    out += "LIST";
    appendLE32(out, 3);
    out += QByteArray("abc\0", 4);
    out += "data";
    appendLE32(out, quint32(data.size()));
    return out + data;
}

// Rows of the picture's column `x` that are inked (not white, not clear,
// not the pale middle line), and the first of them.
int inkedRows(const QImage &image, int x, int *first = nullptr)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (c.alpha() > 200 && c.blue() > 150 && c.red() < 120) {
            if (rows++ == 0 && first)
                *first = y;
        }
    }
    return rows;
}

TEST(WaveformTest, EveryFormatShowsSilenceThenSound)
{
    Application app;
    QTemporaryDir dir;
    // Silent for the first half, a full-scale tone in the second.
    const auto tone = [](int f, unsigned c) { return f < 2000 ? 0.0 : std::sin(f * 0.3 + c) * 0.9; };
    const struct
    {
        const char *what;
        unsigned format, channels, bits;
        bool extensible;
    } rows[] = {
        {"8-bit mono", 1, 1, 8, false},       {"16-bit stereo", 1, 2, 16, false},
        {"24-bit mono", 1, 1, 24, false},     {"32-bit stereo", 1, 2, 32, false},
        {"float mono", 3, 1, 32, false},      {"extensible 16-bit", 1, 2, 16, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = writeTemp(dir, "tone.wav", wav(row.format, row.channels, row.bits, 4000, tone, row.extensible));
        const QImage picture = thumbnail::waveformPicture(path, 256);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.width(), 256);
        EXPECT_EQ(picture.height(), 160);
        // 8-bit samples read as signed, or the wrong width, would fill the
        // silent half with noise.
        int silence = -1;
        EXPECT_LE(inkedRows(picture, 60, &silence), 2);
        EXPECT_NEAR(silence, picture.height() / 2, 2);
        EXPECT_GE(inkedRows(picture, 190), 100);
    }
}

TEST(WaveformTest, WhatIsNoPcmWaveGivesNoPicture)
{
    Application app;
    QTemporaryDir dir;
    const auto some = [](int f, unsigned) { return std::sin(f * 0.1); };
    QByteArray cut = wav(1, 1, 16, 1000, some);
    cut.truncate(30);
    QByteArray overlong = wav(1, 1, 16, 1000, some);
    overlong.chop(1000); // the data chunk claims more than is there
    const struct
    {
        const char *what;
        QByteArray bytes;
        bool picture;
    } rows[] = {
        {"ADPCM", wav(2, 1, 4, 1000, some), false},
        {"no samples", wav(1, 1, 16, 0, some), false},
        {"cut in the header", cut, false},
        {"not RIFF", QByteArray(2000, 'x'), false},
        {"a data chunk longer than the file", overlong, true},
        {"MIDI named .wav", heldChordMidi(), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = writeTemp(dir, "odd.wav", row.bytes);
        EXPECT_EQ(!thumbnail::waveformPicture(path, 128).isNull(), row.picture);
    }
}

// The first inked row from the top in column `x`, or -1.
int topInk(const QImage &image, int x)
{
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (c.alpha() > 200 && c.saturation() > 100)
            return y;
    }
    return -1;
}

QByteArray midiOf(const QByteArray &trackHex)
{
    const QByteArray track = QByteArray::fromHex(trackHex);
    QByteArray midi = QByteArray::fromHex("4D546864000000060000000100604D54726B");
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(quint32(track.size()), length.data());
    return midi + length + track;
}

TEST(NotesTest, AHighNoteAfterALowOneIsDrawnRightOfAndAboveIt)
{
    Application app;
    QTemporaryDir dir;
    // C3 for 96 ticks, then G5 for 96 (by running status, its off as a
    // note-on of velocity 0).
    const QString path = writeTemp(dir, "tune.mid", midiOf("0090306460803040" "00904F64" "60" "4F00" "00FF2F00"));
    const QImage picture = thumbnail::notesPicture(path, 256);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 256);
    const int low = topInk(picture, 60), high = topInk(picture, 190);
    ASSERT_GE(low, 0);
    ASSERT_GE(high, 0);
    EXPECT_LT(high, low);
    EXPECT_EQ(topInk(picture, 10), -1); // the margin
}

TEST(NotesTest, FilesThatPlayNothingOrBreakOffAreHandled)
{
    Application app;
    QTemporaryDir dir;
    const struct
    {
        const char *what;
        QByteArray bytes;
        bool picture;
    } rows[] = {
        {"a held chord", heldChordMidi(), true},
        {"no notes", midiOf("00C00000FF2F00"), false},
        // A note whose track breaks off is still drawn, up to where it ended.
        {"cut short after a note on", midiOf("00903C64"), true},
        {"a delta of five bytes", midiOf("8181818181" "00903C64"), false},
        {"data before any status", midiOf("003C64"), false},
        {"a meta event longer than its track", midiOf("00FF017F41"), false},
        {"not MIDI", QByteArray(300, 'M'), false},
        {"a header longer than the file", QByteArray::fromHex("4D546864FFFFFFFF0000"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = writeTemp(dir, "odd.mid", row.bytes);
        EXPECT_EQ(!thumbnail::notesPicture(path, 128).isNull(), row.picture);
    }
}

} // namespace
