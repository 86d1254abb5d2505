/*
 * Tests the bulge, oil paint, circle edge, inpaint and difference filters. Where the rule is
 * simple enough, the test computes it again for each pixel and counts mismatches, so one failure
 * does not flood the log; elsewhere it looks for a visible effect. The difference tests read
 * samples of any depth through a common helper, and their progress callbacks report through a
 * global list that has to be cleared before a run.
 */
#include "TextureTestSupport.h"

#include "imaging/CAntialiasAroundCircle.h"
#include "imaging/ImageDifference.h"
#include "imaging/filters/blur/CBulge.h"
#include "imaging/filters/blur/COilPaint.h"
#include "imaging/filters/effects/CDifference.h"
#include "imaging/filters/effects/CInpaint.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

using namespace orquil::test;

namespace {

class BulgeOilDifferenceTest : public ImagingTest {};

TEST_F(BulgeOilDifferenceTest, BulgeWithoutStrengthOrRadiusCopies)
{
    const CDIBPtr picture = Random24(40, 30, 6);
    // Either value at 0 is enough to turn the filter into a plain copy.
    for (auto [strength, radius] : {std::pair{0, 300}, std::pair{100, 0}, std::pair{0, 0}}) {
        CBulgeParams params;
        params.strength = strength;
        params.radius = radius;
        EXPECT_TRUE(SameImagePixels(RunFilter<CBulge>(picture, params), picture)) << strength << " " << radius;
    }
    // Positive and negative strengths must both change the picture, whichever interpolation is
    // used.
    for (int interpolation : {0, 1, 2})
        for (int strength : {100, -100, 3000}) {
            CBulgeParams params;
            params.strength = strength;
            params.interpolation = interpolation;
            const CDIBPtr out = RunFilter<CBulge>(picture, params);
            ASSERT_TRUE(out);
            EXPECT_FALSE(SameImagePixels(out, picture)) << strength;
            EXPECT_TRUE(SameImagePixels(RunFilter<CBulge>(picture, params), out)); // strips agree
        }
}

TEST_F(BulgeOilDifferenceTest, BulgeAtACornerFillsOutsidePositionsWithTheBackground)
{
    const CDIBPtr picture = Flat24(40, 40, 10, 20, 30);
    CBulgeParams params;
    params.centerX = 0;
    params.centerY = 0;
    params.radius = 1000;
    params.strength = -2000; // a pinch reaches out past the picture's edge
    // This colour has green 0 and blue 255, while the picture has 20 and 10, so filled pixels
    // cannot be mistaken for picture pixels.
    params.background = RGB(255, 0, 255);
    params.interpolation = 0;
    params.keepInside = 0;
    const CDIBPtr out = RunFilter<CBulge>(picture, params);
    ASSERT_TRUE(out);
    int filled = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            filled += PixelAt(out, x, y)[1] == 0 && PixelAt(out, x, y)[0] == 255;
    // Now positions outside are held at the picture's edge. The picture is flat, so each pixel
    // must keep its green of 20.
    params.keepInside = 1;
    const CDIBPtr kept = RunFilter<CBulge>(picture, params);
    ASSERT_TRUE(kept);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(PixelAt(kept, x, y)[1], 20);
    EXPECT_GT(filled, 0);
}

TEST_F(BulgeOilDifferenceTest, OilPaintClassesAndBoost)
{
    // The level count is rounded up to a power of two, with 2 as the least: 20 becomes 32 and 200
    // becomes 256. Out of range, 300 gives 8 and -9 gives 2.
    struct Case {
        int levels, classes;
    } cases[] = {{1, 2}, {2, 2}, {3, 4}, {8, 8}, {20, 32}, {200, 256}, {255, 256}, {300, 8}, {-9, 2}};
    for (const Case& c : cases) {
        int classes = 0, shift = 0;
        OilPaintClasses(c.levels, &classes, &shift);
        EXPECT_EQ(classes, c.classes) << c.levels;
        // The shift must match the class count, as it takes a byte to its class: 32 classes need a
        // shift of 3, which turns 0..255 into 0..31.
        EXPECT_EQ(256 >> shift, classes) << c.levels;
    }
    // Blue 139 pushed by 12 x 10 would wrap to 3: it stops at 255.
    BYTE bgr[3] = {139, 20, 10};
    OilPaintBoost(bgr, 12);
    EXPECT_EQ(bgr[0], 255);
    BYTE down[3] = {150, 20, 10};
    // With a factor this large the product leaves the range of int as soon as the other operand
    // exceeds 1, yet blue has to stop at 0.
    OilPaintBoost(down, -INT_MAX);
    EXPECT_EQ(down[0], 0);
    BYTE none[3] = {1, 2, 3};
    OilPaintBoost(none, 0);
    EXPECT_EQ(none[2], 3);
}

TEST_F(BulgeOilDifferenceTest, OilPaintRadiusZeroKeepsColoursAndWindowsFindTheCommonClass)
{
    const CDIBPtr picture = Random24(24, 18, 2);
    COilPaintParams params;
    // With radius 0 and no smoothness a pixel has only itself to choose from, so even random
    // colours come back unchanged.
    params.Radius = 0;
    params.Smoothness = 0;
    EXPECT_TRUE(SameImagePixels(RunFilter<COilPaint>(picture, params), picture));
    // A lone bright dot in a flat field vanishes under the window's majority.
    const CDIBPtr dot = Make24(9, 9, [](int x, int y, BYTE* p) { p[0] = p[1] = p[2] = x == 4 && y == 4 ? 250 : 40; });
    params.Radius = 2;
    const CDIBPtr out = RunFilter<COilPaint>(dot, params);
    ASSERT_TRUE(out);
    // The filter picks the commonest class and does not average: a mean over 5 x 5 pixels would
    // give 48 here.
    EXPECT_EQ(PixelAt(out, 4, 4)[0], 40);
    // A negative radius, and one far larger than the picture, must still give a result on pictures
    // one pixel wide or high.
    for (int radius : {-3, 1000})
        for (auto size : {std::pair{1, 1}, std::pair{1, 6}, std::pair{6, 1}}) {
            params.Radius = radius;
            const CDIBPtr small = RunFilter<COilPaint>(Random24(size.first, size.second, 1), params);
            ASSERT_TRUE(small);
        }
}

TEST_F(BulgeOilDifferenceTest, CircleEdgeOfAHundredByFifty)
{
    EXPECT_NEAR(AntialiasCircleRadius(100, 50), 23.8, 0.01);
    CAntialiasAroundCircleParams params;
    // Blue is the first byte in memory, so byte 0 alone tells background (255) from picture (0).
    params.backgroundColor = RGB(0, 0, 255);
    const CDIBPtr out = RunFilter<CAntialiasAroundCircle>(Flat24(100, 50, 0, 0, 0), params);
    ASSERT_TRUE(out);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{99, 0}, std::pair{0, 49}, std::pair{99, 49}})
        EXPECT_EQ(PixelAt(out, x, y)[0], 255) << x << "," << y;
    EXPECT_EQ(PixelAt(out, 50, 25)[0], 0);
    // The centre of column 70 is 20.5 from the middle, inside the radius of 23.8. Column 76 is
    // 26.5 away, past the blended pixel that ends at 24.8.
    EXPECT_EQ(PixelAt(out, 50 + 20, 25)[0], 0);
    EXPECT_EQ(PixelAt(out, 50 + 26, 25)[0], 255);
}

