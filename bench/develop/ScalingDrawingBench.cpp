// The perspective warp, the box shrink and the zoomed drawing beside their peers on one photo-like
// picture: CPerspectiveCorrection of a 64-bit picture against "convert -distort Perspective" (reading
// a 16-bit PPM of it, writing nothing), CreateScaledDIB to 1600 x 1200 against vips_shrink, and
// DrawShrunk to a 3840 x 2160 frame against QPainter::drawImage with smooth scaling (the time per
// iteration is the time per frame). Set ORQUIL_BENCH_FULL=1 for 6000 x 4000 (24 MP); the default is
// small so a once-through run stays quick. The ratio lines compare ours with the peer (below 1: ours
// is faster).

#include "bench/BenchFolder.h"
#include "bench/support/BenchPictures.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/PpmFiles.h"
#include "bench/support/QuietTool.h"
#include "imaging/CDIBFactory.h"
#include "imaging/FastScaling.h"
#include "imaging/develop/scaling/ZoomedDrawing.h"
#include "imaging/filters/blur/CPerspectiveCorrection.h"
#include "platform/gdi/CDC.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kConvert = "/usr/bin/convert";

SIZE SourceSize()
{
    return orquil::bench::FullSize() ? SIZE{6000, 4000} : SIZE{600, 400};
}

// The shrink's and the frame's targets: 1600 x 1200 and 3840 x 2160 of the full picture.
SIZE ShrinkSize()
{
    const SIZE s = SourceSize();
    return SIZE{s.cx * 4 / 15, s.cy * 3 / 10};
}
SIZE FrameSize()
{
    const SIZE s = SourceSize();
    return SIZE{s.cx * 16 / 25, s.cy * 27 / 50};
}

int Channel(int x, int y, int c, int height)
{
    switch (c) {
    case 0: return static_cast<int>(32767 + 30000 * std::sin(x * 0.013 + y * 0.004));
    case 1: return static_cast<int>(65535LL * y / height);
    default: return static_cast<int>((x * 1777 + y * 911) % 65536 / 2 + 16000 * (1 + std::cos(x * 0.02)));
    }
}

struct Picture {
    CDIBPtr wide;   // 64 bits
    CDIBPtr colour; // 24 bits
    QImage image;   // the same pixels for the painter
    std::vector<std::uint16_t> words;
    fs::path ppm;
};

const Picture& Source()
{
    static const Picture picture = [] {
        CDIBFactory::CreateInstance();
        const SIZE size = SourceSize();
        Picture p;
        p.wide = CDIBFactory::Acquire()->GetDIB(size.cx, size.cy, 64);
        p.colour = CDIBFactory::Acquire()->GetDIB(size.cx, size.cy, 24);
        p.image = QImage(size.cx, size.cy, QImage::Format_RGB32);
        p.words.resize(static_cast<std::size_t>(size.cx) * size.cy * 3);
        for (int y = 0; y < size.cy; ++y) {
            auto* wideRow = reinterpret_cast<WORD*>(p.wide->GetScanLine(size.cy - 1 - y));
            BYTE* colourRow = p.colour->GetScanLine(size.cy - 1 - y);
            auto* line = reinterpret_cast<QRgb*>(p.image.scanLine(y));
            for (int x = 0; x < size.cx; ++x) {
                int rgb[3];
                for (int c = 0; c < 3; ++c) {
                    rgb[c] = std::min(65535, std::max(0, Channel(x, y, c, size.cy)));
                    p.words[(static_cast<std::size_t>(y) * size.cx + x) * 3 + c] = static_cast<std::uint16_t>(rgb[c]);
                    wideRow[4 * x + c] = static_cast<WORD>(rgb[c]);
                    colourRow[3 * x + 2 - c] = static_cast<BYTE>(rgb[c] >> 8);
                }
                wideRow[4 * x + 3] = 65535;
                line[x] = qRgb(rgb[0] >> 8, rgb[1] >> 8, rgb[2] >> 8);
            }
        }
        p.ppm = orquil::bench::ScratchFolder("develop-scaling") / "picture-64.ppm";
        std::ofstream out(p.ppm, std::ios::binary);
        out << "P6\n" << size.cx << ' ' << size.cy << "\n65535\n";
        std::vector<std::uint8_t> big(p.words.size() * 2);
        for (std::size_t i = 0; i < p.words.size(); ++i) {
            big[2 * i] = static_cast<std::uint8_t>(p.words[i] >> 8);
            big[2 * i + 1] = static_cast<std::uint8_t>(p.words[i]);
        }
        out.write(reinterpret_cast<const char*>(big.data()), static_cast<std::streamsize>(big.size()));
        return p;
    }();
    return picture;
}

