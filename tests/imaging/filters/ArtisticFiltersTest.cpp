// Weave, scattered tiles, stained glass and diffuse glow.

#include "ImagingTestSupport.h"

#include "imaging/ClassicRandom.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/CompositeDIB.h"
#include "imaging/filters/blur/CDiffuseGlow.h"
#include "imaging/filters/blur/CScatteredTiles.h"
#include "imaging/filters/blur/CStainedGlass.h"
#include "imaging/filters/blur/CWeave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

namespace {

CDIBPtr FlatArt24(int w, int h, BYTE b, BYTE g, BYTE r)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(w, h, 24);
    for (int y = 0; y < h; ++y) {
        std::memset(dib->GetScanLine(y), 0, dib->GetStride());
        for (int x = 0; x < w; ++x) {
            BYTE* p = dib->GetScanLine(y) + x * 3;
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    }
    return dib;
}

template <class Filter, class Params> CDIBPtr RunFilter(const CDIBPtr& input, Params params)
{
    Filter filter;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

bool SameArtPixels(const CDIBPtr& a, const CDIBPtr& b)
{
    if (!a || !b || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight())
        return false;
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), static_cast<std::size_t>(a->GetWidth()) * 3) != 0)
            return false;
    return true;
}

const BYTE* ArtPixel(const CDIBPtr& dib, int x, int y)
{
    return dib->GetScanLine(y) + x * 3;
}

} // namespace

