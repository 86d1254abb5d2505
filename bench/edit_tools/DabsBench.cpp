// The airbrush's colour dabs along a stroke beside libmypaint's mypaint_surface_draw_dab: the same
// dab size, soft edge and spacing on surfaces of the same size, at nibs of 5, 50 and 500 pixels.
// Our soft edge is a disc of the nib blurred by the feather; libmypaint's dab has the disc and the
// feather as its radius and the disc's share of it as its hardness.

#include "bench/support/BenchRatios.h"
#include "edit/drawing/CAirBrushTool.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <libmypaint/mypaint-fixed-tiled-surface.h>
#include <libmypaint/mypaint-surface.h>

#include <cstring>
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

void DabsOurs(benchmark::State& state)
{
    const int nib = static_cast<int>(state.range(0));
    const Surface surface = SurfaceSize();
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    CDIBPtr working = CDIBFactory::Acquire()->GetDIB(surface.width, surface.height, 24);
    std::memset(working->GetBits(), 0xFF, working->GetImageSize());
    AirbrushDabPainter painter;
    painter.Reset(working, CDIBPtr(), CDIBPtr(), CDIBPtr(), CDIBPtr());
    AirbrushDabSettings settings;
    settings.nib = nib;
    settings.feather = FeatherOf(nib);
    settings.effect = 0;
    settings.colour = RGB(40, 90, 200);
    const std::vector<POINT> dabs = StrokeDabs(nib, surface);
    for (auto _ : state)
        for (const POINT& p : dabs)
            benchmark::DoNotOptimize(painter.Dab(p, settings, nullptr));
    state.SetItemsProcessed(state.iterations() * kDabsPerStroke);
}

void DabsMyPaint(benchmark::State& state)
{
    const int nib = static_cast<int>(state.range(0));
    const Surface surface = SurfaceSize();
    MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(surface.width, surface.height);
    MyPaintSurface* target = reinterpret_cast<MyPaintSurface*>(fixed);
    const float radius = nib / 2.0f + FeatherOf(nib);
    const float hardness = (nib / 2.0f) / radius;
    const std::vector<POINT> dabs = StrokeDabs(nib, surface);
    for (auto _ : state) {
        // The dabs are drawn into the tiles when the atomic block ends.
        mypaint_surface_begin_atomic(target);
        for (const POINT& p : dabs)
            benchmark::DoNotOptimize(mypaint_surface_draw_dab(target, static_cast<float>(p.x), static_cast<float>(p.y),
                                                              radius, 40 / 255.0f, 90 / 255.0f, 200 / 255.0f, 1.0f,
                                                              hardness, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f));
        MyPaintRectangle roi{};
        mypaint_surface_end_atomic(target, &roi);
    }
    state.SetItemsProcessed(state.iterations() * kDabsPerStroke);
    mypaint_surface_unref(target);
}

} // namespace

BENCHMARK(DabsOurs)->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(DabsMyPaint)->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond)->UseRealTime();

ORQUIL_BENCH_RATIO("airbrush_dabs_nib5_vs_mypaint", "DabsOurs/5", "DabsMyPaint/5", Wall);
ORQUIL_BENCH_RATIO("airbrush_dabs_nib50_vs_mypaint", "DabsOurs/50", "DabsMyPaint/50", Wall);
ORQUIL_BENCH_RATIO("airbrush_dabs_nib500_vs_mypaint", "DabsOurs/500", "DabsMyPaint/500", Wall);
