// Visual-style access: fall-backs without a library, one load attempt, entry points resolved once,
// a library without an entry, reloading, and the theme holder's ownership.

#include "ui/controls/ThemeAccess.h"

#include "tests/ui/controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// Has to match the test library's own counters in type and order, as the handle is simply cast to
// it.
struct ThemeCountersView {
    std::int32_t opens;
    std::int32_t closes;
};

// The reference points into the loaded library's data and must not be used after the library is
// unloaded.
const ThemeCountersView& CountersOf(HTHEME theme)
{
    return *reinterpret_cast<const ThemeCountersView*>(theme);
}

class ThemeAccessTest : public ::testing::Test {
protected:
    void SetUp() override { orquil::test::StandardControlsApp(); }
    // Name and load state belong to the loader and not to a test, so the name is emptied for
    // whichever test runs next.
    void TearDown() override { UxSetLibraryName({}); }
};

TEST_F(ThemeAccessTest, WithoutALibraryEveryWrapperFallsBackAfterOneLoadAttempt)
{
    UxSetLibraryName({});
    // The count runs on across tests, so the checks compare against this start value and not
    // against a fixed number.
    const int attemptsBefore = UxGetLoaderCounts().loadAttempts;

    EXPECT_EQ(UxIsAppThemed(), FALSE);
    CThemeHandle theme;
    EXPECT_EQ(theme.Open(nullptr, u"BUTTON"), FALSE);
    EXPECT_TRUE(theme.IsNull());
    // Filled with a known colour to show that a failed DrawBackground leaves the pixels alone.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(0x123456);
    CDC dc(&image);
    const RECT box{0, 0, 8, 8};
    EXPECT_EQ(theme.DrawBackground(&dc, BP_PUSHBUTTON, PBS_NORMAL, &box, nullptr), static_cast<HRESULT>(0x80004005u));
    EXPECT_EQ(image.pixel(3, 3) & 0xFFFFFFu, 0x123456u);
    EXPECT_EQ(theme.GetSysColor(15), COLORREF{0xFFFFFF});
    EXPECT_EQ(theme.GetSysColorBrush(15), nullptr);
    EXPECT_EQ(theme.GetSysSize(1), 0);
    EXPECT_EQ(theme.IsPartDefined(1, 1), FALSE);
    EXPECT_EQ(theme.IsBackgroundPartiallyTransparent(WP_CLOSEBUTTON, 1), FALSE);
    EXPECT_EQ(UxIsThemeActive(), FALSE);
    EXPECT_EQ(UxGetWindowTheme(nullptr), nullptr);
    EXPECT_EQ(UxSetWindowTheme(nullptr, u"", u""), E_FAIL);
    EXPECT_EQ(UxEnableThemeDialogTexture(nullptr, ETDT_ENABLETAB), E_FAIL);
    EXPECT_EQ(UxGetThemeAppProperties(), 0u);
    // Returns nothing to check; the call is here to show that it can be made without a library.
    UxSetThemeAppProperties(3);
    EXPECT_EQ(UxDrawThemeParentBackground(nullptr, &dc, &box), E_FAIL);
    EXPECT_EQ(UxIsLibraryAvailable(), FALSE);

    // The failed load is remembered: unloading has nothing to free, and nothing is tried again.
    UxUnloadLibrary();
    EXPECT_EQ(UxIsAppThemed(), FALSE);
    // One attempt covers all the calls above, including the one after UxUnloadLibrary: a failed
    // load stays remembered through an unload.
    EXPECT_EQ(UxGetLoaderCounts().loadAttempts, attemptsBefore + 1);
}

TEST_F(ThemeAccessTest, ALibraryThatCannotBeLoadedCountsAsMissing)
{
    // Naming a library does not load it yet. The three uses below share a single failed attempt.
    UxSetLibraryName("libno-such-visual-styles.so");
    const int attemptsBefore = UxGetLoaderCounts().loadAttempts;
    EXPECT_EQ(UxIsLibraryAvailable(), FALSE);
    CThemeHandle theme(nullptr, u"WINDOW");
    EXPECT_TRUE(theme.IsNull());
    EXPECT_EQ(UxIsAppThemed(), FALSE);
    EXPECT_EQ(UxGetLoaderCounts().loadAttempts, attemptsBefore + 1);
}

