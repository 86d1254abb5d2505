// Camera pictures prepared as 1080p slides beside vips_thumbnail (and, through a wide-gamut
// display's colour transform, beside vips_thumbnail with vips_icc_transform: goal 1.5), the CPU
// engine's fifty fade frames of a 1080p change beside libvips blending the same pairs, and
// a large entry added to an appended-files container beside cp of the same bytes. Before a pair is
// timed, both sides' results are compared: every fade frame within two levels, the slides of the same
// size, their blocks within the tolerance written below (the program's area shrink beside libvips's shrink and
// reduce, and each side's own colour engine for the display), and the container's entry and the copy
// byte for byte.

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"
#include "core/CColorManager.h"
#include "core/ColorProfiles.h"
#include "core/ThreadLib.h"
#include "output/slideshow/AppendedFiles.h"
#include "output/slideshow/CpuTransitions.h"
#include "output/slideshow/SlideShowItem.h"
#include "plugins/PlugInManager.h"
#include "tests/core/utilities3/ColorTestSupport.h"
#include "tests/support/TestJpeg.h"

#include <QImage>

#include <vips/vips.h>

#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kFrames = 50;

QSize FrameSize()
{
    return orquil::bench::FullSize() ? QSize(1920, 1080) : QSize(480, 270);
}

std::int64_t ContainerBytes()
{
    return orquil::bench::FullSize() ? 200LL << 20 : 8LL << 20;
}

QImage Picture(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x + seed) & 0xFF, (y * 3 + seed) & 0xFF, (x ^ y) & 0xFF);
    }
    return image;
}

// How far two slides of a camera picture may lie apart. The pictures' blue is x ^ y, a pattern as
// fine as the pixels, which JPEG's chroma also spreads into red and green: there the program's area
// shrink and libvips's lanczos reduce part by up to 155 levels pixel by pixel (27 dB) at full size.
// The slides are compared by the means of their blocks of 8 x 8 pixels, which the two filters
// keep alike (within 28 levels at 36 dB at full size, 20 at 42 dB in the quick run), while a slide
// without the display's transform lies some 140 levels and 21 dB off, a turned or swapped one further.
constexpr int kSlideBlock = 8;
constexpr int kSlideLargest = 40;
constexpr double kSlidePsnr = 33;

/// The picture's colour bytes top-down, red first, as a 3-band libvips image holds them.
std::vector<std::uint8_t> RgbBytes(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(rgb.width()) * rgb.height() * 3);
    for (int y = 0; y < rgb.height(); ++y)
        bytes.insert(bytes.end(), rgb.constScanLine(y),
                     rgb.constScanLine(y) + static_cast<std::size_t>(rgb.width()) * 3);
    return bytes;
}

/// The means of the picture's blocks of side x side pixels, per channel (top-down RGB bytes in and
/// out): what two shrinks of detail finer than their pixels still agree on.
std::vector<std::uint8_t> BlockMeans(const std::uint8_t* rgb, int width, int height, int side)
{
    std::vector<std::uint8_t> means;
    for (int top = 0; top + side <= height; top += side)
        for (int left = 0; left + side <= width; left += side)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int y = top; y < top + side; ++y)
                    for (int x = left; x < left + side; ++x)
                        sum += rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c];
                means.push_back(static_cast<std::uint8_t>((sum + side * side / 2) / (side * side)));
            }
    return means;
}

/// Ours against libvips's result (consumed): the same size, and pixels within the tolerance.
std::string CompareToVips(const std::string& what, const QImage& ours, VipsImage* theirs, int largest, double psnr)
{
    if (theirs == nullptr || ours.isNull()) {
        if (theirs)
            g_object_unref(theirs);
        return "the sides differ: " + what + ": a side made no picture";
    }
    std::string difference = orquil::bench::CompareSizes(what, ours.width(), ours.height(),
                                                         vips_image_get_width(theirs), vips_image_get_height(theirs));
    const int bands = vips_image_get_bands(theirs);
    std::size_t length = 0;
    void* bytes = difference.empty() ? vips_image_write_to_memory(theirs, &length) : nullptr;
    g_object_unref(theirs);
    if (difference.empty()) {
        const std::vector<std::uint8_t> mine = RgbBytes(ours);
        if (bands != 3 || length != mine.size())
            difference = "the sides differ: " + what + ": libvips made " + std::to_string(bands) + " bands";
        else {
            const std::vector<std::uint8_t> a = BlockMeans(mine.data(), ours.width(), ours.height(), kSlideBlock);
            const std::vector<std::uint8_t> b =
                BlockMeans(static_cast<const std::uint8_t*>(bytes), ours.width(), ours.height(), kSlideBlock);
            difference = orquil::bench::ComparePictures(
                what, orquil::bench::MeasurePixels(a.data(), b.data(), a.size()), largest, psnr);
        }
    }
    g_free(bytes);
    return difference;
}

