/*
 * Checks mask-controlled blending, solid fills and mask arithmetic against expected values
 * computed one pixel at a time. Mask builds the test masks, Mix8 and Mix16 give the 8-bit and
 * 16-bit mixes, ExpectedNormal picks the formula for a layout, and Bytes gives the step from one
 * pixel to the next. Tests with a clip that covers part of the image start from a random result
 * and keep a copy, so that pixels outside the region can be compared with that copy. Scan lines
 * count from the bottom while clip rectangles count from the top, so those tests convert the row
 * first.
 */
#include "imaging/MaskedBlending.h"
#include "imaging/BlendModes.h"
#include "tests/imaging/core2b/Core2bSupport.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace orquil::test;

class MaskedBlendingTest : public TwoThreadImagingTest {};

// A mask with every kind of value: 0 (keep the base), 255 (full blend), 128 and random levels.
CDIBPtr Mask(int width, int height, unsigned seed)
{
    CDIBPtr mask = RandomImage(Kind::Grey8, width, height, seed);
    for (int row = 0; row < height; ++row) {
        BYTE* line = mask->GetScanLine(row);
        for (int x = 0; x < width; x += 4) {
            line[x] = 0;
            // The guards matter when the width is not a multiple of 4: at width 13 the last group
            // starts at x = 12, and x + 1 is already past the last column.
            if (x + 1 < width)
                line[x + 1] = 255;
            if (x + 2 < width)
                line[x + 2] = 128;
        }
    }
    return mask;
}

// Shifting by 8 divides by 256, so amount 255 alone would fall short of the top: 0 towards 255
// gives 255 * 255 >> 8 = 254. The shortcut returns the top exactly. A negative difference rounds
// down, so 10 towards 9 with amount 1 already gives 9.
int Mix8(int base, int top, int amount)
{
    return amount >= 255 ? top : base + ((amount * (top - base)) >> 8);
}

// There is no shortcut for a full mask here. The largest amount used is 255 * 256 = 65280, so 0
// towards 65535 ends at 65279 and never quite reaches the top. The product can exceed 32 bits
// signed (65280 * 65535), hence the long long.
int Mix16(int base, int top, int amount)
{
    return base + static_cast<int>((static_cast<long long>(amount) * (top - base)) >> 16);
}

// The expected result pixel of the plain mix (mode 0) for each layout, from the blend's own formulas.
void ExpectedNormal(Kind result, Kind base, const BYTE* b, const BYTE* t, int mask, int opacity, BYTE* out)
{
    if (result == Kind::Rgb24 && base == Kind::Rgb24) {
        for (int c = 0; c < 3; ++c) {
            // At full opacity the mask value is the amount itself, with 255 handled as a copy.
            // Below that, opacity and mask are first joined into one rounded amount: opacity 60
            // with mask 255 gives 153.
            if (opacity == 100)
                out[c] = static_cast<BYTE>(mask == 255 ? t[c] : b[c] + ((mask * (t[c] - b[c])) >> 8));
            else
                out[c] = static_cast<BYTE>(Mix8(b[c], t[c], static_cast<int>(std::round(opacity * 0.01 * mask))));
        }
    } else if (result == Kind::Rgb64) {
        // Opacity is folded in at 16-bit scale before rounding, which keeps finer steps than the
        // 8-bit path: opacity 60 with mask 128 gives 19660.8, rounded to 19661. The cap equals
        // mask 255 at opacity 100.
        const int amount = std::min(static_cast<int>(std::round(opacity * 0.01 * 256 * mask)), 65280);
        for (int c = 0; c < 3; ++c) {
            const int v = Mix16(WordAt(b + 2 * c), WordAt(t + 2 * c), amount);
            out[2 * c] = static_cast<BYTE>(v);
            out[2 * c + 1] = static_cast<BYTE>(v >> 8);
        }
        // The fourth word is not blended; it comes from the base whatever the mask says.
        out[6] = b[6];
        out[7] = b[7];
    } else if (result == Kind::Rgb24 && base == Kind::Rgb64) {
        const int amount = static_cast<int>(std::round(mask * opacity / 100.0));
        // Takes the high byte of each 16-bit channel and reverses the order, because the 64-bit
        // layout stores red first and the 24-bit layout stores blue first.
        const BYTE reduced[3] = {b[5], b[3], b[1]};
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<BYTE>(Mix8(reduced[c], t[c], amount));
    } else if (result == Kind::Grey8) {
        out[0] = static_cast<BYTE>(Mix8(b[0], t[0], mask)); // opacity not applied
    } else {
        // The 16-bit grey mix leaves the opacity out too; only the mask, scaled by 256, decides
        // the amount.
        const int v = Mix16(WordAt(b), WordAt(t), mask * 256);
        out[0] = static_cast<BYTE>(v);
        out[1] = static_cast<BYTE>(v >> 8);
    }
}