TEST_F(ThemeAccessTest, EntryPointsAreLookedUpOnceAndMissingOnesFallBack)
{
    UxSetLibraryName(ORQUIL_TEST_THEME_LIBRARY);
    ASSERT_EQ(UxIsLibraryAvailable(), TRUE);
    // Taken after the library has been loaded, so the differences below count no further load,
    // just the entry points looked up.
    const UxLoaderCounts start = UxGetLoaderCounts();

    // Declared outside the block so that the counters can still be read once the holder is gone.
    // The handle is the address of static data in the library, which stays loaded.
    HTHEME first = nullptr;
    {
        CThemeHandle theme;
        ASSERT_EQ(theme.Open(nullptr, u"BUTTON"), TRUE);
        first = theme.GetHandle();
        EXPECT_EQ(CountersOf(first).opens, 1);
        // Opening again opens a second theme and closes the one held before, giving 2 opens and 1
        // close. The destructor makes the second close at the end of the block.
        ASSERT_EQ(theme.Open(nullptr, u"BUTTON"), TRUE);
        EXPECT_EQ(CountersOf(first).opens, 2);
        EXPECT_EQ(CountersOf(first).closes, 1); // the second Open closed the first theme
    }
    EXPECT_EQ(CountersOf(first).closes, 2);
    EXPECT_EQ(UxGetLoaderCounts().lookups, start.lookups + 2); // OpenThemeData, CloseThemeData

    // The library lacks IsAppThemed: the fall-back answers, and the lookup is not repeated.
    EXPECT_EQ(UxIsAppThemed(), FALSE);
    EXPECT_EQ(UxIsAppThemed(), FALSE);
    // The missing entry adds a single lookup for two calls, so a failed lookup is remembered just
    // like a successful one.
    EXPECT_EQ(UxGetLoaderCounts().lookups, start.lookups + 3);
    EXPECT_EQ(UxGetLoaderCounts().loadAttempts, start.loadAttempts);
}

TEST_F(ThemeAccessTest, UnloadingStartsOverWithAFreshLoadAndLookup)
{
    UxSetLibraryName(ORQUIL_TEST_THEME_LIBRARY);
    {
        // The block ends the holder before the unload, so that its close still finds the library
        // loaded.
        CThemeHandle theme(nullptr, u"BUTTON");
        ASSERT_FALSE(theme.IsNull());
    }
    const UxLoaderCounts before = UxGetLoaderCounts();
    UxUnloadLibrary();
    // Unloading does not load again by itself; the next use of a theme does, which the count
    // further down shows as one more attempt.
    EXPECT_EQ(UxGetLoaderCounts().loadAttempts, before.loadAttempts);

    CThemeHandle theme(nullptr, u"BUTTON");
    ASSERT_FALSE(theme.IsNull());
    EXPECT_EQ(CountersOf(theme.GetHandle()).opens, 1); // the library's state started over
    EXPECT_EQ(UxGetLoaderCounts().loadAttempts, before.loadAttempts + 1);
    // Just OpenThemeData has been looked up again, because the new holder has not closed its theme
    // yet.
    EXPECT_EQ(UxGetLoaderCounts().lookups, before.lookups + 1);
}

TEST_F(ThemeAccessTest, EmptyOrDetachedHoldersCloseNothing)
{
    UxSetLibraryName(ORQUIL_TEST_THEME_LIBRARY);
    CThemeHandle owner(nullptr, u"BUTTON");
    ASSERT_FALSE(owner.IsNull());
    // One pair of counters serves all themes from this library, so closes made by the other
    // holders below are seen through this reference.
    const ThemeCountersView& counters = CountersOf(owner.GetHandle());

    {
        CThemeHandle empty;
        empty.Close();
        EXPECT_TRUE(empty.IsNull());
    }
    EXPECT_EQ(counters.closes, 0);

    HTHEME kept = nullptr;
    {
        CThemeHandle detached(nullptr, u"BUTTON");
        // Detach gives up ownership: the holder becomes null and its destructor closes nothing, so
        // the kept theme stays open until another holder takes it.
        kept = detached.Detach();
        EXPECT_TRUE(detached.IsNull());
    }
    EXPECT_EQ(counters.closes, 0);

    // Attaching hands the kept theme to a holder that closes its own first, then the kept one.
    {
        CThemeHandle holder(nullptr, u"BUTTON");
        // Attach closes the holder's own theme, which makes the first close. The end of the block
        // closes the kept one and makes the second. The owner above is still open at both checks.
        holder.Attach(kept);
        EXPECT_EQ(counters.closes, 1);
        EXPECT_EQ(holder.GetHandle(), kept);
    }
    EXPECT_EQ(counters.closes, 2);
}

} // namespace
