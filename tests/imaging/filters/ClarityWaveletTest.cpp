/*
 * Checks the clarity and wavelet filters on small generated pictures, through RunFilter for single
 * runs and through a filter object held by the test where the kept blur matters. Clarity is tested
 * for a zero amount, the direction of its change at an edge, reuse of the blur and in-place
 * output. Wavelet is tested for near-lossless reconstruction, smoothing and extreme level counts,
 * together with the MirrorIndex helper. The pictures come from fixed seeds, and CountCalls
 * compares the work of two runs by their progress calls.
 */
#include "TextureTestSupport.h"

#include "imaging/filters/effects/CClarity.h"
#include "imaging/filters/effects/CWavelet.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

using namespace orquil::test;

namespace {

class ClarityWaveletTest : public ImagingTest {};

CDIBPtr Random64(int width, int height, unsigned seed)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 64);
    FillRandom(dib, seed);
    return dib;
}

// The user pointer comes back with every progress call, so two runs can count into two objects
// through the same static function. Returning 1 lets the run go on.
struct CountCalls {
    int calls = 0;
    static int Progress(void* user, int, int)
    {
        ++static_cast<CountCalls*>(user)->calls;
        return 1;
    }
};

TEST_F(ClarityWaveletTest, ClarityAmountZeroCopiesEveryFormat)
{
    // The grey picture is made and filled in a lambda called on the spot, because the array holds
    // const handles and the filling has to happen before the element is stored.
    const CDIBPtr pictures[] = {Random24(20, 14, 1), Random64(20, 14, 2), [&] {
                                    CDIBPtr grey = Factory().GetGreyDIB(20, 14);
                                    FillRandom(grey, 3);
                                    return grey;
                                }()};
    for (const CDIBPtr& picture : pictures) {
        CClarityFilterParams params;
        params.amount = 0.0;
        params.radius = 3;
        const CDIBPtr out = RunFilter<CClarity>(picture, params);
        ASSERT_TRUE(out) << picture->GetBitCount();
        EXPECT_EQ(out->GetBitCount(), picture->GetBitCount());
        EXPECT_TRUE(SameImagePixels(out, picture)) << picture->GetBitCount();
    }
}

TEST_F(ClarityWaveletTest, ClarityPushesMidTonesAwayFromTheBlur)
{
    // A mid-grey step: the bright side gets brighter next to the edge, the dark side darker; a flat
    // area far from the edge equals its blur and stays.
    const CDIBPtr step = Make24(40, 10, [](int x, int, BYTE* p) { p[0] = p[1] = p[2] = x < 20 ? 110 : 150; });
    CClarityFilterParams params;
    params.amount = 1.0;
    params.radius = 3;
    const CDIBPtr out = RunFilter<CClarity>(step, params);
    ASSERT_TRUE(out);
    // Columns 19 and 20 are the last dark and the first bright one, so their blur mixes both
    // tones. Columns 2 and 37 are 18 columns away from the nearest pixel of the other tone, far
    // beyond the radius of 3, so they must keep 110 and 150 exactly.
    EXPECT_LT(PixelAt(out, 19, 5)[0], 110);
    EXPECT_GT(PixelAt(out, 20, 5)[0], 150);
    EXPECT_EQ(PixelAt(out, 2, 5)[0], 110);
    EXPECT_EQ(PixelAt(out, 37, 5)[0], 150);
    // 64-bit: the fourth word is kept.
    const CDIBPtr wide = Random64(16, 8, 5);
    const CDIBPtr wideOut = RunFilter<CClarity>(wide, params);
    ASSERT_TRUE(wideOut);
    // A 64-bit pixel is four 16-bit words, hence the cast; index 3 is the one clarity must not
    // touch.
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(reinterpret_cast<const WORD*>(PixelAt(wideOut, x, 3))[3],
                  reinterpret_cast<const WORD*>(PixelAt(wide, x, 3))[3]);
}

TEST_F(ClarityWaveletTest, ClarityInPlaceAndOneBlurForTwoRuns)
{
    const CDIBPtr picture = Random24(64, 48, 8);
    // Both runs have to go through this one object, since the blur is kept in it. Picture and
    // radius stay the same between them and only the amount changes, so the first blur still fits
    // the second run.
    CClarity clarity;
    clarity.SetKeepCache(1);
    CClarityFilterParams params;
    params.amount = 0.5;
    params.radius = 6;
    CountCalls first, second;
    params.progress = CountCalls::Progress;
    params.progressUser = &first;
    CDIBPtr a, b;
    ASSERT_TRUE(clarity.Apply(a, picture, params));
    params.progressUser = &second;
    params.amount = 0.8;
    ASSERT_TRUE(clarity.Apply(b, picture, params));
    EXPECT_LT(second.calls, first.calls); // the blur reported only in the first run

    // Another picture: the owner drops the kept blur first.
    clarity.SetKeepCache(0);
    CDIBPtr own = Random24(12, 12, 9);
    params.inPlace = 1;
    params.progress = nullptr;
    CDIBPtr out;
    ASSERT_TRUE(clarity.Apply(out, own, params));
    // Handles are compared, not pixels: in place means the result is the very picture that was
    // passed in.
    EXPECT_EQ(out.Get(), own.Get());
}

