// The canvas beside libvips: a 2560 × 1440 repaint of a 24-megapixel picture at 1:1 (with a display
// gamma), 2:1 and 1:3, against the same area cut out and scaled by vips_resize / vips_shrink (with
// vips_gamma at 1:1); one recomposition of a 1000 × 1000 overlay over the picture against
// vips_composite2; and the variable blur at its largest radius on 8 and 16 bits a channel against
// vips_gaussblur of the same spread.
// Each pair is checked once before timing: the repaint's shown part against libvips's picture by size
// and mean colour, the variable blur by size and mean, and the recomposition ours' canvas against
// libvips's composite within a step of rounding. libvips is handed the picture's rows as they lie in
// memory (bottom row first), so it places the overlay at the mirrored row, and the watermark's mask as
// the overlay's alpha at 60 %.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "edit/canvas/CLayerManager.h"
#include "edit/canvas/CLayerView.h"
#include "edit/canvas/LayerContent.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/repair/CVariableBlur.h"

#include <QApplication>

#include <vips/vips.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

SIZE PictureSize()
{
    return orquil::bench::FullSize() ? SIZE{6000, 4000} : SIZE{1200, 800};
}

SIZE ClientSize()
{
    return orquil::bench::FullSize() ? SIZE{2560, 1440} : SIZE{512, 288};
}

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench_edit_canvas";
    static char* argv[] = {name, nullptr};
    // The canvas paints into its own buffers: no screen is needed, and a CI machine has none.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
}

const CDIBPtr& Photo(int bits)
{
    static CDIBPtr photos[2];
    CDIBPtr& photo = photos[bits == 64 ? 1 : 0];
    if (!photo.IsValid()) {
        EnsureApplication();
        const SIZE size = PictureSize();
        photo = CDIBFactory::Acquire()->GetDIB(size.cx, size.cy, bits);
        std::mt19937 random(5);
        for (std::size_t i = 0; i < photo->GetImageSize(); ++i)
            photo->GetBits()[i] = static_cast<BYTE>((i / 97 + random() % 16) & 0xFF);
    }
    return photo;
}

void InitVips()
{
    static const bool ready = [] {
        VIPS_INIT("bench_edit_canvas");
        vips_cache_set_max(0);
        return true;
    }();
    (void)ready;
}

VipsImage* Wrap(const CDIBPtr& photo, int bytesPerSample)
{
    return vips_image_new_from_memory(photo->GetBits(), photo->GetImageSize(), photo->GetWidth(), photo->GetHeight(),
                                      bytesPerSample == 2 ? 4 : 3,
                                      bytesPerSample == 2 ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR);
}

void Finish(benchmark::State& state, int failed, VipsImage* out)
{
    if (failed) {
        state.SkipWithError("libvips failed");
        return;
    }
    std::size_t bytes = 0;
    void* pixels = vips_image_write_to_memory(out, &bytes);
    benchmark::DoNotOptimize(pixels);
    g_free(pixels);
    g_object_unref(out);
}

// Ratios as num : den: 0 → 1:1 with gamma, 1 → 2:1, 2 → 1:3.
void Ratio(int which, int* num, int* den)
{
    *num = which == 1 ? 2 : 1;
    *den = which == 2 ? 3 : 1;
}

/// libvips's repaint of the middle of the picture at the ratio (as RepaintVips times it); 0 when it worked.
int VipsRepaint(int which, VipsImage** out)
{
    const SIZE client = ClientSize(), picture = PictureSize();
    int num = 1, den = 1;
    Ratio(which, &num, &den);
    const int w = std::min<int>(picture.cx, client.cx * den / num),
              h = std::min<int>(picture.cy, client.cy * den / num);
    VipsImage* in = Wrap(Photo(24), 1);
    VipsImage* area = nullptr;
    int failed = vips_extract_area(in, &area, (picture.cx - w) / 2, (picture.cy - h) / 2, w, h, nullptr);
    if (!failed) {
        // vips_gamma raises to 1 / exponent: 2.2 brightens as the view's display gamma of 2.2 does.
        if (which == 0)
            failed = vips_gamma(area, out, "exponent", 2.2, nullptr);
        else if (which == 1)
            failed = vips_resize(area, out, 2.0, "kernel", VIPS_KERNEL_NEAREST, nullptr);
        else
            failed = vips_shrink(area, out, 3.0, 3.0, nullptr);
        g_object_unref(area);
    }
    g_object_unref(in);
    return failed;
}

