// The airbrush's colour dabs along a stroke beside libmypaint's mypaint_surface_draw_dab: the same
// dab size, soft edge and spacing on surfaces of the same size, at nibs of 5, 50 and 500 pixels.
// Our soft edge is a disc of the nib blurred by the feather; libmypaint's dab has the disc and the
// feather as its radius and the disc's share of it as its hardness.
// Once, after the timed runs, one stroke of each side on a fresh white surface is checked (see
// CompareStrokes).

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "edit/drawing/CAirBrushTool.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <libmypaint/mypaint-fixed-tiled-surface.h>
#include <libmypaint/mypaint-surface.h>
#include <libmypaint/mypaint-tiled-surface.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kDabsPerStroke = 64;

struct Surface {
    int width = 0, height = 0;
};

Surface SurfaceSize()
{
    return orquil::bench::FullSize() ? Surface{4000, 3000} : Surface{1200, 900};
}

int FeatherOf(int nib)
{
    return nib / 4;
}

/// The stroke's dab centres: every spacing pixels along the middle row, wrapping at the far side.
std::vector<POINT> StrokeDabs(int nib, Surface surface)
{
    const int spacing = CAirBrushTool::DabSpacing(nib);
    const int reach = nib / 2 + FeatherOf(nib);
    const int run = std::max(1, surface.width - 2 * reach);
    std::vector<POINT> dabs;
    for (int i = 0; i < kDabsPerStroke; ++i)
        dabs.push_back(POINT{reach + (i * spacing) % run, surface.height / 2 + (i % 7) - 3});
    return dabs;
}

/// Our painter over a white surface, with the benchmark's colour, nib and feather.
struct OurStroke {
    CDIBPtr working;
    AirbrushDabPainter painter;
    AirbrushDabSettings settings;

    OurStroke(int nib, Surface surface)
    {
        if (!CDIBFactory::Acquire())
            CDIBFactory::CreateInstance();
        working = CDIBFactory::Acquire()->GetDIB(surface.width, surface.height, 24);
        std::memset(working->GetBits(), 0xFF, working->GetImageSize());
        painter.Reset(working, CDIBPtr(), CDIBPtr(), CDIBPtr(), CDIBPtr());
        settings.nib = nib;
        settings.feather = FeatherOf(nib);
        settings.effect = 0;
        settings.colour = RGB(40, 90, 200);
    }
};

/// libmypaint's surface with its dab for the same nib and feather.
struct MyPaintStroke {
    MyPaintFixedTiledSurface* fixed;
    MyPaintSurface* target;
    float radius;
    float hardness;

    MyPaintStroke(int nib, Surface surface)
        : fixed(mypaint_fixed_tiled_surface_new(surface.width, surface.height)),
          target(reinterpret_cast<MyPaintSurface*>(fixed)), radius(nib / 2.0f + FeatherOf(nib)),
          hardness((nib / 2.0f) / radius)
    {
    }
    ~MyPaintStroke() { mypaint_surface_unref(target); }
    MyPaintStroke(const MyPaintStroke&) = delete;
    MyPaintStroke& operator=(const MyPaintStroke&) = delete;

    /// One dab centred on the pixel's middle, where our tip has its centre.
    bool DrawOne(POINT p)
    {
        return mypaint_surface_draw_dab(target, p.x + 0.5f, p.y + 0.5f, radius, 40 / 255.0f, 90 / 255.0f, 200 / 255.0f,
                                        1.0f, hardness, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f) != 0;
    }

    void Draw(const std::vector<POINT>& dabs)
    {
        // The dabs are drawn into the tiles when the atomic block ends.
        mypaint_surface_begin_atomic(target);
        for (const POINT& p : dabs)
            benchmark::DoNotOptimize(DrawOne(p));
        MyPaintRectangle roi{};
        mypaint_surface_end_atomic(target, &roi);
    }
};

/// libmypaint's surface at a point over white, as 8-bit red, green and blue (its tiles hold
/// premultiplied 15-bit samples).
void MyPaintPixel(MyPaintStroke& stroke, POINT p, std::vector<std::uint8_t>& rgb)
{
    constexpr int kTile = MYPAINT_TILE_SIZE;
    constexpr int kOne = 1 << 15;
    MyPaintTileRequest request;
    mypaint_tile_request_init(&request, 0, p.x / kTile, p.y / kTile, TRUE);
    auto* tiled = reinterpret_cast<MyPaintTiledSurface*>(stroke.fixed);
    mypaint_tiled_surface_tile_request_start(tiled, &request);
    for (int c = 0; c < 3; ++c) {
        int value = 255;
        if (request.buffer) {
            const std::uint16_t* pixel = request.buffer + 4 * ((p.y % kTile) * kTile + p.x % kTile);
            value = std::min(255, ((pixel[c] + kOne - pixel[3]) * 255 + kOne / 2) / kOne);
        }
        rgb.push_back(static_cast<std::uint8_t>(value));
    }
    mypaint_tiled_surface_tile_request_end(tiled, &request);
}

/// The paint a side laid over the band of rows from top to bottom: the mean fall of red from white.
double OurPaint(const CDIBPtr& working, int top, int bottom)
{
    double fall = 0;
    const int width = working->GetWidth();
    for (int y = top; y < bottom; ++y) {
        const BYTE* row = working->GetScanLine(working->GetHeight() - 1 - y);
        for (int x = 0; x < width; ++x)
            fall += 255 - row[3 * x + 2];
    }
    return fall / (static_cast<double>(width) * (bottom - top));
}

