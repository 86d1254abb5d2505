// The vignette: its measures, the clear area and the outside, the kept mask and outline, the
// outside effects through the framework's appliers, and bad blocks.

#include "ImagingTestSupport.h"

#include "imaging/filters/adjust/CVignette.h"
#include "imaging/filters/blur/CHSL.h"
#include "imaging/filters/blur/CPixelate.h"
#include "imaging/filters/blur/CRipple.h"
#include "imaging/filters/blur/CSobel.h"
#include "imaging/filters/blur/CompositeEffects.h"
#include "imaging/params/ArtisticParams.h"
#include "imaging/params/BlurParams.h"
#include "imaging/params/GeometryParams.h"
#include "imaging/params/SameSettings.h"
#include "imaging/params/ToneParams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

namespace {

// All bytes get one value, so the picture is an even grey. The memset covers the padding as well.
CDIBPtr FlatVignette24(int w, int h, BYTE value)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(w, h, 24);
    for (int y = 0; y < h; ++y)
        std::memset(dib->GetScanLine(y), value, dib->GetStride());
    return dib;
}

// Runs a new filter object once, so nothing cached can pass from one call to the next. The
// settings are taken by value because the caller may pass a temporary, while Apply is given a
// named block.
template <class Filter, class Params> CDIBPtr RunFilter(const CDIBPtr& input, Params params)
{
    Filter filter;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

// Unlike RunFilter, this keeps the caller's filter object, so its mask, outline and effect caches
// survive from one render to the next.
CDIBPtr Render(CVignette& filter, const CDIBPtr& input, CVignetteParams params)
{
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

// Stands in for the framework's effect appliers: keeps one result per operation while the block's
// settings are the same (as the result caches do), and counts the effects it computes.
struct CountingEffects {
    // All three maps are keyed by operation number. The settings are owned copies, which makes
    // them valid after the vignette has dropped its own block, and null is a legal entry for an
    // effect that gets no settings.
    std::map<int, int> computed;
    std::map<int, std::unique_ptr<CFilterParams>> last;
    std::map<int, CDIBPtr> results;
};
// The applier is a plain function with no user pointer, so it finds its counters here. This must
// point to a live object while CountingApplier is installed.
CountingEffects* g_effects = nullptr;

// Compares two blocks as class T. A false result has two meanings, and known separates them: it
// becomes true once the first block is a T, even if the second is not or the settings differ.
template <class T> bool SameAs(const CFilterParams* a, const CFilterParams* b, bool& known)
{
    const auto* x = dynamic_cast<const T*>(a);
    const auto* y = dynamic_cast<const T*>(b);
    if (!x)
        return false;
    known = true;
    return y && SameSettings(*x, *y);
}

// Two nulls are equal, and null never equals a block. Otherwise the classes are tried in turn
// until one matches.
bool SameBlock(const CFilterParams* a, const CFilterParams* b)
{
    if (!a || !b)
        return !a && !b;
    bool known = false;
    const bool same = SameAs<CHSLParams>(a, b, known) || SameAs<CCloudParams>(a, b, known) ||
                      SameAs<CRadialWavesParams>(a, b, known) || SameAs<CRadialBlurParams>(a, b, known) ||
                      SameAs<CZoomBlurParams>(a, b, known) || SameAs<CDauberParams>(a, b, known) ||
                      SameAs<CPixelateParams>(a, b, known) || SameAs<COldParams>(a, b, known) ||
                      SameAs<CGlowingEdgesParams>(a, b, known) || SameAs<CRippleParams>(a, b, known);
    // If the first block is of a class not listed above, the comparison would quietly say
    // "different" and inflate the counts, so the test is made to fail instead.
    EXPECT_TRUE(known) << "a block of an unexpected class";
    return same;
}

CDIBPtr CountingApplier(CImageFilter&, const CDIBPtr& source, int operation, CFilterParams* block)
{
    CountingEffects& e = *g_effects;
    // The count test has to come first. For an effect without settings, the stored null and the
    // passed null already compare equal on the first call, and an empty result would be returned
    // as if it had been computed.
    if (e.results.count(operation) && SameBlock(e.last[operation].get(), block))
        return e.results[operation];
    ++e.computed[operation];
    // The block belongs to the caller, so a clone is kept for comparison with the next call.
    e.last[operation] = block ? block->Clone() : nullptr;
    // Every effect gives a flat picture of its own number.
    e.results[operation] = FlatVignette24(source->GetWidth(), source->GetHeight(), static_cast<BYTE>(operation * 10));
    return e.results[operation];
}

} // namespace

TEST(VignetteGeometry, MeasuresOfTheClearArea)
{
    struct Case {
        int w, h, hpos, vpos, clear, transition, stretch;
        int cx, cy, diameter, ws, hs, t;
    };
    // Positions are thousandths of the side and sizes thousandths of the diagonal. For 1000 x 800
    // the diagonal is about 1280.6: Clear 600 gives 768, and Transition 100 gives half of 128, so
    // 64 on each side. Stretch -250 widens 768 by a quarter to 960, and +250 does the same to the
    // height. In the 640 x 480 row the diagonal is 800, so Clear 500 gives 400 and Stretch 300 a
    // height of 520.
    const Case cases[] = {
        {1000, 800, 500, 500, 40, 200, 0, 500, 400, 51, 51, 51, 128},
        {1000, 800, 500, 500, 600, 100, -250, 500, 400, 768, 960, 768, 64},
        {1000, 800, 500, 500, 600, 100, 250, 500, 400, 768, 768, 960, 64},
        {640, 480, 250, 750, 500, 0, 300, 160, 360, 400, 400, 520, 0},
        {64, 48, 500, 500, -300, -100, -2000000000, 32, 24, -23, 1, 1, 0}, // no shape, no band: 1 x 1
    };
    for (const Case& c : cases) {
        CVignetteParams p;
        p.HPos = c.hpos;
        p.VPos = c.vpos;
        p.Clear = c.clear;
        p.Transition = c.transition;
        p.Stretch = c.stretch;
        const VignetteGeometry g = GetVignetteGeometry(c.w, c.h, p);
        // Comparing tuples checks all six measures at once, and one message then identifies the
        // failing row.
        EXPECT_EQ(std::make_tuple(g.centreX, g.centreY, g.diameter, g.shapeWidth, g.shapeHeight, g.transition),
                  std::make_tuple(c.cx, c.cy, c.diameter, c.ws, c.hs, c.t))
            << c.w << "x" << c.h << " clear " << c.clear << " stretch " << c.stretch;
    }
}

TEST_F(ImagingTest, VignetteMaskAndOutsideColour)
{
    CVignette filter;
    const CDIBPtr mask = filter.GetShapeMask(51, 51, 128, 1, nullptr, nullptr);
    ASSERT_TRUE(mask);
    // The band surrounds the shape on both sides: 51 + 2 x 128 = 307. The middle pixel is
    // therefore 153, and column 40 on the same row lies in the band.
    EXPECT_EQ(std::make_pair(mask->GetWidth(), mask->GetHeight()), std::make_pair(307, 307));
    EXPECT_EQ(mask->GetBitCount(), 8);
    EXPECT_EQ(mask->GetScanLine(0)[0], 0) << "outside the band";
    EXPECT_GT(mask->GetScanLine(153)[153], mask->GetScanLine(153)[40]) << "the band falls away from the shape";

    // A hard edge (no band): 255 in the shape, 0 outside, whether round or square.
    const CDIBPtr hard = filter.GetShapeMask(20, 10, 0, 0, nullptr, nullptr);
    ASSERT_TRUE(hard);
    EXPECT_EQ(std::make_pair(hard->GetWidth(), hard->GetHeight()), std::make_pair(20, 10));
    EXPECT_EQ(hard->GetScanLine(5)[10], 255);
    EXPECT_EQ(hard->GetScanLine(0)[0], 255) << "the rectangle fills the whole box";
    const CDIBPtr ellipse = filter.GetShapeMask(40, 40, 0, 1, nullptr, nullptr);
    ASSERT_TRUE(ellipse);
    EXPECT_EQ(ellipse->GetScanLine(20)[20], 255);
    // Pixel (1, 1) is about 27 pixels from the centre of a circle of radius 20, so the corner must
    // be 0, where the rectangle above has 255.
    EXPECT_EQ(ellipse->GetScanLine(1)[1], 0);

    // 640 x 480 with a hard edge, outside pure red: the clear shape shows the picture.
    CDIBPtr picture = Factory().GetDIB(640, 480, 24);
    FillRandom(picture, 4);
    CVignetteParams p;
    p.HPos = 250;
    p.VPos = 750;
    p.Clear = 500;
    p.Transition = 0;
    p.Stretch = 300;
    p.Color = RGB(255, 0, 0);
    const CDIBPtr result = Render(filter, picture, p);
    ASSERT_TRUE(result);
    // These settings give centre (160, 360) and a shape 400 wide and 520 high, as in the geometry
    // test. Both pixels compared on row 360 lie inside it: the centre and a point 60 to its left,
    // where the half width is 200.
    EXPECT_EQ(std::memcmp(result->GetScanLine(360) + 160 * 3, picture->GetScanLine(360) + 160 * 3, 3), 0);
    EXPECT_EQ(std::memcmp(result->GetScanLine(360) + 100 * 3, picture->GetScanLine(360) + 100 * 3, 3), 0);
    // Pixels are stored blue, green, red, so pure red has its 255 in the last byte.
    const BYTE red[3] = {0, 0, 255};
    EXPECT_EQ(std::memcmp(result->GetScanLine(40) + 600 * 3, red, 3), 0) << "outside the box";
    // The box starts at row 360 - 260 = 100, so row 101 is just inside it. The pixel is 150 of 200
    // across and 259 of 260 down from the centre; the squares of these fractions add up to about
    // 1.55, more than 1, which puts it outside the ellipse.
    EXPECT_EQ(std::memcmp(result->GetScanLine(101) + 310 * 3, red, 3), 0) << "inside the box, outside the shape";

    // The centre on memory row 0: the clipped box starts there, and row 0 inside the clear area
    // shows the picture, not the outside colour.
    CVignetteParams low;
    low.VPos = 0;
    low.Clear = 500;
    low.Transition = 0;
    low.Color = RGB(255, 0, 0);
    CDIBPtr small = Factory().GetDIB(200, 100, 24);
    FillRandom(small, 9);
    const CDIBPtr bottom = Render(filter, small, low);
    ASSERT_TRUE(bottom);
    EXPECT_EQ(std::memcmp(bottom->GetScanLine(0) + 100 * 3, small->GetScanLine(0) + 100 * 3, 3), 0);
    // The diagonal of 200 x 100 is about 224, so Clear 500 gives a diameter near 112 and the shape
    // ends some 56 rows from row 0. Row 99 must show the outside colour.
    EXPECT_EQ(std::memcmp(bottom->GetScanLine(99) + 100 * 3, red, 3), 0);
}

TEST_F(ImagingTest, VignetteKeepsItsMaskAndOutline)
{
    CVignette filter;
    const CDIBPtr picture = FlatVignette24(100, 80, 120);
    CVignetteParams p;
    ASSERT_TRUE(Render(filter, picture, p));
    // The mask depends on the size and form of the shape, not on where it is placed or what is
    // painted around it. The builds add up over the life of the filter, so the expected counts run
    // 1, 1, 2, 3.
    p.HPos = 300;
    p.VPos = 600;
    p.Color = RGB(1, 2, 3);
    ASSERT_TRUE(Render(filter, picture, p));
    EXPECT_EQ(filter.GetShapeMaskBuilds(), 1) << "moving the centre or changing the colour blends again only";
    p.Clear = 300;
    ASSERT_TRUE(Render(filter, picture, p));
    EXPECT_EQ(filter.GetShapeMaskBuilds(), 2);
    // The size stays as it was; the change from round to square alone must force a new mask.
    p.Round = 0;
    ASSERT_TRUE(Render(filter, picture, p));
    EXPECT_EQ(filter.GetShapeMaskBuilds(), 3);

    // The outline's light lines lie inside the mask's box only; outside them a black picture with a
    // black outside stays black.
    p = CVignetteParams{};
    p.ShowOutline = 1;
    p.Clear = 200;
    p.Transition = 100;
    const CDIBPtr black = FlatVignette24(100, 80, 0);
    const CDIBPtr lined = Render(filter, black, p);
    ASSERT_TRUE(lined);
    // A second render with the same settings must draw the lines from the kept outline.
    ASSERT_TRUE(Render(filter, black, p));
    EXPECT_EQ(filter.GetOutlineBuilds(), 1);
    const VignetteGeometry g = GetVignetteGeometry(100, 80, p);
    // The same sum that gives the mask its size: the shape plus one band on each side.
    const int maskW = g.shapeWidth + 2 * g.transition, maskH = g.shapeHeight + 2 * g.transition;
    int light = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
            const BYTE v = lined->GetScanLine(y)[x * 3];
            if (v == 0)
                continue;
            ++light;
            EXPECT_TRUE(std::abs(x - g.centreX) < maskW / 2 && std::abs(y - g.centreY) <= maskH / 2) << x << "," << y;
            EXPECT_EQ(lined->GetScanLine(y)[x * 3 + 1], v) << "grey";
        }
    // Without this the loop would also pass on an entirely black result, where no outline was
    // drawn.
    EXPECT_GT(light, 20);
}

