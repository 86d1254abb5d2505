/*
 * Checks that CThumbnailOptions loads, resets and stores its values, and how it turns a width and
 * an aspect into a thumbnail box. Tests plant values under kProgramKey, build a group that loads
 * them in its constructor, and read the store after the group has gone out of scope. The aspect is
 * a float in memory but a whole number of thousandths in the store, which is why it is tested
 * apart from the table of plain numbers. The last test reaches the online group through a COptions
 * set and checks that it takes aspect and overlays from the thumbnail group of the same set.
 */
#include "options/ThumbnailOptions.h"
#include "options/COptions.h"

#include "tests/options/OptionRowCheck.h"

#include <gtest/gtest.h>

#include <vector>

namespace thumbnail_options_test {

using options_test::DwordRow;
using options_test::kProgramKey;
using options_test::ReadStored;
using options_test::WriteStoredDword;

// After the name come the number a fresh store loads and the number SetDefaults puts. They differ
// only for ShowLabelOverlay, which loads as 1 and resets to 0. ThumbAspect and MaxDisplayThumbSize
// are not in the table and are checked by hand in the tests.
const DwordRow kThumbnailRows[] = {
    {u"ThumbWidth", 130, 130},          {u"ThumbSpacingX", 1, 1},       {u"ThumbSpacingY", 1, 1},
    {u"ThumbBorderSize", 3, 3},         {u"ShowThumbStyle", 0, 0},      {u"ShowLabels", 1, 1},
    {u"ShowThumbOnFolder", 1, 1},       {u"ShowThumbBackground", 1, 1}, {u"ShowDropShadow", 0, 0},
    {u"ThumbHighQualityScaling", 0, 0}, {u"OverlayIconMode", 1, 1},     {u"OverlayIconModeSaved", 1, 1},
    {u"OverlayIconPreset", 0, 0},       {u"StoreMaxThumbSize", 1, 1},   {u"ShowMetadataOverlay", 1, 1},
    {u"ShowCategoryOverlay", 1, 1},     {u"ShowAudioOverlay", 1, 1},    {u"ShowRatingsOverlay", 1, 1},
    {u"ShowIconOverlay", 1, 1},         {u"ShowOfflineOverlay", 1, 1},  {u"ShowExcludedOverlay", 1, 1},
    {u"ShowShortcutOverlay", 1, 1},     {u"ShowTaggedOverlay", 1, 1},   {u"ShowAutoRotateOverlay", 1, 1},
    {u"ShowDevelopedOverlay", 1, 1},    {u"ShowEditedOverlay", 1, 1},   {u"ShowGeotaggedOverlay", 1, 1},
    {u"ShowLabelOverlay", 1, 0},        {u"ShowUnsetOverlay", 1, 1},
};

TEST(ThumbnailGroup, FreshStoreGivesTheLoadDefaults)
{
    options_test::ExpectFreshStoreGivesLoadDefaults<CThumbnailOptions>(kProgramKey, kThumbnailRows);
    EXPECT_EQ(ReadStored(kProgramKey, u"ThumbAspect")->Dword(), 750u);
    EXPECT_EQ(ReadStored(kProgramKey, u"ThumbAspect")->type, DWORD(REG_DWORD));
    // The size has a load default of 320 but is not written, so a fresh store stays without it.
    EXPECT_FALSE(ReadStored(kProgramKey, u"MaxDisplayThumbSize").has_value());
    CThumbnailOptions group{std::u16string(kProgramKey)};
    EXPECT_EQ(group.MaxDisplayThumbSize, 320u);
    EXPECT_FLOAT_EQ(group.ThumbAspect, 0.75f);
    EXPECT_FALSE(group.GetOverlay(CThumbnailOptions::kUnstoredOverlay));
}

TEST(ThumbnailGroup, StoredValuesComeBackAndSetDefaultsPutsItsColumn)
{
    ASSERT_TRUE(WriteStoredDword(kProgramKey, u"MaxDisplayThumbSize", 512));
    ASSERT_TRUE(WriteStoredDword(kProgramKey, u"ThumbAspect", 1250));
    options_test::ExpectPlantedValuesKeptThenDefaults<CThumbnailOptions>(kProgramKey, kThumbnailRows);
    // SetDefaults made the box square and kept the tuning value, which Save never writes.
    EXPECT_EQ(ReadStored(kProgramKey, u"ThumbAspect")->Dword(), 1000u);
    CThumbnailOptions group{std::u16string(kProgramKey)};
    group.SetDefaults();
    EXPECT_EQ(group.MaxDisplayThumbSize, 512u);
}

// The stored side is unsigned, as in the store, so a negative number is planted in its wrapped
// form: DWORD(-5) is 4294967291. The expected box is signed.
struct BoxCase {
    DWORD storedWidth;
    DWORD storedAspect;
    std::int32_t width;
    std::int32_t height;
};

TEST(ThumbnailGroup, BoxSizeFromWidthAndAspect)
{
    // Up to 1000 the stored width is the box width and the height is a share of it, cut to whole
    // pixels: 130 * 0.75 = 97.5 gives 97. Above 1000 the stored width becomes the height and the
    // box narrows: 130 * (2 - 1.25) = 97.5 gives 97. An aspect outside 1 to 1999 loads as 750, and
    // a width of zero or less as 130. The row with 0x7FFFFFFF needs exact arithmetic, since a
    // float would round that width up to 2147483648, beyond a signed 32-bit number.
    const BoxCase cases[] = {
        {130, 750, 130, 97},
        {130, 1250, 97, 130},
        {130, 1000, 130, 130},
        {200, 500, 200, 100},
        {200, 1999, 0, 200}, // nearly 2: the narrowest portrait box the store allows
        // A box without area (which the browser divides by) never loads.
        {130, 0, 130, 97},
        {130, 2000, 130, 97},
        {130, 2500, 130, 97},
        {130, DWORD(-750), 130, 97},
        {0x7FFFFFFF, 1000, 0x7FFFFFFF, 0x7FFFFFFF},
        {0, 1000, 130, 130},
        {DWORD(-5), 750, 130, 97},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.storedWidth) + " x " + std::to_string(c.storedAspect));
        // Both values are planted before the group is built, because its constructor is what reads
        // them.
        ASSERT_TRUE(WriteStoredDword(kProgramKey, u"ThumbWidth", c.storedWidth));
        ASSERT_TRUE(WriteStoredDword(kProgramKey, u"ThumbAspect", c.storedAspect));
        CThumbnailOptions group{std::u16string(kProgramKey)};
        EXPECT_EQ(group.GetThumbnailBoxSize(false), (ThumbnailBoxSize{c.width, c.height}));
        // The file list takes that box unless it is empty.
        const bool empty = c.width <= 0 || c.height <= 0;
        // Only the row 200 with 1999 gets here with an empty box: 200 * (2 - 1.999) = 0.2 is cut
        // to 0, so the list falls back to 130 x 97.
        const ThumbnailBoxSize listBox = empty ? ThumbnailBoxSize{130, 97} : ThumbnailBoxSize{c.width, c.height};
        EXPECT_EQ(CThumbnailOptions::ListBoxOf(&group), listBox);
    }
    EXPECT_EQ(CThumbnailOptions::ListBoxOf(nullptr), (ThumbnailBoxSize{130, 97})) << "no group";
    ASSERT_TRUE(WriteStoredDword(kProgramKey, u"ThumbWidth", 130));
    ASSERT_TRUE(WriteStoredDword(kProgramKey, u"ThumbAspect", 1250));
    CThumbnailOptions group{std::u16string(kProgramKey)};
    // With true the long side is 80 in place of the stored 130, while the stored aspect still
    // counts: 80 * (2 - 1.25) = 60.
    EXPECT_EQ(group.GetThumbnailBoxSize(true), (ThumbnailBoxSize{60, 80}));
}

