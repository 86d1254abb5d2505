/*
 * Compares the blending code with an independent, plain restatement of its integer formulas. Rule8
 * gives the result of a mode and Mix8 weighs it against the base by opacity; the pixel tests and
 * the layer tests both build their expectations from these two. Rounding is part of what is
 * checked, so changing a divisor or a shift here or in the blending code makes exact comparisons
 * fail. The layer tests then cover placement, clipping, masks, bit depths, refused input and
 * results that do not depend on the thread count.
 */
#include "imaging/BlendLayerDIBs.h"
#include "imaging/BlendModes.h"
#include "imaging/ClassicRandom.h"
#include "imaging/CompositeDIB.h"
#include "imaging/FastScaling.h"
#include "imaging/HslConversion.h"
#include "tests/imaging/ImagingTestSupport.h"

#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using orquil::test::ImagingTest;

// The per-channel rule of each mode written out directly (8-bit).
int Rule8(int mode, int b, int l, int avg)
{
    // Divides by 255, so a black layer leaves the base and a white one gives 255: 90 + 255 - 90.
    auto screen = [](int b, int l) { return l + b - l * b / 255; };
    switch (mode) {
    case 0: return l;
    case 1: return screen(b, l);
    // Divides by 256 and not 255, so white on white gives 255 * 255 / 256 = 254.
    case 2: return l * b / 256;
    // The layer is scaled by the average of the base pixel's three channels, so one channel's
    // result depends on the other two. On a black base avg is 0 and nothing is added.
    case 3: return std::min(255, b + l * avg / 128);
    case 4: return std::max(0, b - (255 - l) * (255 - avg) / 256);
    // The base picks the branch here, while mode 9 has the same two branches picked by the layer.
    // At 128 on 128 the screen value is 256 - 64 = 192, giving 2 * 192 - 255 = 129.
    case 5: return b < 128 ? 2 * (l * b / 256) : 2 * screen(b, l) - 255;
    case 6: return std::abs(b - l);
    case 7: return std::min(b, l);
    case 8: return std::max(b, l);
    case 9: return l < 128 ? 2 * (l * b / 256) : 2 * screen(b, l) - 255;
    // Mixes a darkened value x and a lightened value y by the layer's own brightness. For b = 100,
    // l = 0 and avg = 100, x is 100 - 255 * 155 / 1024 = 62 and ln is 0, so the result is 62.
    case 10: {
        const int x = std::max(0, b - (255 - l) * (255 - avg) / 1024);
        const int y = std::min(255, (b + l * avg / 128) / 2);
        const double ln = l * 0.00392156862745098;
        return static_cast<int>((1 - ln) * x + ln * y);
    }
    default: return -1;
    }
}

int Mix8(int b, int r, int opacity)
{
    // From 255 up the result is taken unchanged; the shift divides by 256 and would otherwise stop
    // short of it. For negative differences the shift rounds down, not toward zero.
    return opacity >= 255 ? r : b + ((opacity * (r - b)) >> 8);
}

// Each entry is a base pixel followed by a layer pixel. Values of 127 and 128 stand on both sides
// of the branch in modes 5 and 9.
const BYTE kPairs[][2][3] = {
    {{0, 0, 0}, {255, 255, 255}},   {{255, 255, 255}, {255, 255, 255}}, {{128, 127, 255}, {128, 255, 7}},
    {{10, 200, 90}, {250, 3, 128}}, {{64, 64, 64}, {200, 100, 0}},      {{255, 0, 128}, {0, 255, 64}},
};

TEST(BlendModes, EveryModeFollowsItsFormulaAtEveryOpacity)
{
    for (int mode = 0; mode <= 10; ++mode)
        for (const auto& pair : kPairs)
            for (int opacity : {0, 1, 77, 128, 254, 255, 400}) {
                // BlendPixelByMode overwrites its first argument, so a new copy is made for each
                // opacity, and avg below is taken from the untouched pair.
                BYTE base[3] = {pair[0][0], pair[0][1], pair[0][2]};
                BlendPixelByMode(base, pair[1], opacity, mode);
                const int avg = (pair[0][0] + pair[0][1] + pair[0][2]) / 3;
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(base[c], Mix8(pair[0][c], Rule8(mode, pair[0][c], pair[1][c], avg), opacity))
                        << "mode " << mode << " opacity " << opacity << " channel " << c;
            }
}

