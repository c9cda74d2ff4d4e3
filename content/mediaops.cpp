#include "content/mediaops.h"
#include "content/texts.h"

#include "content/kinds.h"
#include "content/workfolder.h"
#include "platform/sound/mcisound.h"

namespace content {

ExtractResult extractMedia(const ExtractRequest &request, ExtractDialogs &dialogs)
{
    // Only Sound takes the sounds' row; every other index, even one out of
    // range, takes the graphics' row.
    const int kind = request.kind == kindSound ? kindSound : kindLetter;
    const char *caption = kind == kindSound ? extractSoundsCaption : extractGraphicsCaption;

    const std::optional<QString> folder = dialogs.chooseFolder(translated(caption));
    if (!folder)
        return {};
    ExtractResult result{ExtractOutcome::Copied, *folder, 0};
    // With no working folder there is nothing of ours to copy, and an empty
    // folder name must never stand for the current directory.
    if (request.workingFolder.isEmpty() || folder->isEmpty())
        return result;
    for (const char *mask : contentKind(kind).extractMasks)
        result.copiedFiles += CopyFiles(request.workingFolder, *folder, QString::fromLatin1(mask));
    return result;
}

PlayResult playSound(const SoundRequest &request, platform::MciSound &sound)
{
    if (request.selectedPackagePath.isEmpty()) {
        std::array<QString, 4> lines;
        for (size_t i = 0; i < lines.size(); ++i)
            lines[i] = *playNoticeLines[i] ? translated(playNoticeLines[i]) : QString();
        return {PlayOutcome::NothingSelected, lines};
    }
    SendSoundCommand(sound, soundCommand(playCommandWord, request.soundFileName));
    return {PlayOutcome::Sent, std::nullopt};
}

void stopSound(const SoundRequest &request, platform::MciSound &sound)
{
    SendSoundCommand(sound, soundCommand(closeCommandWord, request.soundFileName));
}

QString soundCommand(const char *word, const QString &soundFileName)
{
    return QString::fromLatin1(word) + QStringLiteral(" \"") + soundFileName + u'"';
}

void SendSoundCommand(platform::MciSound &sound, const QString &command)
{
    sound.sendString(command);
}

} // namespace content