int Bytes(Kind kind)
{
    switch (kind) {
    case Kind::Rgb24: return 3;
    case Kind::Rgb64: return 8;
    case Kind::Grey8: return 1;
    case Kind::Grey16: return 2;
    }
    // A kind without a case gives 0, which makes each pixel offset 0 and lets memcmp compare
    // nothing, so a new layout must be added to the switch or its checks pass without testing.
    return 0;
}

TEST_F(MaskedBlendingTest, BlendThroughMaskMatchesThePlainFormulaForEveryLayout)
{
    // The base may have a different depth from the result and the top, so each image needs its own
    // pixel step when the rows are walked.
    struct Layouts {
        Kind result, base, top;
    };
    const Layouts layouts[] = {{Kind::Rgb24, Kind::Rgb24, Kind::Rgb24},
                               {Kind::Rgb64, Kind::Rgb64, Kind::Rgb64},
                               {Kind::Rgb24, Kind::Rgb64, Kind::Rgb24},
                               {Kind::Grey8, Kind::Grey8, Kind::Grey8},
                               {Kind::Grey16, Kind::Grey16, Kind::Grey16}};
    const int width = 23, height = 17;
    RECT region{-4, 3, 19, 40}; // partly outside: clamped to columns 0..18, rows 3..16 from the top
    unsigned seed = 1;
    for (const Layouts& l : layouts) {
        for (int opacity : {100, 60, 0}) {
            const CDIBPtr base = RandomImage(l.base, width, height, seed++);
            const CDIBPtr top = RandomImage(l.top, width, height, seed++);
            const CDIBPtr mask = Mask(width, height, seed++);
            // Random contents rather than zeros make a stray write outside the region show up
            // against the copy taken next.
            const CDIBPtr result = RandomImage(l.result, width, height, seed++);
            const CDIBPtr before = Factory().CopyDIB(result);
            LayerBlendParams params;
            params.Opacity = opacity;
            params.Clip = &region;
            ASSERT_TRUE(BlendThroughMask(result, base, top, mask, &params));
            const int bytes = Bytes(l.result);
            for (int row = 0; row < height; ++row) {
                const int fromTop = height - 1 - row;
                for (int x = 0; x < width; ++x) {
                    const BYTE* got = result->GetScanLine(row) + x * bytes;
                    BYTE expected[8];
                    if (fromTop >= 3 && x < 19)
                        ExpectedNormal(l.result, l.base, base->GetScanLine(row) + x * Bytes(l.base),
                                       top->GetScanLine(row) + x * Bytes(l.top), mask->GetScanLine(row)[x], opacity,
                                       expected);
                    else
                        std::memcpy(expected, before->GetScanLine(row) + x * bytes, bytes);
                    // ASSERT stops at the first wrong pixel, which avoids a flood of messages from
                    // one bad formula. The position printed uses the row from the top, like the
                    // region.
                    ASSERT_EQ(0, std::memcmp(got, expected, bytes))
                        << "layout " << static_cast<int>(l.result) << static_cast<int>(l.base) << " opacity " << opacity
                        << " at " << x << "," << fromTop;
                }
            }
        }
    }
}

TEST_F(MaskedBlendingTest, OtherModesGoThroughThePixelBlend)
{
    const int width = 9, height = 7;
    const CDIBPtr base = RandomImage(Kind::Rgb24, width, height, 11);
    const CDIBPtr top = RandomImage(Kind::Rgb24, width, height, 12);
    const CDIBPtr mask = Mask(width, height, 13);
    for (int mode : {BlendScreen, BlendMultiply, BlendDifference, BlendHue}) {
        for (int opacity : {100, 45}) {
            const CDIBPtr result = MakeImage(Kind::Rgb24, width, height);
            LayerBlendParams params;
            params.Mode = mode;
            params.Opacity = opacity;
            ASSERT_TRUE(BlendThroughMask(result, base, top, mask, &params));
            for (int row = 0; row < height; ++row)
                for (int x = 0; x < width; ++x) {
                    const int m = mask->GetScanLine(row)[x];
                    // BlendPixelByMode works in place, so the buffer must hold the base pixel
                    // before the call and holds the expected result after it.
                    BYTE expected[3];
                    std::memcpy(expected, base->GetScanLine(row) + 3 * x, 3);
                    // The amount follows the same rule as the plain mix: the bare mask at opacity
                    // 100, otherwise a rounded product, such as 58 for opacity 45 and mask 128
                    // (57.6).
                    BlendPixelByMode(expected, top->GetScanLine(row) + 3 * x,
                                     opacity == 100 ? m : static_cast<int>(std::round(opacity * 0.01 * m)), mode);
                    ASSERT_EQ(0, std::memcmp(result->GetScanLine(row) + 3 * x, expected, 3)) << mode;
                }
        }
    }
}