/// How far one channel of two pictures of interleaved RGB bytes lies apart.
orquil::bench::PixelDistance ChannelDistance(const std::vector<std::uint8_t>& ours,
                                             const std::vector<std::uint8_t>& theirs, int channel)
{
    std::vector<std::uint8_t> a, b;
    for (std::size_t i = static_cast<std::size_t>(channel); i < ours.size() && i < theirs.size(); i += 3) {
        a.push_back(ours[i]);
        b.push_back(theirs[i]);
    }
    return orquil::bench::MeasurePixels(a.data(), b.data(), a.size());
}

/// The smooth red and green ramps within rounding, the blue sawtooth (a wrap every 37 pixels) only
/// near: where a window holds a wrap, two scalers that place their windows a fraction of a pixel
/// apart average it differently, which moves a sample by up to about 70 (measured).
std::string CompareScaled(std::string_view what, const std::vector<std::uint8_t>& ours,
                          const std::vector<std::uint8_t>& theirs, int smoothLargest, double smoothPsnr,
                          double sawtoothPsnr)
{
    std::string difference;
    for (int c = 0; c < 3 && difference.empty(); ++c)
        difference = orquil::bench::ComparePictures(std::string(what) + (c == 0 ? " (red)" : c == 1 ? " (green)" : " (blue)"),
                                                    ChannelDistance(ours, theirs, c), c < 2 ? smoothLargest : 255,
                                                    c < 2 ? smoothPsnr : sawtoothPsnr);
    return difference;
}

/// What our shrink and our drawing made last, for the reference side's check.
CDIBPtr& OursShrunk()
{
    static CDIBPtr picture;
    return picture;
}
QImage& OursFrame()
{
    static QImage frame;
    return frame;
}

// A keystone: the top edge pulled in by a twentieth of the width on each side.
std::vector<POINT> Keystone()
{
    const SIZE s = SourceSize();
    return {{s.cx / 20, 0}, {s.cx - s.cx / 20, 0}, {s.cx, s.cy}, {0, s.cy}};
}

CDIBPtr PerspectiveOurs(const Picture& p, const std::vector<POINT>& corners)
{
    CPerspectiveCorrection filter;
    CPerspectiveCorrectionParams params;
    params.corners = corners.data();
    params.cornerFrame = RECT{0, 0, p.wide->GetWidth(), p.wide->GetHeight()};
    CDIBPtr output;
    return filter.Apply(output, p.wide, params);
}

void BM_Perspective_Ours(benchmark::State& state)
{
    const Picture& p = Source();
    const std::vector<POINT> corners = Keystone();
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(PerspectiveOurs(p, corners).IsValid());
    cpu.Report(state);
}

/// The mean of one channel (0 red .. 2 blue) over the middle half of a 64- or 24-bit picture, 0..255.
double MiddleMean(const CDIBPtr& dib, int channel)
{
    const bool wide = dib->GetBitCount() == 64;
    const int w = dib->GetWidth(), h = dib->GetHeight();
    double sum = 0;
    for (int y = h / 4; y < h / 4 + h / 2; ++y) {
        const BYTE* row = dib->GetScanLine(y);
        for (int x = w / 4; x < w / 4 + w / 2; ++x)
            sum +=
                wide ? reinterpret_cast<const std::uint16_t*>(row)[4 * x + channel] / 257.0 : row[3 * x + 2 - channel];
    }
    return sum / (static_cast<double>(w / 2) * (h / 2));
}