TEST_F(ImagingTest, VignetteOutsideEffectsComeFromTheAppliers)
{
    CountingEffects effects;
    g_effects = &effects;
    SetVignetteEffectApplier(CountingApplier);
    CVignette filter;
    // With the flag on, the second render below may use the effect made for the first.
    filter.SetKeepCache(1);
    CDIBPtr picture = Factory().GetDIB(64, 48, 24);
    FillRandom(picture, 12);
    for (int operation = 1; operation <= 13; ++operation) {
        if (operation == 2)
            continue; // the blur is the framework's own cached blur
        CVignetteParams p;
        p.Operation = operation;
        p.Transition = 0;
        // The diagonal of 64 x 48 is 80, so the clear area is 8 pixels across and has no band.
        // Pixels near the corner show the pure effect, unblended.
        p.Clear = 100;
        for (int render = 0; render < 2; ++render) {
            const CDIBPtr result = Render(filter, picture, p);
            ASSERT_TRUE(result) << operation;
            EXPECT_EQ(result->GetScanLine(2)[2], operation * 10) << "the outside shows effect " << operation;
        }
        // The count covers the filter and the applier together. If the filter built different
        // settings for the second render, the comparison in the applier would miss and the count
        // would be 2.
        EXPECT_EQ(effects.computed[operation], 1) << "effect " << operation << " once for two renders";
    }
    const auto* waves = dynamic_cast<const CRadialWavesParams*>(effects.last[5].get());
    ASSERT_NE(waves, nullptr);
    CRadialWavesParams expected;
    // Members yields references into expected, so the assignment through tie writes its first five
    // settings. Fields after those keep their defaults and are compared as well.
    auto fields = CRadialWavesParams::Members(expected);
    std::tie(std::get<0>(fields), std::get<1>(fields), std::get<2>(fields), std::get<3>(fields), std::get<4>(fields)) =
        std::make_tuple(500, 500, 200, 430, 40);
    EXPECT_TRUE(SameSettings(*waves, expected));
    const auto* grey = dynamic_cast<const CHSLParams*>(effects.last[1].get());
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->Saturation, -100);
    EXPECT_EQ(effects.last[4], nullptr) << "the edges take their defaults";

    // The loop left out operation 2. Here it is only asked to give a picture; its pixels are not
    // compared.
    CVignetteParams blurred;
    blurred.Operation = 2;
    blurred.Setting1 = 3;
    EXPECT_TRUE(Render(filter, picture, blurred));

    // The counters are local to this test, so the applier has to be removed before they go out of
    // scope.
    SetVignetteEffectApplier(nullptr);
    g_effects = nullptr;
}

