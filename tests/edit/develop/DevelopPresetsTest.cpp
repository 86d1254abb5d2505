// Develop presets and defaults in the test's own registry, the clipboard block reader and the crop
// that follows rotation.

#include "edit/develop/DevelopPresets.h"

#include "core/vocabulary/DevelopSettingsClipboard.h"
#include "core/RegistrySettings.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/develop/DevelopRequest.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The tests recognise these settings by their numbers: saturation 30 and sharpening amount 40 are
// looked for after a save and a load.
CDevelopParams Vivid()
{
    CDevelopParams settings;
    settings.Exposure.Active = 1;
    settings.Exposure.Saturation = 30;
    settings.Exposure.Vibrance = 20;
    settings.Sharpening.Active = 1;
    settings.Sharpening.Amount = 40;
    return settings;
}

// Covers part of what Vivid sets, and leaves groups such as crop and white balance at 0 so that a
// test can see they were not stored.
DevelopGroupMask SaturationAndSharpening()
{
    DevelopGroupMask mask;
    mask.Saturation = 1;
    mask.Vibrance = 1;
    mask.Sharpening = 1;
    return mask;
}

// Reads the unnamed default value of a key, past the preset functions, to check what was really
// stored. A missing key and a missing string both give an empty text, so callers cannot tell the
// two apart.
std::u16string ReadDefaultValue(const std::u16string& path)
{
    CRegistrySettings key;
    if (key.SetReadKey(HKEY_CURRENT_USER, path.c_str()) != ERROR_SUCCESS)
        return {};
    // ReadString hands over an array, so the array form of unique_ptr is needed to free it.
    std::unique_ptr<char16_t[]> text(key.ReadString(nullptr));
    return text ? std::u16string(text.get()) : std::u16string();
}

class DevelopPresets : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing bundle shows up here
    // and not as an odd registry result.
    void SetUp() override { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)); }
};

