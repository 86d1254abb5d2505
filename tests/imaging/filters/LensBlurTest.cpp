/*
 * Checks the lens blur from its aperture pictures and kernels up to whole filter runs, and then
 * the tilt-shift filter. Both filters reach the variable blur through the global table that
 * GetChainedFilterServices() returns, so some tests put fakes there while others run with what is
 * already installed. The fake blur records its arguments in g_seen, which a test resets before the
 * run it wants to inspect. The aperture shapes come from a language bundle, which the fixture
 * loads before a test and unloads after it.
 */
#include "TextureTestSupport.h"

#include "imaging/filters/blur/ChainedFilterServices.h"
#include "imaging/filters/effects/ApertureBitmaps.h"
#include "imaging/filters/effects/CLensBlur.h"
#include "imaging/filters/effects/CTiltShift.h"
#include "platform/lang/LanguageBundle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

using namespace orquil::test;

namespace {

const std::filesystem::path kEnglish = std::filesystem::path(ORQUIL_LANG_DIR) / "1033" / "OrquilVantor7.rcc";

} // namespace

// Loads the bundle the aperture shapes need and keeps a copy of the service table. The table is
// global, so a fake left in it would reach the tests that run later; TearDown writes the copy back
// even when a test stops early at a failed ASSERT.
class LensBlurTest : public ImagingTest {
protected:
    void SetUp() override
    {
        ImagingTest::SetUp();
        ASSERT_TRUE(orquil::lang::LoadBundle(kEnglish)) << kEnglish;
        m_saved = GetChainedFilterServices();
    }
    void TearDown() override
    {
        GetChainedFilterServices() = m_saved;
        orquil::lang::UnloadBundle();
        ImagingTest::TearDown();
    }

private:
    ChainedFilterServices m_saved;
};

namespace {

// What the fakes saw.
struct Seen {
    // Kept here so a test can look at the mask after the filter has returned.
    CDIBPtr mask;
    // No real radius is negative, so -1 shows that the fake was not called.
    float radius = -1.0f;
    int calls = 0;
} g_seen;

// Stands in for the variable blur: a flat grey picture, so blurred and sharp parts tell apart.
CDIBPtr FakeVariableBlur(const CDIBPtr& input, const CDIBPtr& mask, float radius, ImagingProgress, void*, double,
                         double)
{
    g_seen.mask = mask;
    g_seen.radius = radius;
    ++g_seen.calls;
    return Flat24(input->GetWidth(), input->GetHeight(), 77, 77, 77);
}

CDIBPtr FakeDenoise(const CDIBPtr& input, ImagingProgress, void*, double, double)
{
    // An unchanged copy, so that denoising cannot account for a difference in the result.
    return CDIBFactory::Acquire()->CopyDIB(input);
}

CLensBlurParams Lens(double strength)
{
    CLensBlurParams params;
    params.strength = strength;
    return params;
}

} // namespace

TEST_F(LensBlurTest, AperturePicturesComeFromTheBundle)
{
    for (int shape = 0; shape < 21; ++shape) {
        const CDIBPtr bitmap = LoadApertureBitmap(ApertureBitmapId(shape));
        ASSERT_TRUE(bitmap) << shape;
        EXPECT_EQ(bitmap->GetPixelFormat(), PF_GREY8);
    }
    EXPECT_EQ(ApertureBitmapId(9), 8209) << "the circle";
    // Shapes run from 0 to 20; 21 is the first number past them and has no id.
    EXPECT_EQ(ApertureBitmapId(21), 0);
    EXPECT_FALSE(BuildApertureKernel(-1, 9));
    EXPECT_FALSE(BuildApertureKernel(21, 9));

    const CDIBPtr triangle = BuildApertureKernel(0, 31);
    ASSERT_TRUE(triangle);
    EXPECT_EQ(triangle->GetWidth(), 31);
    // The kernel must be strictly two-valued at the requested size: a grey sample left over from
    // scaling the picture would fail here.
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x)
            ASSERT_TRUE(triangle->GetScanLine(y)[x] == 0 || triangle->GetScanLine(y)[x] == 255);

    // A shape the bundle does not hold gives no kernel, and the blur fails rather than use another shape.
    orquil::lang::UnloadBundle();
    EXPECT_FALSE(BuildApertureKernel(3, 15));
    EXPECT_FALSE(BuildApertureKernel(9, 15)) << "not even the circle";
    CLensBlurParams params = Lens(0.2);
    EXPECT_FALSE(RunFilter<CLensBlur>(Random24(12, 10, 7), params));

    // The two signature bytes are right and the other 58 are zero, so the reader has to reject the
    // header by its contents and not just by its first bytes.
    const unsigned char junk[60] = {'B', 'M'};
    EXPECT_FALSE(ReadApertureBitmap(junk, sizeof junk));
    EXPECT_FALSE(ReadApertureBitmap(nullptr, 0));
}