TEST(BlendModes, DocumentedValues)
{
    struct Case {
        int mode, base, layer, expected;
    };
    for (const Case& c : {Case{2, 255, 255, 254}, Case{2, 0, 200, 0}, Case{1, 90, 0, 90}, Case{1, 90, 255, 255},
                          Case{5, 128, 128, 129}, Case{5, 127, 255, 252}, Case{5, 255, 17, 255}, Case{3, 0, 255, 0}}) {
        BYTE base[3] = {static_cast<BYTE>(c.base), static_cast<BYTE>(c.base), static_cast<BYTE>(c.base)};
        const BYTE layer[3] = {static_cast<BYTE>(c.layer), static_cast<BYTE>(c.layer), static_cast<BYTE>(c.layer)};
        BlendPixelByMode(base, layer, 255, c.mode);
        EXPECT_EQ(base[0], c.expected) << "mode " << c.mode;
    }
    BYTE up[3] = {0, 0, 0};
    const BYTE white[3] = {255, 255, 255};
    BlendPixelByMode(up, white, 128, 0);
    EXPECT_EQ(up[0], 127);
    BYTE down[3] = {255, 255, 255};
    const BYTE black[3] = {0, 0, 0};
    // Fading down also lands on 127: 128 * -255 = -32640, shifted right by 8 gives -128, and 255 -
    // 128 = 127.
    BlendPixelByMode(down, black, 128, 0);
    EXPECT_EQ(down[0], 127);
}

TEST(BlendModes, ModeSeventeenMixesOverlayTowardScreen)
{
    const BYTE layer[3] = {200, 60, 130};
    for (const auto& pair : kPairs) {
        // Returns the blended pixel as a std::array, which compares by content where a plain array
        // would not.
        auto blend = [&](int mode, const int* param) {
            std::array<BYTE, 3> base{pair[0][0], pair[0][1], pair[0][2]};
            BlendPixelByMode(base.data(), layer, 255, mode, param);
            return base;
        };
        const int zero = 0, full = 255;
        // Without a parameter mode 17 acts like mode 0. With one, 0 gives the overlay of mode 5
        // and 255 the screen of mode 1.
        EXPECT_EQ(blend(17, nullptr), blend(0, nullptr));
        EXPECT_EQ(blend(17, &zero), blend(5, nullptr));
        EXPECT_EQ(blend(17, &full), blend(1, nullptr));
    }
}

TEST(BlendModes, ColourModesRecombineHueSaturationLightness)
{
    const BYTE base[3] = {40, 160, 200}; // blue, green, red
    const BYTE layer[3] = {220, 30, 90};
    float bh, bs, bl, lh, ls, ll;
    // Pixels are stored blue first while the conversion takes red first, so the indexes run
    // backwards here and in the checks below.
    RGBToHSL(base[2], base[1], base[0], &bh, &bs, &bl);
    RGBToHSL(layer[2], layer[1], layer[0], &lh, &ls, &ll);
    struct Case {
        int mode;
        float h, s, l;
    };
    // The layer supplies the hue in mode 11, the saturation in 12, both in 13 and the lightness in
    // 14; the rest stays with the base. The expectation goes through the same conversion routines,
    // so their rounding cancels out.
    for (const Case& c : {Case{11, lh, bs, bl}, Case{12, bh, ls, bl}, Case{13, lh, ls, bl}, Case{14, bh, bs, ll}}) {
        BYTE out[3] = {base[0], base[1], base[2]};
        BlendPixelByMode(out, layer, 255, c.mode);
        BYTE r, g, b;
        HSLToRGB(c.h, c.s, c.l, &r, &g, &b);
        EXPECT_EQ(out[0], b) << c.mode;
        EXPECT_EQ(out[1], g) << c.mode;
        EXPECT_EQ(out[2], r) << c.mode;
    }
    // A grey layer has no hue: the hue mode gives a grey of the base's lightness.
    const BYTE grey[3] = {100, 100, 100};
    BYTE out[3] = {base[0], base[1], base[2]};
    BlendPixelByMode(out, grey, 255, 11);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(out[1], out[2]);
}

TEST(BlendModes, DissolveIsAllOrNothingAndRepeats)
{
    auto count = [](int opacity) {
        // Reseeding at the start of each count makes two counts at one opacity draw the same
        // numbers, which the comparison of count(128) with itself depends on.
        orquil::imaging::SeedRandom(1);
        int taken = 0;
        for (int i = 0; i < 10000; ++i) {
            BYTE base[3] = {1, 2, 3};
            const BYTE layer[3] = {9, 8, 7};
            BlendPixelByMode(base, layer, opacity, 15);
            EXPECT_TRUE((base[0] == 1 && base[2] == 3) || (base[0] == 9 && base[2] == 7));
            taken += base[0] == 9;
        }
        return taken;
    };
    EXPECT_EQ(count(255), 10000);
    EXPECT_EQ(count(2), 0);
    const int few = count(3);
    EXPECT_GT(few, 40);
    EXPECT_LT(few, 200);
    EXPECT_EQ(count(128), count(128));
    // The generator is the classic one: seed 1 starts 41, 18467, 6334.
    orquil::imaging::SeedRandom(1);
    EXPECT_EQ(orquil::imaging::Random(), 41);
    EXPECT_EQ(orquil::imaging::Random(), 18467);
    EXPECT_EQ(orquil::imaging::Random(), 6334);
}