/// The libvips blend of one fade frame, as the reference benchmark makes it.
VipsImage* VipsFade(VipsImage* a, VipsImage* b, double p)
{
    VipsImage* scaledA = nullptr;
    VipsImage* scaledB = nullptr;
    VipsImage* sum = nullptr;
    VipsImage* out = nullptr;
    vips_linear1(a, &scaledA, 1.0 - p, 0.0, nullptr);
    vips_linear1(b, &scaledB, p, 0.0, nullptr);
    vips_add(scaledA, scaledB, &sum, nullptr);
    vips_cast_uchar(sum, &out, nullptr);
    for (VipsImage* image : {scaledA, scaledB, sum})
        g_object_unref(image);
    return out;
}

/// Every fade frame of ours beside libvips's blend of the same pair, once: within one level.
const std::string& FadeFramesDiffer()
{
    static const std::string difference = [] {
        if (VIPS_INIT("bench_slideshow") != 0)
            return std::string("libvips did not start");
        const QImage a = Picture(FrameSize(), 1);
        const QImage b = Picture(FrameSize(), 77);
        VipsImage* va = vips_image_new_from_memory(a.constBits(), static_cast<size_t>(a.sizeInBytes()), a.width(),
                                                   a.height(), 4, VIPS_FORMAT_UCHAR);
        VipsImage* vb = vips_image_new_from_memory(b.constBits(), static_cast<size_t>(b.sizeInBytes()), b.width(),
                                                   b.height(), 4, VIPS_FORMAT_UCHAR);
        std::string found;
        int frame = 0;
        for (double p : orquil::slideshow::TransitionFrameProgress(kFrames)) {
            ++frame;
            const QImage ours =
                orquil::slideshow::RenderCpuTransition(2, a, b, p).convertToFormat(QImage::Format_RGB32);
            VipsImage* theirs = VipsFade(va, vb, p);
            std::size_t length = 0;
            void* bytes = theirs ? vips_image_write_to_memory(theirs, &length) : nullptr;
            if (theirs)
                g_object_unref(theirs);
            const std::string what = "fade frame " + std::to_string(frame);
            if (ours.size() != a.size() || length != static_cast<std::size_t>(ours.sizeInBytes())) {
                found = "the sides differ: " + what + " is not of the pair's size";
            } else {
                // Both in the pictures' own byte order; the fourth byte of each pixel is left out.
                std::vector<std::uint8_t> mine, other;
                const auto* theirBytes = static_cast<const std::uint8_t*>(bytes);
                for (std::size_t i = 0; i < length; ++i)
                    if (i % 4 != 3) {
                        mine.push_back(ours.constBits()[i]);
                        other.push_back(theirBytes[i]);
                    }
                // The painter blends with an 8-bit opacity: up to two levels from the exact blend.
                found = orquil::bench::ComparePictures(
                    what, orquil::bench::MeasurePixels(mine.data(), other.data(), mine.size()), 2, 45);
            }
            g_free(bytes);
            if (!found.empty())
                break;
        }
        g_object_unref(va);
        g_object_unref(vb);
        return found;
    }();
    return difference;
}

