// The develop tuning filter: what zero strengths leave alone, clarity from the tuning lists, the
// post-crop vignette's shape and frame, the colour matrix, the layouts and the refused inputs.

#include "imaging/develop/tune/CDevelopTuningPartIII.h"

#include "ImagingTestSupport.h"
#include "imaging/CDevelopParams.h"
#include "platform/dng/dng_matrix.h"

#include <gtest/gtest.h>

#include <cstring>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

namespace {

constexpr int kWidth = 40, kHeight = 30;

// Only buffer sizes and bytes are compared, not width, height or depth. The size test comes first,
// so memcmp never reads past the shorter buffer.
bool SameBytes(const CDIBPtr& a, const CDIBPtr& b)
{
    return a->GetImageSize() == b->GetImageSize() && std::memcmp(a->GetBits(), b->GetBits(), a->GetImageSize()) == 0;
}

// Rows are counted as GetScanLine stores them, and row 0 is the bottom of the picture. A distance
// from the top has to be turned into kHeight - 1 - distance first.
BYTE* At(const CDIBPtr& dib, int x, int memoryRow)
{
    // Multiplying before dividing gives the byte offset: x = 2 is byte 6 at 24 bits and byte 16 at
    // 64 bits.
    return dib->GetScanLine(memoryRow) + static_cast<std::size_t>(x) * dib->GetBitCount() / 8;
}

class TuningPartIIITest : public ImagingTest {
protected:
    // Each call builds a new filter and starts with an empty output, so nothing carries over
    // between two runs that a test compares.
    CDIBPtr Run(const CDIBPtr& input, CDevelopTuningPartIIIParams& params)
    {
        CDevelopTuningPartIII filter;
        CDIBPtr out;
        return filter.Run(out, input, params);
    }

    // Clarity from the settings' local lists alone, over the whole picture.
    CDIBPtr RunLocalClarity(const CDIBPtr& input, const CDevelopParams& develop)
    {
        CDevelopTuningPartIIIParams params;
        params.ClarityRadius = 3;
        // The params hold only a pointer, so the settings must outlive the run.
        params.DevelopParams = &develop;
        params.FullImageSize = {kWidth, kHeight};
        // The view equals the full image, so the masks, which have the same size, line up with the
        // picture pixel for pixel.
        params.ViewRect = {0, 0, kWidth, kHeight};
        return Run(input, params);
    }

    CDIBPtr Flat(int bits, int value)
    {
        CDIBPtr dib = Factory().GetDIB(kWidth, kHeight, bits);
        // memset writes the value into every byte, so at 24 bits all three channels of each pixel
        // equal it.
        std::memset(dib->GetBits(), value, dib->GetImageSize());
        return dib;
    }

    // A mask covering the left half of the picture.
    CDIBPtr LeftHalfMask()
    {
        CDIBPtr mask = Factory().GetDIB(kWidth, kHeight, 8);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                mask->GetScanLine(y)[x] = x < kWidth / 2 ? 255 : 0;
        return mask;
    }

    // Fills the first slot that has no mask yet, so successive calls take slots 0, 1 and so on.
    // With every slot taken, the call adds nothing and reports nothing.
    static void AddEntry(AdjustmentLayers& list, const CDIBPtr& mask, int clarity)
    {
        list.Active = 1;
        for (AdjustmentLayer& e : list.entries)
            if (!e.mask.IsValid()) {
                e.Active = e.Enabled = 1;
                e.mask = mask;
                e.Clarity = clarity;
                return;
            }
    }
};

} // namespace

TEST_F(TuningPartIIITest, ZeroStrengthsChangeNothingAndBlurNothing)
{
    for (int bits : {8, 16, 24, 64}) {
        CDIBPtr input = Factory().GetDIB(kWidth, kHeight, bits);
        FillRandom(input, bits);
        CDevelopTuningPartIIIParams params;
        params.ClarityRadius = -1; // a blur would fail the run
        const CDIBPtr out = Run(input, params);
        ASSERT_TRUE(out.IsValid()) << bits;
        EXPECT_TRUE(SameBytes(out, input)) << bits;
        // Even when no pixel changes, a run that is not in place must return a buffer of its own.
        EXPECT_NE(out.Get(), input.Get());
    }
}

TEST_F(TuningPartIIITest, InPlaceWritesTheInput)
{
    CDIBPtr input = Flat(24, 90);
    CDevelopTuningPartIIIParams params;
    params.inPlace = 1;
    params.VignetteStrength = 1.0;
    const CDIBPtr out = Run(input, params);
    ASSERT_TRUE(out.IsValid());
    EXPECT_EQ(out.Get(), input.Get());
    EXPECT_GT(At(input, 0, 0)[0], 90);
}

