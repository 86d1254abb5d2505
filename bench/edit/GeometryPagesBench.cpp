// The geometry pages' renders beside libvips on the same pixels: the rotate page's fine-angle
// turn (10 degrees, bicubic, corners filled) beside vips_similarity with a bicubic interpolator;
// the resize page's Lanczos render to half size beside vips_resize with the Lanczos kernel; one
// size estimate (a resample to half size and a JPEG written to a temporary file, then measured)
// beside vips_shrink plus vips_jpegsave_buffer at the same quality. 1200 x 800 (ORQUIL_BENCH_FULL=1:
// 6000 x 4000, 24 megapixels). After the table, "ratio NAME VALUE": our time over libvips's.
// Before the resize and the estimate are timed, the resized picture must have libvips's size and lie
// near its pixels, and the estimate must lie near the size of libvips's JPEG of the same half-size
// picture (box-averaged, as the estimate's filter 0 is, and handed over red first).

#include "bench/edit/PageBenchSupport.h"
#include "bench/support/BenchPictures.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/VipsRender.h"

#include "edit/pages/geometry/GeometryMath.h"
#include "edit/pages/geometry/ResizePage.h"
#include "edit/pages/geometry/RotatePages.h"
#include "edit/pages/geometry/SizeEstimate.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CImageFilter.h"
#include "imaging/CResample.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using orquil::bench::Render;

class Host : public IFilterCB {
public:
    int RequestPreview(int, int, int, int) override { return 1; }
    CDIBPtr* GetDisplayImage(CDIBPtr* out, int) override
    {
        *out = image;
        return out;
    }
    void SetSheetCapabilities(const std::uint32_t*, int, int) override {}
    CDIBPtr image;
};

struct Ground {
    CDIBPtr image;
    int width = 0, height = 0;
};

Ground& TheGround()
{
    static Ground ground = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
        VIPS_INIT("bench_edit_geometry");
        CDIBFactory::CreateInstance();
        Ground g;
        g.width = orquil::bench::FullSize() ? 6000 : 1200;
        g.height = orquil::bench::FullSize() ? 4000 : 800;
        g.image = CDIBFactory::Acquire()->GetDIB(g.width, g.height, 24);
        for (int y = 0; y < g.height; ++y) {
            BYTE* row = g.image->GetScanLine(y);
            for (int x = 0; x < 3 * g.width; ++x)
                row[x] = static_cast<BYTE>((x * 7 + y * 13) ^ (x >> 4));
        }
        return g;
    }();
    return ground;
}

/// The picture as a libvips image over a packed copy of its rows (the buffer pads rows to 4 bytes).
VipsImage* Wrap(const Ground& g, std::vector<BYTE>& packed)
{
    packed.resize(static_cast<std::size_t>(g.width) * 3 * g.height);
    for (int y = 0; y < g.height; ++y)
        std::memcpy(packed.data() + static_cast<std::size_t>(y) * 3 * g.width, g.image->GetScanLine(y),
                    static_cast<std::size_t>(g.width) * 3);
    return vips_image_new_from_memory(packed.data(), packed.size(), g.width, g.height, 3, VIPS_FORMAT_UCHAR);
}

/// libvips's turn of the picture by ten degrees with bicubic taps (consumed); null when it failed.
VipsImage* VipsTurned(VipsImage* in, VipsInterpolate* bicubic)
{
    VipsImage* out = nullptr;
    if (vips_similarity(in, &out, "angle", 10.0, "interpolate", bicubic, nullptr) != 0)
        out = nullptr;
    g_object_unref(in);
    return out;
}

// Both turn the picture by ten degrees onto its bounding box with bicubic taps, each rounding the box
// and filling the corners its own way (and libvips handed the rows as they lie turns them the other
// way round): the sizes agree within a pixel and the mean colour of the middle, which the picture
// covers on both, within 3 %.
constexpr double kTurnMeanShare = 0.03;

