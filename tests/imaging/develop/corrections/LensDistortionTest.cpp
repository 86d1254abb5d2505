/*
 * Tests the lens formulas directly on numbers and points, and the distortion filter on small
 * generated pictures. The fixture swaps the shared edge detector for AllEdges, which marks every
 * pixel and counts its calls, so tests can tell from the count whether the filter built a new edge
 * mask or used the one it had. Later tests hold the filter's output against a bicubic sample
 * worked out in the test, a run with another thread count and recorded hashes, so that even a
 * change of one byte shows.
 */
#include "CorrectionTestSupport.h"

#include "imaging/FastScaling.h"
#include "imaging/InterpolationKernels.h"
#include "imaging/develop/corrections/CDistortionCorrection.h"
#include "imaging/develop/corrections/CorrectionServices.h"
#include "imaging/develop/corrections/LensModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include <omp.h>

using namespace orquil::test;
using orquil::corrections::CorrectionServices;

namespace {

// A global because AllEdges is a plain function with no object to count in; SetUp sets it to 0 for
// each test.
int g_edgeCalls = 0;

// Edges everywhere: the blurred mask is full strength on every pixel.
CDIBPtr AllEdges(const CDIBPtr& source, ImagingProgress, void*)
{
    ++g_edgeCalls;
    return MakePicture(source->GetWidth(), source->GetHeight(), 24,
                       [](int, int, BYTE* p) { p[0] = p[1] = p[2] = 255; });
}

} // namespace

// Saves the process-wide services, replaces the edge detector alone, and puts the saved set back
// afterwards, so a test may install other services without restoring them itself.
class LensDistortionTest : public ImagingTest {
protected:
    void SetUp() override
    {
        ImagingTest::SetUp();
        m_saved = orquil::corrections::GetCorrectionServices();
        // Starting from a copy of the saved set keeps the other services as they were.
        CorrectionServices services = m_saved;
        services.edgeDetect = &AllEdges;
        orquil::corrections::ReplaceCorrectionServices(services);
        g_edgeCalls = 0;
    }
    void TearDown() override
    {
        orquil::corrections::ReplaceCorrectionServices(m_saved);
        ImagingTest::TearDown();
    }
    CorrectionServices m_saved;
};

namespace {

// Blue depends on x alone and green on y alone, so a moved pixel changes in a traceable way.
// Values wrap at 256: blue at x = 86 is 258, stored as 2.
CDIBPtr Gradient24(int w, int h)
{
    return MakePicture(w, h, 24, [](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(x * 3);
        p[1] = static_cast<BYTE>(y * 5);
        p[2] = static_cast<BYTE>(x + y);
    });
}

} // namespace

// Solves t(1 + k t²) = rd and puts the answer back into the cubic, so the test needs no list of
// expected roots.
TEST(LensModel, SolveRadialCubicInvertsTheCubic)
{
    for (double k : {0.3, -0.3, 0.7, -0.5, 0.01, -0.01}) {
        for (double rd : {0.05, 0.3, 0.6, 0.95}) {
            // A pincushion cubic has a largest value; beyond it no positive radius solves it.
            if (k < 0 && rd >= 2.0 / 3.0 * std::sqrt(-1.0 / (3.0 * k)))
                continue;
            // For k = -0.3 the cubic peaks at about 0.70, so 0.95 was skipped above; for k = -0.5
            // the peak is about 0.54, which also rules out 0.6.
            const double t = SolveRadialCubic(k, rd);
            EXPECT_NEAR(t * (1 + k * t * t), rd, 1e-9) << "k " << k << " rd " << rd;
            EXPECT_GT(t, 0.0);
        }
    }
    // With k = 0 the cubic is the identity, so the value must come back exactly.
    EXPECT_EQ(SolveRadialCubic(0.0, 0.4), 0.4);
}

