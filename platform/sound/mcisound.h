#pragma once
// The sound commands of the Windows media control interface (MCI) that the
// program was designed around, as command strings: "Play" and "Close", each
// followed by one blank and a sound file's name between double quotes.
//
//   Play "name"   opens the file under its own name (the device chosen by the
//                 extension: wave audio for .wav, the MIDI sequencer for
//                 .mid), relative names resolved against the current
//                 directory, and returns at once while the sound plays on.
//   Close "name"  stops that sound and closes its device.
//
// Nothing else is understood.  The name is everything between the first and
// the last double quote, so a name that itself holds quotes or blanks stays
// one file name and can never add keywords or a second command.
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

// The MCI error codes this layer answers with (winmm's values).  Callers of
// the design ignore them; they exist so that tests can tell why nothing played.
enum MciError : uint32_t {
    mciNoError = 0,
    mciErrUnrecognizedCommand = 261,
    mciErrHardware = 262,           // no sound output could be opened
    mciErrInvalidDeviceName = 263,  // Close of a name that is not open
    mciErrFileNotFound = 275,
    mciErrExtensionNotFound = 281,  // no device for the file's extension
    mciErrMissingDeviceName = 292,  // an empty name
    mciErrFileRead = 348,           // the file is not a sound the device reads
};

struct MciCommand
{
    enum class Verb { Play, Close };
    Verb verb;
    QString name;
};

// Splits a command string strictly: a known word (letter case ignored, as MCI
// does), exactly one blank, a double quote, the name, and a double quote that
// ends the string.  Anything else is no command.
std::optional<MciCommand> parseMciCommand(const QString &command);

// mciSendString without a return buffer or callback window: sends one command
// string and answers mciNoError or an MciError.
class MciSound
{
public:
    virtual ~MciSound() = default;
    virtual uint32_t sendString(const QString &command) = 0;
};

// The process's sound output through SDL2_mixer: WAV through its own mixer,
// MIDI rendered by its FluidSynth backend with the system's General MIDI
// soundfont.  The audio device is opened by the first Play and closed again
// when the last open sound is closed.  One instance serves the whole process,
// since the audio device is process-wide.
std::shared_ptr<MciSound> systemMciSound();

} // namespace platform
