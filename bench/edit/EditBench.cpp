// The edit session's preview of a large picture at fit (both passes, an identity tool, a selection
// composite) beside libvips's resize and if-then-else over the same mask; the feathered selection
// at a quarter of the diagonal beside vips_gaussblur at several radii, checked first to lie within
// the stated tolerance of libvips's mask; the selection mask as text
// beside zlib level 1 on the raw mask.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/VipsRender.h"
#include "edit/CEditMgr.h"
#include "edit/IEditImageView.h"
#include "edit/IEditTimerWindow.h"
#include "edit/SelectionMaskText.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <vips/vips.h>
#include <zlib.h>

#include <cstring>
#include <vector>

namespace {

using orquil::bench::Render;

// The picture and selection mask that both sides of each comparison read, so that our code and
// libvips are timed on the same pixels.
struct Ground {
    int width = 0, height = 0;
    CDIBPtr image;
    CDIBPtr mask;
};

Ground& TheGround()
{
    // Built on the first call and kept for the whole run. Each benchmark calls TheGround() before
    // it touches a CDIB or libvips, because this initialiser is also what starts libvips and
    // creates the CDIB factory. The call comes before the timed loops, so the setup is not
    // measured.
    static Ground ground = [] {
        VIPS_INIT("bench_edit");
        CDIBFactory::CreateInstance();
        Ground g;
        // Both widths are multiples of 4, which Wrap relies on: a row takes 1800 or 18000 bytes in
        // colour and 600 or 6000 in grey, so none is padded. A width of 602 would give 1806 bytes
        // of colour and break that.
        g.width = orquil::bench::FullSize() ? 6000 : 600;
        g.height = orquil::bench::FullSize() ? 4000 : 400;
        auto factory = CDIBFactory::Acquire();
        g.image = factory->GetDIB(g.width, g.height, 24);
        BYTE* bits = g.image->GetBits();
        for (std::size_t i = 0; i < g.image->GetImageSize(); ++i)
            bits[i] = static_cast<BYTE>((i * 7) ^ (i >> 9));
        g.mask = factory->GetGreyDIB(g.width, g.height);
        // An ellipse-like selection: a few long runs per row.
        for (int y = 0; y < g.height; ++y) {
            BYTE* row = g.mask->GetBits() + static_cast<std::size_t>(y) * g.mask->GetStride();
            // At 600 x 400 the middle row (y = 200) gets half = 240 and selects x from 61 to 539;
            // the top row gets half = 120 and selects 181 to 419. Each row is thus one run of 255
            // between two runs of 0.
            const int half = static_cast<int>(g.width * 0.4 * (1.0 - std::abs(y - g.height / 2.0) / g.height));
            for (int x = 0; x < g.width; ++x)
                row[x] = std::abs(x - g.width / 2) < half ? 255 : 0;
        }
        return g;
    }();
    return ground;
}

// Ignores timer requests, so no tick arrives by itself. The preview benchmark calls OnTimer by
// hand instead, which keeps the rendering inside the timed loop.
class NoTimers : public IEditTimerWindow {
public:
    void SetTimer(int, int) override {}
    void KillTimer(int) override {}
};

// A view without a window that only stores what the session hands it. The preview benchmark reads
// the session's result from the public field secondary.
class FitView : public IEditImageView {
public:
    void SetImage(const CDIBPtr& value) override { image = value; }
    CDIBPtr GetImage() const override { return image; }
    void SetSecondaryImage(const CDIBPtr& value) override { secondary = value; }
    CDIBPtr GetSecondaryImage() const override { return secondary; }
    // A zoom of 1/4 turns 600 x 400 into 150 x 100. It has to stay equal to the 0.25 given to
    // vips_resize, or the two sides would make previews of different sizes.
    void GetZoom(int& n, int& d) const override
    {
        n = 1;
        d = 4;
    }
    // Dereferences image, so an image must have been set before the session asks for this
    // rectangle.
    RECT GetVisibleImageRect() const override { return image->GetRect(); }
    bool HasWindow() const override { return true; }
    void SetPreviewPlacement(const RECT&) override {}
    void Repaint() override {}
    CDIBPtr image, secondary;
};

// A filter that hands back a copy of its source, so the preview's time is that of scaling,
// compositing and copying rather than of filter arithmetic.
class IdentitySheet : public IFilterBase {
public:
    std::u16string GetKey() const override { return u"COLOR"; }
    void GetCapabilities(SheetCaps& caps) override
    {
        caps.a = 6;
        caps.b = 0x80 | 0x4 | 0x2;
    }
    std::u16string GetPageTitle() const override { return u"Identity"; }
    std::u16string GetParameterText() const override { return {}; }
    int HasChanges(int) override { return 1; }
    CDIBPtr RenderFilteredImage(const CDIBPtr& source, const CDIBPtr&, const RECT&, int, int,
                                const SheetRenderProgress&, SheetRenderRequest&) override
    {
        return CDIBFactory::Acquire()->CopyDIB(source);
    }
};

// Declared ahead because PreviewDifference uses it before its definition.
VipsImage* Wrap(const CDIBPtr& dib, int bands);

// Both make the quarter-size preview of the picture through its selection (an identity filter on
// ours); they scale each their own way, so the preview is held to libvips's by size (within a pixel
// of rounding) and mean colour.
constexpr double kPreviewMeanShare = 0.03;

// Returns an empty string when the previews agree and otherwise the reason they do not, which is
// the form SidesAgree takes.
std::string PreviewDifference(const CDIBPtr& ours, Ground& ground)
{
    // The summing loop below reads three bytes per pixel, so any other depth has to be turned away
    // first.
    if (!ours.IsValid() || ours->GetBitCount() != 24)
        return "the sides differ: ours made no 24-bit preview";
    VipsImage* in = Wrap(ground.image, 3);
    VipsImage* mask = Wrap(ground.mask, 1);
    VipsImage *small = nullptr, *smallMask = nullptr, *out = nullptr;
    double theirMean = 0;
    // The chain stops at the first failure and leaves the later images null. Both branches of the
    // if-then-else are the same picture because our filter is an identity. libvips computes
    // lazily, so it is vips_avg that makes the pixels be rendered.
    const bool made = vips_resize(in, &small, 0.25, nullptr) == 0 &&
                      vips_resize(mask, &smallMask, 0.25, nullptr) == 0 &&
                      vips_ifthenelse(smallMask, small, small, &out, "blend", TRUE, nullptr) == 0 &&
                      vips_avg(out, &theirMean, nullptr) == 0;
    // The size is read now because out is released just below.
    const int width = out ? vips_image_get_width(out) : 0, height = out ? vips_image_get_height(out) : 0;
    // Runs before the failure return, so whatever was created is released on either path; images
    // that were never made are null and skipped.
    for (VipsImage* image : {out, smallMask, small, mask, in})
        if (image)
            g_object_unref(image);
    if (!made)
        return "libvips failed";
    // Gives back our own size when the two lie within one pixel, so that CompareSizes sees them as
    // equal: 150 against 151 passes as 150, while 150 against 152 stays 152 and is reported.
    const auto near = [](int mine, int other) { return std::abs(mine - other) <= 1 ? mine : other; };
    std::string difference =
        orquil::bench::CompareSizes("the preview", ours->GetWidth(), ours->GetHeight(), near(ours->GetWidth(), width),
                                    near(ours->GetHeight(), height));
    if (!difference.empty())
        return difference;
    // Summing row by row over 3 * width bytes leaves out padding: a preview 150 wide has 450
    // sample bytes in a row of 452. The divisor counts all three channels, as vips_avg does over
    // its bands.
    double sum = 0;
    for (int y = 0; y < ours->GetHeight(); ++y) {
        const BYTE* row = ours->GetScanLine(y);
        for (int x = 0; x < 3 * ours->GetWidth(); ++x)
            sum += row[x];
    }
    const double mine = sum / (3.0 * ours->GetWidth() * ours->GetHeight());
    return orquil::bench::CompareMeans("the preview's mean", mine, theirMean, kPreviewMeanShare);
}

void PreviewBothPasses(benchmark::State& state)
{
    Ground& ground = TheGround();
    // The session is given pointers to timers and view, so both are declared before it and are
    // destroyed after it.
    NoTimers timers;
    FitView view;
    CEditMgr session;
    session.SetPump([] {});
    // The maker must be in place before OpenTool asks for a sheet. It ignores its arguments and
    // returns the identity sheet for any key.
    session.SetSheetMaker(
        [](const std::u16string&, int, int, int, CEditMgr&) { return std::make_unique<IdentitySheet>(); });
    session.Attach(&view, &timers, nullptr, 0);
    session.SetImage(ground.image, ground.mask, 0, 0);
    session.OpenTool(u"COLOR", -1, 0, 0);
    // One untimed round of request and tick fills view.secondary for the check. If the sides
    // differ, the function returns without timing anything.
    session.RequestPreview(1, 0, 0, 0);
    session.OnTimer(1);
    if (!orquil::bench::SidesAgree(state, PreviewDifference(view.secondary, ground)))
        return;
    for (auto _ : state) {
        session.RequestPreview(1, 0, 0, 0);
        // Stands in for the tick that NoTimers never delivers; each iteration needs both the
        // request and this call.
        session.OnTimer(1);
        benchmark::DoNotOptimize(view.secondary.IsValid());
    }
}

// libvips does not copy the buffer, so the CDIB must outlive the image and everything computed
// from it. The caller owns the returned reference and has to unref it.
VipsImage* Wrap(const CDIBPtr& dib, int bands)
{
    // Rows of the pixel buffer are padded to 4 bytes; the sizes here need no padding.
    return vips_image_new_from_memory(dib->GetBits(), dib->GetImageSize(), dib->GetWidth(), dib->GetHeight(), bands,
                                      VIPS_FORMAT_UCHAR);
}

void VipsResizeIfThenElse(benchmark::State& state)
{
    Ground& ground = TheGround();
    for (auto _ : state) {
        // Two passes as the session renders them: each resizes the picture and the mask and picks.
        for (int pass = 0; pass < 2; ++pass) {
            // Wrapped anew in each pass, so that every pass builds its own pipeline and pays for
            // resizing both the picture and the mask.
            VipsImage* in = Wrap(ground.image, 3);
            VipsImage* mask = Wrap(ground.mask, 1);
            VipsImage *small = nullptr, *smallMask = nullptr, *filtered = nullptr, *out = nullptr;
            if (vips_resize(in, &small, 0.25, nullptr) == 0 && vips_resize(mask, &smallMask, 0.25, nullptr) == 0 &&
                vips_copy(small, &filtered, nullptr) == 0 &&
                vips_ifthenelse(smallMask, filtered, small, &out, "blend", TRUE, nullptr) == 0) {
                std::size_t bytes = 0;
                // The calls above only describe the work; writing to memory makes libvips compute
                // every pixel. The buffer belongs to the caller and is freed with g_free.
                void* pixels = vips_image_write_to_memory(out, &bytes);
                benchmark::DoNotOptimize(pixels);
                g_free(pixels);
            }
            for (VipsImage* image : {out, filtered, smallMask, small, mask, in})
                if (image)
                    g_object_unref(image);
        }
    }
}

int QuarterDiagonal(const Ground& ground)
{
    return static_cast<int>(std::sqrt(double(ground.width) * ground.width + double(ground.height) * ground.height) / 4);
}

// Checks our feathered mask against libvips's blur once, then times ours. The benchmark argument
// is the feather percentage.
void FeatheredMask(benchmark::State& state)
{
    Ground& ground = TheGround();
    NoTimers timers;
    FitView view;
    CEditMgr session;
    session.Attach(&view, &timers, nullptr, 0);
    session.SetImage(ground.image, ground.mask, 0, 0);
    const int percent = static_cast<int>(state.range(0));
    {
        session.GetBlend().feather = percent;
        // The feather is set before this call, and the flag makes the session forget its cached
        // mask, so GetFeatheredMask works with the new percentage.
        session.SetImage(ground.image, ground.mask, 0, 0x10);
        const CDIBPtr ours = session.GetFeatheredMask();
        const double radius = session.FeatherRadiusFor(ground.width, ground.height);
        VipsImage* in = Wrap(ground.mask, 1);
        VipsImage* out = nullptr;
        std::vector<BYTE> theirs;
        // The radius becomes a sigma of a third, but at least 0.5: a radius of 30 gives 10, a
        // radius of 1 gives 0.5 instead of 0.33. VipsGaussBlur must use the same formula, or the
        // checked blur would not be the timed one.
        if (vips_gaussblur(in, &out, std::max(0.5, radius / 3), "precision", VIPS_PRECISION_INTEGER, nullptr) == 0) {
            std::size_t length = 0;
            void* bytes = vips_image_write_to_memory(out, &length);
            theirs.assign(static_cast<BYTE*>(bytes), static_cast<BYTE*>(bytes) + length);
            g_free(bytes);
            g_object_unref(out);
        }
        g_object_unref(in);
        // Only width bytes are taken from each row, so the samples line up with libvips's output,
        // which has no padding.
        std::vector<BYTE> mine;
        if (ours.IsValid())
            for (int y = 0; y < ours->GetHeight(); ++y)
                mine.insert(mine.end(), ours->GetBits() + std::size_t(y) * ours->GetStride(),
                            ours->GetBits() + std::size_t(y) * ours->GetStride() + ours->GetWidth());
        // Our feather and libvips's Gaussian of a third of the radius shape the edge apart: up to 25
        // levels, 47 dB at a small feather and 28 dB at a quarter of the diagonal (both sizes).
        std::string difference = orquil::bench::CompareCounts("mask samples", (long long)mine.size(), (long long)theirs.size());
        // The pixels are measured only when the counts match, because one length serves both
        // buffers. The limits of 32 levels and 26 dB leave a little room beyond the figures above.
        if (difference.empty())
            difference = orquil::bench::ComparePictures(
                "feathered mask", orquil::bench::MeasurePixels(mine.data(), theirs.data(), mine.size()), 32, 26);
        if (!orquil::bench::SidesAgree(state, difference))
            return;
    }
    for (auto _ : state) {
        // Repeats the steps of the check in the same order. Without dropping the cache, iterations
        // after the first would time a lookup instead of the feathering.
        session.GetBlend().feather = percent;
        session.SetImage(ground.image, ground.mask, 0, 0x10); // drops the cached feathered mask
        benchmark::DoNotOptimize(session.GetFeatheredMask().IsValid());
    }
    state.counters["radius"] = session.FeatherRadiusFor(ground.width, ground.height);
}

void VipsGaussBlur(benchmark::State& state)
{
    Ground& ground = TheGround();
    NoTimers timers;
    FitView view;
    CEditMgr session;
    // The session serves here only to turn the percentage into a radius, so that libvips blurs by
    // the radius our side uses. The feather has to be set before the radius is asked for.
    session.GetBlend().feather = static_cast<int>(state.range(0));
    const double radius = session.FeatherRadiusFor(ground.width, ground.height);
    for (auto _ : state) {
        VipsImage* in = Wrap(ground.mask, 1);
        VipsImage* out = nullptr;
        if (vips_gaussblur(in, &out, std::max(0.5, radius / 3), "precision", VIPS_PRECISION_INTEGER, nullptr) == 0)
            Render(out);
        g_object_unref(in);
    }
    state.counters["radius"] = radius;
    (void)QuarterDiagonal(ground);
}

// The two sides encode the same mask, each its own way: each must give it back byte for byte.
std::string MaskTextDifference(const CDIBPtr& mask)
{
    std::u16string text;
    CDIBPtr decoded;
    // If encoding fails, decoded stays invalid, so the one check below covers failures in both
    // directions.
    if (MaskToRleText(mask, text))
        decoded = RleTextToMask(text);
    if (!decoded.IsValid())
        return "the sides differ: the mask text gives no mask back";
    std::string difference = orquil::bench::CompareSizes("mask from its text", decoded->GetWidth(),
                                                         decoded->GetHeight(), mask->GetWidth(), mask->GetHeight());
    if (difference.empty())
        difference = orquil::bench::CompareBytes("mask from its text", decoded->GetBits(), decoded->GetImageSize(),
                                                 mask->GetBits(), mask->GetImageSize());
    if (!difference.empty())
        return difference;
    const uLong length = static_cast<uLong>(mask->GetImageSize());
    // compressBound gives the largest size zlib may need, so the output buffer cannot be too small
    // even for a mask that does not compress.
    std::vector<Bytef> packed(compressBound(length));
    // Goes in as the buffer's capacity and comes back as the compressed length; unpackedSize works
    // the same way for uncompress.
    uLongf packedSize = static_cast<uLongf>(packed.size());
    std::vector<Bytef> unpacked(length);
    uLongf unpackedSize = length;
    if (compress2(packed.data(), &packedSize, mask->GetBits(), length, 1) != Z_OK ||
        uncompress(unpacked.data(), &unpackedSize, packed.data(), packedSize) != Z_OK)
        return "zlib failed";
    // Compares unpackedSize, the length zlib reported, rather than the vector's size, so a short
    // result shows up as a difference.
    return orquil::bench::CompareBytes("mask from zlib", unpacked.data(), unpackedSize, mask->GetBits(),
                                       mask->GetImageSize());
}

void MaskText(benchmark::State& state)
{
    Ground& ground = TheGround();
    if (!orquil::bench::SidesAgree(state, MaskTextDifference(ground.mask)))
        return;
    std::u16string text;
    for (auto _ : state) {
        MaskToRleText(ground.mask, text);
        benchmark::DoNotOptimize(text.data());
    }
    // A UTF-16 unit takes two bytes, so 1000 units count as 2000. This makes the figure comparable
    // with the bytes that ZlibLevel1 reports.
    state.counters["bytes"] = static_cast<double>(text.size() * 2);
}

void ZlibLevel1(benchmark::State& state)
{
    Ground& ground = TheGround();
    // Allocated once outside the loop, so the timing covers compression and not the buffer.
    std::vector<Bytef> out(compressBound(static_cast<uLong>(ground.mask->GetImageSize())));
    uLongf size = 0;
    for (auto _ : state) {
        // compress2 overwrites size with the compressed length, so the full capacity has to be
        // restored before each call.
        size = static_cast<uLongf>(out.size());
        compress2(out.data(), &size, ground.mask->GetBits(), static_cast<uLong>(ground.mask->GetImageSize()), 1);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

} // namespace

// Real time is used here and below because libvips spreads its work over threads, which the CPU
// time of the calling thread would not show.
BENCHMARK(PreviewBothPasses)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VipsResizeIfThenElse)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each argument reaches state.range(0) as the feather percentage and becomes part of the name, as
// in FeatheredMask/25. VipsGaussBlur needs the same arguments for the ratios to find their pairs.
BENCHMARK(FeatheredMask)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VipsGaussBlur)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MaskText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ZlibLevel1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Our benchmark comes first and libvips's second. The names are plain strings, so renaming a
// benchmark function or changing its arguments means changing them here too.
ORQUIL_BENCH_RATIO("preview_vs_vips_resize_ifthenelse", "PreviewBothPasses", "VipsResizeIfThenElse", Wall);
ORQUIL_BENCH_RATIO("feather_quarter_diagonal_vs_vips_gaussblur", "FeatheredMask/100", "VipsGaussBlur/100", Wall);
ORQUIL_BENCH_RATIO("feather_small_vs_vips_gaussblur", "FeatheredMask/25", "VipsGaussBlur/25", Wall);
ORQUIL_BENCH_RATIO("mask_text_vs_zlib_level1", "MaskText", "ZlibLevel1", Wall);