TEST(BlendModes, SixteenBitFourthChannelAndFormulas)
{
    WORD base[4] = {1000, 40000, 65535, 7};
    const WORD layer[4] = {65535, 20000, 0, 99};
    WORD normal[4];
    std::copy(base, base + 4, normal);
    // At full amount the fourth word is copied from the layer along with the colours. At half
    // amount, further down, it keeps the base's 7.
    BlendPixelByMode16(normal, layer, 65535, 0);
    EXPECT_EQ(normal[3], 99);
    WORD screen[4];
    std::copy(base, base + 4, screen);
    BlendPixel64ByMode(screen, layer, 65535, 1);
    EXPECT_EQ(screen[3], 99); // the parallel routines: at full amount the whole pixel is the result
    EXPECT_EQ(screen[0], 65535);
    // 20000 * 40000 / 65535 is 12207, so the expected value is 47793.
    EXPECT_EQ(screen[1], 20000u + 40000u - 20000u * 40000u / 65535u);
    WORD half[4];
    std::copy(base, base + 4, half);
    BlendPixelByMode16(half, layer, 32768, 2);
    // 65535 * 1000 / 65536 is cut to 999. Half of the difference of -1 rounds down to -1, so the
    // blended word is 999 as well.
    const int multiplied = static_cast<int>(65535u * 1000u / 65536u);
    EXPECT_EQ(half[0], 1000 + (((multiplied - 1000) * 32768LL) >> 16));
    EXPECT_EQ(half[3], 7);
}

class LayerBlendTest : public ImagingTest {
protected:
    // Sets every byte of the rows, so with 64 bits a value of 0xFF makes words of 65535.
    CDIBPtr Flat(int w, int h, int bits, BYTE value)
    {
        CDIBPtr dib =
            bits == 8 ? Factory().GetGreyDIB(w, h) : Factory().GetDIB(w, h, bits, 0, nullptr, nullptr, bits == 16);
        for (int row = 0; row < h; ++row)
            std::memset(dib->GetScanLine(row), value, dib->GetStride());
        return dib;
    }
    static BYTE At(const CDIBPtr& dib, int x, int yFromTop, int channel = 0)
    {
        return dib->GetScanLine(dib->GetHeight() - 1 - yFromTop)[x * dib->GetBitCount() / 8 + channel];
    }
};

TEST_F(LayerBlendTest, OpacityAndMasksWeighEveryMode)
{
    // 24-bit: base pixels vary, layer pixels vary; layer mask and base mask give per-pixel weights.
    constexpr int W = 6, H = 4;
    CDIBPtr base = Factory().GetDIB(W, H, 24);
    CDIBPtr layer = Factory().GetDIB(W, H, 24);
    orquil::test::FillRandom(base, 21);
    orquil::test::FillRandom(layer, 22);
    CDIBPtr baseMask = Factory().GetGreyDIB(W, H);
    CDIBPtr layerMask = Factory().GetGreyDIB(W, H);
    orquil::test::FillRandom(baseMask, 23);
    orquil::test::FillRandom(layerMask, 24);
    for (int mode : {0, 1, 2, 5, 6, 7, 8, 9})
        for (int opacity : {100, 50, 13})
            for (int masks = 0; masks < 4; ++masks) {
                // Bit 0 of the counter turns the base mask on and bit 1 the layer mask, giving all
                // four combinations.
                const CDIBPtr bm = (masks & 1) ? baseMask : CDIBPtr();
                const CDIBPtr lm = (masks & 2) ? layerMask : CDIBPtr();
                LayerBlendParams params;
                params.Mode = mode;
                params.Opacity = opacity;
                CDIBPtr result = CompositeDIB(base, bm, layer, lm, &params, nullptr, nullptr);
                ASSERT_TRUE(result);
                // Opacity in percent becomes a weight up to 255, rounded down: 50 gives 127. A
                // mask value of 200 then yields an amount of 200 * 127 / 255 = 99.
                const int e = opacity * 255 / 100;
                for (int row = 0; row < H; ++row)
                    for (int x = 0; x < W; ++x) {
                        // Two masks are multiplied and divided by 256, so even 255 with 255 gives
                        // 254 and the layer never fully replaces the base there.
                        int w = 255;
                        if (bm && lm)
                            w = baseMask->GetScanLine(row)[x] * layerMask->GetScanLine(row)[x] / 256;
                        else if (bm)
                            w = baseMask->GetScanLine(row)[x];
                        else if (lm)
                            w = layerMask->GetScanLine(row)[x];
                        const BYTE* b = base->GetScanLine(row) + 3 * x;
                        const BYTE* l = layer->GetScanLine(row) + 3 * x;
                        const BYTE* out = result->GetScanLine(row) + 3 * x;
                        // The plain copy through a mask mixes by the mask alone, as the weight rule does.
                        const int amount = (mode == 0 && opacity == 100 && lm && !bm) ? w : w * e / 255;
                        const int avg = (b[0] + b[1] + b[2]) / 3;
                        for (int c = 0; c < 3; ++c) {
                            const int expected = amount == 0 ? b[c] : Mix8(b[c], Rule8(mode, b[c], l[c], avg), amount);
                            ASSERT_EQ(out[c], expected) << "mode " << mode << " opacity " << opacity << " masks "
                                                        << masks << " at " << x << "," << row;
                        }
                    }
            }
}

