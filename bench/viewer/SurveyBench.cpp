// The survey window's reduction of a camera-sized page (24 MP with ORQUIL_BENCH_FULL=1, 3 MP by
// default) to its 200-pixel window, beside libvips's thumbnail of the same pixels in memory.

#include "bench/support/BenchPictures.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/VipsRender.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CImageFilter.h"
#include "imaging/CResample.h"

#include <vips/vips.h>

#include <cstring>

namespace {

using orquil::bench::Render;

constexpr int kWindow = 200;

CDIBPtr& Page()
{
    static CDIBPtr page = [] {
        VIPS_INIT("bench_survey");
        CDIBFactory::CreateInstance();
        const bool full = orquil::bench::FullSize();
        const int width = full ? 6000 : 2000;
        const int height = full ? 4000 : 1500;
        CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
        // Smooth ramps: any good reduction filter gives the same window of them, so the sides can
        // be checked against each other.
        for (int y = 0; y < height; ++y) {
            BYTE* row = dib->GetScanLine(y);
            for (int x = 0; x < width; ++x) {
                row[3 * x] = static_cast<BYTE>(255 * x / width);
                row[3 * x + 1] = static_cast<BYTE>(255 * y / height);
                row[3 * x + 2] = static_cast<BYTE>(255 * (x + y) / (width + height));
            }
        }
        return dib;
    }();
    return page;
}

SIZE Target(const CDIB& page)
{
    const double scale =
        std::min(static_cast<double>(kWindow) / page.GetWidth(), static_cast<double>(kWindow) / page.GetHeight());
    return SIZE{static_cast<LONG>(page.GetWidth() * scale), static_cast<LONG>(page.GetHeight() * scale)};
}

/// The window ours made, kept from the first reduction for the check of the other side.
CDIBPtr& OursWindow()
{
    static CDIBPtr window;
    return window;
}

void SurveyReduction(benchmark::State& state)
{
    const CDIBPtr& page = Page();
    const SIZE target = Target(*page.IsValid());
    for (auto _ : state) {
        CResample resample;
        CResampleParams params;
        params.targetSize = target;
        params.filterId = 5;
        CDIBPtr output;
        CDIBPtr result = resample.Apply(output, page, params);
        benchmark::DoNotOptimize(result.IsValid());
        if (!OursWindow().IsValid())
            OursWindow() = result;
    }
}

void VipsThumbnail(benchmark::State& state)
{
    const CDIB& page = *Page().IsValid();
    const SIZE target = Target(page);
    for (auto _ : state) {
        VipsImage* in = vips_image_new_from_memory(page.GetBits(), page.GetImageSize(), page.GetWidth(),
                                                   page.GetHeight(), 3, VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        if (vips_thumbnail_image(in, &out, target.cx, "height", target.cy, nullptr) == 0)
            Render(out);
        g_object_unref(in);
    }
    // Once: the same window of the same ramps, but for the filters' edges.
    VipsImage* in = vips_image_new_from_memory(page.GetBits(), page.GetImageSize(), page.GetWidth(), page.GetHeight(),
                                               3, VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    vips_thumbnail_image(in, &out, target.cx, "height", target.cy, nullptr);
    g_object_unref(in);
    orquil::bench::SidesAgree(state, orquil::bench::CompareToVipsRows("the survey window", OursWindow(), out, 2, 6, 38.0));
}

} // namespace

BENCHMARK(SurveyReduction)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VipsThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("survey_vs_vips_thumbnail", "SurveyReduction", "VipsThumbnail", Wall);