// Both warp the picture through the same keystone onto a picture of its size, each with its own taps,
// direction and edge fill, so the pixels differ (the red wave's phase most); the middle, which both
// fill from the picture, keeps each channel's mean near enough.
constexpr double kPerspectiveMeanShare = 0.03;

std::string PerspectiveDifference(const std::vector<std::string>& convertArgs, const std::vector<POINT>& corners)
{
    const fs::path written = orquil::bench::ScratchFolder("develop-scaling") / "perspective-check.ppm";
    std::vector<std::string> args = convertArgs;
    args.back() = written.string();
    args.insert(args.end() - 1, {"-depth", "8"});
    if (!orquil::bench::QuietTool(args).Run().succeeded)
        return "convert failed";
    const CDIBPtr theirs = orquil::bench::ReadPpmDib(written);
    std::error_code error;
    fs::remove(written, error);
    const CDIBPtr ours = PerspectiveOurs(Source(), corners);
    if (!ours.IsValid() || !theirs.IsValid())
        return "the sides differ: no warped picture from both";
    std::string difference = orquil::bench::CompareSizes("the warped picture", ours->GetWidth(), ours->GetHeight(),
                                                         theirs->GetWidth(), theirs->GetHeight());
    const char* const channels[3] = {"the middle's red", "the middle's green", "the middle's blue"};
    for (int c = 0; c < 3 && difference.empty(); ++c)
        difference =
            orquil::bench::CompareMeans(channels[c], MiddleMean(ours, c), MiddleMean(theirs, c), kPerspectiveMeanShare);
    return difference;
}

void BM_Perspective_Convert(benchmark::State& state)
{
    const Picture& p = Source();
    const SIZE s = SourceSize();
    const std::vector<POINT> c = Keystone();
    const POINT from[4] = {{0, 0}, {s.cx, 0}, {s.cx, s.cy}, {0, s.cy}};
    std::string points;
    for (int k = 0; k < 4; ++k)
        points += std::to_string(from[k].x) + "," + std::to_string(from[k].y) + " " + std::to_string(c[k].x) + "," +
                  std::to_string(c[k].y) + " ";
    const std::vector<std::string> args{kConvert, p.ppm.string(), "-distort", "Perspective", points, "null:"};
    orquil::bench::QuietTool tool(args);
    if (!fs::exists(kConvert)) {
        state.SkipWithError("convert is missing");
        return;
    }
    if (!orquil::bench::SidesAgree(state, PerspectiveDifference(args, c)))
        return;
    for (auto _ : state)
        if (!tool.Run().succeeded) {
            state.SkipWithError("convert failed");
            return;
        }
}

void BM_Shrink_Ours(benchmark::State& state)
{
    const Picture& p = Source();
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        CDIBPtr scaled;
        benchmark::DoNotOptimize(CreateScaledDIB(p.wide, scaled, ShrinkSize(), 1));
        OursShrunk() = scaled;
    }
    cpu.Report(state);
}