TEST_F(MaskedBlendingTest, EdgeCases)
{
    // Fills whole strides, padding included, so every channel byte of the image has the given
    // value.
    auto solid = [&](Kind kind, int value) {
        CDIBPtr dib = MakeImage(kind, 4, 4);
        for (int row = 0; row < 4; ++row)
            std::memset(dib->GetScanLine(row), value, dib->GetStride());
        return dib;
    };
    LayerBlendParams params;

    // Mask 255 copies the top exactly; mask 128 of 255 over 0 gives 127.
    CDIBPtr result = MakeImage(Kind::Rgb24, 4, 4);
    ASSERT_TRUE(
        BlendThroughMask(result, solid(Kind::Rgb24, 0), solid(Kind::Rgb24, 255), solid(Kind::Grey8, 128), &params));
    // Byte 5 of a 24-bit row is the third channel of pixel 1. The value is 128 * 255 = 32640,
    // shifted right by 8.
    EXPECT_EQ(result->GetScanLine(2)[5], 127);
    ASSERT_TRUE(
        BlendThroughMask(result, solid(Kind::Rgb24, 0), solid(Kind::Rgb24, 201), solid(Kind::Grey8, 255), &params));
    // The value 201 tells a copy from the shifted formula, which would give 255 * 201 >> 8 = 200.
    EXPECT_EQ(result->GetScanLine(2)[5], 201);

    // Grey ignores the opacity: opacity 10 with mask 255 still takes the full blend.
    params.Opacity = 10;
    // The opacity of 10 stays set in params for all the calls that follow in this test.
    CDIBPtr grey = MakeImage(Kind::Grey8, 4, 4);
    ASSERT_TRUE(
        BlendThroughMask(grey, solid(Kind::Grey8, 0), solid(Kind::Grey8, 200), solid(Kind::Grey8, 255), &params));
    EXPECT_EQ(grey->GetScanLine(0)[0], 200);

    // A region wholly outside: no rows, TRUE, nothing written.
    RECT outside{10, 10, 20, 20};
    params.Clip = &outside;
    CDIBPtr untouched = solid(Kind::Rgb24, 9);
    EXPECT_TRUE(
        BlendThroughMask(untouched, solid(Kind::Rgb24, 0), solid(Kind::Rgb24, 255), solid(Kind::Grey8, 255), &params));
    EXPECT_TRUE(SamePixels(untouched, solid(Kind::Rgb24, 9)));

    // Refusals: a missing buffer, a mask that is not 8 bits, a top smaller than the region.
    params.Clip = nullptr;
    // The clip was cleared just above, so the region is the whole 4 x 4 image again and the
    // 3-pixel-wide top used below is really too narrow for it.
    EXPECT_FALSE(BlendThroughMask(untouched, CDIBPtr(), solid(Kind::Rgb24, 1), solid(Kind::Grey8, 255), &params));
    EXPECT_FALSE(
        BlendThroughMask(untouched, solid(Kind::Rgb24, 1), solid(Kind::Rgb24, 1), solid(Kind::Rgb24, 255), &params));
    CDIBPtr small = Factory().GetDIB(3, 4, 24);
    EXPECT_FALSE(BlendThroughMask(untouched, solid(Kind::Rgb24, 1), small, solid(Kind::Grey8, 255), &params));
    // One comparison covers all three refusals, since they share the same result buffer and none
    // may write to it.
    EXPECT_TRUE(SamePixels(untouched, solid(Kind::Rgb24, 9)));

    // A layout without a body leaves the result untouched and answers TRUE.
    EXPECT_TRUE(
        BlendThroughMask(untouched, solid(Kind::Grey8, 1), solid(Kind::Rgb24, 1), solid(Kind::Grey8, 255), &params));
    EXPECT_TRUE(SamePixels(untouched, solid(Kind::Rgb24, 9)));
}

