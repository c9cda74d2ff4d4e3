#pragma once
// What MIDI needs here: the General MIDI soundfont it is played and rendered
// with, and a look at whether a file is a MIDI sequence at all.
#include <QString>

namespace platform {

// timgm6mb-soundfont's, else whatever the system names as its default;
// empty when there is none (FluidSynth finds no font by itself).
QString generalMidiSoundFont();

// A standard MIDI file's header chunk ("MThd", length 6 or more, format 0 to
// 2, at least one track) followed by a track chunk.  FluidSynth accepts any
// bytes and plays silence for what it cannot read, where the mail client's
// sequencer refuses the file.
bool looksLikeMidiFile(const QString &path);

} // namespace platform
