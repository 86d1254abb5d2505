#include "TextureTestSupport.h"

#include "imaging/filters/effects/CSmartBlur.h"

#include <gtest/gtest.h>

#include <climits>

using namespace orquil::test;

namespace {

class SmartBlurTest : public ImagingTest {};

TEST_F(SmartBlurTest, ThresholdZeroCopies)
{
    const CDIBPtr picture = Random24(33, 21, 4);
    CSmartBlurParams params;
    params.threshold = 0;
    EXPECT_TRUE(SameImagePixels(RunFilter<CSmartBlur>(picture, params), picture));
}

TEST_F(SmartBlurTest, RadiusOneWeighsTheCentreTwiceAndTheRightNeighbour)
{
    // R = 1: from column 1 on, centre 4 + 4 and the right neighbour 1; at column 0 the centre once.
    // One row: the column pass over a single row changes nothing.
    const int values[] = {0, 90, 0, 45, 45, 18};
    const CDIBPtr row = Make24(6, 1, [&](int x, int, BYTE* p) { p[0] = p[1] = p[2] = static_cast<BYTE>(values[x]); });
    CSmartBlurParams params;
    params.radius = 1;
    params.threshold = 100; // T = 75: only the 90 jump stops a side
    const CDIBPtr out = RunFilter<CSmartBlur>(row, params);
    ASSERT_TRUE(out);
    // x0: centre 4 + right 0 (|0-90| >= 75 stops) -> 0 ... weights (4*0)/4 = 0.
    // x1: centre 90: left stops at once (|0-90|), right 90 then 0 stops -> 90.
    // x2: 0: left 0 then 90 stops: 4*0; right 0 then 45 (|45| < 75): 4*0 + 1*45 -> 45 / 9 = 5.
    // x3: 45: left 45 then 0 (45 < 75) is not reached (left reaches R - 1 = 0 more); right 45, 45.
    const int expected[] = {0, 90, 5, 45, 42, 18};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(PixelAt(out, x, 0)[0], expected[x]) << x;
}

TEST_F(SmartBlurTest, FullThresholdBlursEverythingAndEdgesSurvive)
{
    const CDIBPtr ramp = Make24(40, 30, [](int x, int, BYTE* p) { p[0] = p[1] = p[2] = static_cast<BYTE>(x); });
    CSmartBlurParams params;
    params.radius = 100;
    params.threshold = 100;
    const CDIBPtr out = RunFilter<CSmartBlur>(ramp, params);
    ASSERT_TRUE(out);
    EXPECT_FALSE(SameImagePixels(out, ramp));
    const CDIBPtr halves = Make24(40, 30, [](int x, int, BYTE* p) { p[0] = p[1] = p[2] = x < 20 ? 0 : 200; });
    params.threshold = 50;
    const CDIBPtr kept = RunFilter<CSmartBlur>(halves, params);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(SameImagePixels(kept, halves)); // flat halves, and the jump stops every window
}

TEST_F(SmartBlurTest, OddBlocksTinyPicturesAndCancels)
{
    for (auto size : {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}})
        for (int radius : {INT_MIN, 0, 80, INT_MAX}) {
            CSmartBlurParams params;
            params.radius = radius;
            params.threshold = radius;
            const CDIBPtr out = RunFilter<CSmartBlur>(Random24(size.first, size.second, 1), params);
            if (out) {
                EXPECT_EQ(out->GetWidth(), size.first);
            }
        }
    CancelAfter cancel;
    CSmartBlurParams params;
    params.progress = CancelAfter::Progress;
    params.progressUser = &cancel;
    EXPECT_FALSE(RunFilter<CSmartBlur>(Random24(20, 20, 1), params));
}

} // namespace