TEST_F(TuningPartIIITest, BrushClarityAppliesWhileTheExposureGroupIsOff)
{
    CDIBPtr input = Factory().GetDIB(kWidth, kHeight, 24);
    FillRandom(input, 3);
    CDevelopParams develop;
    develop.Exposure.Active = 0;
    AddEntry(develop.TuningBrushes, LeftHalfMask(), 100);
    CDevelopTuningPartIIIParams params;
    params.ClarityStrength = 0.5; // counts as 0 with the exposure group off
    params.ClarityRadius = 3;
    params.DevelopParams = &develop;
    params.FullImageSize = {kWidth, kHeight};
    params.ViewRect = {0, 0, kWidth, kHeight};
    const CDIBPtr out = Run(input, params);
    ASSERT_TRUE(out.IsValid());
    // The halves are counted apart because the global strength of 0.5 would also alter the right
    // half, where the mask is 0. No change there shows that only the brush acted.
    int changedLeft = 0, changedRight = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            (x < kWidth / 2 ? changedLeft : changedRight) += std::memcmp(At(out, x, y), At(input, x, y), 3) != 0;
    // The left half holds 600 pixels and the bound is 300, which leaves room for pixels that
    // clarity happens to keep.
    EXPECT_GT(changedLeft, kWidth * kHeight / 4);
    EXPECT_EQ(changedRight, 0);

    // Without the full image size no local clarity applies.
    params.FullImageSize = {0, 0};
    EXPECT_TRUE(SameBytes(Run(input, params), input));
}

TEST_F(TuningPartIIITest, OverlappingBrushAndGradientAddUpOnce)
{
    CDIBPtr input = Factory().GetDIB(kWidth, kHeight, 24);
    FillRandom(input, 5);
    const CDIBPtr mask = LeftHalfMask();
    CDevelopParams both, one;
    // Both entries cover the same pixels, so 30 + 20 must act as a single 50. Byte equality needs
    // the amounts summed before clarity is applied, since a second pass would work on pixels the
    // first had already changed.
    AddEntry(both.TuningBrushes, mask, 30);
    AddEntry(both.TuningGradients, mask, 20);
    AddEntry(one.TuningBrushes, mask, 50);
    both.Exposure.Active = one.Exposure.Active = 1;
    const CDIBPtr a = RunLocalClarity(input, both), b = RunLocalClarity(input, one);
    ASSERT_TRUE(a.IsValid() && b.IsValid());
    EXPECT_TRUE(SameBytes(a, b));
    // Without this check, two runs that did nothing would also pass as equal.
    EXPECT_FALSE(SameBytes(a, input));
}

TEST_F(TuningPartIIITest, ClarityTakesEveryActiveMaskedEntryAsTheTonePassDoes)
{
    // An active entry with a mask counts whether or not its slot is marked in use: the tone pass
    // takes its exposure and contrast the same way, so one entry never applies half its values.
    CDIBPtr input = Factory().GetDIB(kWidth, kHeight, 24);
    FillRandom(input, 7);
    const CDIBPtr mask = LeftHalfMask();
    CDevelopParams split, whole;
    AddEntry(split.TuningBrushes, mask, 30);
    AddEntry(split.TuningBrushes, mask, 20);
    // AddEntry sets both flags, so the second one is cleared afterwards. If the filter skipped
    // this entry, the split list would give 30 against the other list's 50.
    split.TuningBrushes.entries[1].Enabled = 0;
    AddEntry(whole.TuningBrushes, mask, 50);
    const CDIBPtr a = RunLocalClarity(input, split), b = RunLocalClarity(input, whole);
    ASSERT_TRUE(a.IsValid() && b.IsValid());
    EXPECT_TRUE(SameBytes(a, b));
}

TEST_F(TuningPartIIITest, RoundVignetteDarkensOutsideHalfway)
{
    CDevelopTuningPartIIIParams params;
    params.VignetteStrength = -0.5;
    params.VignetteRoundness = 1.0;
    const CDIBPtr out = Run(Flat(24, 200), params);
    ASSERT_TRUE(out.IsValid());
    // Full strength of -0.5 halves the value: 200 * (1 - 0.5) = 100.
    EXPECT_EQ(At(out, 0, 0)[1], 100);                    // a corner, outside the ellipse
    EXPECT_EQ(At(out, kWidth / 2, kHeight / 2)[1], 200); // the centre
    EXPECT_LT(At(out, 2, kHeight / 2)[1], 200);          // near the edge the fade has begun
}

TEST_F(TuningPartIIITest, CropRectFramesTheVignetteAndBoundsTheWork)
{
    CDevelopTuningPartIIIParams params;
    params.VignetteStrength = 1.0;
    // Right and bottom are exclusive, so the frame covers columns 10 to 29 and rows 2 to 11,
    // counted from the top.
    params.CropRect = {10, 2, 30, 12}; // the upper part of the picture
    const CDIBPtr input = Flat(24, 60);
    const CDIBPtr out = Run(input, params);
    ASSERT_TRUE(out.IsValid());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Memory row 29 is the top row of the picture, so it becomes 0 here.
            const int fromTop = kHeight - 1 - y;
            const bool inside = x >= 10 && x < 30 && fromTop >= 2 && fromTop < 12;
            if (!inside) {
                ASSERT_EQ(At(out, x, y)[0], 60) << x << ',' << fromTop;
            }
        }
    // The crop's corner brightens fully; its centre hardly.
    EXPECT_GT(At(out, 10, kHeight - 1 - 2)[0], 230);
    // The frame's centre is column (10 + 30) / 2 = 20 and row (2 + 12) / 2 = 7 from the top.
    EXPECT_LT(At(out, 20, kHeight - 1 - 7)[0], 70);
}