TEST(LensModel, CorrectThenUncorrectComesBackWithinAPixel)
{
    const SIZE size{400, 300};
    struct Case {
        int amount, model, scale;
    } cases[] = {{40, 0, 100}, {40, 1, 100}, {30, 2, 100}, {60, 0, 85}, {50, 1, 105}, {45, 2, 100}};
    for (const Case& c : cases) {
        for (int x = 0; x < size.cx; x += 37) {
            for (int y = 0; y < size.cy; y += 29) {
                POINT p{x, y};
                // Both calls rewrite the same point in place. It is held in whole pixels between
                // them, so the round trip may end one pixel off.
                LensCorrectPoints(size, c.amount, c.model, c.scale, &p, 1);
                LensUncorrectPoints(size, c.amount, c.model, c.scale, &p, 1);
                EXPECT_LE(std::abs(p.x - x), 1) << c.amount << "/" << c.model << " at " << x << "," << y;
                EXPECT_LE(std::abs(p.y - y), 1) << c.amount << "/" << c.model << " at " << x << "," << y;
            }
        }
    }
}

TEST(LensModel, CorrectionScaleOfTheAmount)
{
    const SIZE size{600, 400};
    EXPECT_EQ(LensCorrectionScale(-50, size, false), 105);
    EXPECT_EQ(LensCorrectionScale(-50, size, true), 105);
    EXPECT_EQ(LensCorrectionScale(70, size, true), 95);
    EXPECT_EQ(LensCorrectionScale(0, size, false), 100);
    // Half the shorter side over the diagonal: 200 / 721.1 is about 0.277. The cubic's root for it
    // is about 0.264, and their quotient, cut to a whole percent, is 95.
    const double x = 200.0 / std::sqrt(600.0 * 600 + 400 * 400);
    EXPECT_EQ(LensCorrectionScale(70, size, false), static_cast<int>(SolveRadialCubic(0.7, x) * 100 / x));
    EXPECT_LT(LensCorrectionScale(70, size, false), 100);
}

TEST_F(LensDistortionTest, NothingToCorrectGivesANewCopyEvenWithASharedOutput)
{
    CDIBPtr input = Gradient24(20, 10);
    CDistortionCorrection filter;
    CDistortionCorrectionParams params;
    // An output picture of fitting size is on offer, yet the result must be a third picture:
    // neither the input nor this one.
    params.outputDIB = Factory().GetDIB(20, 10, 24);
    CDIBPtr out;
    filter.Apply(out, input, params);
    ASSERT_TRUE(out.IsValid());
    EXPECT_NE(out, input);
    EXPECT_NE(out, params.outputDIB);
    EXPECT_TRUE(SamePixels(out, input));
    EXPECT_EQ(filter.GetFilterType(), 22);
    EXPECT_EQ(filter.GetNameResourceID(), 8149);
}

TEST_F(LensDistortionTest, GreyInputIgnoresChromaticAndDefringe)
{
    CDIBPtr input = MakePicture(17, 11, 8, [](int x, int y, BYTE* p) { *p = static_cast<BYTE>(x * 13 + y * 7); });
    CDistortionCorrection filter;
    CDistortionCorrectionParams params;
    params.RedCyan = 60;
    params.BlueYellow = -40;
    params.DefringeStrength = 50;
    // The nearest sampler with no distortion reads each pixel at its own place, so an effect of
    // the colour settings would show as a changed byte.
    params.Interpolation = 0;
    params.formatSwitch = 0;
    CDIBPtr out;
    filter.Apply(out, input, params);
    ASSERT_TRUE(out.IsValid());
    EXPECT_TRUE(SamePixels(out, input));
    // The defringe strength is set, but a grey picture must not even cause an edge mask to be
    // built.
    EXPECT_EQ(g_edgeCalls, 0);
}

TEST_F(LensDistortionTest, OutsidePixelsTakeTheFillOrKeepTheirOwnCoordinate)
{
    CDIBPtr input = MakePicture(40, 30, 64, [](int x, int y, BYTE* p) {
        WORD* w = Words(p);
        // Red and green store the pixel's own column and row, so an output pixel tells where it
        // was read.
        w[0] = static_cast<WORD>(1000 + x);
        w[1] = static_cast<WORD>(2000 + y);
        w[2] = 3000;
        w[3] = 0;
    });
    CDistortionCorrectionParams params;
    params.Amount = 100; // strong barrel correction: the corners come from outside
    params.Model = 1;
    params.Interpolation = 0;
    params.FillColor = RGB(255, 255, 255);
    CDistortionCorrection filter;
    CDIBPtr out;
    filter.Apply(out, input, params);
    ASSERT_TRUE(out.IsValid());
    const WORD* corner = Words(out->GetScanLine(0));
    // The 8-bit fill is widened by a factor of 256: 255 becomes 65280, not 65535.
    EXPECT_EQ(corner[0], 65280);
    EXPECT_EQ(corner[1], 65280);
    EXPECT_EQ(corner[2], 65280);

    params.KeepOwnPixel = 1;
    CDIBPtr kept;
    filter.Apply(kept, input, params);
    ASSERT_TRUE(kept.IsValid());
    const WORD* own = Words(kept->GetScanLine(0));
    // Own pixels take precedence over the fill: the corner's source lies outside, so it reads
    // column 0 and row 0 of the input, giving 1000 and 2000.
    EXPECT_EQ(own[0], 1000);
    EXPECT_EQ(own[1], 2000);
}

