#pragma once
// A MIDI sequence rendered to a WAV file with the synthesiser and soundfont
// Play uses (FluidSynth, General MIDI), faster than it plays: for programs
// that play no MIDI (browsers, mail clients).
#include <QString>

namespace platform {

// Renders `midi` to a 16-bit stereo WAV at `wave` (44.1 kHz).  A sequence
// longer than `longestSeconds` stops there: a hostile file's tempo can make
// one of a few bytes last for days.  False, with `why` said and no file
// left, when there is no synthesiser, no soundfont or no sequence to play.
bool renderMidiToWave(const QString &midi, const QString &wave, QString *why = nullptr, int longestSeconds = 300);

} // namespace platform