double MyPaintPaint(MyPaintStroke& stroke, Surface surface, int top, int bottom)
{
    constexpr int kTile = MYPAINT_TILE_SIZE;
    constexpr int kOne = 1 << 15;
    auto* tiled = reinterpret_cast<MyPaintTiledSurface*>(stroke.fixed);
    double fall = 0;
    for (int ty = top / kTile; ty * kTile < bottom; ++ty)
        for (int tx = 0; tx * kTile < surface.width; ++tx) {
            MyPaintTileRequest request;
            mypaint_tile_request_init(&request, 0, tx, ty, TRUE);
            mypaint_tiled_surface_tile_request_start(tiled, &request);
            for (int y = std::max(top, ty * kTile); request.buffer && y < std::min(bottom, (ty + 1) * kTile); ++y)
                for (int x = tx * kTile; x < std::min(surface.width, (tx + 1) * kTile); ++x) {
                    const std::uint16_t* pixel = request.buffer + 4 * ((y - ty * kTile) * kTile + (x - tx * kTile));
                    fall += 255 - std::min(255, ((pixel[0] + kOne - pixel[3]) * 255 + kOne / 2) / kOne);
                }
            mypaint_tiled_surface_tile_request_end(tiled, &request);
        }
    return fall / (static_cast<double>(surface.width) * (bottom - top));
}

/// One stroke of each side on fresh white surfaces: every dab drawn, the stroke's colour at every
/// dab's centre, and the paint over the stroke's band within 30 %. The soft edges are not held
/// pixel by pixel: libmypaint lays each dab over the last, so its edges build up where the dabs
/// overlap (about a quarter more paint), and falls off by the square of the distance, while our
/// stroke keeps each pixel at its strongest dab of a blurred disc; both sides still touch the same
/// square of pixels a dab.
std::string CompareStrokes(int nib)
{
    const Surface surface = SurfaceSize();
    const std::vector<POINT> dabs = StrokeDabs(nib, surface);
    OurStroke ours(nib, surface);
    MyPaintStroke theirs(nib, surface);
    int oursDrawn = 0, theirsDrawn = 0;
    mypaint_surface_begin_atomic(theirs.target);
    for (const POINT& p : dabs) {
        oursDrawn += ours.painter.Dab(p, ours.settings, nullptr) ? 1 : 0;
        theirsDrawn += theirs.DrawOne(p) ? 1 : 0;
    }
    MyPaintRectangle roi{};
    mypaint_surface_end_atomic(theirs.target, &roi);
    std::string difference = orquil::bench::CompareCounts("dabs drawn", oursDrawn, theirsDrawn);
    if (!difference.empty())
        return difference;
    std::vector<std::uint8_t> a, b;
    for (const POINT& p : dabs) {
        const BYTE* pixel = ours.working->GetScanLine(surface.height - 1 - p.y) + 3 * p.x;
        a.insert(a.end(), {pixel[2], pixel[1], pixel[0]});
        MyPaintPixel(theirs, p, b);
    }
    difference = orquil::bench::ComparePictures("the stroke's colour at the dabs' centres",
                                                orquil::bench::MeasurePixels(a.data(), b.data(), a.size()), 3, 45);
    if (!difference.empty())
        return difference;
    const int reach = nib / 2 + FeatherOf(nib) + 1;
    const int top = std::max(0, surface.height / 2 - 3 - reach);
    const int bottom = std::min(surface.height, surface.height / 2 + 4 + reach);
    return orquil::bench::CompareMeans("the paint over the stroke's band", OurPaint(ours.working, top, bottom),
                                       MyPaintPaint(theirs, surface, top, bottom), 0.3);
}

void DabsOurs(benchmark::State& state)
{
    const int nib = static_cast<int>(state.range(0));
    const Surface surface = SurfaceSize();
    OurStroke stroke(nib, surface);
    const std::vector<POINT> dabs = StrokeDabs(nib, surface);
    for (auto _ : state)
        for (const POINT& p : dabs)
            benchmark::DoNotOptimize(stroke.painter.Dab(p, stroke.settings, nullptr));
    state.SetItemsProcessed(state.iterations() * kDabsPerStroke);
}

void DabsMyPaint(benchmark::State& state)
{
    const int nib = static_cast<int>(state.range(0));
    const Surface surface = SurfaceSize();
    MyPaintStroke stroke(nib, surface);
    const std::vector<POINT> dabs = StrokeDabs(nib, surface);
    for (auto _ : state)
        stroke.Draw(dabs);
    state.SetItemsProcessed(state.iterations() * kDabsPerStroke);
    orquil::bench::SidesAgree(state, CompareStrokes(nib));
}

} // namespace

BENCHMARK(DabsOurs)->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(DabsMyPaint)->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond)->UseRealTime();

ORQUIL_BENCH_RATIO("airbrush_dabs_nib5_vs_mypaint", "DabsOurs/5", "DabsMyPaint/5", Wall);
ORQUIL_BENCH_RATIO("airbrush_dabs_nib50_vs_mypaint", "DabsOurs/50", "DabsMyPaint/50", Wall);
ORQUIL_BENCH_RATIO("airbrush_dabs_nib500_vs_mypaint", "DabsOurs/500", "DabsMyPaint/500", Wall);