// Here the vignette makes its effects through the real filters. Each expected picture comes from
// running the effect filter alone with the settings the vignette should derive.
TEST_F(ImagingTest, VignetteOutsideEffectsAreTheEffectFilters)
{
    CDIBPtr picture = Factory().GetDIB(64, 48, 24);
    FillRandom(picture, 21);
    // Pixel (2, 2), far from the small clear area in the middle, so it shows the effect unblended.
    const auto outside = [](const CDIBPtr& image) { return image->GetScanLine(2) + 2 * 3; };
    // The outside of the render is the effect filter's own output on the picture.
    struct Case {
        int operation;
        std::function<CDIBPtr(const CDIBPtr&)> effect;
    };
    const Case cases[] = {
        {1,
         [](const CDIBPtr& in) {
             CHSLParams grey;
             grey.Saturation = -100;
             return RunFilter<CHSL>(in, grey);
         }},
        {4, [](const CDIBPtr& in) { return RunFilter<CSobel>(in, CSobelParams{}); }},
        {8, [](const CDIBPtr& in) { return RunFilter<CCrayonDrawing>(in, CCrayonDrawingParams{}); }},
        {10,
         [](const CDIBPtr& in) {
             // The cell width is the vignette's Setting1 of 40, set in the loop below. The ripple
             // takes the same 40 as its wavelength, while the other effects listed here run
             // without it.
             CPixelateParams cells;
             cells.CellWidth = 40;
             return RunFilter<CPixelate>(in, cells);
         }},
        {13,
         [](const CDIBPtr& in) {
             CRippleParams ripple;
             ripple.CenterX = 500;
             ripple.CenterY = 500;
             ripple.Wavelength = 40;
             ripple.KeepOutside = 0;
             return RunFilter<CRipple>(in, ripple);
         }},
    };
    for (const Case& c : cases) {
        CVignette filter;
        CVignetteParams p;
        p.Operation = c.operation;
        p.Setting1 = 40;
        p.Transition = 0;
        p.Clear = 100;
        const CDIBPtr result = Render(filter, picture, p);
        ASSERT_TRUE(result) << c.operation;
        const CDIBPtr expected = c.effect(picture);
        ASSERT_TRUE(expected) << c.operation;
        EXPECT_EQ(std::memcmp(outside(result), outside(expected), 3), 0) << "effect " << c.operation;

        // Without the keep-cache flag the next picture gets its own effect, not the first one's.
        CDIBPtr other = Factory().GetDIB(64, 48, 24);
        // Same size and settings with other pixels. An effect cache that looked at size and
        // settings alone would hand back the first picture's effect.
        FillRandom(other, 22);
        const CDIBPtr second = Render(filter, other, p);
        ASSERT_TRUE(second) << c.operation;
        const CDIBPtr expectedOther = c.effect(other);
        EXPECT_EQ(std::memcmp(outside(second), outside(expectedOther), 3), 0) << "effect " << c.operation;
    }

    // With the flag the clouds are made once for two renders; without it, for each.
    struct Calls {
        int count = 0;
        static int Count(void* user, int, int)
        {
            ++static_cast<Calls*>(user)->count;
            return 1;
        }
    };
    // Renders twice with one filter and returns the progress calls of each render. Switching
    // progressUser between the two keeps the counts apart, with Calls::Count serving both.
    const auto twoRenders = [&](int keep) {
        CVignette filter;
        filter.SetKeepCache(keep);
        Calls first, second;
        CVignetteParams p;
        p.Operation = 3;
        p.Transition = 0;
        p.progress = Calls::Count;
        p.progressUser = &first;
        EXPECT_TRUE(Render(filter, picture, p));
        p.progressUser = &second;
        EXPECT_TRUE(Render(filter, picture, p));
        return std::pair{first.count, second.count};
    };
    const auto [keptFirst, keptSecond] = twoRenders(1);
    // Making the clouds reports progress of its own, so a render that skips it makes fewer calls.
    EXPECT_LT(keptSecond, keptFirst) << "the second render takes the clouds from the cache";
    const auto [freshFirst, freshSecond] = twoRenders(0);
    EXPECT_EQ(freshSecond, freshFirst);

    // Old photo now has its colorize: the outside is the real effect, not a failed render.
    CVignette filter;
    CVignetteParams old;
    old.Operation = 11;
    EXPECT_TRUE(Render(filter, picture, old));
}

