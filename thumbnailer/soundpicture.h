#pragma once
// Pictures of a sound, so that a folder of sound packages does not show a
// wall of identical icons: a recording's waveform, a MIDI file's notes over
// time.  Both read files from packages of any origin and stop at the first
// thing that does not add up.
#include <QImage>
#include <QString>

namespace thumbnail {

// The waveform of a WAV file in PCM (8 to 32 bits, or 32-bit float), its
// channels mixed, on a card whose longer side is `size`.  A null image when
// the file is no such WAV or holds no samples.
QImage waveformPicture(const QString &wavFile, int size);

// The notes of a standard MIDI file as bars over time, a colour for each
// channel.  A null image when the file is no MIDI file or plays no note.
QImage notesPicture(const QString &midiFile, int size);

} // namespace thumbnail