// Both show the middle of the picture at the ratio; they scale and apply the gamma each its own way,
// so the part of the view the picture covers is held to libvips's picture by size (within a pixel of
// rounding) and mean colour.
constexpr double kRepaintMeanShare = 0.03;

std::string RepaintDifference(const CLayerView& view, int which)
{
    const SIZE picture = PictureSize(), client = ClientSize();
    RECT shown = view.ImageToViewRect(RECT{0, 0, picture.cx, picture.cy});
    shown.left = std::max<LONG>(shown.left, 0);
    shown.top = std::max<LONG>(shown.top, 0);
    shown.right = std::min<LONG>(shown.right, client.cx);
    shown.bottom = std::min<LONG>(shown.bottom, client.cy);
    const QImage& buffer = view.GetBackBuffer();
    if (buffer.isNull() || shown.right <= shown.left || shown.bottom <= shown.top)
        return "the sides differ: ours showed no picture";
    const QImage shownPart = buffer.copy(shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top)
                                 .convertToFormat(QImage::Format_RGB888);
    VipsImage* out = nullptr;
    if (VipsRepaint(which, &out))
        return "libvips failed";
    const int width = vips_image_get_width(out), height = vips_image_get_height(out);
    double theirMean = 0;
    const bool measured = vips_avg(out, &theirMean, nullptr) == 0;
    g_object_unref(out);
    if (!measured)
        return "libvips failed";
    const auto near = [](int mine, int other) { return std::abs(mine - other) <= 1 ? mine : other; };
    std::string difference =
        orquil::bench::CompareSizes("the shown picture", shownPart.width(), shownPart.height(),
                                    near(shownPart.width(), width), near(shownPart.height(), height));
    if (!difference.empty())
        return difference;
    double sum = 0;
    for (int y = 0; y < shownPart.height(); ++y) {
        const uchar* row = shownPart.constScanLine(y);
        for (int x = 0; x < 3 * shownPart.width(); ++x)
            sum += row[x];
    }
    const double mine = sum / (3.0 * shownPart.width() * shownPart.height());
    return orquil::bench::CompareMeans("the shown picture's mean", mine, theirMean, kRepaintMeanShare);
}

void RepaintOurs(benchmark::State& state)
{
    EnsureApplication();
    const SIZE client = ClientSize();
    CLayerView view;
    view.SetShowScrollBars(FALSE);
    view.resize(client.cx, client.cy);
    view.SetImage(Photo(24), FALSE, FALSE);
    int num = 1, den = 1;
    Ratio(static_cast<int>(state.range(0)), &num, &den);
    view.SetZoom(num, den);
    view.CenterOnImage();
    if (state.range(0) == 0) {
        LayerViewOptions options;
        view.GetDisplayOptions(&options);
        options.gamma = 2.2;
        view.SetDisplayOptions(&options);
    }
    const RECT all{0, 0, client.cx, client.cy};
    InitVips();
    view.PaintInto(all);
    if (!orquil::bench::SidesAgree(state, RepaintDifference(view, static_cast<int>(state.range(0)))))
        return;
    for (auto _ : state) {
        view.PaintInto(all);
        benchmark::DoNotOptimize(view.GetBackBuffer().constBits());
    }
}

void RepaintVips(benchmark::State& state)
{
    InitVips();
    for (auto _ : state) {
        VipsImage* out = nullptr;
        const int failed = VipsRepaint(static_cast<int>(state.range(0)), &out);
        Finish(state, failed, out);
    }
}

