// Swirl and ripple: what stays in place, what moves, and strips of one shared output that give the
// whole run's picture.

#include "ImagingTestSupport.h"
#include "ToneTestPictures.h"

#include "imaging/filters/blur/CRipple.h"
#include "imaging/filters/blur/CSwirl.h"

#include <gtest/gtest.h>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;
using namespace orquil::test::tone;

namespace {

template <class Filter, class Params> CDIBPtr RunRadial(const CDIBPtr& input, Params params)
{
    Filter filter;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

/// A picture whose every pixel names its own column and row.
CDIBPtr CoordinatePicture(int width, int height)
{
    CDIBPtr picture = MakePicture(24, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetRGB(picture, x, y, x, y, 128);
    return picture;
}

template <class Filter, class Params> void ExpectStripsEqualWhole(const CDIBPtr& picture, Params params)
{
    params.multiThread = 0;
    CDIBPtr whole = RunRadial<Filter>(picture, params);
    ASSERT_TRUE(whole);
    for (int processors : {2, 3, 4}) {
        SetFilterProcessorCountForTest(processors);
        params.multiThread = 1;
        CDIBPtr strips = RunRadial<Filter>(picture, params);
        SetFilterProcessorCountForTest(0);
        EXPECT_TRUE(SameRowBytes(whole, strips)) << processors << " strips";
    }
}

} // namespace

TEST_F(ImagingTest, SwirlKeepsWhatItDoesNotTurn)
{
    CDIBPtr picture = CoordinatePicture(41, 37);
    CSwirlParams still;
    still.Twist = 0;
    EXPECT_TRUE(SameRowBytes(RunRadial<CSwirl>(picture, still), picture)) << "no twist";
    CSwirlParams tiny;
    tiny.SwirlRadius = 0;
    EXPECT_TRUE(SameRowBytes(RunRadial<CSwirl>(picture, tiny), picture)) << "no radius";

    CSwirlParams params;
    params.Twist = 200;
    params.Falloff = 1;
    CDIBPtr turned = RunRadial<CSwirl>(picture, params);
    ASSERT_TRUE(turned);
    // The centre's neighbour to the right comes from nearly half a turn round: the left.
    const int cx = static_cast<int>(500 * 0.001f * 41), cy = static_cast<int>(500 * 0.001f * 37);
    EXPECT_EQ(GetRGB(turned, cx, cy), GetRGB(picture, cx, cy));
    EXPECT_EQ(GetRGB(turned, cx + 2, cy)[0], cx - 2); // cos(pi - small) x 2 + cx + 0.5 = cx - 1.5 + a little
    EXPECT_FALSE(SameRowBytes(turned, picture));

    // Without vertical displacement every pixel comes from its own row.
    params.DisplaceY = 0;
    CDIBPtr alongRows = RunRadial<CSwirl>(picture, params);
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 41; ++x)
            ASSERT_EQ(GetRGB(alongRows, x, y)[1], y);

    CSwirlParams raw;
    raw.formatSwitch = 0;
    EXPECT_FALSE(RunRadial<CSwirl>(MakePicture(64, 8, 8), raw));
}

TEST_F(ImagingTest, RippleMovesAndShadesOnlyWhatItTakes)
{
    CDIBPtr picture = CoordinatePicture(40, 40);
    CRippleParams params;
    params.Shading = 0;
    CDIBPtr moved = RunRadial<CRipple>(picture, params);
    ASSERT_TRUE(moved);
    EXPECT_EQ(GetRGB(moved, 20, 20), GetRGB(picture, 20, 20)) << "the centre";
    EXPECT_FALSE(SameRowBytes(moved, picture));
    EXPECT_EQ(params.OutsideColor, 0u);

    // A strong ripple with nothing kept outside: the border takes the outside colour unshaded.
    CRippleParams strong;
    strong.Amplitude = 100;
    strong.Shading = 100;
    strong.KeepOutside = 0;
    strong.OutsideColor = RGB(1, 2, 3);
    CDIBPtr rippled = RunRadial<CRipple>(picture, strong);
    ASSERT_TRUE(rippled);
    int outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            outside += GetRGB(rippled, x, y) == std::array<int, 3>{1, 2, 3};
    EXPECT_GT(outside, 0);
}

TEST_F(ImagingTest, SwirlAndRippleStripsEqualTheWholeRun)
{
    CDIBPtr picture = MakePicture(24, 45, 61);
    FillRandom(picture, 23);
    CSwirlParams swirl;
    swirl.Twist = -150;
    ExpectStripsEqualWhole<CSwirl>(picture, swirl);
    CRippleParams ripple;
    ripple.KeepOutside = 0;
    ripple.Amplitude = 40;
    ExpectStripsEqualWhole<CRipple>(picture, ripple);
}