TEST_F(LensBlurTest, KernelLadderGrowsByTwoFromAFullSquare)
{
    std::vector<LensKernel> ladder;
    ASSERT_TRUE(BuildKernelLadder(ladder, BuildApertureKernel(9, 11)));
    // A kernel of side 11 gives the sides 3, 5, 7, 9 and 11.
    ASSERT_EQ(ladder.size(), 5u);
    for (std::size_t i = 0; i < ladder.size(); ++i)
        EXPECT_EQ(ladder[i].side, 3 + 2 * static_cast<int>(i));
    // The smallest rung has all nine samples set, whatever the aperture shape. Its samples are 1,
    // not the 255 that BuildApertureKernel uses.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(ladder[0].picture->GetScanLine(y)[x], 1);
}

TEST_F(LensBlurTest, UniformModeAveragesUnderTheKernelWithoutDarkeningEdges)
{
    // Strength 0: a 3 x 3 kernel; the picture's diagonal is under 600, so no scaling.
    const CDIBPtr input = Random24(20, 15, 4);
    CLensBlurParams zero = Lens(0.0);
    zero.bokehType = 9;
    const CDIBPtr out = RunFilter<CLensBlur>(input, zero);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetWidth(), 20);
    // Each pixel is the mean of the pixels under the set samples of the 3 x 3 kernel that lie inside.
    const CDIBPtr kernel = BuildApertureKernel(9, 3);
    ASSERT_TRUE(kernel);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0, count = 0;
                // A sample outside the picture is left out of both the sum and the count. At the
                // corner (0, 0) at most four of the nine samples remain, and dividing by nine
                // would darken it.
                for (int ky = 0; ky < 3; ++ky)
                    for (int kx = 0; kx < 3; ++kx)
                        if (kernel->GetScanLine(ky)[kx] && input->Contains(x - 1 + kx, y - 1 + ky)) {
                            sum += PixelAt(input, x - 1 + kx, y - 1 + ky)[c];
                            ++count;
                        }
                // The mean is truncated, not rounded. The max keeps the division defined should no
                // set sample fall inside.
                ASSERT_EQ(PixelAt(out, x, y)[c], sum / std::max(count, 1)) << x << "," << y;
            }
    const CDIBPtr flat = Flat24(25, 25, 60, 120, 180);
    CLensBlurParams wide = Lens(1.0);
    EXPECT_TRUE(SameImagePixels(RunFilter<CLensBlur>(flat, wide), flat)) << "edges divide by the samples inside";
}