/// The overlay of a recomposition: 0 a small square, 1 a watermark as it starts (the middle half of
/// the picture) with a mask from its transparent colour.
struct OverlayCase {
    SIZE size;
    POINT at;
    bool masked;
};

OverlayCase Overlay(const benchmark::State& state, SIZE picture)
{
    if (state.range(0) == 1)
        return OverlayCase{SIZE{picture.cx / 2, picture.cy / 2}, POINT{picture.cx / 4, picture.cy / 4}, true};
    return OverlayCase{SIZE{picture.cx / 6, picture.cx / 6}, POINT{picture.cx / 3, picture.cy / 3}, false};
}

// Ours blends in integers, libvips in floats: a step of rounding apart.
constexpr int kCompositeStep = 1;
constexpr double kCompositePsnr = 50.0;

/// The overlay's pixels: one grey.
CDIBPtr OverlayImage(const OverlayCase& c)
{
    CDIBPtr image = CDIBFactory::Acquire()->GetDIB(c.size.cx, c.size.cy, 24);
    std::memset(image->GetBits(), 200, image->GetImageSize());
    return image;
}

/// The watermark's mask: every fourth row transparent, as a mark with a keyed background.
CDIBPtr OverlayMask(const OverlayCase& c)
{
    CDIBPtr mask = CDIBFactory::Acquire()->GetGreyDIB(c.size.cx, c.size.cy);
    for (int y = 0; y < c.size.cy; ++y)
        std::memset(mask->GetScanLine(y), y % 4 == 0 ? 0 : 255, static_cast<std::size_t>(c.size.cx));
    return mask;
}

/// libvips's composite of the overlay at 60 % (through the mask where there is one); 0 when it worked.
int VipsComposite(const OverlayCase& c, const CDIBPtr& overlayImage, const CDIBPtr& mask, VipsImage** out)
{
    const SIZE picture = PictureSize();
    VipsImage* base = Wrap(Photo(24), 1);
    VipsImage* layer = Wrap(overlayImage, 1);
    VipsImage* alpha = nullptr;
    int failed = 0;
    if (mask.IsValid()) {
        VipsImage* grey = vips_image_new_from_memory(mask->GetBits(), mask->GetImageSize(), mask->GetWidth(),
                                                     mask->GetHeight(), 1, VIPS_FORMAT_UCHAR);
        VipsImage* scaled = nullptr;
        failed = vips_linear1(grey, &scaled, 0.6, 0.0, "uchar", TRUE, nullptr);
        if (!failed) {
            failed = vips_bandjoin2(layer, scaled, &alpha, nullptr);
            g_object_unref(scaled);
        }
        g_object_unref(grey);
    } else {
        failed = vips_bandjoin_const1(layer, &alpha, 153.0, nullptr);
    }
    if (!failed) {
        // Rows counted from the bottom, as the bits lie.
        const int y = static_cast<int>(picture.cy - c.at.y - c.size.cy);
        failed = vips_composite2(base, alpha, out, VIPS_BLEND_MODE_OVER, "x", static_cast<int>(c.at.x), "y", y,
                                 nullptr);
        g_object_unref(alpha);
    }
    g_object_unref(layer);
    g_object_unref(base);
    return failed;
}