TEST_F(ImagingTest, VignetteRefusesBadBlocksAndKeepsTheInput)
{
    CVignette filter;
    CDIBPtr picture = Factory().GetDIB(30, 20, 24);
    FillRandom(picture, 3);
    CDIBPtr before = Factory().CopyDIB(picture);
    // 14 is one past the last operation, and the others test the lower end and a very large
    // number. Each must give null rather than some default effect.
    for (int operation : {14, -1, 1 << 30}) {
        CVignetteParams p;
        p.Operation = operation;
        EXPECT_FALSE(Render(filter, picture, p)) << operation;
    }
    CVignetteParams stop;
    stop.progress = [](void*, int, int) { return 0; };
    stop.Transition = 0;
    EXPECT_FALSE(Render(filter, picture, stop));
    struct Wild {
        int clear, transition, stretch, hpos;
    };
    // Values such as 1 << 30 overflow 32 bits as soon as they are multiplied by a picture side of
    // 30, so the geometry has to hold its results in range before a mask is sized from them.
    const Wild wild[] = {{-1000, -1000, 5000, -4000}, {1 << 30, 0, 0, 500}, {0, 1 << 30, -(1 << 30), 1 << 30}};
    for (const Wild& w : wild) {
        CVignetteParams p;
        p.Clear = w.clear;
        p.Transition = w.transition;
        p.Stretch = w.stretch;
        p.HPos = w.hpos;
        p.VPos = w.hpos;
        Render(filter, picture, p); // a result or null, never a fault
    }
    // Pictures of one or two pixels on a side are valid input and must give a result.
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 9}, std::pair{9, 2}})
        EXPECT_TRUE(Render(filter, FlatVignette24(w, h, 50), CVignetteParams{})) << w << "x" << h;
    // None of the renders above, refused, cancelled or finished, may have written to the input. A
    // row has 30 x 3 = 90 pixel bytes; the padding is not compared.
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(std::memcmp(picture->GetScanLine(y), before->GetScanLine(y), 90), 0);

    // A picture held in row blocks gives what its contiguous copy gives.
    CDIBPtr wide = Factory().GetDIB(24, 18, 64);
    FillRandom(wide, 6);
    Factory().SetRowBlocksAllowed(1);
    // Rows held in separate blocks have no fixed distance from one another, so code that steps
    // from row to row by the stride would read wrong memory. The rows are filled one at a time for
    // the same reason.
    CDIBPtr blocked(new CDIB(24, 18, 64, 0, nullptr, nullptr, false, CDIB::RowBlocksForced, 0));
    // If the picture came out contiguous after all, the comparison below would prove nothing.
    ASSERT_FALSE(blocked->IsContiguous());
    for (int y = 0; y < 18; ++y)
        std::memcpy(blocked->GetScanLine(y), wide->GetScanLine(y), 24 * 8);
    CVignetteParams p;
    p.Color = RGB(9, 8, 7);
    const CDIBPtr fromFlat = Render(filter, wide, p), fromBlocks = Render(filter, blocked, p);
    ASSERT_TRUE(fromFlat && fromBlocks);
    for (int y = 0; y < 18; ++y)
        EXPECT_EQ(std::memcmp(fromFlat->GetScanLine(y), fromBlocks->GetScanLine(y), 24 * 8), 0) << y;
}