TEST_F(LayerBlendTest, PlacementClipAndOverlap)
{
    CDIBPtr base = Flat(10, 8, 24, 0);
    CDIBPtr layer = Flat(4, 3, 24, 200);
    LayerBlendParams params;
    params.X = -2;
    params.Y = 6; // rows 6..8 from the top: only rows 6 and 7 overlap
    CDIBPtr result = CompositeDIB(base, {}, layer, {}, &params, nullptr, nullptr);
    ASSERT_TRUE(result);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(At(result, x, y), (y >= 6 && x < 2) ? 200 : 0) << x << "," << y;
    EXPECT_EQ(At(base, 0, 7), 0); // the base itself is untouched

    // Right and bottom are exclusive: the clip allows columns 1 to 9 and rows 0 to 6, which leaves
    // one pixel of the overlap. BlendLayerDIB writes into the base itself, unlike CompositeDIB
    // above.
    RECT clip{1, 0, 10, 7};
    params.Clip = &clip;
    ASSERT_EQ(BlendLayerDIB(base, {}, layer, {}, &params, nullptr, nullptr), 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(At(base, x, y), (y == 6 && x == 1) ? 200 : 0) << x << "," << y;
    // A layer wholly outside the base counts as success, not as a refusal.
    params.X = 50;
    EXPECT_EQ(BlendLayerDIB(base, {}, layer, {}, &params, nullptr, nullptr), 1);
}

TEST_F(LayerBlendTest, FullOpacityCopiesAtEveryDepth)
{
    for (int bits : {8, 16, 24, 64}) {
        CDIBPtr base = Flat(5, 5, bits, 3);
        CDIBPtr layer = Flat(3, 3, bits, 0);
        orquil::test::FillRandom(layer, static_cast<unsigned>(bits));
        LayerBlendParams params;
        params.X = 1;
        params.Y = 1;
        ASSERT_EQ(BlendLayerDIB(base, {}, layer, {}, &params, nullptr, nullptr), 1) << bits;
        const int bytes = bits / 8;
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(0, std::memcmp(base->GetScanLine(row + 1) + bytes, layer->GetScanLine(row), 3 * bytes)) << bits;
    }
}

TEST_F(LayerBlendTest, RefusesBuffersThatDoNotFit)
{
    CDIBPtr base = Flat(5, 5, 24, 10);
    LayerBlendParams params;
    // The four refusals are a layer of another depth, a mask of another width, an 8-bit mask
    // beside 64-bit images and a null layer. Each returns 0, and the base must keep its value of
    // 10.
    EXPECT_EQ(BlendLayerDIB(base, {}, Flat(5, 5, 32, 1), {}, &params, nullptr, nullptr), 0);
    EXPECT_EQ(BlendLayerDIB(base, Flat(4, 5, 8, 1), Flat(5, 5, 24, 1), {}, &params, nullptr, nullptr), 0);
    EXPECT_EQ(BlendLayerDIB(Flat(5, 5, 64, 1), Flat(5, 5, 8, 1), Flat(5, 5, 64, 1), {}, &params, nullptr, nullptr), 0);
    EXPECT_EQ(BlendLayerDIB(base, {}, CDIBPtr(), {}, &params, nullptr, nullptr), 0);
    EXPECT_EQ(At(base, 2, 2), 10);
    // CompositeDIB hands back an unchanged copy.
    CDIBPtr copy = CompositeDIB(base, {}, Flat(5, 5, 32, 1), {}, &params, nullptr, nullptr);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, base);
    EXPECT_EQ(At(copy, 2, 2), 10);
}