TEST_F(MaskedBlendingTest, FillThroughMaskForEveryLayout)
{
    const int width = 11, height = 6;
    const COLORREF color = RGB(200, 30, 90);
    // The same colour in the byte order of a 24-bit pixel, blue first, so it can stand in for a
    // top pixel in the shared formula.
    const BYTE bgr[3] = {90, 30, 200};
    // Clamps to columns 2 to 10 and rows 1 to 4 from the top; the right edge of 40 lies far beyond
    // the 11 columns.
    RECT region{2, 1, 40, 5};
    struct Case {
        Kind result, base;
    };
    for (const Case& c :
         {Case{Kind::Rgb24, Kind::Rgb24}, Case{Kind::Rgb64, Kind::Rgb64}, Case{Kind::Rgb24, Kind::Rgb64}})
        for (int opacity : {100, 37}) {
            const CDIBPtr base = RandomImage(c.base, width, height, 21);
            const CDIBPtr mask = Mask(width, height, 22);
            const CDIBPtr result = RandomImage(c.result, width, height, 23);
            const CDIBPtr before = Factory().CopyDIB(result);
            LayerBlendParams params;
            params.Opacity = opacity;
            params.Clip = &region;
            FillThroughMask(result, base, color, mask, &params);
            const int bytes = Bytes(c.result);
            for (int row = 0; row < height; ++row)
                for (int x = 0; x < width; ++x) {
                    const int fromTop = height - 1 - row;
                    const BYTE* b = base->GetScanLine(row) + x * Bytes(c.base);
                    const int m = mask->GetScanLine(row)[x];
                    BYTE expected[8];
                    if (fromTop < 1 || fromTop >= 5 || x < 2) {
                        std::memcpy(expected, before->GetScanLine(row) + x * bytes, bytes);
                    } else if (c.result == Kind::Rgb24 && c.base == Kind::Rgb24) {
                        ExpectedNormal(Kind::Rgb24, Kind::Rgb24, b, bgr, m, opacity, expected);
                    } else if (c.result == Kind::Rgb64) {
                        const int amount = static_cast<int>(std::round(m * 256.0 * opacity / 100.0));
                        // Each 8-bit channel is widened by 256, not 257, and red comes first. With
                        // a full mask at opacity 100, red over 0 gives 51200 * 65280 >> 16 =
                        // 51000.
                        const int words[3] = {200 * 256, 30 * 256, 90 * 256};
                        for (int ch = 0; ch < 3; ++ch) {
                            const int v = Mix16(WordAt(b + 2 * ch), words[ch], amount);
                            expected[2 * ch] = static_cast<BYTE>(v);
                            expected[2 * ch + 1] = static_cast<BYTE>(v >> 8);
                        }
                        expected[6] = b[6];
                        expected[7] = b[7];
                    } else {
                        // This layout differs from the blend: BlendThroughMask applies the opacity
                        // to it, while the fill uses the mask alone, so opacity 37 with mask 255
                        // still gives the pure colour.
                        const BYTE reduced[3] = {b[5], b[3], b[1]};
                        for (int ch = 0; ch < 3; ++ch)
                            expected[ch] = static_cast<BYTE>(Mix8(reduced[ch], bgr[ch], m)); // no opacity
                    }
                    ASSERT_EQ(0, std::memcmp(result->GetScanLine(row) + x * bytes, expected, bytes))
                        << static_cast<int>(c.result) << static_cast<int>(c.base) << " at " << x << "," << fromTop;
                }
        }

    // A base smaller than the result: nothing happens.
    const CDIBPtr result = RandomImage(Kind::Rgb24, width, height, 24);
    const CDIBPtr before = Factory().CopyDIB(result);
    LayerBlendParams params;
    // The base is one row short while the mask fits, so the base height alone must stop the fill.
    FillThroughMask(result, RandomImage(Kind::Rgb24, width, height - 1, 25), color, Mask(width, height, 26), &params);
    EXPECT_TRUE(SamePixels(result, before));
}

