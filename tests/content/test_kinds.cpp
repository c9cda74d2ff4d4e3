// The kind table as the mail client knows it, and what a change of kind does
// to the window.
#include "content/kinds.h"

#include <gtest/gtest.h>

using namespace content;

// Rows are paired with kinds by position: row 3 is checked against contentKind(3), so a kind
// inserted in the middle shifts the rows after it.
TEST(ContentKind, NamesFoldersAndExtensionsMatchTheMailClient)
{
    // Only Animation goes by two names: its button says Animation, while its folder and registry
    // name are both Image.
    const struct { const char *radio, *folder, *extension, *registry; QStringList masks; } rows[] = {
        {"Letter", "Letter", ".imf", "Letter", {"*.bmp", "*.gif", "*.jpg"}},
        {"Ecard", "Ecard", ".imf", "Ecard", {"*.bmp", "*.gif", "*.jpg"}},
        {"Sound", "Sound", ".imw", "Sound", {"*.mid", "*.wav"}},
        {"Animation", "Image", ".imi", "Image", {"*.bmp", "*.gif", "*.jpg"}},
        {"Skin", "Skin", ".ims", "Skin", {"*.bmp", "*.gif", "*.jpg"}},
    };
    // This has to be an ASSERT: the loop runs to kindCount and would read past the end of rows if
    // a kind came without its row.
    ASSERT_EQ(std::size(rows), size_t(kindCount));
    for (int index = 0; index < kindCount; ++index) {
        const ContentKind &kind = contentKind(index);
        const auto &row = rows[index];
        EXPECT_STREQ(kind.radioText, row.radio);
        EXPECT_STREQ(kind.subFolder, row.folder);
        EXPECT_STREQ(kind.extension, row.extension);
        EXPECT_STREQ(kind.registryName, row.registry);
        // Gathered into a QStringList, the masks are compared in order and number too.
        QStringList masks;
        for (const char *mask : kind.extractMasks)
            masks << mask;
        EXPECT_EQ(masks, row.masks) << row.radio;
    }
    EXPECT_EQ(kindRadioTexts(), (QStringList{"Letter", "Ecard", "Sound", "Animation", "Skin"}));
}

namespace {

// Keeps the last value it was given. The flags start true and the fields start filled, so a false
// flag or an empty field after applyKindChange can only come from a call.
struct RecordingKindHost : KindChangeHost
{
    void setPlayVisible(bool visible) override { play = visible; }
    void setStopVisible(bool visible) override { stop = visible; }
    void setZoomVisible(bool visible) override { zoom = visible; }
    void setNewCollection(const QString &text) override { newCollection = text; }
    void setNewTitle(const QString &text) override { newTitle = text; }

    bool play = true, stop = true, zoom = true;
    QString newCollection = "typed collection";
    QString newTitle = "typed title";
};

} // namespace

TEST(ContentKind, AChangeOfKindSetsTheButtonsAndEmptiesBothNewFields)
{
    const struct { int index; bool play, stop, zoom; } rows[] = {
        {kindLetter, false, false, true},
        {kindEcard, false, false, true},
        {kindSound, true, true, false},
        {kindAnimation, false, false, false},
        {kindSkin, false, false, false},
    };
    for (const auto &row : rows) {
        // A fresh host per row, so nothing set for one kind carries over to the next.
        RecordingKindHost host;
        applyKindChange(host, row.index);
        EXPECT_EQ(host.play, row.play) << row.index;
        EXPECT_EQ(host.stop, row.stop) << row.index;
        EXPECT_EQ(host.zoom, row.zoom) << row.index;
        EXPECT_TRUE(host.newCollection.isEmpty());
        EXPECT_TRUE(host.newTitle.isEmpty());
    }
}
