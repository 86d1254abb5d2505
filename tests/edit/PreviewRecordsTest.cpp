// The preview's reduction divisor and the blend settings that decide whether a result is blended
// again or rendered anew.

#include "edit/BlendSettings.h"
#include "edit/RSFDivisor.h"

#include <gtest/gtest.h>

#include <climits>

// Without a step up, the divisor is the whole part of the square root of milliseconds / 30, at
// most 10: 200 ms gives 2.58 and so 2, 2500 ms gives 9.13 and so 9. It does not drop below its
// start, so 3 after 100 ms stays 3. With a step up it grows by one when the run took over 30 ms,
// however slow it was.
TEST(PreviewDivisor, ARunsTimeSetsTheReductionWhoseAreaFitsThirtyMilliseconds)
{
    struct Case {
        int start;
        int milliseconds;
        bool stepUp;
        int expected;
    } const cases[] = {
        {1, 100, false, 1},     {3, 100, false, 3},  {1, 200, false, 2},    {1, 1000, false, 5},
        {1, 4000, false, 10},   {1, 2500, false, 9}, {1, INT_MAX, false, 10}, {4, 0, false, 4},
        {4, -5, false, 4},      {1, 31, true, 2},    {10, 31, true, 10},    {3, 30, true, 3},
        {3, 4000, true, 4},     {3, 200, true, 4},
    };
    for (const Case& c : cases) {
        RSFDivisor d;
        d.divisor = c.start;
        d.Update(c.milliseconds, c.stepUp, 3, 4);
        EXPECT_EQ(d.divisor, c.expected) << c.start << " after " << c.milliseconds << " ms, step up " << c.stepUp;
        EXPECT_EQ(d.lastMilliseconds, c.milliseconds);
        EXPECT_EQ(d.numerator, 3);
        EXPECT_EQ(d.denominator, 4);
    }
}

TEST(PreviewDivisor, ResetReturnsToOneAndRepeatedSlowRunsNeverPassTen)
{
    RSFDivisor d;
    // From 1 to 10 takes nine steps, so twenty slow runs also push against the upper limit.
    for (int i = 0; i < 20; ++i)
        d.Update(5000, true, 1, 1);
    EXPECT_EQ(d.divisor, 10);
    d.Reset();
    EXPECT_EQ(d.divisor, 1);
    EXPECT_EQ(d.numerator, 1);
    EXPECT_EQ(d.denominator, 1);
}

// A blend is needed when blending is on and either the mode is not 0 or the opacity is not 100.
// Switched off, even mode 5 at 40 needs none.
TEST(BlendSettings, OnlyAModeOrAnOpacityWithBlendingOnNeedsABlend)
{
    struct Case {
        int mode;
        int opacity;
        int blendEnabled;
        bool expected;
    } const cases[] = {
        {0, 100, 1, false}, {0, 99, 1, true}, {0, 0, 1, true},    {1, 100, 1, true},
        {1, 100, 0, false}, {0, 99, 0, false}, {5, 40, 0, false},
    };
    for (const Case& c : cases) {
        BlendSettings s;
        s.mode = c.mode;
        s.opacity = c.opacity;
        s.blendEnabled = c.blendEnabled;
        EXPECT_EQ(s.IsBlendActive(), c.expected) << c.mode << "/" << c.opacity << "/" << c.blendEnabled;
    }
}

TEST(BlendSettings, EveryValueCountsAsAChangeUntilItIsRendered)
{
    BlendSettings fresh;
    EXPECT_FALSE(fresh.IsBlendActive());
    EXPECT_FALSE(fresh.ChangedSinceRender());
    // Pointers to members let one loop put each listed field through the same steps.
    int BlendSettings::*const fields[] = {&BlendSettings::feather, &BlendSettings::mode, &BlendSettings::opacity,
                                          &BlendSettings::selectionEnabled, &BlendSettings::blendEnabled};
    for (int BlendSettings::*field : fields) {
        BlendSettings s;
        s.*field += 7;
        EXPECT_TRUE(s.ChangedSinceRender());
        s.StoreRendered();
        EXPECT_FALSE(s.ChangedSinceRender());
        // Going back to the initial value still counts as a change, because the comparison is with
        // the values last stored by StoreRendered and not with the defaults.
        s.*field -= 7;
        EXPECT_TRUE(s.ChangedSinceRender());
    }
}