TEST_F(ClarityWaveletTest, WaveletWithoutSmoothingKeepsEveryChannelWithinALevel)
{
    const CDIBPtr picture = Random24(23, 17, 12);
    // These thresholds are all low enough to count as no smoothing, so splitting into levels and
    // adding them up again may cost one step of rounding per channel and no more, whatever the
    // level count.
    for (int threshold : {0, 5, 9})
        for (int levels : {1, 3, 6}) {
            CWaveletParams params;
            params.threshold = threshold;
            params.levels = levels;
            const CDIBPtr out = RunFilter<CWavelet>(picture, params);
            ASSERT_TRUE(out);
            for (int y = 0; y < 17; ++y)
                for (int x = 0; x < 23; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_LE(std::abs(PixelAt(out, x, y)[c] - PixelAt(picture, x, y)[c]), 1)
                            << threshold << " " << levels << " " << x << "," << y << " " << c;
        }
    // Green is brought back with the exact inverse of its weight: it does not lose a level on most
    // pixels of every run.
    CWaveletParams params;
    const CDIBPtr once = RunFilter<CWavelet>(picture, params);
    // Adds 1 for each pixel whose green came back lower. The limit is 391 / 2 = 195, so a
    // systematic loss of one level, which the tolerance above would let through, fails here.
    int lower = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x)
            lower += PixelAt(once, x, y)[1] < PixelAt(picture, x, y)[1];
    EXPECT_LT(lower, 23 * 17 / 2);
}

TEST_F(ClarityWaveletTest, WaveletLevelsZeroCopiesAndStrongThresholdsSmooth)
{
    const CDIBPtr picture = Random24(19, 13, 14);
    // Zero levels must win over the high threshold: nothing is split, so nothing can be smoothed.
    CWaveletParams none;
    none.levels = 0;
    none.threshold = 500;
    EXPECT_TRUE(SameImagePixels(RunFilter<CWavelet>(picture, none), picture));
    CWaveletParams strong;
    strong.levels = 2;
    strong.threshold = 2000;
    const CDIBPtr out = RunFilter<CWavelet>(picture, strong);
    ASSERT_TRUE(out);
    EXPECT_FALSE(SameImagePixels(out, picture));
}

TEST_F(ClarityWaveletTest, WaveletSpacingPastThePictureStaysInside)
{
    // Reflection does not repeat the edge pixel, so the pattern has period 2 * (size - 1). For
    // size 5 that is 8: 5 gives 8 - 5 = 3, 9 gives 9 - 8 = 1, and -13 gives -13 + 16 = 3. Size 7
    // has period 12, and 1LL << 40 leaves 4, which also shows that the index is taken as 64 bits.
    // Size 1 would have period 0, so it must answer 0 without dividing.
    EXPECT_EQ(MirrorIndex(-1, 5), 1);
    EXPECT_EQ(MirrorIndex(5, 5), 3);
    EXPECT_EQ(MirrorIndex(9, 5), 1);  // twice reflected
    EXPECT_EQ(MirrorIndex(-13, 5), 3);
    EXPECT_EQ(MirrorIndex(1LL << 40, 7), static_cast<int>((1LL << 40) % 12 <= 6 ? (1LL << 40) % 12 : 12 - (1LL << 40) % 12));
    EXPECT_EQ(MirrorIndex(17, 1), 0);
    // Pictures one pixel wide or high meet level counts up to both ends of int; a run has to
    // finish and keep the width instead of overflowing or reading outside.
    for (auto size : {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}, std::pair{3, 2}})
        for (int levels : {1, 8, INT_MAX, INT_MIN}) {
            CWaveletParams params;
            params.levels = levels;
            params.threshold = 300;
            const CDIBPtr out = RunFilter<CWavelet>(Random24(size.first, size.second, 4), params);
            ASSERT_TRUE(out);
            EXPECT_EQ(out->GetWidth(), size.first);
        }
}

} // namespace