void BM_FadeFrames_Ours(benchmark::State& state)
{
    if (!orquil::bench::SidesAgree(state, FadeFramesDiffer()))
        return;
    const QImage a = Picture(FrameSize(), 1);
    const QImage b = Picture(FrameSize(), 77);
    const std::vector<double> progress = orquil::slideshow::TransitionFrameProgress(kFrames);
    for (auto _ : state) {
        for (double p : progress) {
            QImage frame = orquil::slideshow::RenderCpuTransition(2, a, b, p);
            benchmark::DoNotOptimize(frame.constBits());
        }
    }
}
BENCHMARK(BM_FadeFrames_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FadeFrames_Vips(benchmark::State& state)
{
    static const bool started = VIPS_INIT("bench_slideshow") == 0;
    if (!started) {
        state.SkipWithError("libvips did not start");
        return;
    }
    if (!orquil::bench::SidesAgree(state, FadeFramesDiffer()))
        return;
    const QImage a = Picture(FrameSize(), 1);
    const QImage b = Picture(FrameSize(), 77);
    VipsImage* va = vips_image_new_from_memory(a.constBits(), static_cast<size_t>(a.sizeInBytes()), a.width(),
                                               a.height(), 4, VIPS_FORMAT_UCHAR);
    VipsImage* vb = vips_image_new_from_memory(b.constBits(), static_cast<size_t>(b.sizeInBytes()), b.width(),
                                               b.height(), 4, VIPS_FORMAT_UCHAR);
    const std::vector<double> progress = orquil::slideshow::TransitionFrameProgress(kFrames);
    for (auto _ : state) {
        for (double p : progress) {
            VipsImage* out = VipsFade(va, vb, p);
            size_t length = 0;
            void* bytes = vips_image_write_to_memory(out, &length);
            benchmark::DoNotOptimize(bytes);
            g_free(bytes);
            g_object_unref(out);
        }
    }
    g_object_unref(va);
    g_object_unref(vb);
}
BENCHMARK(BM_FadeFrames_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::filesystem::path& LargeFile()
{
    static const std::filesystem::path path = [] {
        const std::filesystem::path file = orquil::bench::ScratchFolder("slideshow") / "slides.bin";
        std::ofstream out(file, std::ios::binary);
        std::vector<char> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 31);
        for (std::int64_t written = 0; written < ContainerBytes(); written += static_cast<std::int64_t>(block.size()))
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        return file;
    }();
    return path;
}

/// The container's one entry, read back, holds the source's bytes.
std::string ContainerEntryDiffers(const std::filesystem::path& player, const std::filesystem::path& source)
{
    orquil::slideshow::CAppendedFiles files;
    if (!files.Open(player.u16string(), 0) || files.GetCount() != 1)
        return "the sides differ: the container does not hold one entry";
    std::vector<char> entry(static_cast<std::size_t>(ContainerBytes()) + 1);
    const unsigned read = files.Read(0, entry.data(), static_cast<unsigned>(entry.size()));
    files.Close();
    const std::filesystem::path written = orquil::bench::ScratchFolder("slideshow") / "entry.bin";
    std::ofstream(written, std::ios::binary | std::ios::trunc).write(entry.data(), read);
    return orquil::bench::CompareFiles("the container's entry", written, source);
}

void BM_ContainerAdd_Ours(benchmark::State& state)
{
    const std::filesystem::path source = LargeFile();
    const std::filesystem::path player = orquil::bench::ScratchFolder("slideshow") / "player.bin";
    const auto writeBase = [&player] { std::ofstream(player, std::ios::binary | std::ios::trunc) << "base player"; };
    const auto append = [&] {
        orquil::slideshow::CAppendedFiles files;
        files.Open(player.u16string(), 1);
        const bool added = files.AddFromFile(-1, "slides.bin", 10, source.u16string());
        files.Close();
        return added;
    };
    writeBase();
    if (!append())
        return state.SkipWithError("the add failed");
    if (!orquil::bench::SidesAgree(state, ContainerEntryDiffers(player, source)))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        writeBase();
        state.ResumeTiming();
        if (!append())
            state.SkipWithError("the add failed");
    }
}
BENCHMARK(BM_ContainerAdd_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ContainerAdd_Cp(benchmark::State& state)
{
    const std::filesystem::path source = LargeFile();
    const std::string target = (orquil::bench::ScratchFolder("slideshow") / "copy.bin").string();
    for (auto _ : state) {
        // As ours starts from a fresh base, cp writes a new file: the freeing of the last round's
        // copy is left out of its time.
        state.PauseTiming();
        ::unlink(target.c_str());
        state.ResumeTiming();
        const std::string from = source.string();
        char* argv[] = {const_cast<char*>("/usr/bin/cp"), const_cast<char*>(from.c_str()),
                        const_cast<char*>(target.c_str()), nullptr};
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid)
            state.SkipWithError("cp did not run");
    }
    orquil::bench::SidesAgree(state, orquil::bench::CompareFiles("the copy", target, source));
}
BENCHMARK(BM_ContainerAdd_Cp)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Camera pictures on disk, with the decoder plug-ins running.
struct Pictures {
    std::filesystem::path plugIns;
    std::vector<std::filesystem::path> files;
    Pictures()
    {
        ThreadLib::Initialize();
        VIPS_INIT("bench_slideshow");
        plugIns = orquil::bench::StartDecoderPlugIns("slideshow");
        if (plugIns.empty())
            return;
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER);
        const bool full = orquil::bench::FullSize();
        for (int i = 0; i < 3; ++i) {
            const std::filesystem::path file = plugIns / ("camera" + std::to_string(i) + ".jpg");
            if (orquil::test::WriteTestJpeg(file, full ? 6000 : 1600, full ? 4000 : 1200, i + 1))
                files.push_back(file);
        }
    }
    ~Pictures() { orquil::bench::StopDecoderPlugIns(plugIns); }
};