TEST_F(LensDistortionTest, EdgeMaskIsKeptForThePictureAndRebuiltForAnotherOfItsSizeOrItsChange)
{
    CDistortionCorrectionParams params;
    params.DefringeStrength = 30;
    CDistortionCorrection filter;
    CDIBPtr first = Gradient24(24, 16);
    CDIBPtr out;
    ASSERT_TRUE(filter.Apply(out, first, params).IsValid());
    ASSERT_TRUE(filter.Apply(out, first, params).IsValid());
    // Two runs with the same picture and settings share one mask.
    EXPECT_EQ(g_edgeCalls, 1);
    // Another picture of the same size must not be defringed along the first one's edges.
    CDIBPtr second = Gradient24(24, 16);
    // This picture has the same size and the same bytes as the first, so a second detection shows
    // that the mask belongs to one picture, not to whatever looks like it.
    ASSERT_TRUE(filter.Apply(out, second, params).IsValid());
    EXPECT_EQ(g_edgeCalls, 2);
    ASSERT_TRUE(filter.Apply(out, second, params).IsValid());
    EXPECT_EQ(g_edgeCalls, 2);
    // The radius goes into the mask, so changing it calls for a new one even though the picture
    // stays.
    params.DefringeRadius = 4;
    ASSERT_TRUE(filter.Apply(out, second, params).IsValid());
    EXPECT_EQ(g_edgeCalls, 3);
    // The same picture changed in place has other edges.
    second->GetScanLine(3)[5] ^= 0xFF;
    // A single inverted byte is enough to count as a change, though the picture object is the
    // same; the run after it must then find the renewed mask.
    ASSERT_TRUE(filter.Apply(out, second, params).IsValid());
    EXPECT_EQ(g_edgeCalls, 4);
    ASSERT_TRUE(filter.Apply(out, second, params).IsValid());
    EXPECT_EQ(g_edgeCalls, 4);
}

TEST_F(LensDistortionTest, WithoutAnEdgeDetectorDefringeFails)
{
    // A default set of services has no edge detector. TearDown brings the saved set back.
    CorrectionServices none;
    orquil::corrections::ReplaceCorrectionServices(none);
    CDistortionCorrectionParams params;
    params.DefringeStrength = 30;
    CDistortionCorrection filter;
    CDIBPtr out;
    // The whole call fails; it does not hand out a picture that was left without defringing.
    EXPECT_FALSE(filter.Apply(out, Gradient24(8, 8), params).IsValid());
}

TEST_F(LensDistortionTest, DefringeTakesSaturationOffHuesNearTheTarget)
{
    // Purple (hue about 0.8) loses saturation; orange (hue below 0.05) stays.
    struct Case {
        // Colour 50 takes the purple of hue 0.81 and colour 1 the blue of hue 0.54. Colour 100
        // leaves both the purple and the orange alone.
        int colour;
        BYTE b, g, r;
        bool changes;
    } cases[] = {{50, 230, 40, 200, true},   {50, 20, 120, 240, false}, {100, 20, 120, 240, false},
                 {100, 230, 40, 200, false}, {1, 200, 160, 40, true},   {1, 20, 120, 240, false}};
    for (const Case& c : cases) {
        CDIBPtr input = MakePicture(12, 12, 24, [&](int, int, BYTE* p) {
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        });
        CDistortionCorrectionParams params;
        params.DefringeStrength = 100;
        params.DefringeColor = c.colour;
        // With the nearest sampler and no distortion, defringing is the one step that can change a
        // pixel here.
        params.Interpolation = 0;
        CDistortionCorrection filter;
        CDIBPtr out;
        ASSERT_TRUE(filter.Apply(out, input, params).IsValid());
        // Byte 18 is pixel 6 at three bytes each, so this reads the middle of the 12 by 12
        // picture, away from its borders.
        const BYTE* px = out->GetScanLine(6) + 18;
        float h0, s0, l0, h1, s1, l1;
        RGBToHSL(c.r, c.g, c.b, &h0, &s0, &l0);
        RGBToHSL(px[2], px[1], px[0], &h1, &s1, &l1);
        // A matching hue must lose more than 0.1 of saturation, while the others must keep every
        // byte.
        if (c.changes)
            EXPECT_LT(s1, s0 - 0.1f) << c.colour;
        else
            EXPECT_TRUE(px[0] == c.b && px[1] == c.g && px[2] == c.r) << c.colour;
    }
}