// Every pixel of the cut against the rule itself: the distance of the pixel's centre from the
// middle, kept within the radius, blended over the next pixel out, the background beyond.
TEST_F(BulgeOilDifferenceTest, CircleEdgeKeepsBlendsAndFillsEachPixelByItsDistance)
{
    const COLORREF background = RGB(10, 200, 90);
    // The background in memory order, to be indexed by the same c as the pixels.
    const BYTE shade[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
    for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{7, 7}, std::pair{100, 50}, std::pair{33, 64},
                        std::pair{200, 200}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const CDIBPtr picture = Random24(w, h, 11);
        CAntialiasAroundCircleParams params;
        params.backgroundColor = background;
        const CDIBPtr out = RunFilter<CAntialiasAroundCircle>(picture, params);
        ASSERT_TRUE(out);
        const double radius = AntialiasCircleRadius(w, h);
        int differing = 0;
        for (int row = 0; row < h; ++row) {
            const BYTE* in = picture->GetScanLine(row);
            const BYTE* got = out->GetScanLine(row);
            // Adding 0.5 measures from the pixel's centre. The row flip only changes the sign of
            // dy, which the square removes.
            const double dy = (h - 1 - row) + 0.5 - h / 2.0;
            for (int x = 0; x < w; ++x) {
                const double dx = x + 0.5 - w / 2.0;
                const double distance = std::sqrt(dx * dx + dy * dy);
                for (int c = 0; c < 3; ++c) {
                    const BYTE was = in[x * 3 + c];
                    BYTE want = was;
                    // For example, with radius 23.8 and a pixel 24.5 from the middle, about 0.7 of
                    // the way goes to the background: from 0 towards 255 that is about 180. The
                    // 0.5 rounds to the nearest value.
                    if (distance > radius + 1.0)
                        want = shade[c];
                    else if (distance > radius)
                        want = static_cast<BYTE>(was + (shade[c] - was) * (distance - radius) + 0.5);
                    differing += got[x * 3 + c] != want;
                }
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(BulgeOilDifferenceTest, InpaintAnswersNullAndLeavesThePicture)
{
    const CDIBPtr picture = Random24(8, 8, 1);
    // Copied beforehand, as comparing the picture with itself afterwards would prove nothing.
    CDIBPtr before = Factory().CopyDIB(picture);
    CInpaint inpaint;
    CDIBPtr out;
    EXPECT_FALSE(ApplyWithDefaults(inpaint, out, picture));
    EXPECT_TRUE(SameImagePixels(picture, before));
}

} // namespace

namespace {

// Reads one channel at any of the tested depths. 16 and 64 bits hold words, low byte first; the
// others hold bytes. Channel 1 of pixel 2 at 64 bits starts at byte (2 x 4 + 1) x 2 = 18.
int SampleAt(const CDIBPtr& dib, int x, int y, int c, int channels)
{
    const bool words = dib->GetBitCount() == 16 || dib->GetBitCount() == 64;
    const BYTE* p = dib->GetScanLine(y) + (static_cast<std::size_t>(x) * channels + c) * (words ? 2 : 1);
    return words ? p[0] | (p[1] << 8) : p[0];
}

std::vector<int> g_differencePositions;
// A total other than 100 is stored as -1, which then fails the range check in the test. Returning
// 1 lets the work go on.
int RecordDifferencePosition(void*, int done, int total)
{
    g_differencePositions.push_back(total == 100 ? done : -1);
    return 1;
}
// Returning 0 asks the filter to stop.
int StopDifference(void*, int, int)
{
    return 0;
}

} // namespace

TEST_F(BulgeOilDifferenceTest, DifferenceOfEveryDepthChannelAndFactor)
{
    // The top value is the clamp limit for one sample, and the channel count is also the step
    // between pixels.
    struct Depth {
        int bits, channels, top;
    } const depths[] = {{8, 1, 255}, {24, 3, 255}, {16, 1, 65535}, {64, 4, 65535}};
    struct Flags {
        int red, green, blue;
    } const flags[] = {{1, 1, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {0, 0, 0}};
    // The factors include 0, a negative one that must give black, and some whose products exceed
    // 32 bits: 70000 x 65535 is about 4.6 billion.
    for (const Depth& d : depths)
        for (const Flags& f : flags)
            for (const int factor : {0, 1, 3, 300, 70000, INT_MAX, -5})
                for (const int inPlace : {0, 1}) {
                    CDIBPtr a = Factory().GetDIB(9, 7, d.bits, 0, nullptr, nullptr, d.bits == 16);
                    CDIBPtr b = Factory().GetDIB(9, 7, d.bits, 0, nullptr, nullptr, d.bits == 16);
                    FillRandom(a, 5);
                    FillRandom(b, 6);
                    // An in-place run overwrites a, so the expected values are worked out from
                    // this copy.
                    const CDIBPtr original = Factory().CopyDIB(a);
                    CDifferenceFilterParams params;
                    params.factor = factor;
                    params.red = f.red, params.green = f.green, params.blue = f.blue;
                    params.inPlace = inPlace;
                    CDifference difference;
                    CDIBPtr out;
                    ASSERT_TRUE(difference.Compute(out, a, b, params)) << d.bits;
                    // In place, the output must be the very same picture object as the first
                    // input, not an equal copy.
                    ASSERT_EQ(out.Get() == a.Get(), inPlace != 0);
                    // Memory order of the colour channels: blue, green, red; red, green, blue.
                    const int keep24[3] = {f.blue, f.green, f.red}, keep64[3] = {f.red, f.green, f.blue};
                    int wrong = 0;
                    for (int y = 0; y < 7; ++y)
                        for (int x = 0; x < 9; ++x)
                            for (int c = 0; c < d.channels; ++c) {
                                const long long diff =
                                    std::llabs(SampleAt(original, x, y, c, d.channels) -
                                               static_cast<long long>(SampleAt(b, x, y, c, d.channels)));
                                // A difference of 100 with factor 3 gives 300, which stops at 255
                                // on a byte picture. The wide type holds even 65535 x INT_MAX.
                                long long want = std::clamp(diff * factor, 0LL, static_cast<long long>(d.top));
                                // A cleared flag blackens its channel. Pictures with a single
                                // channel ignore the flags.
                                if (d.channels == 3 && !keep24[c])
                                    want = 0;
                                if (d.channels == 4 && c < 3 && !keep64[c])
                                    want = 0;
                                // The fourth word is not the difference's: as the output had it.
                                if (d.channels == 4 && c == 3)
                                    want = inPlace ? SampleAt(original, x, y, 3, 4) : 0;
                                wrong += SampleAt(out, x, y, c, d.channels) != want;
                            }
                    EXPECT_EQ(wrong, 0) << d.bits << " bits, factor " << factor << ", flags " << f.red << f.green
                                        << f.blue << (inPlace ? " in place" : "");
                }

    // A picture against itself is black; another size or depth gives nothing.
    const CDIBPtr a = Random24(20, 12, 1);
    CDifference difference;
    CDifferenceFilterParams params;
    // Zero times the largest factor is still zero, so nothing may show up here.
    params.factor = INT_MAX;
    CDIBPtr out;
    ASSERT_TRUE(difference.Compute(out, a, a, params));
    EXPECT_TRUE(SameImagePixels(out, Flat24(20, 12, 0, 0, 0)));
    CDIBPtr wide = Factory().GetDIB(20, 12, 64);
    FillRandom(wide, 3);
    EXPECT_FALSE(difference.Compute(out, wide, a, params));
    // The output still held the picture from the successful call, so a refused call has to empty
    // it.
    EXPECT_FALSE(out);
    EXPECT_FALSE(difference.Compute(out, a, Random24(20, 11, 2), params));
    EXPECT_FALSE(difference.Compute(out, a, CDIBPtr(), params));
}

TEST_F(BulgeOilDifferenceTest, DifferenceAgreesWithTheComparisonWindowsAndReportsItsRange)
{
    // The page and the comparison window's per-channel mode draw the same picture, also at a size
    // whose output is not cleared first.
    for (const auto [width, height] : {std::pair{31, 17}, std::pair{2400, 2400}}) {
        const CDIBPtr a = Random24(width, height, 8), b = Random24(width, height, 9);
        for (const int gain : {1, 12}) {
            CDifferenceFilterParams params;
            params.factor = gain;
            CDifference difference;
            CDIBPtr out;
            ASSERT_TRUE(difference.Compute(out, a, b, params));
            // Two separate routines compute this, so a change to the rounding or clamping of one
            // has to be made in the other.
            EXPECT_TRUE(SameImagePixels(out, DifferenceDIB(a, b, gain, 3, nullptr, nullptr))) << width << " " << gain;
            params.green = 0;
            ASSERT_TRUE(difference.Compute(out, a, b, params));
            bool greenClear = true;
            // Steps of 7 and 3 keep the check quick on the large picture.
            for (int y = 0; y < height; y += 7)
                for (int x = 0; x < width; x += 3)
                    greenClear = greenClear && PixelAt(out, x, y)[1] == 0;
            EXPECT_TRUE(greenClear) << width;
        }
    }

    // Progress within the caller's range of the whole task, on every tenth row; a stop gives no picture.
    const CDIBPtr a = Random24(8, 200, 1), b = Random24(8, 200, 2);
    CDifferenceFilterParams params;
    params.progress = RecordDifferencePosition;
    params.progressStart = 0.25;
    params.progressEnd = 0.75;
    CDifference difference;
    CDIBPtr out;
    g_differencePositions.clear();
    ASSERT_TRUE(difference.Compute(out, a, b, params));
    ASSERT_FALSE(g_differencePositions.empty());
    // A start of 0.25 maps to position 25 of 100. Halfway through the rows would be 50, and 75
    // itself is never reported.
    EXPECT_EQ(g_differencePositions.front(), 25);
    for (const int position : g_differencePositions) {
        EXPECT_GE(position, 25);
        EXPECT_LT(position, 75);
    }
    params.progress = StopDifference;
    // The output is still filled from the run before, so the check below also shows that a stopped
    // run clears it.
    EXPECT_FALSE(difference.Compute(out, a, b, params));
    EXPECT_FALSE(out);
}
