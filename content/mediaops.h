#pragma once
// Extract, Play and Stop: the package's media copied into a folder the user
// picks, and its sound played through the sound commands.  None of them
// changes the package, the working folder or the mail client's data.
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace platform {
class MciSound;
}

namespace content {

// The captions of Extract's folder dialog, by the kind's row.
inline constexpr char extractSoundsCaption[] = QT_TRANSLATE_NOOP("content", "Select a directory to save the sounds in");
inline constexpr char extractGraphicsCaption[] =
    QT_TRANSLATE_NOOP("content", "Select a directory to save the graphics in");

// The notice Play shows when nothing has been selected since start-up.  The
// second line's sentence goes on in the third.
inline constexpr std::array<const char *, 4> playNoticeLines{
    QT_TRANSLATE_NOOP("content", "No soundfile is selected, so there is nothing to play."),
    QT_TRANSLATE_NOOP("content", "Please select a soundfile first, then try this button"),
    QT_TRANSLATE_NOOP("content", "again."), ""};

// The sound command words.
inline constexpr char playCommandWord[] = "Play";
inline constexpr char closeCommandWord[] = "Close";

// What Extract asks the user.
class ExtractDialogs
{
public:
    virtual ~ExtractDialogs() = default;
    // A folder dialog with `caption`; the chosen folder, or nothing when the
    // user cancelled.
    virtual std::optional<QString> chooseFolder(const QString &caption) = 0;
};

struct ExtractRequest
{
    int kind = 0; // ContentRadioGroup's index now
    QString workingFolder;
};

// What Extract says when a file could not be copied: the folder, then a
// line for each such file with its reason.
inline constexpr char extractFailedMessage[] =
    QT_TRANSLATE_NOOP("content", "Not every file could be copied to %1.\n\nNot copied:\n%2");
inline constexpr char extractFailedLine[] = QT_TRANSLATE_NOOP("content", "%1: %2");

enum class ExtractOutcome {
    Cancelled,    // nothing copied
    Copied,       // every match copied; nothing is reported
    SomeNotCopied, // `error` names each file not copied and why
};

struct ExtractResult
{
    ExtractOutcome outcome = ExtractOutcome::Cancelled;
    QString targetFolder;
    int copiedFiles = 0;
    QString error; // the message for SomeNotCopied
};

// btnExtractClick: the kind's masks in table order, copied from the top level
// of the working folder into the chosen folder, replacing files of the same
// name.  No test that a package is selected: whatever matches is copied.  A
// full success is silent; a file not copied is named, with why.
ExtractResult extractMedia(const ExtractRequest &request, ExtractDialogs &dialogs);

struct SoundRequest
{
    QString selectedPackagePath; // empty until a Select has succeeded
    QString soundFileName;       // the last Sound package's Replace value
};

enum class PlayOutcome {
    NothingSelected, // the notice is due; no command was sent
    Sent,            // the Play command went out; its error, if any, is ignored
};

struct PlayResult
{
    PlayOutcome outcome = PlayOutcome::NothingSelected;
    // The four lines for ShowNotice, when one is due.
    std::optional<std::array<QString, 4>> notice;
};

// btnPlayClick.  Only whether a package is selected is tested: a package of
// another kind, or one without a sound, still sends its (maybe empty) name.
PlayResult playSound(const SoundRequest &request, platform::MciSound &sound);

// btnStopClick: sends the Close command for the sound file name, no test first.
void stopSound(const SoundRequest &request, platform::MciSound &sound);

// `word`, one blank and `soundFileName` between double quotes.  The name is
// not escaped: the sound commands take everything between the first and the
// last quote as the name, so it cannot turn into more than a name.
QString soundCommand(const char *word, const QString &soundFileName);

// Passes a command on; every error is ignored, as nothing could be done about it.
void SendSoundCommand(platform::MciSound &sound, const QString &command);

} // namespace content
