#include "platform/sound/midirender.h"

#include "platform/sound/midifile.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <fluidsynth.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace platform {
namespace {

void quiet(int, const char *, void *)
{
}

template <typename T, void (*Delete)(T *)> struct Deleter
{
    void operator()(T *p) const
    {
        if (p)
            Delete(p);
    }
};

// FluidSynth's deleters return a status; these adapt them.
void deleteSettings(fluid_settings_t *s) { delete_fluid_settings(s); }
void deleteSynth(fluid_synth_t *s) { delete_fluid_synth(s); }
void deletePlayer(fluid_player_t *p) { delete_fluid_player(p); }
void deleteRenderer(fluid_file_renderer_t *r) { delete_fluid_file_renderer(r); }

} // namespace

bool renderMidiToWave(const QString &midi, const QString &wave, QString *why, int longestSeconds)
{
    const auto fail = [&](const char *text) {
        if (why)
            *why = QCoreApplication::translate("platform", text);
        QFile::remove(wave);
        return false;
    };
    if (!looksLikeMidiFile(midi))
        return fail(QT_TRANSLATE_NOOP("platform", "the sound is no MIDI sequence that can be played"));
    const QString font = generalMidiSoundFont();
    if (font.isEmpty())
        return fail(QT_TRANSLATE_NOOP("platform", "there is no General MIDI soundfont to render the sound with"));
    // FluidSynth tells its troubles on stderr; ours are told once, above.
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, quiet, nullptr);

    std::unique_ptr<fluid_settings_t, Deleter<fluid_settings_t, deleteSettings>> settings(new_fluid_settings());
    constexpr int rate = 44100;
    const QByteArray path = QFile::encodeName(wave);
    fluid_settings_setstr(settings.get(), "audio.file.name", path.constData());
    fluid_settings_setstr(settings.get(), "audio.file.type", "wav");
    fluid_settings_setstr(settings.get(), "audio.file.format", "s16");
    fluid_settings_setnum(settings.get(), "synth.sample-rate", rate);
    // Rendered as fast as the machine goes, not in real time.
    fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
    fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
    // FluidSynth's own default (0.2) leaves a tune too quiet to hear beside
    // other sounds; 0.6 keeps a full General MIDI band clear of clipping.
    fluid_settings_setnum(settings.get(), "synth.gain", 0.6);
    std::unique_ptr<fluid_synth_t, Deleter<fluid_synth_t, deleteSynth>> synth(new_fluid_synth(settings.get()));
    if (!synth || fluid_synth_sfload(synth.get(), QFile::encodeName(font).constData(), 1) == FLUID_FAILED)
        return fail(QT_TRANSLATE_NOOP("platform", "the synthesiser could not be started"));
    std::unique_ptr<fluid_player_t, Deleter<fluid_player_t, deletePlayer>> player(new_fluid_player(synth.get()));
    if (!player || fluid_player_add(player.get(), QFile::encodeName(midi).constData()) != FLUID_OK
        || fluid_player_play(player.get()) != FLUID_OK)
        return fail(QT_TRANSLATE_NOOP("platform", "the sound is no MIDI sequence that can be played"));
    {
        std::unique_ptr<fluid_file_renderer_t, Deleter<fluid_file_renderer_t, deleteRenderer>> renderer(
            new_fluid_file_renderer(synth.get()));
        if (!renderer)
            return fail(QT_TRANSLATE_NOOP("platform", "the rendering could not be written"));
        // Each block is one period of the renderer's.
        int periodSize = 64;
        fluid_settings_getint(settings.get(), "audio.period-size", &periodSize);
        const qint64 longestBlocks = qint64(longestSeconds) * rate / std::max(1, periodSize);
        qint64 blocks = 0;
        while (fluid_player_get_status(player.get()) == FLUID_PLAYER_PLAYING && blocks++ < longestBlocks) {
            if (fluid_file_renderer_process_block(renderer.get()) != FLUID_OK)
                return fail(QT_TRANSLATE_NOOP("platform", "the rendering could not be written"));
        }
        fluid_player_stop(player.get());
    }
    // FluidSynth renders silence for a sequence it cannot read (a track cut
    // short): a rendering without a single sound is none.  Its silence is
    // dithered, a sample or two from zero; a note is thousands.
    constexpr int heard = 256;
    QFile rendered(wave);
    bool sounds = false;
    if (rendered.open(QIODevice::ReadOnly) && rendered.seek(44)) {
        while (!sounds && !rendered.atEnd()) {
            const QByteArray block = rendered.read(1 << 16);
            const auto *samples = reinterpret_cast<const qint16 *>(block.constData());
            sounds = std::any_of(samples, samples + block.size() / 2,
                                 [](qint16 sample) { return std::abs(int(qFromLittleEndian(sample))) > heard; });
        }
    }
    rendered.close();
    if (!sounds)
        return fail(QT_TRANSLATE_NOOP("platform", "the sound is no MIDI sequence that can be played"));
    return true;
}

} // namespace platform