TEST_F(LensBlurTest, HighlightGainAndThreshold)
{
    // One bright pixel among dark ones: gain 1 (bokehBrightness below 10) keeps it a plain mean.
    const CDIBPtr input = Make24(9, 9, [](int x, int y, BYTE* p) { p[0] = p[1] = p[2] = x == 4 && y == 4 ? 250 : 10; });
    CLensBlurParams plain = Lens(0.0);
    plain.bokehType = 9;
    plain.bokehBrightness = 9;
    CLensBlurParams gained = plain;
    gained.bokehBrightness = 40; // gain 4
    // The thresholds in this test fit trunc((100 - f / 2) x 7.65) for a bokehFrequency of f: 100
    // gives 382, 20 gives 688 and 98 gives 390. They are compared with the sum of the three
    // channels, so the bright pixel counts as 3 x 250 = 750.
    gained.bokehFrequency = 100; // threshold 382
    const CDIBPtr a = RunFilter<CLensBlur>(input, plain);
    const CDIBPtr b = RunFilter<CLensBlur>(input, gained);
    ASSERT_TRUE(a && b);
    // The gained highlight weighs more in the mean, so the spot comes out brighter than in the
    // plain run.
    EXPECT_GT(PixelAt(b, 4, 4)[0], PixelAt(a, 4, 4)[0]);
    gained.bokehFrequency = 20; // threshold 688: 750 is still a highlight
    EXPECT_GT(PixelAt(RunFilter<CLensBlur>(input, gained), 4, 4)[0], PixelAt(a, 4, 4)[0]);
    // The centre now sums to 3 x 130 = 390, between the thresholds for 100 and 98, so two steps of
    // bokehFrequency decide whether it is amplified.
    const CDIBPtr dim = Make24(9, 9, [](int x, int y, BYTE* p) { p[0] = p[1] = p[2] = x == 4 && y == 4 ? 130 : 10; });
    gained.bokehFrequency = 100; // 390 > 382: amplified
    CLensBlurParams dimPlain = plain;
    EXPECT_GT(PixelAt(RunFilter<CLensBlur>(dim, gained), 4, 4)[0], PixelAt(RunFilter<CLensBlur>(dim, dimPlain), 4, 4)[0]);
    // 390 against 390: the comparison is strict, so a sum equal to the threshold gets no gain and
    // both runs agree.
    gained.bokehFrequency = 98; // threshold trunc(51 x 7.65) = 390: not above
    EXPECT_EQ(PixelAt(RunFilter<CLensBlur>(dim, gained), 4, 4)[0], PixelAt(RunFilter<CLensBlur>(dim, dimPlain), 4, 4)[0]);
}

TEST_F(LensBlurTest, DepthModeKeepsFocusedPixelsAndRebuildsTheFocusZone)
{
    const auto keptBlur = GetChainedFilterServices().variableBlur;
    GetChainedFilterServices().variableBlur = FakeVariableBlur;
    GetChainedFilterServices().lensDenoise = FakeDenoise;
    const CDIBPtr input = Random24(40, 30, 6);
    CDIBPtr mask = Factory().GetDIB(40, 30, 8);
    // Columns 0 to 9 get a small but non-zero depth, which must still count as in focus.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            mask->GetScanLine(y)[x] = static_cast<BYTE>(x < 10 ? 13 : 255);
    CLensBlurParams params = Lens(0.5);
    params.depthMask = mask;
    CDIBPtr working = Factory().GetDIB(40, 30, 24);
    // The pass is called on its own here, without the steps of a whole run, and writes into a
    // picture that the test allocated at the input's size.
    ASSERT_TRUE(LensBlurPass(working, input, params));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(std::memcmp(PixelAt(working, x, y), PixelAt(input, x, y), 3), 0) << "mask 13 keeps " << x;
    // Rules out a pass that merely copies its input: the columns under mask 255 have to change.
    EXPECT_FALSE(SameImagePixels(working, input));

    // The whole run: where the mask is 0, far from its edge, the sharp layer comes through.
    const CDIBPtr wide = Random24(120, 30, 6);
    CDIBPtr wideMask = Factory().GetDIB(120, 30, 8);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            wideMask->GetScanLine(y)[x] = static_cast<BYTE>(x < 80 ? 0 : 200);
    params.depthMask = wideMask;
    g_seen = Seen();
    // With the fake installed, the layer that fills the focus zone is the flat 77 it returns, so
    // 77 in the output marks the pixels taken from there.
    const CDIBPtr out = RunFilter<CLensBlur>(wide, params);
    ASSERT_TRUE(out);
    EXPECT_EQ(g_seen.calls, 1);
    // Far inside the focus zone (up to the feather's rounding), not the blurred mean around 128.
    EXPECT_NEAR(PixelAt(out, 0, 15)[1], 77, 3);
    // Column 119 lies 39 columns past the mask's edge at 80. It must be more than 3 away from 77,
    // which shows that the fake's picture does not cover the far part too.
    EXPECT_NE(std::abs(PixelAt(out, 119, 15)[1] - 77) <= 3, true);

    GetChainedFilterServices().variableBlur = keptBlur;
    EXPECT_FALSE(RunFilter<CLensBlur>(input, params)) << "no variable blur installed";
    CDIBPtr other = Factory().GetDIB(20, 30, 8);
    params.depthMask = other;
    EXPECT_FALSE(RunFilter<CLensBlur>(input, params)) << "a mask of another size";
    g_seen = Seen();
}