TEST(ThumbnailGroup, StoredAspectsSurviveARoundTrip)
{
    // Every aspect goes through float; 251 once came back as 250. A spread across the range, plus
    // the values next to the common ones.
    std::vector<DWORD> aspects{1, 251, 333, 499, 501, 667, 749, 751, 999, 1001, 1249, 1251, 1333, 1999};
    for (DWORD aspect = 3; aspect < 2000; aspect += 29)
        aspects.push_back(aspect);
    for (const DWORD aspect : aspects) {
        ASSERT_TRUE(WriteStoredDword(kProgramKey, u"ThumbAspect", aspect));
        {
            // Loading and going out of scope is the whole round trip; nothing is changed in
            // between, so the store must hold the same number afterwards.
            CThumbnailOptions group{std::u16string(kProgramKey)};
        }
        ASSERT_EQ(ReadStored(kProgramKey, u"ThumbAspect")->Dword(), aspect);
    }
}

TEST(ThumbnailGroup, OverlayTestsFollowTheirFlags)
{
    CThumbnailOptions group{std::u16string(kProgramKey)};
    for (int i = 0; i < CThumbnailOptions::kOverlayCount; ++i)
        group.SetOverlay(i, FALSE);
    EXPECT_FALSE(group.IsAnyOverlayShown());
    EXPECT_FALSE(group.IsAnyIconOverlayShown());
    EXPECT_FALSE(group.IsAnyStatusOverlayShown());
    // An index just outside either end must answer false.
    EXPECT_FALSE(group.GetOverlay(-1));
    EXPECT_FALSE(group.GetOverlay(CThumbnailOptions::kOverlayCount));

    struct OverlayCase {
        int index;
        bool any, icon, status;
    };
    // Each row has a single overlay on. Numbers 3 to 6 and 14 count as icons; 0 to 2, 8 and 10 to
    // 13 as status; 7 and 9 only for the general test. Number 15 can be set but counts for none of
    // the three.
    const OverlayCase cases[] = {
        {0, true, false, true},  {1, true, false, true},  {2, true, false, true},  {3, true, true, false},
        {4, true, true, false},  {5, true, true, false},  {6, true, true, false},  {7, true, false, false},
        {8, true, false, true},  {9, true, false, false}, {10, true, false, true}, {11, true, false, true},
        {12, true, false, true}, {13, true, false, true}, {14, true, true, false}, {15, false, false, false},
    };
    for (const OverlayCase& c : cases) {
        SCOPED_TRACE(c.index);
        group.SetOverlay(c.index, TRUE);
        EXPECT_EQ(group.IsAnyOverlayShown(), c.any);
        EXPECT_EQ(group.IsAnyIconOverlayShown(), c.icon);
        EXPECT_EQ(group.IsAnyStatusOverlayShown(), c.status);
        // Switched off again so that the next row starts with no overlay on.
        group.SetOverlay(c.index, FALSE);
    }
}