/// Why ours' canvas differs from libvips's composite; empty when they agree within a step.
std::string CompositeDifference(const CDIBPtr& canvas, const OverlayCase& c, const CDIBPtr& overlayImage,
                                const CDIBPtr& mask)
{
    const SIZE picture = PictureSize();
    if (!canvas.IsValid() || canvas->GetBitCount() != 24)
        return "the sides differ: ours has no 24-bit canvas";
    std::string difference = orquil::bench::CompareSizes("canvas", canvas->GetWidth(), canvas->GetHeight(),
                                                         picture.cx, picture.cy);
    if (!difference.empty())
        return difference;
    VipsImage* out = nullptr;
    if (VipsComposite(c, overlayImage, mask, &out))
        return "libvips failed";
    VipsImage* rgb = nullptr;
    vips_extract_band(out, &rgb, 0, "n", 3, nullptr);
    VipsImage* bytes = nullptr;
    vips_cast(rgb, &bytes, VIPS_FORMAT_UCHAR, nullptr);
    std::size_t length = 0;
    auto* theirs = static_cast<std::uint8_t*>(vips_image_write_to_memory(bytes, &length));
    g_object_unref(bytes);
    g_object_unref(rgb);
    g_object_unref(out);
    const std::size_t row = static_cast<std::size_t>(picture.cx) * 3;
    std::vector<std::uint8_t> a, b;
    for (int y = 0; y < picture.cy; ++y) {
        const std::uint8_t* mine = canvas->GetBits() + canvas->GetStride() * static_cast<std::size_t>(y);
        a.insert(a.end(), mine, mine + row);
        b.insert(b.end(), theirs + row * y, theirs + row * (y + 1));
    }
    g_free(theirs);
    return orquil::bench::ComparePictures("recomposed picture",
                                          orquil::bench::MeasurePixels(a.data(), b.data(), a.size()), kCompositeStep,
                                          kCompositePsnr);
}

void CompositeOurs(benchmark::State& state)
{
    EnsureApplication();
    const SIZE picture = PictureSize();
    const OverlayCase c = Overlay(state, picture);
    CLayerManager manager(nullptr);
    manager.CreateCanvas(picture.cx, picture.cy);
    manager.AddLayer(new CImageLayerContent(Photo(24), CDIBPtr()), nullptr, TRUE);
    const CDIBPtr overlayImage = OverlayImage(c);
    const CDIBPtr mask = c.masked ? OverlayMask(c) : CDIBPtr();
    CLayer* overlay = manager.AddLayer(new CImageLayerContent(overlayImage, mask), nullptr, TRUE);
    overlay->SetOpacity(60, TRUE);
    overlay->SetPosition(c.at);
    {
        InitVips();
        const RECT all{0, 0, picture.cx, picture.cy};
        manager.InvalidateArea(&all);
        manager.UpdateComposite();
        if (!orquil::bench::SidesAgree(state, CompositeDifference(manager.GetCanvas(), c, overlayImage, mask)))
            return;
    }
    for (auto _ : state) {
        const RECT all{0, 0, picture.cx, picture.cy};
        manager.InvalidateArea(&all);
        manager.UpdateComposite();
        benchmark::DoNotOptimize(manager.GetCanvas()->GetBits());
    }
}

void CompositeVips(benchmark::State& state)
{
    InitVips();
    const SIZE picture = PictureSize();
    const OverlayCase c = Overlay(state, picture);
    const CDIBPtr overlayImage = OverlayImage(c);
    const CDIBPtr mask = c.masked ? OverlayMask(c) : CDIBPtr();
    for (auto _ : state) {
        VipsImage* out = nullptr;
        const int failed = VipsComposite(c, overlayImage, mask, &out);
        Finish(state, failed, out);
    }
}

/// The mean colour sample of a buffer as libvips is handed it: bytes, or on 16 bits a channel words
/// of which every fourth is alpha and left out.
double CanvasMeanSample(const CDIBPtr& dib, int bytesPerSample)
{
    const std::size_t samples = dib->GetImageSize() / static_cast<std::size_t>(bytesPerSample);
    double sum = 0;
    std::size_t counted = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        if (bytesPerSample == 2 && i % 4 == 3)
            continue;
        sum += bytesPerSample == 2 ? reinterpret_cast<const std::uint16_t*>(dib->GetBits())[i] : dib->GetBits()[i];
        ++counted;
    }
    return counted ? sum / static_cast<double>(counted) : 0.0;
}

// Ours blurs with boxes where libvips takes a Gaussian of the same spread, so the pictures differ in
// detail; both keep the picture's size and its mean.
constexpr double kBlurMeanShare = 0.03;

