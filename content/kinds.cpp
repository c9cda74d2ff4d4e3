/*
 * Keeps one constant row per content kind and answers lookups from it by index. The radio texts,
 * the button visibility and the path lookup read the same rows, so the rows must stand in the
 * order of kindLetter to kindSkin. Nothing here is changed by a call; applyKindChange acts only on
 * the host it is given.
 */
#include "content/kinds.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>
#include <array>

namespace content {

namespace {

// The table rows keep only spans over these arrays, so the arrays must last as long as the table
// does.
constexpr std::array<const char *, 3> pictureMasks{"*.bmp", "*.gif", "*.jpg"};
constexpr std::array<const char *, 2> soundMasks{"*.mid", "*.wav"};

// The radio texts are marked for translation; the window translates them.
// For Animation both the sub-folder and the registry kind name are "Image":
// that is how the mail client stores them.
const std::array<ContentKind, kindCount> kindTable{{
    {QT_TRANSLATE_NOOP("RadioGroup", "Letter"),
     "Letter", ".imf", "Letter", PreviewRule::FlavorPage, false, true, pictureMasks},
    {QT_TRANSLATE_NOOP("RadioGroup", "Ecard"),
     "Ecard", ".imf", "Ecard", PreviewRule::FlavorPage, false, true, pictureMasks},
    {QT_TRANSLATE_NOOP("RadioGroup", "Sound"),
     "Sound", ".imw", "Sound", PreviewRule::ProgramSoundPage, true, false, soundMasks},
    {QT_TRANSLATE_NOOP("RadioGroup", "Animation"),
     "Image", ".imi", "Image", PreviewRule::ReplaceValue, false, false, pictureMasks},
    {QT_TRANSLATE_NOOP("RadioGroup", "Skin"),
     "Skin", ".ims", "Skin", PreviewRule::SkinThumbnail, false, false, pictureMasks},
}};

} // namespace

const ContentKind &contentKind(int index)
{
    // Q_ASSERT does nothing in release builds, so an index that may lie outside 0 to 4 has to pass
    // isValidKind first, as in kindButtons.
    Q_ASSERT(isValidKind(index));
    return kindTable[static_cast<size_t>(index)];
}

QStringList kindRadioTexts()
{
    QStringList texts;
    for (const ContentKind &kind : kindTable)
        texts << QString::fromLatin1(kind.radioText);
    return texts;
}

KindButtons kindButtons(int index)
{
    if (!isValidKind(index))
        return {};
    const ContentKind &kind = contentKind(index);
    return {kind.showsPlayStop, kind.showsPlayStop, kind.showsZoom};
}

void applyKindChange(KindChangeHost &host, int index)
{
    const KindButtons buttons = kindButtons(index);
    host.setPlayVisible(buttons.play);
    host.setStopVisible(buttons.stop);
    host.setZoomVisible(buttons.zoom);
    host.setNewCollection(QString());
    host.setNewTitle(QString());
}

std::optional<int> kindForPackagePath(const QString &path)
{
    const QFileInfo file(path);
    const QString suffix = file.suffix().toLower();
    // Two rows share this extension, so the folder decides: ECARD/a.IMF gives 1, Letter/a.imf
    // gives 0.
    if (suffix == u"imf")
        return file.dir().dirName().compare(u"Ecard", Qt::CaseInsensitive) == 0 ? kindEcard : kindLetter;
    for (int index = 0; index < kindCount; ++index) {
        // mid(1) drops the table's dot: "a.b.IMW" has the suffix "imw", which matches ".imw" and
        // gives 2.
        if (index != kindLetter && index != kindEcard
            && suffix == QLatin1String(contentKind(index).extension).mid(1))
            return index;
    }
    return std::nullopt;
}

} // namespace content
