/*
 * Checks the lens warp filter against a second calculation of the same formulas. The warp tests
 * give a small patterned picture and a parameter set to the filter, then compare the output with
 * the input, with another run, or with ReferencePixel, which finds where an output pixel comes
 * from and samples there. Both sides use the same bicubic kernel, so that comparison pins
 * positions and the choice of planes rather than the kernel's arithmetic. The other tests cover
 * the terms of the warp parameters, the source rectangle needed for an output region, and the
 * cases that yield no result.
 */
#include "CorrectionTestSupport.h"

#include "imaging/InterpolationKernels.h"
#include "imaging/develop/corrections/CDNGLensCorrection.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <vector>

using namespace orquil::test;

// Adds nothing to the base fixture but the suite's name; the test of the bare parameters needs no
// pictures and so uses plain TEST.
class DNGLensCorrectionTest : public ImagingTest {};

namespace {

// Each channel follows its own formula, so a channel sampled at another's position shows up.
// Values wrap at 256: blue at (39, 29) is 302, stored as 46.
CDIBPtr Pattern24(int w, int h)
{
    return MakePicture(w, h, 24, [](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(x * 7 + y);
        p[1] = static_cast<BYTE>(x * y);
        p[2] = static_cast<BYTE>(200 - x - 3 * y);
    });
}

// The warp's source positions computed from the lens formulas, sampled by the same bicubic kernel.
void ReferencePixel(const CDIBPtr& src, const dng_warp_params_rectilinear& warp, int r, int c, BYTE* out, bool* outside)
{
    const int w = src->GetWidth(), h = src->GetHeight();
    // The centre is cut to whole pixels: for 40 by 30 with 0.45 and 0.55 it is (18, 16). R reaches
    // from there to the farthest corner, hypot(22, 16) or about 27.2, so normalised radii stay
    // within 1.
    const double cx = std::trunc(w * warp.centerX), cy = std::trunc(h * warp.centerY);
    const double R = std::hypot(std::max(w - cx, cx), std::max(h - cy, cy));
    const double dx = (c - cx) / R, dy = (r - cy) / R;
    const double r2 = std::min(dx * dx + dy * dy, 1.0);
    double xs[3], ys[3];
    *outside = false;
    // One plane landing outside is enough to mark the whole pixel as outside, even if the other
    // two have a source.
    for (int k = 0; k < 3; ++k) {
        const auto& kr = warp.radial[static_cast<std::size_t>(k)];
        const auto& kt = warp.tangential[static_cast<std::size_t>(k)];
        // With kr = {0.95, 0.08} and r2 = 0.5 the ratio is 0.99: the source lies one percent
        // nearer to the centre than the output pixel.
        const double ratio = kr[0] + kr[1] * r2 + kr[2] * r2 * r2 + kr[3] * r2 * r2 * r2;
        const double th = 2 * kt[0] * dx * dy + kt[1] * (r2 + 2 * dx * dx);
        const double tv = 2 * kt[1] * dx * dy + kt[0] * (r2 + 2 * dy * dy);
        xs[k] = (ratio * dx + th) * R + cx;
        ys[k] = (ratio * dy + tv) * R + cy;
        *outside = *outside || xs[k] < 0 || xs[k] >= w || ys[k] < 0 || ys[k] >= h;
    }
    if (*outside)
        return;
    std::vector<BYTE*> rows;
    for (int y = 0; y < h; ++y)
        rows.push_back(src->GetScanLine(y));
    // The kernel runs with downward rounding so that its bytes can equal the filter's. The mode
    // holds for the whole thread, so it is set back at once, or later arithmetic would round down
    // too.
    std::fesetround(FE_DOWNWARD);
    // Plane 1's position goes first, then plane 0's and plane 2's; another order would sample
    // colours at each other's positions.
    InterpolateBicubicSplitRows24(rows.data(), out, w, h, xs[1], ys[1], xs[0], ys[0], xs[2], ys[2], 0, 0);
    std::fesetround(FE_TONEAREST);
}

} // namespace