void BM_Shrink_Vips(benchmark::State& state)
{
    static const bool started = [] {
        if (VIPS_INIT("bench_develop_scaling") != 0)
            return false;
        vips_cache_set_max(0);
        return true;
    }();
    const Picture& p = Source();
    const SIZE s = SourceSize(), target = ShrinkSize();
    if (!started) {
        state.SkipWithError("vips did not start");
        return;
    }
    std::vector<std::uint8_t> theirs;
    int theirsWidth = 0, theirsHeight = 0;
    for (auto _ : state) {
        VipsImage* in =
            vips_image_new_from_memory(p.words.data(), p.words.size() * 2, s.cx, s.cy, 3, VIPS_FORMAT_USHORT);
        VipsImage* out = nullptr;
        VipsImage* bytes8 = nullptr;
        // Ours gives 8-bit RGB of the 16-bit picture, so the reference keeps the high bytes too.
        if (vips_shrink(in, &out, static_cast<double>(s.cx) / target.cx, static_cast<double>(s.cy) / target.cy,
                        nullptr) == 0 &&
            vips_msb(out, &bytes8, nullptr) == 0) {
            std::size_t length = 0;
            void* bytes = vips_image_write_to_memory(bytes8, &length);
            benchmark::DoNotOptimize(bytes);
            theirsWidth = vips_image_get_width(bytes8);
            theirsHeight = vips_image_get_height(bytes8);
            const auto* samples = static_cast<const std::uint8_t*>(bytes);
            if (bytes)
                theirs.assign(samples, samples + length);
            g_free(bytes);
        }
        for (VipsImage* image : {bytes8, out, in})
            if (image)
                g_object_unref(image);
    }
    const CDIBPtr& ours = OursShrunk();
    std::string difference = orquil::bench::CompareSizes("the shrunk picture", ours.IsValid() ? ours->GetWidth() : 0,
                                                         ours.IsValid() ? ours->GetHeight() : 0, theirsWidth,
                                                         theirsHeight);
    // Once: the same box shrink to the same size.
    if (difference.empty())
        difference = CompareScaled("the shrunk picture", orquil::bench::TopDownRgb(ours), theirs, 4, 45, 25);
    orquil::bench::SidesAgree(state, difference);
}

void BM_DrawShrunk_Ours(benchmark::State& state)
{
    const Picture& p = Source();
    const SIZE frame = FrameSize();
    QImage target(frame.cx, frame.cy, QImage::Format_RGB32);
    CDC dc(&target);
    const CDIB& d = *p.colour.Get();
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawShrunk(&dc, 0, 0, frame.cx, frame.cy, d.GetHeader(), d.GetBits(), nullptr, 0, 0,
                                            d.GetWidth(), d.GetHeight(), 1, 0, 0, 1, 254, nullptr, nullptr, 0,
                                            nullptr));
    cpu.Report(state);
    OursFrame() = target.copy();
}

void BM_DrawShrunk_QPainter(benchmark::State& state)
{
    const Picture& p = Source();
    const SIZE frame = FrameSize();
    QImage target(frame.cx, frame.cy, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRect(0, 0, frame.cx, frame.cy), p.image);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    // Once: both frames hold the whole picture drawn smaller. The painter filters bilinearly where
    // ours averages boxes, so the ramps agree within a few levels and the sawtooth only near.
    const QImage& ours = OursFrame();
    std::string difference = orquil::bench::CompareSizes("the frame", ours.width(), ours.height(), target.width(),
                                                         target.height());
    if (difference.empty()) {
        std::vector<std::uint8_t> mine, theirs;
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x) {
                const QRgb a = ours.pixel(x, y), b = target.pixel(x, y);
                mine.insert(mine.end(), {static_cast<std::uint8_t>(qRed(a)), static_cast<std::uint8_t>(qGreen(a)),
                                         static_cast<std::uint8_t>(qBlue(a))});
                theirs.insert(theirs.end(), {static_cast<std::uint8_t>(qRed(b)), static_cast<std::uint8_t>(qGreen(b)),
                                             static_cast<std::uint8_t>(qBlue(b))});
            }
        difference = CompareScaled("the frame", mine, theirs, 4, 45, 25);
    }
    orquil::bench::SidesAgree(state, difference);
}

} // namespace

BENCHMARK(BM_Perspective_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Perspective_Convert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Shrink_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Shrink_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawShrunk_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawShrunk_QPainter)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("perspective-64", "BM_Perspective_Ours", "BM_Perspective_Convert", Wall);
ORQUIL_BENCH_RATIO("shrink-to-1600x1200", "BM_Shrink_Ours", "BM_Shrink_Vips", Wall);
ORQUIL_BENCH_RATIO("draw-shrunk-frame", "BM_DrawShrunk_Ours", "BM_DrawShrunk_QPainter", Wall);
