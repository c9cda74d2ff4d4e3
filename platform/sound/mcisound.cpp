#include "platform/sound/mcisound.h"
#include "platform/sound/midifile.h"

#include "platform/files/winfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtEndian>

#include <SDL.h>
#include <SDL_mixer.h>

#include <map>

namespace platform {

namespace {

constexpr QChar quote = u'"';

// What the disk driver and every desktop output take without conversion.
constexpr int outputRate = 44100;
constexpr Uint16 outputFormat = AUDIO_S16LSB;
constexpr int outputChannels = 2;
constexpr int outputChunkFrames = 2048;

enum class Device { WaveAudio, Sequencer };

std::optional<Device> deviceForExtension(const QString &name)
{
    const QString extension = QFileInfo(name).suffix().toLower();
    if (extension == u"wav")
        return Device::WaveAudio;
    if (extension == u"mid")
        return Device::Sequencer;
    return std::nullopt;
}

// The file a name stands for, resolved against the current directory with
// the letter case of its last part ignored, as on the file system the names
// were written for; empty when there is none.
QString resolveSoundFile(const QString &name)
{
    const QFileInfo info(QDir::current(), name);
    if (info.isFile())
        return info.absoluteFilePath();
    const QString found = findIgnoreCase(info.absolutePath(), info.fileName());
    return !found.isEmpty() && QFileInfo(found).isFile() ? found : QString();
}


// One sound opened under its name: a WAV held in memory, or a MIDI sequence.
struct OpenSound
{
    Mix_Chunk *chunk = nullptr;
    Mix_Music *music = nullptr;
};

class SdlMciSound : public MciSound
{
public:
    ~SdlMciSound() override
    {
        for (auto &[key, sound] : m_sounds)
            release(sound);
        m_sounds.clear();
        closeAudioIfIdle();
    }

    uint32_t sendString(const QString &command) override
    {
        const std::optional<MciCommand> parsed = parseMciCommand(command);
        if (!parsed)
            return mciErrUnrecognizedCommand;
        if (parsed->name.isEmpty())
            return mciErrMissingDeviceName;
        return parsed->verb == MciCommand::Verb::Play ? play(parsed->name) : close(parsed->name);
    }

private:
    // MCI takes device names without regard to letter case.
    static QString keyOf(const QString &name) { return name.toCaseFolded(); }

    uint32_t play(const QString &name)
    {
        const std::optional<Device> device = deviceForExtension(name);
        if (!device)
            return mciErrExtensionNotFound;
        const QString file = resolveSoundFile(name);
        if (file.isEmpty())
            return mciErrFileNotFound;
        if (*device == Device::Sequencer && !looksLikeMidiFile(file))
            return mciErrFileRead;
        // Playing a name that is open already starts it again from the beginning.
        if (auto open = m_sounds.find(keyOf(name)); open != m_sounds.end()) {
            release(open->second);
            m_sounds.erase(open);
        }
        if (!openAudio())
            return mciErrHardware;
        OpenSound sound;
        const QByteArray path = QFile::encodeName(file);
        bool started = false;
        if (*device == Device::WaveAudio) {
            sound.chunk = Mix_LoadWAV(path.constData());
            started = sound.chunk && Mix_PlayChannel(-1, sound.chunk, 0) >= 0;
        } else {
            sound.music = Mix_LoadMUS(path.constData());
            started = sound.music && Mix_PlayMusic(sound.music, 0) == 0;
        }
        if (!started) {
            release(sound);
            closeAudioIfIdle();
            return mciErrFileRead;
        }
        m_sounds.emplace(keyOf(name), sound);
        return mciNoError;
    }

    uint32_t close(const QString &name)
    {
        const auto open = m_sounds.find(keyOf(name));
        if (open == m_sounds.end())
            return mciErrInvalidDeviceName;
        release(open->second);
        m_sounds.erase(open);
        closeAudioIfIdle();
        return mciNoError;
    }

    // Freeing halts whatever still plays the sound.
    static void release(OpenSound &sound)
    {
        if (sound.chunk)
            Mix_FreeChunk(sound.chunk);
        if (sound.music)
            Mix_FreeMusic(sound.music);
        sound = {};
    }

    bool openAudio()
    {
        if (m_audioOpen)
            return true;
        // The program is a Qt application: SDL must leave its signals alone.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        if (!m_mixerInitialised) {
            Mix_Init(MIX_INIT_MID);
            m_mixerInitialised = true;
        }
        // Set before the device opens: a font named later leaves MIDI silent
        // without any error.
        const QByteArray font = QFile::encodeName(generalMidiSoundFont());
        if (!font.isEmpty())
            Mix_SetSoundFonts(font.constData());
        if (Mix_OpenAudio(outputRate, outputFormat, outputChannels, outputChunkFrames) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        m_audioOpen = true;
        return true;
    }

    // An idle program holds no sound output open, so other programs and the
    // desktop's mixer are not kept busy.
    void closeAudioIfIdle()
    {
        if (!m_audioOpen || !m_sounds.empty())
            return;
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_audioOpen = false;
    }

    std::map<QString, OpenSound> m_sounds;
    bool m_audioOpen = false;
    bool m_mixerInitialised = false;
};

} // namespace

std::optional<MciCommand> parseMciCommand(const QString &command)
{
    const qsizetype blank = command.indexOf(u' ');
    if (blank < 0)
        return std::nullopt;
    const QString word = command.left(blank);
    MciCommand parsed{MciCommand::Verb::Play, QString()};
    if (word.compare(u"Play", Qt::CaseInsensitive) == 0)
        parsed.verb = MciCommand::Verb::Play;
    else if (word.compare(u"Close", Qt::CaseInsensitive) == 0)
        parsed.verb = MciCommand::Verb::Close;
    else
        return std::nullopt;
    const qsizetype open = blank + 1;
    const qsizetype close = command.lastIndexOf(quote);
    if (open >= command.size() || command[open] != quote || close <= open || close != command.size() - 1)
        return std::nullopt;
    parsed.name = command.mid(open + 1, close - open - 1);
    return parsed;
}

std::shared_ptr<MciSound> systemMciSound()
{
    static const std::shared_ptr<MciSound> sound = std::make_shared<SdlMciSound>();
    return sound;
}

} // namespace platform