TEST(DngWarpParams, RatioAndTangentialTerms)
{
    dng_warp_params_rectilinear warp;
    EXPECT_TRUE(warp.IsNOPAll());
    EXPECT_TRUE(warp.IsRadNOPAll());
    EXPECT_TRUE(warp.IsTanNOPAll());
    warp.radial[0] = {1.0, 0.1, -0.02, 0.003};
    warp.tangential[0] = {0.01, -0.02};
    EXPECT_FALSE(warp.IsRadNOPAll());
    EXPECT_FALSE(warp.IsTanNOPAll());
    // At r² = 0.5 the powers are 0.5, 0.25 and 0.125, so the terms sum to 1.045375.
    EXPECT_NEAR(warp.EvaluateRatio(0, 0.5), 1 + 0.05 - 0.005 + 0.000375, 1e-15);
    EXPECT_EQ(warp.EvaluateRatio(3, 0.5), warp.EvaluateRatio(0, 0.5)) << "a plane past the last in use";
    // Points hold the vertical part first: v is 0.3 and h is 0.4, followed by their squares, whose
    // sum is the 0.25 passed as r².
    const dng_point_real64 t = warp.EvaluateTangential(0, 0.25, {0.3, 0.4}, {0.09, 0.16});
    EXPECT_NEAR(t.h, 2 * 0.01 * 0.4 * 0.3 - 0.02 * (0.25 + 2 * 0.16), 1e-15);
    EXPECT_NEAR(t.v, 2 * -0.02 * 0.4 * 0.3 + 0.01 * (0.25 + 2 * 0.09), 1e-15);
}

TEST_F(DNGLensCorrectionTest, IdentityWarpCopies)
{
    CDIBPtr input = Pattern24(21, 13);
    CDNGLensCorrection filter;
    CDNGLensCorrectionParams params;
    CDIBPtr out;
    ASSERT_TRUE(filter.Apply(out, input, params).IsValid());
    EXPECT_NE(out, input);
    EXPECT_TRUE(SamePixels(out, input));
}

TEST_F(DNGLensCorrectionTest, WarpsFollowTheLensFormulasPerPlane)
{
    struct Case {
        const char* name;
        std::uint32_t planes;
        std::array<double, 4> kr0, kr1;
        std::array<double, 2> kt0;
    } cases[] = {
        {"tangential only", 1, {1, 0, 0, 0}, {1, 0, 0, 0}, {0.02, -0.01}},
        {"radial", 1, {0.95, 0.08, 0, 0}, {1, 0, 0, 0}, {0, 0}},
        {"two planes", 2, {0.95, 0.08, 0, 0}, {1.02, -0.03, 0, 0}, {0.0, 0.01}},
        {"three planes", 3, {0.97, 0.05, 0, 0}, {1.0, 0.02, 0, 0}, {0.01, 0.0}},
    };
    CDIBPtr input = Pattern24(40, 30);
    for (const Case& c : cases) {
        CDNGLensCorrectionParams params;
        params.Warp.planes = c.planes;
        params.Warp.radial[0] = c.kr0;
        params.Warp.tangential[0] = c.kt0;
        params.Warp.radial[1] = c.planes == 1 ? c.kr0 : c.kr1;
        params.Warp.tangential[1] = c.kt0;
        params.Warp.radial[2] = c.kr0;
        params.Warp.tangential[2] = c.kt0;
        params.Warp.centerX = 0.45;
        params.Warp.centerY = 0.55;
        CDNGLensCorrection filter;
        CDIBPtr out;
        ASSERT_TRUE(filter.Apply(out, input, params).IsValid()) << c.name;
        // The plane each colour reads: two planes give red and blue plane 0, green plane 1.
        dng_warp_params_rectilinear byColour = params.Warp;
        if (c.planes == 2) {
            byColour.radial[2] = byColour.radial[0];
            byColour.tangential[2] = byColour.tangential[0];
        }
        if (c.planes == 1)
            byColour.radial[1] = byColour.radial[2] = byColour.radial[0];
        int compared = 0;
        for (int r = 0; r < 30; r += 3) {
            for (int col = 0; col < 40; col += 3) {
                BYTE expected[3] = {};
                bool outside = false;
                ReferencePixel(input, byColour, r, col, expected, &outside);
                const BYTE* px = out->GetScanLine(r) + col * 3;
                if (outside) {
                    // Outside pixels are black in all three channels.
                    EXPECT_TRUE(px[0] == 0 && px[1] == 0 && px[2] == 0) << c.name;
                    continue;
                }
                ++compared;
                EXPECT_TRUE(px[0] == expected[0] && px[1] == expected[1] && px[2] == expected[2])
                    << c.name << " at " << col << "," << r;
            }
        }
        // The grid offers 140 pixels; this keeps a case from passing because nearly all of them
        // fell outside.
        EXPECT_GT(compared, 50) << c.name;
    }
}

