#pragma once
// Small sound files made on the spot, and a look at what SDL's disk audio
// driver wrote: 16-bit little-endian stereo at 44100 frames a second.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace soundfixtures {

constexpr int diskRate = 44100;
constexpr int diskFrameBytes = 4;

inline void appendLE16(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value & 0xFF)).append(char(value >> 8));
}

inline void appendLE32(QByteArray &bytes, quint32 value)
{
    appendLE16(bytes, quint16(value & 0xFFFF));
    appendLE16(bytes, quint16(value >> 16));
}

// A mono 16-bit PCM WAV holding a 440 Hz sine at about a quarter of full scale.
inline QByteArray sineWav(double seconds, int rate = 22050)
{
    const int samples = int(seconds * rate);
    QByteArray data;
    for (int i = 0; i < samples; ++i)
        appendLE16(data, quint16(qint16(8000 * std::sin(2 * M_PI * 440.0 * i / rate))));
    QByteArray wav("RIFF");
    appendLE32(wav, quint32(36 + data.size()));
    wav += "WAVEfmt ";
    appendLE32(wav, 16);
    appendLE16(wav, 1); // PCM
    appendLE16(wav, 1); // mono
    appendLE32(wav, quint32(rate));
    appendLE32(wav, quint32(rate * 2));
    appendLE16(wav, 2);
    appendLE16(wav, 16);
    wav += "data";
    appendLE32(wav, quint32(data.size()));
    return wav + data;
}

// A format-0 MIDI file: a piano chord (C4, E4) held for two seconds at the
// default tempo, 96 ticks a quarter note.
inline QByteArray heldChordMidi()
{
    const QByteArray track = QByteArray::fromHex("00C000"        // piano
                                                 "00903C64"      // C4 on
                                                 "00904064"      // E4 on
                                                 "8300803C40"    // after 384 ticks, C4 off
                                                 "00804040"      // E4 off
                                                 "00FF2F00");    // end of track
    QByteArray midi = QByteArray::fromHex("4D546864000000060000000100604D54726B");
    QByteArray length;
    appendLE32(length, 0);
    qToBigEndian<quint32>(quint32(track.size()), length.data());
    return midi + length + track;
}

// The root mean square of one channel over `frames` frames from `first`.
inline double rms(const QByteArray &raw, qsizetype first, qsizetype frames)
{
    double sum = 0;
    qsizetype counted = 0;
    for (qsizetype f = first; f < first + frames && (f + 1) * diskFrameBytes <= raw.size(); ++f, ++counted) {
        const double left = qFromLittleEndian<qint16>(raw.constData() + f * diskFrameBytes);
        sum += left * left;
    }
    return counted ? std::sqrt(sum / double(counted)) : 0;
}

// The loudest tenth of a second in the whole recording.
inline double loudestRms(const QByteArray &raw)
{
    constexpr qsizetype window = diskRate / 10;
    double loudest = 0;
    for (qsizetype first = 0; first * diskFrameBytes < raw.size(); first += window)
        loudest = std::max(loudest, rms(raw, first, window));
    return loudest;
}

inline double seconds(const QByteArray &raw)
{
    return double(raw.size()) / (diskRate * diskFrameBytes);
}

// Waits (by `wait`, given milliseconds) until what the disk driver writes
// into `path` holds sound, or has run for `atMost` seconds of silence (it
// writes in real time), and returns what is there.  The output starts before
// the sound is loaded, so a busy machine may write some silence first.
template <typename Wait> QByteArray recordingUntilHeard(const QString &path, double atMost, Wait wait)
{
    constexpr double heard = 200;
    QElapsedTimer timer;
    timer.start();
    QByteArray raw;
    while (timer.elapsed() < 30000) {
        QFile file(path);
        raw = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (seconds(raw) >= atMost || loudestRms(raw) > heard)
            break;
        wait(50);
    }
    return raw;
}

} // namespace soundfixtures