TEST_F(TuningPartIIITest, ColourMatrixBetweenDecodeAndEncode)
{
    for (int bits : {24, 64}) {
        CDIBPtr input = Factory().GetDIB(kWidth, kHeight, bits);
        FillRandom(input, 11);
        // Unswapped, the ones lie on the diagonal and the matrix is the identity. Swapped, row k
        // takes column 2 - k, which exchanges red and blue and leaves green in place.
        auto run = [&](bool swap) {
            CDevelopTuningPartIIIParams params;
            params.ColorMatrix = dng_matrix(3, 3);
            for (int k = 0; k < 3; ++k)
                params.ColorMatrix(k, swap ? 2 - k : k) = 1.0;
            return Run(input, params);
        };
        // The swapped result is compared with the identity run, not with the input, because both
        // then share the same decode and encode rounding and can be matched exactly.
        const CDIBPtr same = run(false), swapped = run(true);
        ASSERT_TRUE(same.IsValid() && swapped.IsValid());
        // The 24-bit layout stores blue first, hence 2 - c. The 64-bit layout stores red first in
        // 16-bit words, low byte first.
        auto value = [bits](const CDIBPtr& d, int x, int y, int c) {
            const BYTE* p = At(d, x, y);
            // Channels red, green, blue.
            return bits == 24 ? p[2 - c] : p[2 * c] | (p[2 * c + 1] << 8);
        };
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                ASSERT_EQ(value(swapped, x, y, 0), value(same, x, y, 2)) << x << ',' << y;
                ASSERT_EQ(value(swapped, x, y, 1), value(same, x, y, 1));
                ASSERT_EQ(value(swapped, x, y, 2), value(same, x, y, 0));
                // Only here is the identity run held against the input: 16-bit values from 4096 up
                // must return within 24 steps.
                if (bits == 64)
                    for (int c = 0; c < 3; ++c)
                        if (value(input, x, y, c) >= 4096) {
                            ASSERT_NEAR(value(same, x, y, c), value(input, x, y, c), 24);
                        }
            }
    }
}

TEST_F(TuningPartIIITest, SixteenBitClarityFollowsEightBit)
{
    CDIBPtr in8 = Factory().GetDIB(kWidth, kHeight, 24), in16 = Factory().GetDIB(kWidth, kHeight, 64);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The ramp wraps at 256, for instance from 252 at x = 36 to 3 at x = 37 in row 0,
            // which gives clarity hard edges to work on.
            const int v = (x * 7 + y * 3) % 256;
            BYTE* a = At(in8, x, y);
            WORD* b = reinterpret_cast<WORD*>(At(in16, x, y));
            a[0] = a[1] = a[2] = static_cast<BYTE>(v);
            // Multiplying by 257 maps 0 to 255 exactly onto 0 to 65535, so dividing by 257 below
            // returns to the 8-bit scale.
            b[0] = b[1] = b[2] = static_cast<WORD>(v * 257);
            b[3] = 0;
        }
    CDevelopTuningPartIIIParams params;
    params.ClarityStrength = 0.6;
    params.ClarityRadius = 2;
    const CDIBPtr o8 = Run(in8, params), o16 = Run(in16, params);
    ASSERT_TRUE(o8.IsValid() && o16.IsValid());
    int moved = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int v8 = At(o8, x, y)[1];
            const int v16 = reinterpret_cast<WORD*>(At(o16, x, y))[1];
            EXPECT_NEAR(v16 / 257.0, v8, 3.0) << x << ',' << y;
            moved += v8 != At(in8, x, y)[1];
        }
    // Some pixels must have moved, or two untouched pictures would pass as agreeing.
    EXPECT_GT(moved, 0);
}

TEST_F(TuningPartIIITest, RefusedInputsAndCancel)
{
    CDevelopTuningPartIIIParams params;
    EXPECT_FALSE(Run(CDIBPtr(), params).IsValid());
    // Strengths are still at their defaults, so it is the 32-bit depth that gets refused, even
    // with no adjustment asked for.
    EXPECT_FALSE(Run(Factory().GetDIB(kWidth, kHeight, 32), params).IsValid());
    params.ClarityStrength = 0.5;
    params.ClarityRadius = 2;
    // A progress callback that returns 0 cancels the run, and a cancelled run gives back an empty
    // picture.
    params.progress = [](void*, int, int) { return 0; };
    EXPECT_FALSE(Run(Flat(24, 100), params).IsValid());
}