std::string RotationDifference(const CDIBPtr& ours, Ground& g)
{
    if (!ours.IsValid() || ours->GetBitCount() != 24)
        return "the sides differ: ours made no 24-bit turned picture";
    std::vector<BYTE> packed;
    VipsInterpolate* bicubic = vips_interpolate_new("bicubic");
    VipsImage* theirs = VipsTurned(Wrap(g, packed), bicubic);
    g_object_unref(bicubic);
    if (!theirs)
        return "libvips failed";
    const int width = vips_image_get_width(theirs), height = vips_image_get_height(theirs);
    double theirMean = 0;
    VipsImage* middle = nullptr;
    const bool measured =
        vips_extract_area(theirs, &middle, width / 4, height / 4, width / 2, height / 2, nullptr) == 0 &&
        vips_avg(middle, &theirMean, nullptr) == 0;
    if (middle)
        g_object_unref(middle);
    g_object_unref(theirs);
    if (!measured)
        return "libvips failed";
    // Within a pixel either way counts as the same box.
    const auto near = [](int mine, int other) { return std::abs(mine - other) <= 1 ? mine : other; };
    std::string difference =
        orquil::bench::CompareSizes("the turned picture", ours->GetWidth(), ours->GetHeight(),
                                    near(ours->GetWidth(), width), near(ours->GetHeight(), height));
    if (!difference.empty())
        return difference;
    const int w = ours->GetWidth(), h = ours->GetHeight();
    double sum = 0;
    for (int y = h / 4; y < h / 4 + h / 2; ++y) {
        const BYTE* row = ours->GetScanLine(y);
        for (int x = 3 * (w / 4); x < 3 * (w / 4 + w / 2); ++x)
            sum += row[x];
    }
    const double mine = sum / (3.0 * (w / 2) * (h / 2));
    return orquil::bench::CompareMeans("the turned picture's mean", mine, theirMean, kTurnMeanShare);
}

void RotatePageFineAngle(benchmark::State& state)
{
    Ground& g = TheGround();
    Host host;
    host.image = g.image;
    CRotateAngleDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    page.SetCropMode(false);
    page.SetFineTenths(100);
    if (!orquil::bench::SidesAgree(state, RotationDifference(orquil::bench::RenderPageOnce(page, g.image, 2), g)))
        return;
    orquil::bench::RenderPageLoop(state, page, g.image, 2);
}

void VipsSimilarity(benchmark::State& state)
{
    Ground& g = TheGround();
    std::vector<BYTE> packed;
    VipsInterpolate* bicubic = vips_interpolate_new("bicubic");
    for (auto _ : state) {
        VipsImage* in = Wrap(g, packed);
        VipsImage* out = nullptr;
        if (vips_similarity(in, &out, "angle", 10.0, "interpolate", bicubic, nullptr) == 0)
            Render(out);
        g_object_unref(in);
    }
    g_object_unref(bicubic);
}

/// libvips's Lanczos-3 to half size of the image (consumed); null when it failed.
VipsImage* VipsLanczosHalf(VipsImage* in)
{
    VipsImage* out = nullptr;
    if (vips_resize(in, &out, 0.5, "kernel", VIPS_KERNEL_LANCZOS3, nullptr) != 0)
        out = nullptr;
    g_object_unref(in);
    return out;
}

void ResizePageLanczos(benchmark::State& state)
{
    Ground& g = TheGround();
    Host host;
    host.image = g.image;
    CResizeDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    page.SelectMethod(5);
    page.EditChanged(CResizeDlg::PixelWidth, orquil::geometry::FormatInt(g.width / 2));
    // Both are Lanczos-3 to half size; they place and normalise their taps their own ways, which the
    // picture's fine pattern (it repeats every few bytes) shows as small steps (6 at most, 49.6 dB
    // measured).
    std::vector<BYTE> packed;
    if (!orquil::bench::SidesAgree(state, orquil::bench::CompareToVipsRows("the half-size picture",
                                                             orquil::bench::RenderPageOnce(page, g.image, 2),
                                                             VipsLanczosHalf(Wrap(g, packed)), 2, 8, 45)))
        return;
    orquil::bench::RenderPageLoop(state, page, g.image, 2);
}

void VipsResizeLanczos(benchmark::State& state)
{
    Ground& g = TheGround();
    std::vector<BYTE> packed;
    for (auto _ : state)
        Render(VipsLanczosHalf(Wrap(g, packed)));
}

