#pragma once
// The five content kinds of the mail client and what each one means to the
// program.  Every operation looks its kind up here by the radio group's index
// at the moment it runs, so switching the kind after a selection makes later
// operations treat the unpacked package as the new kind.
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace content {

// How Select chooses the page or picture that the preview shows.
enum class PreviewRule {
    FlavorPage,      // working folder + "Flavor.htm"
    ProgramSoundPage, // program folder + "PreviewSound.htm"
    ReplaceValue,    // working folder + the package's Replace value
    SkinThumbnail,   // working folder + "Thumbnail.gif", else program folder + "PreviewSkin.htm"
};

struct ContentKind
{
    const char *radioText;    // item text of the radio group
    const char *subFolder;    // sub-folder of the client data folder
    const char *extension;    // extension a converted package gets, with its dot
    const char *registryName; // key name under Software\IncrediMail\Content\ ...
    PreviewRule preview;
    bool showsPlayStop;       // Play and Stop are visible
    bool showsZoom;           // Full preview is visible
    std::span<const char *const> extractMasks; // in the order Extract copies them
};

// The files of a package that Quillbox reads or writes by name, and the
// section of Content.ini that describes the package.
inline constexpr char contentIniName[] = "Content.ini";
inline constexpr char flavorHtmName[] = "Flavor.htm";
inline constexpr char thumbnailGifName[] = "Thumbnail.gif";
inline constexpr char generalSection[] = "General";

constexpr int kindLetter = 0;
constexpr int kindEcard = 1;
constexpr int kindSound = 2;
constexpr int kindAnimation = 3;
constexpr int kindSkin = 4;
constexpr int kindCount = 5;

inline constexpr bool isValidKind(int index) { return index >= 0 && index < kindCount; }

// The row for a radio-group index; the index must be valid.
const ContentKind &contentKind(int index);

// "Letter", "Ecard", "Sound", "Animation", "Skin", in index order.
QStringList kindRadioTexts();

// The kind-dependent button visibility for a radio-group index.
struct KindButtons
{
    bool play = false;
    bool stop = false;
    bool zoom = false;
};
KindButtons kindButtons(int index);

// What the window must do when the user picks another kind: which buttons to
// show, and that both new-value boxes become empty.
class KindChangeHost
{
public:
    virtual ~KindChangeHost() = default;
    virtual void setPlayVisible(bool visible) = 0;
    virtual void setStopVisible(bool visible) = 0;
    virtual void setZoomVisible(bool visible) = 0;
    virtual void setNewCollection(const QString &text) = 0;
    virtual void setNewTitle(const QString &text) = 0;
};

// The logic of ContentRadioGroupClick.  Nothing else changes: the selection,
// the working folder, the old fields and the preview stay as they were.
void applyKindChange(KindChangeHost &host, int index);

// The kind of a package known by its path alone, as a package named on the
// command line or dropped on the window is selected: by its extension (any
// letter case), an ".imf" being an Ecard when it lies in a folder named
// "Ecard" (any letter case), else a Letter.  Nothing for other extensions.
std::optional<int> kindForPackagePath(const QString &path);

} // namespace content