TEST_F(LensDistortionTest, CancelGivesNull)
{
    CDistortionCorrectionParams params;
    params.Amount = 20;
    // Returning 0 from the progress callback cancels the run.
    params.progress = [](void*, int, int) { return 0; };
    CDistortionCorrection filter;
    CDIBPtr out;
    EXPECT_FALSE(filter.Apply(out, Gradient24(30, 30), params).IsValid());
}

TEST_F(LensDistortionTest, OddSizesAndRegionsStayInsideTheirBuffers)
{
    for (int w : {1, 2, 3, 7}) {
        for (int h : {1, 2, 5}) {
            for (int bits : {8, 24, 64}) {
                CDIBPtr input = MakePicture(w, h, bits, [](int x, int y, BYTE* p) { p[0] = static_cast<BYTE>(x + y); });
                for (int interp : {0, 1, 2}) {
                    CDistortionCorrectionParams params;
                    params.Amount = 50;
                    params.RedCyan = 30;
                    params.Interpolation = interp;
                    params.SmoothBorder = 1;
                    params.formatSwitch = 0;
                    params.UseRegion = 1;
                    // The input is the middle tile of a picture three times as wide and high. For
                    // 7 by 5 the full size is 21 by 15 and the region runs from (7, 5) to (14,
                    // 10), so sources can fall in tiles for which the input has no pixels.
                    params.FullSize = SIZE{w * 3, h * 3};
                    params.Region = RECT{w, h, 2 * w, 2 * h};
                    CDistortionCorrection filter;
                    CDIBPtr out;
                    // Only success is asserted; the pixels themselves don't matter here.
                    EXPECT_TRUE(filter.Apply(out, input, params).IsValid()) << w << "x" << h << "@" << bits;
                }
            }
        }
    }
}

TEST_F(LensDistortionTest, BicubicSamplesRoundDown)
{
    // Red alone moves (chromatic aberration, no distortion): a red sample at a fractional position,
    // worked out by hand, is floored, not rounded.
    const int w = 41, h = 31;
    // The steps 37 and 11 make neighbours differ strongly, so samples land on many different
    // fractions.
    auto value = [](int x, int y) { return (x * 37 + y * 11) % 251; };
    CDIBPtr input = MakePicture(w, h, 24, [&](int x, int y, BYTE* p) {
        p[0] = 10;
        p[1] = 20;
        p[2] = static_cast<BYTE>(value(x, y));
    });
    CDistortionCorrectionParams params;
    params.RedCyan = 100;
    params.Interpolation = 2;
    CDistortionCorrection filter;
    CDIBPtr out;
    ASSERT_TRUE(filter.Apply(out, input, params).IsValid());
    // Full strength scales red's distance from the centre by 0.992. Column 4 lies 16.5 left of the
    // centre at 20.5, so its red comes from 20.5 - 16.368 = 4.132.
    const double fRed = 1 - 100 * 0.01 * 0.008;
    const double cx = w * 500 * 0.001, cy = h * 500 * 0.001;
    auto weight = [](double t) {
        t = std::fabs(t);
        // The bicubic weight by distance: 1 at 0, 0.625 at 0.5, -0.125 at 1.5, and 0 from 2 on.
        // The negative part lets a sample overshoot its neighbours.
        return t < 1 ? 1 - 2 * t * t + t * t * t : t < 2 ? 4 - 8 * t + 5 * t * t - t * t * t : 0.0;
    };
    int checked = 0;
    // These margins keep the 4 by 4 neighbourhood inside the picture, so no border rule enters the
    // sum.
    for (int r = 4; r < h - 5; ++r) {
        for (int c = 4; c < w - 5; ++c) {
            const double x = fRed * (c - cx) + cx, y = fRed * (r - cy) + cy;
            const int ix = static_cast<int>(x), iy = static_cast<int>(y);
            double sum = 0, weights = 0;
            for (int j = -1; j <= 2; ++j)
                for (int i = -1; i <= 2; ++i) {
                    const double wt = weight(x - (ix + i)) * weight(y - (iy + j));
                    sum += wt * value(ix + i, iy + j);
                    weights += wt;
                }
            const double v = sum / weights;
            // Only a large fraction tells rounding down from rounding: 100.7 gives 100 rather than
            // 101. Above 0.95 a small difference in arithmetic could reach the next whole number,
            // and values near 0 or 255 might be clamped, so both are left out.
            const double fraction = v - std::floor(v);
            if (v < 1 || v > 250 || fraction < 0.6 || fraction > 0.95)
                continue;
            ++checked;
            EXPECT_EQ(out->GetScanLine(r)[c * 3 + 2], static_cast<int>(std::floor(v))) << c << "," << r;
        }
    }
    // Makes sure that the filter above left enough pixels for the test to mean something.
    EXPECT_GT(checked, 20);
}

