/*
 * Runs the mirror, bathroom window, pixel explosion, sunspot and water effects on random or flat
 * 24-bit pictures. Results are compared with values worked out by hand, with the input, or with a
 * second run whose settings must mean the same. The explosion test also uses the random generator
 * that the filter shares with the rest of the program, so there the order of seeding, drawing and
 * filtering matters.
 */
#include "TextureTestSupport.h"

#include "imaging/ClassicRandom.h"
#include "imaging/filters/effects/PixelRemappingEffects.h"

#include <gtest/gtest.h>

#include <climits>

using namespace orquil::test;

TEST_F(ImagingTest, MirrorReflectsTheShortSideOfItsAxis)
{
    const CDIBPtr input = Random24(10, 6, 1);
    CMirrorParams params;
    const CDIBPtr out = RunFilter<CMirror>(input, params);
    ASSERT_TRUE(out);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            // Position 500 on an even width: columns from 5 read 10 - x, the left half stays.
            const int source = x >= 5 ? 10 - x : x;
            // Column 6 reads 4 and column 9 reads 1, while column 5 reads itself. Column 0 has no
            // partner, as that would be column 10.
            ASSERT_EQ(std::memcmp(PixelAt(out, x, y), PixelAt(input, source, y), 3), 0) << x << "," << y;
        }
    struct Case {
        int position, same;
    };
    // Positions are clamped to 1 to 1000, so an outside value must give the same picture as the
    // nearest edge, along both axes.
    for (const Case c : {Case{-40, 1}, Case{5000, 1000}}) {
        CMirrorParams outside, edge;
        outside.position = c.position;
        edge.position = c.same;
        for (int horizontal : {0, 1}) {
            outside.horizontal = edge.horizontal = horizontal;
            EXPECT_TRUE(SameImagePixels(RunFilter<CMirror>(input, outside), RunFilter<CMirror>(input, edge)))
                << c.position;
        }
    }
}

TEST_F(ImagingTest, BathroomWindowClampsItsSizeAndCopiesAOneRowBand)
{
    const CDIBPtr input = Random24(30, 20, 2);
    for (int bands : {0, 1}) {
        CBathroomWindowParams low, one, high, twenty;
        // Sizes are held between 1 and 20: -3 must act as 1, and 99 as 20.
        low.size = -3, one.size = 1, high.size = 99, twenty.size = 20;
        low.horizontalBands = one.horizontalBands = high.horizontalBands = twenty.horizontalBands = bands;
        EXPECT_TRUE(SameImagePixels(RunFilter<CBathroomWindow>(input, low), RunFilter<CBathroomWindow>(input, one)));
        EXPECT_TRUE(
            SameImagePixels(RunFilter<CBathroomWindow>(input, high), RunFilter<CBathroomWindow>(input, twenty)));
    }
    const CDIBPtr line = Random24(17, 1, 3);
    CBathroomWindowParams bands;
    bands.horizontalBands = 1;
    EXPECT_TRUE(SameImagePixels(RunFilter<CBathroomWindow>(line, bands), line));
}

TEST_F(ImagingTest, PixelExplosionIsSeededAndDrawsOncePerPixel)
{
    const CDIBPtr input = Random24(23, 19, 4);
    CPixelExplosionParams params;
    params.seed = 17;
    const CDIBPtr first = RunFilter<CPixelExplosion>(input, params);
    const CDIBPtr second = RunFilter<CPixelExplosion>(input, params);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(SameImagePixels(first, second));
    EXPECT_FALSE(SameImagePixels(first, input));

    params.horizontal = params.vertical = 0;
    EXPECT_TRUE(SameImagePixels(RunFilter<CPixelExplosion>(input, params), input));
    // One draw per pixel: the generator stands where 23 x 19 draws from seed 17 leave it.
    orquil::imaging::SeedRandom(17);
    // Uses up the 437 values that the filter should draw; the next one is what the generator must
    // return after the filter has run.
    for (int i = 0; i < 23 * 19; ++i)
        orquil::imaging::Random();
    const int expected = orquil::imaging::Random();
    // The run seeds the generator with 17 again. Both directions are still switched off in params,
    // so this also shows that the draws are made when no pixel moves.
    RunFilter<CPixelExplosion>(input, params);
    EXPECT_EQ(orquil::imaging::Random(), expected);

    // A diagonal above 262,136 at full strength makes 32767 / r less than 1: the divisor stays 1.
    CPixelExplosionParams full;
    full.strength = 100;
    // 262,136 is 8 x 32767, and this width lies just above it. A flat picture looks the same
    // however its pixels move, so the comparison shows only that the run finishes and brings in no
    // other colour.
    const CDIBPtr wide = Flat24(262200, 1, 9, 8, 7);
    EXPECT_TRUE(SameImagePixels(RunFilter<CPixelExplosion>(wide, full), wide));

    // Out-of-range settings clamp; none divides by zero.
    for (int v : {INT_MIN, -1, 0, 5000, INT_MAX}) {
        CPixelExplosionParams odd;
        odd.centerX = odd.centerY = odd.strength = odd.seed = v;
        EXPECT_TRUE(RunFilter<CPixelExplosion>(Random24(3, 2, 1), odd)) << v;
    }
}