std::string BlurDifference(const CDIBPtr& photo, const CDIBPtr& ours, int bytesPerSample, double sigma)
{
    if (!ours.IsValid())
        return "the sides differ: ours made no blurred picture";
    std::string difference = orquil::bench::CompareSizes("blurred picture", ours->GetWidth(), ours->GetHeight(),
                                                         photo->GetWidth(), photo->GetHeight());
    if (!difference.empty())
        return difference;
    InitVips();
    VipsImage* in = Wrap(photo, bytesPerSample);
    VipsImage* out = nullptr;
    double theirMean = 0;
    VipsImage* colour = nullptr;
    const bool failed = vips_gaussblur(in, &out, sigma, nullptr) ||
                        vips_extract_band(out, &colour, 0, "n", 3, nullptr) || vips_avg(colour, &theirMean, nullptr);
    if (colour)
        g_object_unref(colour);
    if (out)
        g_object_unref(out);
    g_object_unref(in);
    if (failed)
        return "libvips failed";
    return orquil::bench::CompareMeans("blurred picture's mean", CanvasMeanSample(ours, bytesPerSample), theirMean,
                                       kBlurMeanShare);
}

// Two passes of two boxes of about 35 pixels: the spread of a box of width b is b / sqrt(12).
double BlurSigma()
{
    return std::sqrt(2.0 * 2.0) * 35.0 / std::sqrt(12.0);
}

void BlurOurs(benchmark::State& state)
{
    const int bits = static_cast<int>(state.range(0));
    const CDIBPtr& photo = Photo(bits);
    CDIBPtr mask = CDIBFactory::Acquire()->GetGreyDIB(photo->GetWidth(), photo->GetHeight());
    std::memset(mask->GetBits(), 255, mask->GetImageSize());
    {
        CVariableBlur blur;
        CVariableBlurParams params;
        params.Mask = mask;
        CDIBPtr out;
        const CDIBPtr blurred = blur.Apply(out, photo, params);
        if (!orquil::bench::SidesAgree(state, BlurDifference(photo, blurred, bits == 64 ? 2 : 1, BlurSigma())))
            return;
    }
    for (auto _ : state) {
        CVariableBlur blur;
        CVariableBlurParams params;
        params.Mask = mask;
        CDIBPtr out;
        benchmark::DoNotOptimize(blur.Apply(out, photo, params).IsValid());
    }
}

void BlurVips(benchmark::State& state)
{
    InitVips();
    const int bits = static_cast<int>(state.range(0));
    const double sigma = BlurSigma();
    for (auto _ : state) {
        VipsImage* in = Wrap(Photo(bits), bits == 64 ? 2 : 1);
        VipsImage* out = nullptr;
        const int failed = vips_gaussblur(in, &out, sigma, nullptr);
        Finish(state, failed, out);
        g_object_unref(in);
    }
}

} // namespace

BENCHMARK(RepaintOurs)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RepaintVips)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CompositeOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CompositeVips)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BlurOurs)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BlurVips)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("canvas_repaint_1to1_gamma_vs_vips_gamma", "RepaintOurs/0", "RepaintVips/0", Wall);
ORQUIL_BENCH_RATIO("canvas_repaint_2to1_vs_vips_resize", "RepaintOurs/1", "RepaintVips/1", Wall);
ORQUIL_BENCH_RATIO("canvas_repaint_1to3_vs_vips_shrink", "RepaintOurs/2", "RepaintVips/2", Wall);
ORQUIL_BENCH_RATIO("layer_recomposition_vs_vips_composite2", "CompositeOurs/0", "CompositeVips/0", Wall);
ORQUIL_BENCH_RATIO("watermark_layer_recomposition_vs_vips_composite2", "CompositeOurs/1", "CompositeVips/1", Wall);
ORQUIL_BENCH_RATIO("variable_blur_8bit_vs_vips_gaussblur", "BlurOurs/24", "BlurVips/24", Wall);
ORQUIL_BENCH_RATIO("variable_blur_16bit_vs_vips_gaussblur", "BlurOurs/64", "BlurVips/64", Wall);