// Saves the same preset under the three kinds, then reads it back twice: raw from the registry and
// through the loader. This ties the functions to the key layout, which stored presets depend on.
TEST_F(DevelopPresets, SavedPresetsLoadBackUnderTheirKeys)
{
    struct Case {
        DevelopPresetKind kind;
        std::u16string owner;
        std::u16string path;
    };
    // Spelled out instead of taken from kDevelopPresetsKey, so a change of that constant fails
    // this test.
    const std::u16string base = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Develop\\Presets\\";
    // The owner becomes a key level between the kind and the preset name. A global preset has no
    // owner and no such level.
    const Case cases[] = {
        {DevelopPresetKind::Global, u"", base + u"Global\\Vivid"},
        {DevelopPresetKind::Tab, u"Tune", base + u"Tab\\Tune\\Vivid"},
        {DevelopPresetKind::Group, u"Exposure", base + u"Group\\Exposure\\Vivid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        ASSERT_TRUE(SaveDevelopPreset(c.kind, c.owner, u"Vivid", Vivid(), SaturationAndSharpening()));

        // The key holds the settings text of the masked groups as its default string value.
        const std::u16string stored = ReadDefaultValue(c.path);
        ASSERT_FALSE(stored.empty());
        CDevelopParams parsed;
        DevelopGroupMask storedMask;
        // The mask travels inside the text: parsing gives back which groups were saved, sharpening
        // among them and crop not.
        ASSERT_EQ(ParseDevelopSettingsGroups(stored, parsed, storedMask), 1);
        EXPECT_EQ(storedMask.Sharpening, 1);
        EXPECT_EQ(storedMask.Crop, 0);

        CDevelopParams loaded;
        DevelopGroupMask mask;
        // The mask is filled from the stored preset. White balance was not masked when saving, so
        // it comes back as 0.
        ASSERT_TRUE(LoadDevelopPreset(c.kind, c.owner, u"Vivid", loaded, mask));
        EXPECT_EQ(loaded.Exposure.Saturation, 30);
        EXPECT_EQ(loaded.Sharpening.Amount, 40);
        EXPECT_EQ(mask.Saturation, 1);
        EXPECT_EQ(mask.WhiteBalance, 0);
    }
    CDevelopParams settings;
    DevelopGroupMask mask;
    // These helpers take the preset name first and the owner second, the reverse of
    // LoadDevelopPreset. Both are strings, so swapped arguments would still compile.
    EXPECT_TRUE(LoadGlobalDevelopPreset(u"Vivid", settings, mask));
    EXPECT_TRUE(LoadTabDevelopPreset(u"Vivid", u"Tune", settings, mask));
    EXPECT_TRUE(LoadGroupDevelopPreset(u"Vivid", u"Exposure", settings, mask));
    // The preset was saved for the Tune tab; asking for it under another owner finds nothing.
    EXPECT_FALSE(LoadTabDevelopPreset(u"Vivid", u"Detail", settings, mask));
}

// A backslash separates levels in a registry path, so a name such as a\b would make a key b below
// a key a, and an empty name would point at the parent key. Saving and loading both refuse such
// names.
TEST_F(DevelopPresets, NamesWithABackslashOrEmptyAreRefused)
{
    for (const std::u16string& name : {std::u16string(), std::u16string(u"a\\b"), std::u16string(u"\\")}) {
        EXPECT_FALSE(IsValidDevelopPresetName(name));
        EXPECT_FALSE(SaveDevelopPreset(DevelopPresetKind::Global, u"", name, Vivid(), SaturationAndSharpening()));
        // The owner is held to the same rule: here it is the refused name while the preset's own
        // name is fine.
        EXPECT_FALSE(SaveDevelopPreset(DevelopPresetKind::Tab, name, u"ok", Vivid(), SaturationAndSharpening()));
        CDevelopParams settings;
        DevelopGroupMask mask;
        EXPECT_FALSE(LoadGlobalDevelopPreset(name, settings, mask));
    }
    // Nothing nested was made under the presets.
    EXPECT_TRUE(ListDevelopPresets(DevelopPresetKind::Global).empty());
    // The refusal has to come before any key is made, so not even the Tab level may exist. This
    // needs a registry that holds no presets when the test starts.
    CRegistrySettings tabs;
    EXPECT_NE(tabs.SetReadKey(HKEY_CURRENT_USER, (std::u16string(kDevelopPresetsKey) + u"\\Tab").c_str()),
              ERROR_SUCCESS);
}

TEST_F(DevelopPresets, TheListIsInNameOrderAndSkipsPresetsThatDoNotLoad)
{
    // Saved out of order, so the sorted list below cannot simply repeat the order of saving.
    for (const char16_t* name : {u"Zeta", u"Alpha", u"Mid"})
        ASSERT_TRUE(SaveDevelopPreset(DevelopPresetKind::Global, u"", name, Vivid(), SaturationAndSharpening()));

    const std::u16string global = std::u16string(kDevelopPresetsKey) + u"\\Global\\";
    // Three keys that exist but do not load: a number as the default value, a text that does not
    // parse, and a key with no value at all. The list must leave them out, which means that the
    // presence of a key is not enough.
    CRegistrySettings notText;
    notText.Open(HKEY_CURRENT_USER, (global + u"Number").c_str());
    ASSERT_EQ(notText.WriteInt(nullptr, 5), ERROR_SUCCESS);
    CRegistrySettings malformed;
    malformed.Open(HKEY_CURRENT_USER, (global + u"Broken").c_str());
    ASSERT_EQ(malformed.WriteString(nullptr, u"<Filter><unclosed"), ERROR_SUCCESS);
    CRegistrySettings empty;
    empty.Open(HKEY_CURRENT_USER, (global + u"Empty").c_str());

    EXPECT_EQ(ListDevelopPresets(DevelopPresetKind::Global), (std::vector<std::u16string>{u"Alpha", u"Mid", u"Zeta"}));

    // Values no stored preset has. A failed load must leave the settings and the mask as they
    // were, so the 77 and the crop flag have to survive the four attempts.
    CDevelopParams settings = Vivid();
    settings.Exposure.Saturation = 77;
    DevelopGroupMask mask;
    mask.Crop = 1;
    for (const char16_t* name : {u"Number", u"Broken", u"Empty", u"Missing"}) {
        // The trace needs a narrow string, so the characters are copied one by one. That works
        // because these names are plain ASCII.
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
        EXPECT_FALSE(LoadGlobalDevelopPreset(name, settings, mask));
        EXPECT_EQ(settings.Exposure.Saturation, 77);
        EXPECT_EQ(mask.Crop, 1);
    }
}

TEST_F(DevelopPresets, AppliedMeansTheMaskedPresetGroupsEqualTheSettings)
{
    ASSERT_TRUE(SaveDevelopPreset(DevelopPresetKind::Group, u"Exposure", u"Vivid", Vivid(), SaturationAndSharpening()));
    CDevelopParams current = Vivid();
    current.WhiteBalance.Active = 1;
    current.WhiteBalance.Temperature = 3200; // not in the preset: does not count

    DevelopGroupMask all;
    all.SetAll();
    // The caller's mask lets everything through, yet the differing white balance does not count.
    // The comparison is limited by the preset's stored mask as well as by the one passed in.
    EXPECT_TRUE(IsDevelopPresetApplied(DevelopPresetKind::Group, u"Exposure", u"Vivid", current, all));

    // Now a group the preset does hold differs, 10 against 40, and the preset no longer counts as
    // applied.
    current.Sharpening.Amount = 10;
    EXPECT_FALSE(IsDevelopPresetApplied(DevelopPresetKind::Group, u"Exposure", u"Vivid", current, all));
    // Taking sharpening out of the caller's mask removes the one difference, so the answer is true
    // again. The amount is still 10 afterwards: the check does not write the preset into the
    // current settings.
    DevelopGroupMask noSharpening = all;
    noSharpening.Sharpening = 0;
    EXPECT_TRUE(IsDevelopPresetApplied(DevelopPresetKind::Group, u"Exposure", u"Vivid", current, noSharpening));
    EXPECT_EQ(current.Sharpening.Amount, 10);
    // An unknown preset is simply not applied.
    EXPECT_FALSE(IsDevelopPresetApplied(DevelopPresetKind::Group, u"Exposure", u"None", current, all));
}

TEST_F(DevelopPresets, TheDefaultSettingsLiveUnderTheLastUsedValue)
{
    CDevelopParams settings;
    // Answers 0 while nothing is stored and 1 after the save below, so the test must start without
    // stored defaults.
    EXPECT_EQ(LoadDefaultDevelopSettings(settings), 0);
    DevelopGroupMask all;
    all.SetAll();
    ASSERT_TRUE(SaveDefaultDevelopSettings(Vivid(), all));

    CRegistrySettings key;
    ASSERT_EQ(key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey), ERROR_SUCCESS);
    // The value's name is itself a language string, so reading the defaults depends on the loaded
    // bundle.
    std::unique_ptr<char16_t[]> stored(key.ReadString(orquil::lang::LoadString(27408).c_str()));
    ASSERT_TRUE(stored);

    EXPECT_EQ(LoadDefaultDevelopSettings(settings), 1);
    EXPECT_EQ(settings.Sharpening.Amount, 40);
}