Pictures& Camera()
{
    static Pictures pictures;
    return pictures;
}

/// libvips's slide of the file, as the reference benchmark makes it; null when it failed.
VipsImage* VipsSlide(const std::filesystem::path& file)
{
    VipsImage* thumbnail = nullptr;
    if (vips_thumbnail(file.c_str(), &thumbnail, 1920, "height", 1080, "size", VIPS_SIZE_DOWN, nullptr) != 0)
        return nullptr;
    return thumbnail;
}

/// Every camera picture's slide on both sides, once: the same size, within a few levels.
const std::string& SlidesDiffer()
{
    static const std::string difference = [] {
        for (const auto& file : Camera().files) {
            const QImage ours =
                orquil::slideshow::CSlideShowItem(file.u16string()).LoadPicture(QSize(1920, 1080), false);
            const std::string differs = CompareToVips("the slide of " + file.filename().string(), ours, VipsSlide(file),
                                                      kSlideLargest, kSlidePsnr);
            if (!differs.empty())
                return differs;
        }
        return std::string();
    }();
    return difference;
}

void BM_PrepareSlides_Ours(benchmark::State& state)
{
    if (Camera().files.empty()) {
        state.SkipWithError("no pictures");
        return;
    }
    if (!orquil::bench::SidesAgree(state, SlidesDiffer()))
        return;
    for (auto _ : state) {
        for (const auto& file : Camera().files) {
            orquil::slideshow::CSlideShowItem slide(file.u16string());
            const QImage picture = slide.LoadPicture(QSize(1920, 1080), false);
            if (picture.isNull())
                state.SkipWithError("a picture did not decode");
            benchmark::DoNotOptimize(picture.constBits());
        }
    }
}
BENCHMARK(BM_PrepareSlides_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrepareSlides_Vips(benchmark::State& state)
{
    if (Camera().files.empty()) {
        state.SkipWithError("no pictures");
        return;
    }
    if (!orquil::bench::SidesAgree(state, SlidesDiffer()))
        return;
    for (auto _ : state) {
        for (const auto& file : Camera().files) {
            VipsImage* thumbnail = nullptr;
            if (vips_thumbnail(file.c_str(), &thumbnail, 1920, "height", 1080, "size", VIPS_SIZE_DOWN, nullptr) != 0) {
                state.SkipWithError("vips_thumbnail failed");
                return;
            }
            size_t length = 0;
            void* bytes = vips_image_write_to_memory(thumbnail, &length);
            benchmark::DoNotOptimize(bytes);
            g_free(bytes);
            g_object_unref(thumbnail);
        }
    }
}
BENCHMARK(BM_PrepareSlides_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The show's colour management: sRGB pictures on a display with an Adobe RGB profile.
struct Display {
    static constexpr const char16_t* kName = u"BENCH-1";
    std::string sRGB;
    std::string monitor;
    orquil::test::CTestColorOptions options;
    ColorOptionsRef holder;
    Display()
    {
        const std::filesystem::path folder = Camera().plugIns;
        sRGB = (folder / "sRGB.icc").string();
        monitor = (folder / "monitor.icc").string();
        orquil::test::WriteSRGBProfile(sRGB);
        orquil::test::WriteRgbProfile(monitor, orquil::test::kAdobeRGB);
        orquil::color::SetColorProfileFolders(orquil::color::ColorProfileFolders{{folder}, {}});
        auto monitors = std::make_shared<orquil::test::CTestMonitorProfiles>();
        monitors->profiles[kName] = orquil::text::Utf8ToUtf16(monitor);
        orquil::color::SetMonitorProfileProvider(monitors);
        options.input = CString(orquil::text::Utf8ToUtf16(sRGB));
        holder.Reset(&options);
    }
};

Display& Screen()
{
    static Display* display = new Display;
    return *display;
}

/// A slide as the start of a show prepares it, with the display's colour manager.
QImage ManagedSlide(Display& display, const std::filesystem::path& file)
{
    orquil::slideshow::CSlideShowItem slide(file.u16string());
    auto manager = std::make_shared<CColorManager>(display.holder, CString(Display::kName));
    manager->SetSourceProfile(CString(orquil::text::Utf8ToUtf16(display.sRGB)), kColorFormatBGR8);
    slide.SetColorManager(std::move(manager));
    return slide.LoadPicture(QSize(1920, 1080), false);
}

/// libvips's slide of the file through the display's transform; null when it failed.
VipsImage* VipsManagedSlide(Display& display, const std::filesystem::path& file)
{
    VipsImage* thumbnail = VipsSlide(file);
    VipsImage* converted = nullptr;
    if (thumbnail && vips_icc_transform(thumbnail, &converted, display.monitor.c_str(), "input_profile",
                                        display.sRGB.c_str(), "intent", VIPS_INTENT_RELATIVE, nullptr) != 0)
        converted = nullptr;
    if (thumbnail)
        g_object_unref(thumbnail);
    return converted;
}

/// Every camera picture's managed slide on both sides, once: the same size, within a few levels
/// (each side's own colour engine).
const std::string& ManagedSlidesDiffer()
{
    static const std::string difference = [] {
        for (const auto& file : Camera().files) {
            const std::string differs =
                CompareToVips("the managed slide of " + file.filename().string(), ManagedSlide(Screen(), file),
                              VipsManagedSlide(Screen(), file), kSlideLargest, kSlidePsnr);
            if (!differs.empty())
                return differs;
        }
        return std::string();
    }();
    return difference;
}

void BM_PrepareManagedSlides_Ours(benchmark::State& state)
{
    if (Camera().files.empty()) {
        state.SkipWithError("no pictures");
        return;
    }
    if (!orquil::bench::SidesAgree(state, ManagedSlidesDiffer()))
        return;
    Display& display = Screen();
    const auto prepare = [&display](const std::filesystem::path& file) { return ManagedSlide(display, file); };
    const QImage managed = prepare(Camera().files.front());
    if (managed == orquil::slideshow::CSlideShowItem(Camera().files.front().u16string()).LoadPicture(QSize(1920, 1080), false)) {
        state.SkipWithError("the display's colour transform changed nothing");
        return;
    }
    for (auto _ : state) {
        for (const auto& file : Camera().files) {
            const QImage picture = prepare(file);
            if (picture.isNull())
                state.SkipWithError("a picture did not decode");
            benchmark::DoNotOptimize(picture.constBits());
        }
    }
}
BENCHMARK(BM_PrepareManagedSlides_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrepareManagedSlides_Vips(benchmark::State& state)
{
    if (Camera().files.empty()) {
        state.SkipWithError("no pictures");
        return;
    }
    if (!orquil::bench::SidesAgree(state, ManagedSlidesDiffer()))
        return;
    Display& display = Screen();
    for (auto _ : state) {
        for (const auto& file : Camera().files) {
            VipsImage* thumbnail = nullptr;
            VipsImage* converted = nullptr;
            if (vips_thumbnail(file.c_str(), &thumbnail, 1920, "height", 1080, "size", VIPS_SIZE_DOWN, nullptr) != 0 ||
                vips_icc_transform(thumbnail, &converted, display.monitor.c_str(), "input_profile",
                                   display.sRGB.c_str(), "intent", VIPS_INTENT_RELATIVE, nullptr) != 0) {
                if (thumbnail)
                    g_object_unref(thumbnail);
                state.SkipWithError("libvips failed");
                return;
            }
            size_t length = 0;
            void* bytes = vips_image_write_to_memory(converted, &length);
            benchmark::DoNotOptimize(bytes);
            g_free(bytes);
            g_object_unref(converted);
            g_object_unref(thumbnail);
        }
    }
}
BENCHMARK(BM_PrepareManagedSlides_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("prepare-slides-1080p", "BM_PrepareSlides_Ours", "BM_PrepareSlides_Vips", Wall);
ORQUIL_BENCH_RATIO("prepare-colour-managed-slides-1080p", "BM_PrepareManagedSlides_Ours",
                   "BM_PrepareManagedSlides_Vips", Wall);
ORQUIL_BENCH_RATIO("fade-frames-1080p", "BM_FadeFrames_Ours", "BM_FadeFrames_Vips", Wall);
ORQUIL_BENCH_RATIO("container-add", "BM_ContainerAdd_Ours", "BM_ContainerAdd_Cp", Wall);

} // namespace