TEST_F(ImagingTest, SunspotBrightensInsideItsRadiusOnly)
{
    const CDIBPtr input = Random24(20, 20, 5);
    CSunspotParams none;
    // A size of zero or below means no spot, and the picture comes back unchanged.
    none.size = 0;
    EXPECT_TRUE(SameImagePixels(RunFilter<CSunspot>(input, none), input));
    none.size = -8;
    EXPECT_TRUE(SameImagePixels(RunFilter<CSunspot>(input, none), input));

    const CDIBPtr dark = Flat24(20, 20, 10, 10, 10);
    CSunspotParams spot;
    // 500 thousandths of 20 pixels put the centre on pixel (10, 10).
    spot.centerX = spot.centerY = 500;
    spot.size = 1; // R = diagonal x 0.1 = 2.83
    const CDIBPtr out = RunFilter<CSunspot>(dark, spot);
    ASSERT_TRUE(out);
    EXPECT_EQ(PixelAt(out, 10, 10)[0], 255) << "the centre";
    // 1.5707963 x 2.828 is 4.44, cut to 4 and added to the flat 10. The corner checked next is
    // about 14 pixels from the centre, far beyond R.
    EXPECT_EQ(PixelAt(out, 11, 10)[1], 10 + 4) << "d = 1: t = trunc(1.5707963 x 2.828)";
    EXPECT_EQ(PixelAt(out, 0, 0)[2], 10) << "outside";
}

TEST_F(ImagingTest, WaterDarkensTheReflectedBand)
{
    const CDIBPtr input = Random24(8, 12, 6);
    CWaterParams flat;
    flat.height = 0; // only row 0: it reads row 0, darkened by 20
    const CDIBPtr out = RunFilter<CWater>(input, flat);
    ASSERT_TRUE(out);
    // 24 bytes are 8 pixels of three channels. The darkening stops at 0: a byte of 200 becomes
    // 180, and one of 15 becomes 0.
    for (int x = 0; x < 24; ++x)
        EXPECT_EQ(out->GetScanLine(0)[x], std::max(0, input->GetScanLine(0)[x] - 20)) << x;
    for (int y = 1; y < 12; ++y)
        EXPECT_EQ(std::memcmp(out->GetScanLine(y), input->GetScanLine(y), 24), 0) << y;

    for (int v : {INT_MIN, -100, 0, 100, 5000, INT_MAX}) {
        CWaterParams odd;
        odd.height = v;
        odd.amplitude = v;
        // The wavelength is 0 only in the round where the other settings are 0 too; the other
        // rounds use 3.
        odd.wavelength = v == 0 ? 0 : 3;
        odd.frequency = v;
        odd.shading = v;
        EXPECT_TRUE(RunFilter<CWater>(Random24(5, 7, 1), odd)) << v;
    }
    CWaterParams defaults;
    EXPECT_FALSE(SameImagePixels(RunFilter<CWater>(input, defaults), input));
}

TEST_F(ImagingTest, EffectsRefuseNothingTheyCanHandleAndStopOnCancel)
{
    CDIBPtr grey = Factory().GetDIB(6, 5, 8);
    FillRandom(grey, 2);
    CDIBPtr out;
    CMirror mirror;
    const CDIBPtr mirrored = ApplyWithDefaults(mirror, out, grey);
    ASSERT_TRUE(mirrored) << "Apply widens grey to 24 bits and back";
    EXPECT_EQ(mirrored->GetBitCount(), 8);
    // Sides of one or two pixels, where a half, a centre or a band can shrink to nothing. One
    // mirror object serves the grey picture and all of these, so it must not depend on an earlier
    // picture's size.
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{1, 9}, std::pair{9, 1}}) {
        const CDIBPtr tiny = Random24(w, h, 3);
        CDIBPtr o;
        CBathroomWindow bath;
        CPixelExplosion explosion;
        CSunspot sunspot;
        CWater water;
        EXPECT_TRUE(ApplyWithDefaults(mirror, o, tiny));
        EXPECT_TRUE(ApplyWithDefaults(bath, o, tiny));
        EXPECT_TRUE(ApplyWithDefaults(explosion, o, tiny));
        EXPECT_TRUE(ApplyWithDefaults(sunspot, o, tiny));
        EXPECT_TRUE(ApplyWithDefaults(water, o, tiny));
    }
    CancelAfter cancel;
    CWaterParams params;
    params.progress = CancelAfter::Progress;
    params.progressUser = &cancel;
    // A cancelled run returns an empty pointer, not a half-finished picture.
    EXPECT_FALSE(RunFilter<CWater>(Random24(4, 4, 1), params));
    // Made before the failure is armed, so that the failing allocation falls in the filter and not
    // in building its input.
    const CDIBPtr small = Random24(4, 4, 1);
    Factory().FailAllocationForTest(1);
    CSunspotParams sun;
    EXPECT_FALSE(RunFilter<CSunspot>(small, sun));
    // Disarms the failure for whatever allocates next. The check above is an EXPECT, so this line
    // runs even when it fails.
    Factory().FailAllocationForTest(0);
}