TEST_F(LensBlurTest, BadSettingsAndCancelGiveNull)
{
    const CDIBPtr input = Random24(12, 10, 7);
    CancelAfter cancel;
    CLensBlurParams params = Lens(0.2);
    params.progress = CancelAfter::Progress;
    params.progressUser = &cancel;
    EXPECT_FALSE(RunFilter<CLensBlur>(input, params)) << "a 0 at the first report";
    // Strengths that give no usable kernel size must end in a null result, not in a huge
    // allocation or an undefined conversion to int.
    for (double strength : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e12}) {
        CLensBlurParams odd = Lens(strength);
        EXPECT_FALSE(RunFilter<CLensBlur>(input, odd)) << strength;
    }
    // A negative strength is not refused like those above: the kernel side is held at its minimum
    // of 3.
    CLensBlurParams negative = Lens(-3.0);
    EXPECT_TRUE(RunFilter<CLensBlur>(input, negative)) << "at least 3";
    // These pictures are smaller than the smallest kernel in at least one direction, so part of
    // the kernel hangs over the edge at every pixel.
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{1, 9}}) {
        CLensBlurParams small = Lens(0.4);
        EXPECT_TRUE(RunFilter<CLensBlur>(Random24(w, h, 1), small)) << w << " x " << h;
    }
    // A large picture works at a reduced size and comes back at its own.
    CLensBlurParams fast = Lens(0.3);
    fast.quality = 0;
    const CDIBPtr big = RunFilter<CLensBlur>(Random24(500, 300, 2), fast);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->GetWidth(), 500);
    EXPECT_EQ(big->GetHeight(), 300);
    const SIZE minimum = GetMinimumWorkingSize(fast, big, 20);
    EXPECT_GT(minimum.cx, 0);
    // Strength 0 asks for no minimum size and reports a width of 0, where 0.3 gave a positive one.
    CLensBlurParams none = Lens(0.0);
    EXPECT_EQ(GetMinimumWorkingSize(none, big, 20).cx, 0);
}

TEST_F(LensBlurTest, TiltShiftBandAndRadius)
{
    const auto keptBlur = GetChainedFilterServices().variableBlur;
    GetChainedFilterServices().variableBlur = FakeVariableBlur;
    const CDIBPtr input = Random24(40, 50, 8);
    CTiltShiftParams params;
    params.saturationStrength = 0;
    // The scale multiplies the blur strength before the chained blur sees it: 50 x 0.25 = 12.5.
    params.sizeScale = 0.25f;
    g_seen = Seen();
    ASSERT_TRUE(RunFilter<CTiltShift>(input, params));
    EXPECT_FLOAT_EQ(g_seen.radius, 12.5f) << "blurStrength 50 at a quarter";
    ASSERT_TRUE(g_seen.mask);
    for (int y = 0; y < 50; ++y) {
        const int v = g_seen.mask->GetScanLine(y)[20];
        // Rows 5 to 20 and 30 to 45 hold the ramps between sharp and blurred. Their values are not
        // checked, so the exact shape of the ramp is left open.
        if (y < 5 || y >= 46) {
            EXPECT_EQ(v, 255) << "fully blurred at row " << y;
        } else if (y > 20 && y < 30) {
            EXPECT_EQ(v, 0) << "sharp at row " << y;
        }
    }
    params.blurType = 7;
    EXPECT_FALSE(RunFilter<CTiltShift>(input, params));
    params.blurType = 0;
    params.startGradient = params.stopGradient; // equal points make no ramp
    EXPECT_FALSE(RunFilter<CTiltShift>(input, params));
    params = CTiltShiftParams();
    // No result is expected for a start point made of NaN and 1e300; the call just has to return.
    params.startGradient = {std::numeric_limits<double>::quiet_NaN(), 1e300};
    RunFilter<CTiltShift>(input, params);
    GetChainedFilterServices().variableBlur = keptBlur;
    // Lets go of the mask picture, which the global would otherwise hold beyond this test.
    g_seen = Seen();
}