TEST_F(ImagingTest, WeaveStripsGapsAndShading)
{
    const WeaveGeometry g = GetWeaveGeometry(60, 40, CWeaveParams{});
    EXPECT_EQ(std::make_tuple(g.strip, g.gap, g.period, g.shadeZone), std::make_tuple(4, 2, 6, 2));

    CWeaveParams params;
    params.GapColor = RGB(10, 20, 30);
    const CDIBPtr woven = RunFilter<CWeave>(FlatArt24(60, 40, 220, 220, 220), params);
    ASSERT_TRUE(woven);
    struct Case {
        int x, y;
        BYTE value;
    };
    // Strips cover 0-3, 6-9, 12-15 ...; an edge of a dipping strip is darkened by 204, the next
    // pixel by 18.
    const Case cases[] = {
        {0, 0, 220}, // (a, b) = (0, 0): the vertical strip on top, 6 rows from the odd strip's edge
        {0, 6, 220}, // (1, 0), odd: the horizontal strip on top, 6 columns from an odd strip's edge
        {0, 10, 16}, // a gap row on vertical strip 0: row 10 is the odd strip 1's edge
        {0, 5, 202}, // one row from it
        {4, 0, 16},  // a gap column on horizontal strip 0: column 4 is the even strip 0's edge
        {5, 0, 202}, //
        {6, 6, 220}, // (1, 1), even: the vertical strip on top, 2 rows from the even strip's edge
        {6, 4, 16},  // a gap row on vertical strip 1: row 4 is strip 0's edge
        {10, 6, 16}, // a gap column on horizontal strip 1: column 10 is strip 1's edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArtPixel(woven, c.x, c.y)[1], c.value) << c.x << "," << c.y;
    EXPECT_EQ(ArtPixel(woven, 4, 4)[0], 30) << "two gaps crossing: the gap colour";
    EXPECT_EQ(ArtPixel(woven, 5, 11)[2], 10);

    struct Sizes {
        int strip, gap;
        bool allGap, shaded;
    };
    // W 0 (and a negative width, whose period would be zero) is all gap; W 1 has no shading zone.
    const Sizes sizes[] = {
        {1, 100, true, false}, {-500, 100, true, false}, {25, 100, false, false}, {100, 0, false, true}};
    for (const Sizes& s : sizes) {
        CWeaveParams other;
        other.StripWidth = s.strip;
        other.GapWidth = s.gap;
        other.GapColor = RGB(1, 2, 3);
        const CDIBPtr result = RunFilter<CWeave>(FlatArt24(60, 40, 220, 220, 220), other);
        ASSERT_TRUE(result) << s.strip;
        std::set<int> values;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                values.insert(ArtPixel(result, x, y)[0]);
        if (s.allGap)
            EXPECT_EQ(values, std::set<int>{3}) << s.strip;
        else if (s.shaded)
            EXPECT_TRUE(values.count(16) && values.count(202)) << s.strip;
        else
            EXPECT_EQ(values, (std::set<int>{3, 220})) << s.strip;
    }
    EXPECT_EQ(GetWeaveGeometry(60, 40, CWeaveParams{}).gap, GetWeaveGeometry(60, 40,
                                                                             [] {
                                                                                 CWeaveParams p;
                                                                                 p.GapWidth = 0;
                                                                                 return p;
                                                                             }())
                                                                .gap)
        << "GapWidth 0 still leaves 2";
}

TEST_F(ImagingTest, ScatteredTiles)
{
    const ScatteredTilesGeometry g = GetScatteredTilesGeometry(1000, 750, CScatteredTilesParams{});
    EXPECT_EQ(std::make_tuple(g.tileWidth, g.tileHeight, g.range), std::make_tuple(75, 75, 30));
    CDIBPtr noisy = Factory().GetDIB(1000, 750, 24);
    FillRandom(noisy, 5);
    CScatteredTilesParams params;
    params.GroutColor = RGB(1, 2, 3);
    const CDIBPtr tiles = RunFilter<CScatteredTiles>(noisy, params);
    ASSERT_TRUE(tiles);
    // The last tile drawn (row 9, column 13, at 975, 675) lies on top of everything: its inner
    // pixels are the source moved by its offset, which is the last of the draws.
    orquil::imaging::SeedRandom(1);
    int last = 0;
    for (int i = 0; i < 10 * 14; ++i)
        last = orquil::imaging::Random() / (32767 / 30) - 15;
    EXPECT_EQ(std::memcmp(ArtPixel(tiles, 980 + last, 690 + last), ArtPixel(noisy, 980, 690), 3), 0) << last;
    EXPECT_EQ(ArtPixel(tiles, 975 + last, 690 + last)[0], 3) << "its border is grout";
    EXPECT_TRUE(SameArtPixels(tiles, RunFilter<CScatteredTiles>(noisy, params))) << "the seed gives the same tiles";

    // Tiles of 2 pixels are all border.
    CScatteredTilesParams small;
    small.TileWidth = 1;
    small.GroutColor = RGB(9, 9, 9);
    const CDIBPtr grout = RunFilter<CScatteredTiles>(FlatArt24(60, 40, 200, 200, 200), small);
    ASSERT_TRUE(grout);
    ASSERT_EQ(GetScatteredTilesGeometry(60, 40, small).tileWidth, 1);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(ArtPixel(grout, x, y)[0], 9);
    // Fields far outside their ranges are clamped; a 1 x 1 picture works.
    CScatteredTilesParams wild;
    wild.TileWidth = -5;
    wild.Scatter = 1 << 30;
    wild.RandomSeed = -7;
    EXPECT_TRUE(RunFilter<CScatteredTiles>(FlatArt24(1, 1, 5, 5, 5), wild));
    EXPECT_TRUE(RunFilter<CScatteredTiles>(FlatArt24(2, 9, 5, 5, 5), wild));
}

TEST_F(ImagingTest, StainedGlassCells)
{
    const StainedGlassGeometry g = GetStainedGlassGeometry(1000, 1000, CStainedGlassParams{});
    EXPECT_EQ(std::make_tuple(g.cellWidth, g.cellHeight, g.seeds), std::make_tuple(35, 35, std::int64_t{812}));

    // A uniform picture: one colour and black lead lines, and every pixel is one of the two.
    CStainedGlassParams large;
    large.CellSize = 250;
    const CDIBPtr glass = RunFilter<CStainedGlass>(FlatArt24(64, 48, 40, 90, 160), large);
    ASSERT_TRUE(glass);
    int lead = 0, colour = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const BYTE* p = ArtPixel(glass, x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                ++lead;
            else if (p[0] == 40 && p[1] == 90 && p[2] == 160)
                ++colour;
        }
    EXPECT_EQ(lead + colour, 64 * 48);
    EXPECT_GT(lead, 0);
    EXPECT_GT(colour, lead);

    // Narrower than 3 pixels: no seeds, nothing claimed, all black (not what the buffer held).
    CDIBPtr narrow = FlatArt24(2, 30, 200, 200, 200);
    const CDIBPtr none = RunFilter<CStainedGlass>(narrow, CStainedGlassParams{});
    ASSERT_TRUE(none);
    EXPECT_EQ(GetStainedGlassGeometry(2, 30, CStainedGlassParams{}).seeds, 0);
    for (int y = 0; y < 30; ++y)
        EXPECT_EQ(std::memcmp(ArtPixel(none, 0, y), "\0\0\0\0\0\0", 6), 0) << y;

    CDIBPtr noisy = Factory().GetDIB(50, 40, 24);
    FillRandom(noisy, 8);
    EXPECT_TRUE(SameArtPixels(RunFilter<CStainedGlass>(noisy, CStainedGlassParams{}),
                              RunFilter<CStainedGlass>(noisy, CStainedGlassParams{})));
    for (int size : {-100, 0, 1000, 1 << 30}) {
        CStainedGlassParams odd;
        odd.CellSize = size;
        EXPECT_TRUE(RunFilter<CStainedGlass>(noisy, odd)) << size;
    }
    CStainedGlassParams stop;
    stop.progress = [](void*, int, int) { return 0; };
    EXPECT_FALSE(RunFilter<CStainedGlass>(noisy, stop));
}

TEST_F(ImagingTest, DiffuseGlow)
{
    struct Case {
        int w, h, amount, radius;
    };
    const Case cases[] = {
        {2000, 3000, 15, 60}, {40, 30, 0, 1}, {1500, 1600, 100, 240}, {40, 30, -50, 1}, {40, 30, 1 << 30, 240}};
    for (const Case& c : cases) {
        struct Probe : CDiffuseGlow {
            int Radius(const CDIBPtr& source, const CDiffuseGlowParams& p)
            {
                m_currentSource = source;
                return GetBlurRadius(p);
            }
        } probe;
        CDiffuseGlowParams params;
        params.Amount = c.amount;
        const CDIBPtr header = Factory().GetDIB(c.w, c.h, 24);
        ASSERT_TRUE(header);
        EXPECT_EQ(probe.Radius(header, params), c.radius) << c.w << "x" << c.h << " at " << c.amount;
    }
    EXPECT_TRUE(SameArtPixels(RunFilter<CDiffuseGlow>(FlatArt24(20, 20, 0, 0, 0), CDiffuseGlowParams{}),
                              FlatArt24(20, 20, 0, 0, 0)));
    EXPECT_TRUE(SameArtPixels(RunFilter<CDiffuseGlow>(FlatArt24(20, 20, 255, 255, 255), CDiffuseGlowParams{}),
                              FlatArt24(20, 20, 255, 255, 255)));
    CDIBPtr noisy = Factory().GetDIB(48, 40, 24);
    FillRandom(noisy, 21);
    const CDIBPtr glow = RunFilter<CDiffuseGlow>(noisy, CDiffuseGlowParams{});
    ASSERT_TRUE(glow);
    bool brighter = false;
    for (int y = 0; y < 40; ++y)
        for (int i = 0; i < 48 * 3; ++i) {
            ASSERT_GE(glow->GetScanLine(y)[i], noisy->GetScanLine(y)[i]);
            brighter = brighter || glow->GetScanLine(y)[i] > noisy->GetScanLine(y)[i];
        }
    EXPECT_TRUE(brighter);
    CDiffuseGlowParams stop;
    stop.progress = [](void*, int, int) { return 0; };
    EXPECT_FALSE(RunFilter<CDiffuseGlow>(noisy, stop));
}

// The glow is the integer-tent blur laid over the picture by the screen mode of the layer blend,
// byte for byte, on rows whose sample count is no multiple of sixteen.
TEST_F(ImagingTest, DiffuseGlowIsTheScreenOfItsBlur)
{
    CDIBPtr noisy = Factory().GetDIB(53, 37, 24);
    FillRandom(noisy, 5);
    for (int amount : {15, 60, 100}) {
        CDiffuseGlowParams params;
        params.Amount = amount;
        const CDIBPtr glow = RunFilter<CDiffuseGlow>(noisy, params);
        ASSERT_TRUE(glow) << amount;

        CGaussianBlurParams blurParams;
        blurParams.Radius = static_cast<float>(std::max(1, static_cast<int>(amount * 0.01 * (37 * 0.2))));
        blurParams.IntegerKernel = 1;
        CGaussianBlur blur;
        CDIBPtr blurred;
        ASSERT_TRUE(blur.Apply(blurred, noisy, blurParams)) << amount;
        LayerBlendParams screen;
        screen.Mode = 1;
        screen.Opacity = 100;
        const CDIBPtr expected = CompositeDIB(noisy, CDIBPtr(), blurred, CDIBPtr(), &screen, nullptr, nullptr);
        ASSERT_TRUE(expected);
        EXPECT_TRUE(SameArtPixels(glow, expected)) << amount;
    }
}