TEST_F(LensDistortionTest, OneThreadAndEightGiveTheSameBytes)
{
    CDIBPtr input = Gradient24(120, 90);
    CDistortionCorrectionParams params;
    params.Amount = 35;
    params.RedCyan = 20;
    params.DefringeStrength = 40;
    CDIBPtr one, eight;
    {
        // Each run has its own filter, so the second can't reuse an edge mask that the first one
        // built.
        CDistortionCorrection filter;
        omp_set_num_threads(1);
        filter.Apply(one, input, params);
    }
    {
        CDistortionCorrection filter;
        omp_set_num_threads(8);
        filter.Apply(eight, input, params);
    }
    // The thread count outlives this test, so it is set to the number of processors for those that
    // follow.
    omp_set_num_threads(omp_get_num_procs());
    EXPECT_TRUE(SamePixels(one, eight));
}

// The remap's output pinned by hash over a table of settings (the models, chromatic aberration,
// fill and smooth border, own pixels, a region, scale, the three samplers, defringe, each depth),
// so a faster row loop keeps every byte.
TEST_F(LensDistortionTest, RemapPinsKeepEveryByte)
{
    constexpr int w = 97, h = 71;
    // The standard fixes this generator's sequence for a given seed, so the pictures are the same
    // on each platform. All three draw from it in turn: reordering or resizing one changes the
    // bytes of those after it, and with them the hashes.
    std::mt19937 random(23);
    auto noise = [&](int, int, BYTE* p, int bytes) {
        for (int i = 0; i < bytes; ++i)
            p[i] = static_cast<BYTE>(random());
    };
    const CDIBPtr pictures[3] = {
        MakePicture(w, h, 8, [&](int x, int y, BYTE* p) { noise(x, y, p, 1); }),
        MakePicture(w, h, 24, [&](int x, int y, BYTE* p) { noise(x, y, p, 3); }),
        MakePicture(w, h, 64, [&](int x, int y, BYTE* p) { noise(x, y, p, 8); }),
    };
    struct Case {
        const char* name;
        int bits;
        void (*set)(CDistortionCorrectionParams&);
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"barrel", 24, [](CDistortionCorrectionParams& q) { q.Amount = 30; }, 0x28d38e71946227e7},
        {"pincushion, fill, smooth border", 24,
         [](CDistortionCorrectionParams& q) {
             q.Amount = -40;
             q.Model = 1;
             q.SmoothBorder = 1;
             q.FillColor = RGB(200, 30, 90);
         },
         0x22911dfaddf2d49b},
        {"tangent, scale 120", 24,
         [](CDistortionCorrectionParams& q) {
             q.Amount = 50;
             q.Model = 2;
             q.Scale = 120;
         },
         0x200f926081a2a57f},
        {"chromatic with distortion", 24,
         [](CDistortionCorrectionParams& q) {
             q.Amount = 25;
             q.RedCyan = 40;
             q.BlueYellow = -30;
             q.SmoothBorder = 1;
         },
         0x14d2aedda22709d9},
        {"chromatic alone", 24,
         [](CDistortionCorrectionParams& q) {
             q.RedCyan = -60;
             q.BlueYellow = 70;
         },
         0x5c8f9530e92dd4f8},
        {"own pixels, off centre", 24,
         [](CDistortionCorrectionParams& q) {
             q.Amount = 80;
             q.Model = 1;
             q.KeepOwnPixel = 1;
             q.CenterX = 420;
             q.CenterY = 610;
         },
         0xda52c928cb23091b},
        {"region", 24,
         [](CDistortionCorrectionParams& q) {
             q.Amount = 45;
             q.UseRegion = 1;
             q.FullSize = SIZE{300, 200};
             // The region is 97 by 71, exactly the input's size, and lies off the middle of the
             // full picture.
             q.Region = RECT{150, 60, 247, 131};
         },
         0x40931c5da949b831},
        {"nearest", 24,
         [](CDistortionCorrectionParams& q) {
             q.Amount = 30;
             q.RedCyan = 20;
             q.Interpolation = 0;
         },
         0x8cd7b7d5c757366a},
        {"bilinear", 24,
         [](CDistortionCorrectionParams& q) {
             q.Amount = 30;
             q.Interpolation = 1;
         },
         0x8d40ba48e0d5aeff},
        {"bilinear split", 24,
         [](CDistortionCorrectionParams& q) {
             q.Amount = 30;
             q.BlueYellow = 50;
             q.Interpolation = 1;
         },
         0x99beb1fa94272e9d},
        {"defringe", 24,
         [](CDistortionCorrectionParams& q) {
             q.Amount = 20;
             q.DefringeStrength = 60;
             q.DefringeColor = 40;
         },
         0xeb15a38d4f67a8e1},
        {"grey", 8,
         [](CDistortionCorrectionParams& q) {
             q.Amount = 30;
             q.SmoothBorder = 1;
         },
         0xb2c4bcf0fe27522e},
        {"64 bits", 64,
         [](CDistortionCorrectionParams& q) {
             q.Amount = 35;
             q.RedCyan = 30;
         },
         0x3cc2583f7f6f429d},
        {"64 bits, defringe with gains", 64,
         [](CDistortionCorrectionParams& q) {
             q.Amount = -20;
             q.SmoothBorder = 1;
             q.DefringeStrength = 50;
             q.ChannelGains = 1;
             q.Gains = {1.5, 1.0, 0.8};
         },
         0xd06a3e2d452b93c2},
    };
    // Both forms of the row sampler give these bytes.
    for (bool sse2 : {false, true})
        for (const Case& c : cases) {
            // The switch reaches beyond this filter, so it is set before each run and left off at
            // the end for the tests that follow.
            UseSse2BicubicRowsForTest(sse2);
            CDistortionCorrectionParams params;
            // Set before the case's own settings, so that a case could override it.
            params.formatSwitch = 0;
            c.set(params);
            const CDIBPtr& input = pictures[c.bits == 8 ? 0 : c.bits == 24 ? 1 : 2];
            CDistortionCorrection filter;
            CDIBPtr out;
            ASSERT_TRUE(filter.Apply(out, input, params).IsValid()) << c.name;
            // A 64-bit FNV-1a hash over the pixel bytes of each row. Padding is left out because
            // its content isn't part of the picture: at 24 bits a row has 291 bytes of pixels. The
            // result depends on the order of the bytes, so swapped pixels show too.
            std::uint64_t hash = 14695981039346656037ULL;
            const std::size_t rowBytes = static_cast<std::size_t>(w) * c.bits / 8;
            for (int y = 0; y < h; ++y)
                for (std::size_t i = 0; i < rowBytes; ++i)
                    hash = (hash ^ out->GetScanLine(y)[i]) * 1099511628211ULL;
            // A mismatch prints the new hash in hex, in the form that the table uses.
            EXPECT_EQ(hash, c.hash) << c.name << (sse2 ? " (SSE2)" : "") << " 0x" << std::hex << hash;
        }
    UseSse2BicubicRowsForTest(false);
}