// Clipboard bytes may come from anywhere, so the reader has to cope with any length and content.
// It gets a pointer and a size, and is given null, too short, cut and foreign blocks besides a
// good one.
TEST(DevelopSettingsBlock, TheBlockReaderRefusesWhatNoCopyMakes)
{
    std::u16string text;
    DevelopGroupMask all;
    all.SetAll();
    WriteDevelopSettings(Vivid(), all, text);
    const std::vector<BYTE> good = MakeDevelopSettingsBlock(text);
    // Made by the same block writer, so its form is right and just its content is no settings
    // text.
    const std::vector<BYTE> foreign = MakeDevelopSettingsBlock(u"just some words");
    const BYTE one[1] = {'<'};

    struct Case {
        const char* what;
        const BYTE* data;
        std::size_t size;
        bool accepted;
    };
    // The "odd" case cuts the last byte off a good block. The vectors above own the bytes these
    // pointers refer to and must outlive the table.
    const Case cases[] = {
        {"empty", nullptr, 0, false},          {"one byte", one, 1, false},
        {"odd", good.data(), good.size() - 1, false}, {"foreign text", foreign.data(), foreign.size(), false},
        {"settings", good.data(), good.size(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDevelopParams settings;
        // The 3 marks untouched settings. A refused block must leave the 3 and an empty mask; the
        // good one brings 40 and the sharpening flag.
        settings.Sharpening.Amount = 3;
        DevelopGroupMask mask;
        EXPECT_EQ(ReadDevelopSettingsFromBlock(c.data, c.size, settings, mask), c.accepted);
        EXPECT_EQ(settings.Sharpening.Amount, c.accepted ? 40 : 3);
        EXPECT_EQ(mask.Sharpening, c.accepted ? 1 : 0);
    }
}

// The four edges are fractions of the image, not pixels. The crop is a manual one held to 3:2 in
// orientation 0, and rotation is active so that a test has just Rotate90 left to change.
CDevelopParams CropOf(double left, double top, double right, double bottom)
{
    CDevelopParams settings;
    settings.Crop.Active = 1;
    settings.Crop.Automatic = 0;
    settings.Crop.Left = left;
    settings.Crop.Top = top;
    settings.Crop.Right = right;
    settings.Crop.Bottom = bottom;
    settings.Crop.ProportionConstrained = 1;
    settings.Crop.ProportionConstrainedOriginal = 0;
    settings.Crop.ProportionNum = 3;
    settings.Crop.ProportionDen = 2;
    settings.Crop.ProportionOrientation = 0;
    settings.Rotation.Active = 1;
    return settings;
}

// The crop covers 0.6 x 6000 = 3600 by 0.4 x 4000 = 1600 pixels. After one turn the image is 4000
// x 6000 and the crop 1600 x 3600, so its fractions become 0.4 and 0.6.
TEST(DevelopCrop, FourQuarterTurnsRestoreTheCropExactly)
{
    const SIZE image{6000, 4000};
    const DevelopRequest request;
    CDevelopParams current = CropOf(0.1, 0.2, 0.7, 0.6);
    for (int turn = 1; turn <= 4; ++turn) {
        SCOPED_TRACE(turn);
        // The function compares the settings before and after a turn and corrects the crop in the
        // second, so next starts as a copy in which nothing but the turn differs. The fourth turn
        // wraps to 0.
        CDevelopParams next = current;
        next.Rotation.Rotate90 = turn % 4;
        ASSERT_TRUE(AdjustCropForRotation(current, next, image, request));
        // Each turn keeps the crop's pixel size, sides exchanged.
        const SIZE turned = turn % 2 ? SIZE{4000, 6000} : image;
        EXPECT_NEAR((next.Crop.Right - next.Crop.Left) * turned.cx, turn % 2 ? 1600 : 3600, 1e-6);
        EXPECT_NEAR((next.Crop.Bottom - next.Crop.Top) * turned.cy, turn % 2 ? 3600 : 1600, 1e-6);
        // The next turn starts from this result, so errors would add up over the four turns.
        current = next;
    }
    // Much tighter than the pixel checks above: turning a picture round must not make its crop
    // creep.
    EXPECT_DOUBLE_EQ(current.Crop.Left, 0.1);
    EXPECT_DOUBLE_EQ(current.Crop.Top, 0.2);
    EXPECT_DOUBLE_EQ(current.Crop.Right, 0.7);
    EXPECT_DOUBLE_EQ(current.Crop.Bottom, 0.6);
    EXPECT_EQ(current.Crop.ProportionNum, 3);
    EXPECT_EQ(current.Crop.ProportionDen, 2);
    EXPECT_EQ(current.Crop.ProportionOrientation, 0);
}

TEST(DevelopCrop, AQuarterTurnMakesAConstrainedThreeTwoCropTwoThree)
{
    // A crop of the whole image must still cover the whole image after the turn, while its
    // proportion is exchanged from 3:2 to 2:3 and the orientation goes from 0 to 1.
    const CDevelopParams before = CropOf(0.0, 0.0, 1.0, 1.0);
    CDevelopParams after = before;
    after.Rotation.Rotate90 = 1;
    ASSERT_TRUE(AdjustCropForRotation(before, after, SIZE{300, 200}, DevelopRequest()));
    EXPECT_EQ(after.Crop.ProportionNum, 2);
    EXPECT_EQ(after.Crop.ProportionDen, 3);
    EXPECT_EQ(after.Crop.ProportionOrientation, 1);
    EXPECT_DOUBLE_EQ(after.Crop.Right, 1.0);
    EXPECT_DOUBLE_EQ(after.Crop.Bottom, 1.0);

    // A half turn keeps the proportion.
    CDevelopParams half = before;
    half.Rotation.Rotate90 = 2;
    ASSERT_TRUE(AdjustCropForRotation(before, half, SIZE{300, 200}, DevelopRequest()));
    EXPECT_EQ(half.Crop.ProportionNum, 3);
    EXPECT_EQ(half.Crop.ProportionOrientation, 0);
}

// Three reasons to leave the crop alone: the turn did not change, the crop was changed along with
// the turn (left edge 0.1 to 0.3), or the crop is off.
TEST(DevelopCrop, NothingChangesWithoutATurnOrWithAnotherCrop)
{
    const CDevelopParams before = CropOf(0.1, 0.1, 0.9, 0.9);
    struct Case {
        const char* what;
        CDevelopParams after;
    };
    CDevelopParams sameTurn = before;
    CDevelopParams otherCrop = before;
    otherCrop.Rotation.Rotate90 = 1;
    otherCrop.Crop.Left = 0.3;
    CDevelopParams cropOff = before;
    cropOff.Rotation.Rotate90 = 1;
    cropOff.Crop.Active = 0;
    const Case cases[] = {{"same turn", sameTurn}, {"other crop", otherCrop}, {"crop off", cropOff}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The function works in place, so it gets a copy. The case's own settings stay as the
        // reference for the comparison below.
        CDevelopParams after = c.after;
        EXPECT_FALSE(AdjustCropForRotation(before, after, SIZE{300, 200}, DevelopRequest()));
        EXPECT_TRUE(after.IsSameDevelop(c.after));
    }
}

// The quarter turn makes a 600 x 400 image 400 x 600, and the proportion is taken from those sides
// as they are, 400 to 600, not reduced to 2 to 3. The null argument stands for no stored defaults.
TEST(DevelopCrop, WithoutStoredDefaultsTheCropTakesTheImageProportion)
{
    CDevelopParams settings;
    settings.Rotation.Active = 1;
    settings.Rotation.Rotate90 = 1;
    // Active rotation and lens distortion are the geometry that makes a default crop necessary;
    // crop itself is still off when the function is called.
    settings.LensDistortion.bActive = 1;
    SetDefaultCrop(settings, SIZE{600, 400}, nullptr);
    EXPECT_EQ(settings.Crop.Active, 1);
    EXPECT_EQ(settings.Crop.ProportionConstrainedOriginal, 1);
    EXPECT_EQ(settings.Crop.ProportionNum, 400);
    EXPECT_EQ(settings.Crop.ProportionDen, 600);
    EXPECT_EQ(settings.Crop.ProportionOrientation, 2);
    EXPECT_GE(settings.Crop.Left, 0.0);
    EXPECT_LE(settings.Crop.Right, 1.0);

    // Nothing to do without crop or geometry, nor for an empty image.
    CDevelopParams plain;
    SetDefaultCrop(plain, SIZE{600, 400}, nullptr);
    EXPECT_EQ(plain.Crop.Active, 0);
    // The assignment yields settings itself, so it is cleared and passed on in one step. The crop
    // set above is gone, and the 0 checked next cannot be a leftover.
    SetDefaultCrop(settings = CDevelopParams(), SIZE{0, 0}, nullptr);
    EXPECT_EQ(settings.Crop.Active, 0);
}

} // namespace
