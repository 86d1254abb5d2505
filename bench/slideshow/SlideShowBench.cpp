// Camera pictures prepared as 1080p slides beside vips_thumbnail (and, through a wide-gamut
// display's colour transform, beside vips_thumbnail with vips_icc_transform: goal 1.5), the CPU
// engine's fifty fade frames of a 1080p change beside libvips blending the same pairs, and
// a large entry added to an appended-files container beside cp of the same bytes.

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/DecoderPlugIns.h"
#include "core/CColorManager.h"
#include "core/ColorProfiles.h"
#include "core/ThreadLib.h"
#include "output/slideshow/SlideShowItem.h"
#include "plugins/PlugInManager.h"
#include "tests/core/utilities3/ColorTestSupport.h"
#include "tests/support/TestJpeg.h"
#include "output/slideshow/AppendedFiles.h"
#include "output/slideshow/CpuTransitions.h"

#include <QImage>

#include <vips/vips.h>

#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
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

void BM_FadeFrames_Ours(benchmark::State& state)
{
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
    const QImage a = Picture(FrameSize(), 1);
    const QImage b = Picture(FrameSize(), 77);
    VipsImage* va = vips_image_new_from_memory(a.constBits(), static_cast<size_t>(a.sizeInBytes()), a.width(),
                                               a.height(), 4, VIPS_FORMAT_UCHAR);
    VipsImage* vb = vips_image_new_from_memory(b.constBits(), static_cast<size_t>(b.sizeInBytes()), b.width(),
                                               b.height(), 4, VIPS_FORMAT_UCHAR);
    const std::vector<double> progress = orquil::slideshow::TransitionFrameProgress(kFrames);
    for (auto _ : state) {
        for (double p : progress) {
            VipsImage* scaledA = nullptr;
            VipsImage* scaledB = nullptr;
            VipsImage* sum = nullptr;
            VipsImage* out = nullptr;
            vips_linear1(va, &scaledA, 1.0 - p, 0.0, nullptr);
            vips_linear1(vb, &scaledB, p, 0.0, nullptr);
            vips_add(scaledA, scaledB, &sum, nullptr);
            vips_cast_uchar(sum, &out, nullptr);
            size_t length = 0;
            void* bytes = vips_image_write_to_memory(out, &length);
            benchmark::DoNotOptimize(bytes);
            g_free(bytes);
            for (VipsImage* image : {scaledA, scaledB, sum, out})
                g_object_unref(image);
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

void BM_ContainerAdd_Ours(benchmark::State& state)
{
    const std::filesystem::path source = LargeFile();
    const std::filesystem::path player = orquil::bench::ScratchFolder("slideshow") / "player.bin";
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::ofstream base(player, std::ios::binary | std::ios::trunc);
            base << "base player";
        }
        state.ResumeTiming();
        orquil::slideshow::CAppendedFiles files;
        files.Open(player.u16string(), 1);
        if (!files.AddFromFile(-1, "slides.bin", 10, source.u16string()))
            state.SkipWithError("the add failed");
        files.Close();
    }
}
BENCHMARK(BM_ContainerAdd_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ContainerAdd_Cp(benchmark::State& state)
{
    const std::filesystem::path source = LargeFile();
    const std::string target = (orquil::bench::ScratchFolder("slideshow") / "copy.bin").string();
    for (auto _ : state) {
        const std::string from = source.string();
        char* argv[] = {const_cast<char*>("/usr/bin/cp"), const_cast<char*>(from.c_str()),
                        const_cast<char*>(target.c_str()), nullptr};
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid)
            state.SkipWithError("cp did not run");
    }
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

void BM_PrepareSlides_Ours(benchmark::State& state)
{
    if (Camera().files.empty()) {
        state.SkipWithError("no pictures");
        return;
    }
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

void BM_PrepareManagedSlides_Ours(benchmark::State& state)
{
    if (Camera().files.empty()) {
        state.SkipWithError("no pictures");
        return;
    }
    Display& display = Screen();
    // As the start of a show gives each picture slide its manager.
    const auto prepare = [&display](const std::filesystem::path& file) {
        orquil::slideshow::CSlideShowItem slide(file.u16string());
        auto manager = std::make_shared<CColorManager>(display.holder, CString(Display::kName));
        manager->SetSourceProfile(CString(orquil::text::Utf8ToUtf16(display.sRGB)), kColorFormatBGR8);
        slide.SetColorManager(std::move(manager));
        return slide.LoadPicture(QSize(1920, 1080), false);
    };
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