TEST(ThumbnailGroup, LoadClearsTheSessionFlags)
{
    CThumbnailOptions group{std::u16string(kProgramKey)};
    group.SetSessionFlag(0, true);
    group.SetSessionFlag(1, true);
    // The constructor has already loaded once; this second load on a live object has to drop flags
    // set since then.
    group.Load();
    EXPECT_FALSE(group.GetSessionFlag(0));
    EXPECT_FALSE(group.GetSessionFlag(1));
}

TEST(ThumbnailGroup, OnlineGroupKeepsItsWidthAndReadsTheFramesGroup)
{
    EXPECT_FALSE(ReadStored(kProgramKey, u"OnlineThumbWidth").has_value());
    ASSERT_TRUE(WriteStoredDword(kProgramKey, u"ThumbAspect", 1250));
    {
        COptions set(kProgramKey);
        auto online = set.GetOnlineThumbnailOptions();
        auto guard = online.GetGuard();
        COnlineThumbnailOptions* group = guard.Lock();
        EXPECT_EQ(group->OnlineThumbWidth, 100);
        // The width of 100 is the online group's own, the aspect of 1250 is the shared one. Above
        // 1000 the width serves as height, and 100 * (2 - 1.25) = 75.
        EXPECT_EQ(group->GetThumbnailBoxSize(), (ThumbnailBoxSize{75, 100}));
        EXPECT_EQ(group->GetMaxDisplayThumbSize(), 320u);
        // Changed after the online group was fetched, so that group must read the live flags and
        // not a copy made earlier. Overlay 12 is the edited one; the developed one has to stay on.
        set.GetThumbnailOptions().GetGuard().Lock()->SetOverlay(12, FALSE);
        EXPECT_EQ(group->GetShowEditedOverlay(), 0u);
        EXPECT_EQ(group->GetShowDevelopedOverlay(), 1u);
        group->OnlineThumbWidth = 160;
    }
    // Nothing calls SaveAll here; the width must have reached the store by the time the set is
    // gone.
    EXPECT_EQ(ReadStored(kProgramKey, u"OnlineThumbWidth")->Dword(), 160u);
}

} // namespace thumbnail_options_test