/// The picture top-down with red first, as libvips takes colour for its JPEG (the estimate writes
/// the buffer's blue-first rows as such; handed them as they lie, libvips would code other colours).
std::vector<BYTE> TopDownRgb(const Ground& g)
{
    std::vector<BYTE> rgb(static_cast<std::size_t>(g.width) * 3 * g.height);
    for (int y = 0; y < g.height; ++y) {
        const BYTE* row = g.image->GetScanLine(g.height - 1 - y);
        BYTE* out = rgb.data() + static_cast<std::size_t>(y) * 3 * g.width;
        for (int x = 0; x < g.width; ++x) {
            out[3 * x] = row[3 * x + 2];
            out[3 * x + 1] = row[3 * x + 1];
            out[3 * x + 2] = row[3 * x];
        }
    }
    return rgb;
}

/// The bytes of libvips's JPEG at quality 75 of the picture box-averaged to half size (the estimate's
/// filter 0 is the box); 0 when it failed.
std::size_t VipsHalfJpegBytes(const Ground& g, std::vector<BYTE>& rgb)
{
    VipsImage* in = vips_image_new_from_memory(rgb.data(), rgb.size(), g.width, g.height, 3, VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    std::size_t bytes = 0;
    if (vips_shrink(in, &out, 2.0, 2.0, nullptr) == 0) {
        void* buffer = nullptr;
        if (vips_jpegsave_buffer(out, &buffer, &bytes, "Q", 75, nullptr) == 0)
            g_free(buffer);
        else
            bytes = 0;
        g_object_unref(out);
    }
    g_object_unref(in);
    return bytes;
}

void SizeEstimate(benchmark::State& state)
{
    Ground& g = TheGround();
    {
        // Two JPEG writers of the same half-size picture at the same quality: their tables and
        // markers differ, so the sizes are held within a tenth of each other, not to the byte.
        const auto ours = orquil::geometry::EstimateResizedFileSize(g.image, SIZE{g.width / 2, g.height / 2}, 0,
                                                                    orquil::geometry::kJpegFormatCode);
        std::vector<BYTE> rgb = TopDownRgb(g);
        const double reference = static_cast<double>(VipsHalfJpegBytes(g, rgb));
        const double apart = ours && reference > 0 ? std::abs(static_cast<double>(*ours) / reference - 1) : 1;
        if (!orquil::bench::SidesAgree(state, apart <= 0.10 ? std::string()
                                                            : "the sides differ: the estimate of " +
                                                                  std::to_string(ours ? *ours : 0) + " bytes lies more than a tenth from libvips's JPEG of " +
                                                                  std::to_string(static_cast<long long>(reference))))
            return;
    }
    for (auto _ : state) {
        // The page's estimate: the resample to half size with its JPEG written and measured.
        const auto size = orquil::geometry::EstimateResizedFileSize(g.image, SIZE{g.width / 2, g.height / 2}, 0,
                                                                    orquil::geometry::kJpegFormatCode);
        if (!size) {
            state.SkipWithError("the estimate failed");
            return;
        }
        benchmark::DoNotOptimize(*size);
    }
}

void VipsResizeJpegBuffer(benchmark::State& state)
{
    Ground& g = TheGround();
    std::vector<BYTE> rgb = TopDownRgb(g);
    for (auto _ : state)
        benchmark::DoNotOptimize(VipsHalfJpegBytes(g, rgb));
}

} // namespace

BENCHMARK(RotatePageFineAngle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VipsSimilarity)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ResizePageLanczos)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VipsResizeLanczos)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SizeEstimate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VipsResizeJpegBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("rotate-page-fine-angle-vs-vips-similarity", "RotatePageFineAngle", "VipsSimilarity", Wall);
ORQUIL_BENCH_RATIO("resize-page-lanczos-vs-vips-resize", "ResizePageLanczos", "VipsResizeLanczos", Wall);
ORQUIL_BENCH_RATIO("size-estimate-vs-vips-resize-jpegsave", "SizeEstimate", "VipsResizeJpegBuffer", Wall);
