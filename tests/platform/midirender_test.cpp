// MIDI rendered to WAV with the real synthesiser and soundfont: a tune comes
// out as sound of its length, a hostile tempo is cut at the limit, and what
// is no sequence leaves no file behind.
#include "platform/sound/midirender.h"
#include "platform/sound/midifile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A format-0 MIDI file: a tempo of `microsecondsPerBeat`, then `notes`
// quarter notes of middle C on a piano, 96 ticks a beat.
QByteArray midiFile(int notes, quint32 microsecondsPerBeat)
{
    QByteArray track;
    track += QByteArray::fromHex("00ff5103");
    track += char((microsecondsPerBeat >> 16) & 0xff);
    track += char((microsecondsPerBeat >> 8) & 0xff);
    track += char(microsecondsPerBeat & 0xff);
    track += QByteArray::fromHex("00c000"); // program 0, acoustic grand
    for (int i = 0; i < notes; ++i) {
        track += QByteArray::fromHex("00903c64"); // note on at once
        track += QByteArray::fromHex("60803c40"); // off 96 ticks later
    }
    track += QByteArray::fromHex("00ff2f00");
    QByteArray file = QByteArray("MThd") + QByteArray::fromHex("00000006" "0000" "0001" "0060");
    quint32 length = qToBigEndian(quint32(track.size()));
    return file + "MTrk" + QByteArray(reinterpret_cast<const char *>(&length), 4) + track;
}

struct Wave
{
    double seconds = 0;
    int peak = 0; // of the 16-bit samples
};

Wave readWave(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return {};
    Wave wave;
    const qsizetype data = bytes.indexOf("data");
    const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData() + data + 8);
    const qsizetype count = (bytes.size() - data - 8) / 2;
    for (qsizetype i = 0; i < count; ++i)
        wave.peak = std::max(wave.peak, std::abs(int(qFromLittleEndian(samples[i]))));
    wave.seconds = double(count) / 2 / 44100;
    return wave;
}

class MidiRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (platform::generalMidiSoundFont().isEmpty())
            GTEST_SKIP() << "no General MIDI soundfont installed";
    }
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QTemporaryDir m_dir;
};

TEST_F(MidiRender, ATuneBecomesSoundOfItsLength)
{
    // Eight beats at 120 a minute: four seconds, and the few seconds the
    // synthesiser lets the last note ring.
    const QString midi = write("tune.mid", midiFile(8, 500000));
    const QString wave = m_dir.filePath("tune.wav");
    QString why;
    ASSERT_TRUE(platform::renderMidiToWave(midi, wave, &why)) << why.toStdString();
    const Wave rendered = readWave(wave);
    EXPECT_GE(rendered.seconds, 3.9);
    EXPECT_LE(rendered.seconds, 8.0);
    EXPECT_GT(rendered.peak, 1000) << "silence";
}

TEST_F(MidiRender, AHostileTempoIsCutAtTheLimit)
{
    // A beat of sixteen seconds: the few notes would last two minutes.
    const QString midi = write("slow.mid", midiFile(8, 0xffffff));
    const QString wave = m_dir.filePath("slow.wav");
    ASSERT_TRUE(platform::renderMidiToWave(midi, wave, nullptr, 3));
    EXPECT_LE(readWave(wave).seconds, 3.1);
}

TEST_F(MidiRender, WhatIsNoSequenceLeavesNoFile)
{
    for (const QByteArray &bytes : {QByteArray("RIFF not a midi"), QByteArray(), midiFile(0, 500000).left(20)}) {
        const QString midi = write("bad.mid", bytes);
        const QString wave = m_dir.filePath("bad.wav");
        QString why;
        EXPECT_FALSE(platform::renderMidiToWave(midi, wave, &why)) << bytes.toHex().toStdString();
        EXPECT_FALSE(why.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(wave));
    }
}

} // namespace