TEST_F(LayerBlendTest, EightBitMaskIsWidenedForSixteenBitChannels)
{
    CDIBPtr base = Flat(2, 2, 64, 0);
    CDIBPtr layer = Flat(2, 2, 64, 0xFF);
    CDIBPtr mask = Factory().GetGreyDIB(2, 2);
    for (int row = 0; row < 2; ++row)
        std::memset(mask->GetScanLine(row), 255, 2);
    LayerBlendParams params;
    CDIBPtr result = CompositeDIB(base, {}, layer, mask, &params, nullptr, nullptr);
    ASSERT_TRUE(result);
    // The check joins two bytes, low one first, into the first 16-bit word of the pixel.
    const BYTE* p = result->GetScanLine(0);
    // 255 becomes 65280: each word moves by (65280 * 65535) >> 16 = 65279.
    EXPECT_EQ(p[0] | (p[1] << 8), 65279);
}

TEST_F(LayerBlendTest, DissolveRepeatsAndSmallHelpers)
{
    CDIBPtr base = Flat(40, 40, 24, 0);
    CDIBPtr layer = Flat(40, 40, 24, 255);
    LayerBlendParams params;
    params.Mode = 15;
    params.Opacity = 50;
    // Nothing is seeded between these calls, so equal results mean that the blend does not depend
    // on random state left by the one before.
    CDIBPtr first = CompositeDIB(base, {}, layer, {}, &params, nullptr, nullptr);
    CDIBPtr second = CompositeDIB(base, {}, layer, {}, &params, nullptr, nullptr);
    ASSERT_TRUE(first && second);
    int taken = 0;
    for (int row = 0; row < 40; ++row) {
        EXPECT_EQ(0, std::memcmp(first->GetScanLine(row), second->GetScanLine(row), 120));
        for (int x = 0; x < 120; ++x)
            taken += first->GetScanLine(row)[x] == 255;
    }
    // Counts bytes, not pixels: of 4800 bytes between 1200 and 3600 must come from the layer, a
    // wide margin around half.
    EXPECT_GT(taken, 120 * 40 / 4);
    EXPECT_LT(taken, 120 * 40 * 3 / 4);
    // Every row draws its own sequence: the same pixels whatever the number of threads.
    for (const int threads : {1, 3, 8}) {
        // The team size would outlast the test, so it is put back right after the blend and before
        // any assertion can leave the loop.
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        CDIBPtr again = CompositeDIB(base, {}, layer, {}, &params, nullptr, nullptr);
        omp_set_num_threads(saved);
        ASSERT_TRUE(again);
        for (int row = 0; row < 40; ++row)
            EXPECT_EQ(0, std::memcmp(first->GetScanLine(row), again->GetScanLine(row), 120)) << threads << " " << row;
    }

    CDIBPtr image = Flat(3, 3, 24, 100);
    CDIBPtr map = Factory().GetGreyDIB(3, 3);
    // A map value of 98 is neutral and other values shift the pixel by their distance from it: 0
    // gives 100 - 98 = 2, while 255 would give 257 and is held at 255.
    for (int row = 0; row < 3; ++row)
        std::memset(map->GetScanLine(row), 98, 3);
    map->GetScanLine(0)[0] = 0;
    map->GetScanLine(0)[1] = 255;
    ASSERT_EQ(ApplyEmbossShading(image, map), 1);
    EXPECT_EQ(image->GetScanLine(1)[0], 100);
    EXPECT_EQ(image->GetScanLine(0)[0], 2);
    EXPECT_EQ(image->GetScanLine(0)[3], 255);

    BYTE pixel[3] = {10, 20, 200};
    BYTE out[3];
    PullPixelToColor(pixel, out, 24, 0.0, RGB(1, 2, 3));
    EXPECT_EQ(0, std::memcmp(pixel, out, 3));
    // At strength 1 the pixel becomes the given colour. RGB() takes red first and pixels store
    // blue first, so 3 ends up in out[0].
    PullPixelToColor(pixel, out, 24, 1.0, RGB(1, 2, 3));
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 1);
    // The temporary array lives until the end of the full expression, so the pointer stays valid
    // during the call.
    EXPECT_TRUE(IsWhitePixel(std::array<BYTE, 3>{255, 255, 255}.data()));
    EXPECT_TRUE(IsBlackPixel(std::array<BYTE, 3>{0, 0, 0}.data()));
}

} // namespace
