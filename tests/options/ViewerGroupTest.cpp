/*
 * Checks the values of CViewerOptions: their defaults, their form in the store, access to panes by
 * number, and when changes are saved. Plain numbers are covered by one table run through shared
 * checks, while the background image (text) and the pan position (scaled fractions) have tests of
 * their own. A change made through a COptions set reaches the store only with SaveAll, so the
 * tests that look for written values save explicitly first.
 */
#include "options/COptions.h"
#include "options/ViewerOptions.h"
#include "tests/options/GroupRowChecks.h"

#include <gtest/gtest.h>

namespace viewer_group_test {

using namespace options_test;

// After the name come the number a fresh store loads and the number SetDefaults puts; std::nullopt
// marks a value that SetDefaults leaves as it is. ViewerShowFilmstrip and ViewerShowInfoPalette
// are the two rows that load as 1 but reset to 0.
const DwordCase kViewerValues[] = {
    {u"ViewerAlwaysOnTop", 0, 0},
    {u"ViewerAutoShrink", 1, 1},
    {u"ViewerAutoZoom", 0, 0},
    {u"ViewerStickyZoom", 0, 0},
    {u"ViewerAnimateZooming", 0, std::nullopt},
    {u"ViewerEnableClickZoom", 1, std::nullopt},
    {u"ViewerPanSpeed", 1, std::nullopt},
    {u"ViewerFullScreenMode", 0, 0},
    {u"ViewerBlankCursor", 1, 1},
    {u"ViewerExitAfterDelete", 0, 0},
    {u"ViewerShowFullPath", 0, 0},
    {u"ViewerViewAll", 1, 1},
    {u"ViewerBackgroundStyle", 0, 0},
    {u"ViewerBackgroundColour", 0, 0},
    {u"ViewerZoomMode", 3, 3},
    {u"ViewerStartupMode", 1, 1},
    {u"ViewerDropTargetMode", 2, 2},
    {u"ViewerPanLock", 0, 0},
    {u"ViewerSyncShowNewImmed", 1, std::nullopt},
    {u"ViewerSyncIgnoreOpen", 1, std::nullopt},
    {u"ViewerSyncSort", 1, std::nullopt},
    {u"ViewerShowPlaceHolder", 1, 1},
    {u"ViewerSharpen", 1, 1},
    {u"ViewerSSFlipDelay", 2000, std::nullopt},
    {u"ViewerSSWrap", 1, std::nullopt},
    {u"ViewerSSReadAhead", 1, 1},
    {u"ViewerSSCacheBehind", 1, 1},
    {u"ViewerSSPlayAudio", 1, std::nullopt},
    {u"ViewerAutoFlipReady", 1, std::nullopt},
    {u"ViewerSSAuto", 1, std::nullopt},
    {u"ViewerSSSequenceMode", 0, std::nullopt},
    {u"ViewerShowToolbar", 1, std::nullopt},
    {u"ViewerShowStatusbar", 1, std::nullopt},
    {u"ViewerShowPageView", 1, std::nullopt},
    {u"ViewerShowHistogram", 0, 0},
    {u"ViewerShowSurvey", 0, 0},
    {u"ViewerShowMagnify", 0, 0},
    {u"ViewerShowProperties", 0, 0},
    {u"ViewerShowFilmstrip", 1, 0},
    {u"ViewerShowInfoPalette", 1, 0},
    {u"MagnifyingGlassPower", 4, std::nullopt},
    {u"MagnifyingGlassSmoothing", 1, std::nullopt},
    {u"MagnifyingGlassFixed", 1, std::nullopt},
    {u"ShowRawProcessingThumbs", 1, std::nullopt},
    {u"HistRed", 1, std::nullopt},
    {u"HistGreen", 1, std::nullopt},
    {u"HistBlue", 1, std::nullopt},
    {u"HistGrey", 0, std::nullopt},
    {u"ShowHistValues", 1, std::nullopt},
    {u"DecodeThreadInitialQuanta", 20, 20},
    {u"DecodeThreadPaintQuanta", 10, 10},
    {u"DecodeThreadStepQuanta", 10, 10},
    {u"ViewerShowExposureWarning", 0, 0},
    {u"ViewTool", 0, 0},
    {u"UseVelquo", 1, 1},
    {u"EnableAutoFadeFloatingWindows", 0, 0},
};

TEST(ViewerOptionGroup, FreshStoreLoadsEveryDefaultAndSaveWritesEachAsANumber)
{
    CheckFreshDefaults<CViewerOptions>(kOptionKey, kViewerValues);
    ExpectStoredText(kOptionKey, u"ViewerBackgroundImage", u"");
    // 5000 stands for a position of 0.5, so the fresh position is halfway along both axes.
    ExpectStoredDword(kOptionKey, u"ViewerPanLockPositionX", 5000);
    ExpectStoredDword(kOptionKey, u"ViewerPanLockPositionY", 5000);
}

TEST(ViewerOptionGroup, SetDefaultsResetsItsValuesAndKeepsTheOthers)
{
    CheckSetDefaults<CViewerOptions>(kOptionKey, kViewerValues);
}

TEST(ViewerOptionGroup, PanPositionsAreStoredTimesTenThousand)
{
    struct Case {
        std::int32_t stored;
        double loaded;
    };
    // The ends 0 and 1 are covered as well as values between them. 0.7501 has no exact binary
    // form, so the way back must still arrive at 7501: cutting a product slightly below it would
    // store 7500.
    const Case cases[] = {{2500, 0.25}, {0, 0.0}, {10000, 1.0}, {7501, 0.7501}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(WriteStoredDword(kOptionKey, u"ViewerPanLockPositionX", DWORD(c.stored)));
        ASSERT_TRUE(WriteStoredDword(kOptionKey, u"ViewerPanLockPositionY", DWORD(c.stored)));
        CViewerOptions viewer(kOptionKey);
        EXPECT_DOUBLE_EQ(viewer.GetPanLockPosition().first, c.loaded);
        EXPECT_DOUBLE_EQ(viewer.GetPanLockPosition().second, c.loaded);
        viewer.Save();
        ExpectStoredDword(kOptionKey, u"ViewerPanLockPositionX", c.stored);
        ExpectStoredDword(kOptionKey, u"ViewerPanLockPositionY", c.stored);
    }
}

TEST(ViewerOptionGroup, PanesByNumberAndPaneEightHasNoFlag)
{
    CViewerOptions viewer(kOptionKey);
    struct Case {
        int pane;
        // A pointer to the member lets each row check the field itself as well as the getter, so a
        // setter and getter that agree on the wrong flag are caught.
        DWORD CViewerOptions::*flag;
    };
    // Numbers outside the known panes, such as 42 and -3, fall back to the toolbar flag. Pane 8 is
    // left out because it has no flag to point at.
    const Case cases[] = {
        {0, &CViewerOptions::ViewerShowToolbar},     {1, &CViewerOptions::ViewerShowStatusbar},
        {2, &CViewerOptions::ViewerShowPageView},    {3, &CViewerOptions::ViewerShowHistogram},
        {4, &CViewerOptions::ViewerShowSurvey},      {5, &CViewerOptions::ViewerShowMagnify},
        {6, &CViewerOptions::ViewerShowProperties},  {7, &CViewerOptions::ViewerShowFilmstrip},
        {9, &CViewerOptions::ViewerShowInfoPalette}, {42, &CViewerOptions::ViewerShowToolbar},
        {-3, &CViewerOptions::ViewerShowToolbar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane);
        // Both states are set in turn because the defaults differ, toolbar 1 and histogram 0 for
        // instance; a single state could match without the setter doing anything.
        viewer.SetPaneVisible(c.pane, 0);
        EXPECT_EQ(viewer.*c.flag, 0u);
        EXPECT_EQ(viewer.GetPaneVisible(c.pane), 0u);
        viewer.SetPaneVisible(c.pane, 1);
        EXPECT_EQ(viewer.*c.flag, 1u);
        EXPECT_EQ(viewer.GetPaneVisible(c.pane), 1u);
    }
    viewer.SetPaneVisible(8, 1);
    // The call before is accepted without effect: pane 8 still reads as hidden, and does not fall
    // back to the toolbar as unknown numbers do.
    EXPECT_EQ(viewer.GetPaneVisible(8), 0u);
}

TEST(ViewerOptionGroup, DeletingTheSetLosesUnsavedChangesUntilSaveAll)
{
    {
        COptions set(kOptionKey);
        auto ref = set.GetViewerOptions();
        auto guard = ref.GetGuard();
        // 9 differs from the default of 3, so it can be told apart from a default that was
        // written.
        guard.Lock()->ViewerZoomMode = 9;
    }
    EXPECT_FALSE(ReadStored(kOptionKey, u"ViewerZoomMode"));
    {
        COptions set(kOptionKey);
        auto ref = set.GetViewerOptions();
        {
            // The inner block releases the guard before SaveAll runs, so this thread is not
            // holding the group while the set is saved.
            auto guard = ref.GetGuard();
            guard.Lock()->ViewerZoomMode = 9;
        }
        set.SaveAll();
    }
    ExpectStoredDword(kOptionKey, u"ViewerZoomMode", 9);
}

TEST(ViewerOptionGroup, BackgroundImageRoundTrips)
{
    {
        CViewerOptions viewer(kOptionKey);
        viewer.SetBackgroundImage(u"/home/user/Pictures/backdrop ü.png");
        viewer.Save();
    }
    // A second object has to load the path from the store, so the non-ASCII letter is tested
    // through writing and reading, not just in memory.
    CViewerOptions again(kOptionKey);
    EXPECT_EQ(again.GetBackgroundImage(), u"/home/user/Pictures/backdrop ü.png");
    again.SetDefaults();
    EXPECT_EQ(again.GetBackgroundImage(), u"");
}

} // namespace viewer_group_test