TEST_F(MaskedBlendingTest, MultiplyAndMaxMasks)
{
    const int width = 13, height = 5;
    const CDIBPtr a = Mask(width, height, 31);
    const CDIBPtr b = Mask(width, height, 32);
    CDIBPtr slot;
    const CDIBPtr product = MultiplyMasks(slot, a, b);
    ASSERT_TRUE(product);
    // The product is both returned and left in the slot, as the same image.
    EXPECT_EQ(slot, product);
    EXPECT_EQ(product->GetPixelFormat(), PF_GREY8);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            const int p = a->GetScanLine(row)[x], q = b->GetScanLine(row)[x];
            // Keep the order of these float operations: the result is truncated to an integer, so
            // a different rounding on the way could move a pixel by one.
            const float expected = static_cast<float>(q) * (1.0f / 255.0f) * static_cast<float>(p);
            EXPECT_EQ(product->GetScanLine(row)[x], (p == 0 || q == 0) ? 0 : static_cast<int>(expected));
        }

    auto solidMask = [&](int value, int h) {
        CDIBPtr m = MakeImage(Kind::Grey8, 4, h);
        for (int row = 0; row < h; ++row)
            std::memset(m->GetScanLine(row), value, 4);
        return m;
    };
    // The slot still holds the 13 x 5 product here, while the new masks are 4 x 2.
    EXPECT_EQ(MultiplyMasks(slot, solidMask(255, 2), solidMask(255, 2))->GetScanLine(1)[3], 255);
    // 128 * 128 / 255 is 64.25, truncated to 64.
    EXPECT_EQ(MultiplyMasks(slot, solidMask(128, 2), solidMask(128, 2))->GetScanLine(1)[3], 64);
    EXPECT_FALSE(MultiplyMasks(slot, solidMask(128, 2), CDIBPtr()));
    // A failed call must also empty the slot, so the earlier product cannot be taken for the new
    // one.
    EXPECT_FALSE(slot);
    EXPECT_FALSE(MultiplyMasks(slot, solidMask(128, 3), solidMask(128, 2))); // second too small

    // MaxMasks writes into its first argument, so it gets a copy and the original stays available
    // for the comparison.
    CDIBPtr target = Factory().CopyDIB(a);
    ASSERT_TRUE(MaxMasks(target, b));
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(target->GetScanLine(row)[x], std::max(a->GetScanLine(row)[x], b->GetScanLine(row)[x]));
    CDIBPtr shorter = solidMask(9, 2);
    // The target has 2 rows and the other mask 3; the refusal must leave the target's 9 in place.
    EXPECT_FALSE(MaxMasks(shorter, solidMask(200, 3)));
    EXPECT_EQ(shorter->GetScanLine(0)[0], 9);
    EXPECT_FALSE(MaxMasks(shorter, RandomImage(Kind::Rgb24, 4, 2, 1)));
}

TEST_F(MaskedBlendingTest, ParallelRowsEqualASingleThread)
{
    // 101 rows do not divide evenly among 4 threads, so the shares must differ in size.
    const int width = 57, height = 101;
    const CDIBPtr base = RandomImage(Kind::Rgb64, width, height, 41);
    const CDIBPtr top = RandomImage(Kind::Rgb64, width, height, 42);
    const CDIBPtr mask = Mask(width, height, 43);
    LayerBlendParams params;
    params.Mode = BlendOverlay;
    params.Opacity = 70;
    auto run = [&](int threads) {
        ThreadCount count(threads);
        CDIBPtr result = MakeImage(Kind::Rgb64, width, height);
        // EXPECT is needed here because ASSERT returns without a value, which a lambda returning a
        // pair does not allow.
        EXPECT_TRUE(BlendThroughMask(result, base, top, mask, &params));
        CDIBPtr slot;
        CDIBPtr product = MultiplyMasks(slot, mask, Mask(width, height, 44));
        EXPECT_TRUE(MaxMasks(product, mask));
        // The product has been changed in place by MaxMasks, so comparing it covers both mask
        // operations.
        return std::make_pair(result, product);
    };
    const auto single = run(1);
    const auto parallel = run(4);
    EXPECT_TRUE(SamePixels(single.first, parallel.first));
    EXPECT_TRUE(SamePixels(single.second, parallel.second));
}

TEST_F(MaskedBlendingTest, DissolveDoesNotDependOnTheThreadCount)
{
    const CDIBPtr base = RandomImage(Kind::Rgb24, 31, 57, 1);
    const CDIBPtr top = RandomImage(Kind::Rgb24, 31, 57, 2);
    const CDIBPtr mask = Mask(31, 57, 3);
    LayerBlendParams params;
    params.Mode = 15;
    params.Opacity = 100;
    const auto run = [&](int threads, bool fill) {
        ThreadCount team(threads);
        CDIBPtr result = MakeImage(Kind::Rgb24, 31, 57);
        if (fill)
            FillThroughMask(result, base, RGB(10, 200, 30), mask, &params);
        else
            EXPECT_TRUE(BlendThroughMask(result, base, top, mask, &params));
        return result;
    };
    for (const bool fill : {false, true}) {
        const CDIBPtr one = run(1, fill);
        // Guards against an empty success: if the mode changed nothing, the thread comparisons
        // below would agree for the wrong reason.
        EXPECT_FALSE(SamePixels(one, base));
        EXPECT_TRUE(SamePixels(run(3, fill), one)) << fill;
        EXPECT_TRUE(SamePixels(run(8, fill), one)) << fill;
    }
}

} // namespace
