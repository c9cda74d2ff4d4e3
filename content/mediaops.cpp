/*
 * Copies media files out of a working folder into a folder the user picks, and turns play and stop
 * requests into text commands for the sound device. Extraction asks for the folder first, then
 * runs the kind's masks one after another and gathers the failures into one message. Playing and
 * stopping build their command with soundCommand and pass it to SendSoundCommand, which drops the
 * result. Nothing is remembered between calls.
 */
#include "content/mediaops.h"
#include "content/texts.h"

#include "content/kinds.h"
#include "content/workfolder.h"
#include "platform/files/filenames.h"
#include "platform/sound/mcisound.h"

#include <QDir>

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
    // Set to Copied up front, so a missing working folder also ends as Copied, with a count of 0;
    // Cancelled is left to a closed dialog.
    ExtractResult result{ExtractOutcome::Copied, *folder, 0, QString()};
    // With no working folder there is nothing of ours to copy, and an empty
    // folder name must never stand for the current directory.
    if (request.workingFolder.isEmpty() || folder->isEmpty())
        return result;
    QStringList notCopied;
    // Uses the corrected `kind`, not request.kind, so an index out of range never reaches the
    // table and the masks agree with the caption.
    for (const char *mask : contentKind(kind).extractMasks) {
        const CopyReport report = CopyFiles(request.workingFolder, *folder, QString::fromLatin1(mask));
        result.copiedFiles += report.copied;
        for (const CopyReport::Failure &failure : report.failed)
            notCopied.append(translated(extractFailedLine).arg(platform::displayFileName(failure.name), failure.reason));
    }
    if (!notCopied.isEmpty()) {
        result.outcome = ExtractOutcome::SomeNotCopied;
        // Both values go into one arg call, because chained calls would take a "%2" inside the
        // folder's name for the second placeholder.
        result.error = translated(extractFailedMessage)
                           .arg(platform::displayFileName(QDir::toNativeSeparators(*folder)), notCopied.join(u'\n'));
    }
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