TEST_F(LensBlurTest, TiltShiftChainsTheProgramsVariableBlurKeepingTheBandAndBlurringTheEdges)
{
    // Vertical stripes: a blur changes every column, the sharp band leaves them as they were.
    const CDIBPtr input = CDIBFactory::Acquire()->GetDIB(40, 50, 24);
    ASSERT_TRUE(input);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 40; ++x)
            std::memset(input->GetScanLine(y) + 3 * x, (x / 2) % 2 ? 255 : 0, 3);
    CTiltShiftParams params;
    // The band is compared byte for byte below, so no colour change may be mixed in.
    params.saturationStrength = 0;
    // No fake is installed here, so this run depends on the services that are in the table by
    // default.
    const CDIBPtr out = RunFilter<CTiltShift>(input, params);
    ASSERT_TRUE(out) << "tilt-shift chains no variable blur";
    const auto rowDiffers = [&](int y) {
        return std::memcmp(out->GetScanLine(y), input->GetScanLine(y), 3 * 40) != 0;
    };
    // The streamed texts describe the failure, not the expected state: this one is printed when
    // row 25, in the middle of the band, has changed.
    EXPECT_FALSE(rowDiffers(25)) << "the band is blurred";
    EXPECT_TRUE(rowDiffers(0)) << "the top is sharp";
    EXPECT_TRUE(rowDiffers(49)) << "the bottom is sharp";
}

TEST_F(LensBlurTest, DepthModeChainsTheProgramsVariableBlurAndDenoiser)
{
    // Vertical stripes; the mask's 0 (in focus) on the left two thirds, 200 (far) on the rest.
    const CDIBPtr input = CDIBFactory::Acquire()->GetDIB(120, 30, 24);
    ASSERT_TRUE(input);
    CDIBPtr mask = Factory().GetDIB(120, 30, 8);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) {
            // Stripes two columns wide: columns 0 and 1 are black, 2 and 3 white, and so on.
            std::memset(input->GetScanLine(y) + 3 * x, (x / 2) % 2 ? 255 : 0, 3);
            mask->GetScanLine(y)[x] = static_cast<BYTE>(x < 80 ? 0 : 200);
        }
    for (int quality : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "quality " << quality);
        CLensBlurParams params = Lens(0.5);
        params.quality = quality;
        params.depthMask = mask;
        const CDIBPtr out = RunFilter<CLensBlur>(input, params);
        ASSERT_TRUE(out) << "depth mode chains no variable blur";
        // Far inside the focus zone the stripes come through; the far part is blurred.
        EXPECT_EQ(std::memcmp(PixelAt(out, 10, 15), PixelAt(input, 10, 15), 3), 0);
        // Column 10 is in a white stripe (10 / 2 = 5, odd) and column 12 in a black one (12 / 2 =
        // 6, even), so both colours are shown to survive.
        EXPECT_EQ(std::memcmp(PixelAt(out, 12, 15), PixelAt(input, 12, 15), 3), 0);
        // Column 110 is white in the input. A value between 20 and 235 can only come from mixing
        // it with the black stripes beside it.
        const int far = PixelAt(out, 110, 15)[1];
        EXPECT_GT(far, 20);
        EXPECT_LT(far, 235);
    }
}