TEST_F(DNGLensCorrectionTest, FullSizeZeroIsTheWholePicture)
{
    CDIBPtr input = Pattern24(30, 20);
    CDNGLensCorrectionParams whole;
    // The ratio is 0.9 at the centre and 0.9 + 0.1 = 1 at the farthest corner, so the inside moves
    // while that corner stays.
    whole.Warp.radial[0] = {0.9, 0.1, 0, 0};
    CDNGLensCorrectionParams explicitSize = whole;
    explicitSize.FullWidth = 30;
    explicitSize.FullHeight = 20;
    explicitSize.Region = RECT{0, 0, 30, 20};
    CDNGLensCorrection filter;
    CDIBPtr a, b;
    ASSERT_TRUE(filter.Apply(a, input, whole).IsValid());
    ASSERT_TRUE(filter.Apply(b, input, explicitSize).IsValid());
    EXPECT_TRUE(SamePixels(a, b));
}

TEST_F(DNGLensCorrectionTest, SourceRectStaysInsideAndGrows)
{
    CDNGLensCorrectionParams params;
    // The ratio grows from 1 to 1.2 at the farthest corner, so sources lie further out than their
    // outputs and must be clamped at the picture's sides.
    params.Warp.radial[0] = {1.0, 0.2, 0, 0};
    params.FullWidth = 400;
    params.FullHeight = 300;
    const RECT cases[] = {{100, 80, 200, 160}, {0, 0, 50, 40}, {350, 250, 400, 300}, {0, 0, 400, 300}};
    for (const RECT& d : cases) {
        RECT s{};
        CDNGLensCorrection::CalcSourceRect(d, &s, params);
        EXPECT_GE(s.left, 0);
        EXPECT_GE(s.top, 0);
        EXPECT_LE(s.right, 400);
        EXPECT_LE(s.bottom, 300);
        if (d.left > 0) {
            // A side with room beyond it must move out by at least 5 pixels; a side already on the
            // picture's edge can't, so it is only checked for staying inside.
            EXPECT_LE(s.left, d.left - 5);
        }
        if (d.top > 0) {
            EXPECT_LE(s.top, d.top - 5);
        }
        if (d.right < 400) {
            EXPECT_GE(s.right, d.right + 5);
        }
        if (d.bottom < 300) {
            EXPECT_GE(s.bottom, d.bottom + 5);
        }
    }
}

TEST_F(DNGLensCorrectionTest, CancelAndRefusals)
{
    CDNGLensCorrectionParams params;
    params.Warp.radial[0] = {0.9, 0.1, 0, 0};
    // A progress callback that returns 0 cancels the run, and Apply then gives null.
    params.progress = [](void*, int, int) { return 0; };
    CDNGLensCorrection filter;
    CDIBPtr out;
    EXPECT_FALSE(filter.Apply(out, Pattern24(10, 10), params).IsValid());
    EXPECT_EQ(filter.ApplyWarp(CDIBPtr(), Pattern24(4, 4), params), 0);
    EXPECT_EQ(filter.ApplyWarp(Factory().GetDIB(4, 4, 8, 0, nullptr, nullptr, true),
                               Factory().GetDIB(4, 4, 8, 0, nullptr, nullptr, true), params),
              0);
}
