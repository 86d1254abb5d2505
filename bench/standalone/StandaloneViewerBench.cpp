// The stand-alone viewer's two waits: the read-ahead decode of the next camera JPEG into a
// full-HD screen (stepwise, as the worker does it) beside libvips's vips_thumbnail of the same file
// into the same box; and listing a large folder (reading it, testing every name against the
// decoders, natural sort, the merge with the entries shown before) beside ls -v of the same folder.
#include "bench/support/BenchRatios.h"
#include "bench/support/DecoderPlugIns.h"

#include "imageio/Image.h"
#include "platform/base/Text.h"
#include "standalone/viewer/PictureView.h"
#include "tests/support/TestJpeg.h"

#include <vips/vips.h>

#include <cstdio>
#include <fstream>

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

struct Ground {
    std::filesystem::path folder;
    std::filesystem::path jpeg;
    std::filesystem::path many;
    bool ready = false;

    Ground()
    {
        folder = orquil::bench::StartDecoderPlugIns("standalone-viewer");
        const bool full = orquil::bench::FullSize();
        jpeg = folder / "camera.jpg";
        // 24 megapixels in full, 3 in the quick run.
        ready = orquil::test::WriteTestJpeg(jpeg, full ? 6000 : 2000, full ? 4000 : 1500, 7);
        many = folder / "many";
        std::filesystem::create_directories(many);
        const int files = full ? 50000 : 5000;
        for (int i = 0; i < files; ++i) {
            // Pictures and other files mixed, as a camera folder with sidecars is.
            const char* extension = i % 5 == 0 ? ".xmp" : i % 7 == 0 ? ".txt" : ".jpg";
            std::ofstream(many / ("IMG_" + std::to_string(i) + extension)).put('x');
        }
        VIPS_INIT("bench_standalone_viewer");
    }
    ~Ground() { orquil::bench::StopDecoderPlugIns(folder); }
};

Ground& TheGround()
{
    static Ground ground;
    return ground;
}

void Ours_ReadAheadDecode(benchmark::State& state)
{
    Ground& ground = TheGround();
    if (!ground.ready)
        return state.SkipWithError("no JPEG");
    const std::u16string path = ground.jpeg.u16string();
    for (auto _ : state) {
        Image image(path.c_str(), 0);
        if (!orquil::standalone::DecodeAhead(image, kScreenWidth, kScreenHeight, nullptr))
            return state.SkipWithError("the read-ahead did not decode");
        benchmark::DoNotOptimize(image.GetPageDIB(-1).IsValid());
    }
}

void Vips_Thumbnail(benchmark::State& state)
{
    Ground& ground = TheGround();
    if (!ground.ready)
        return state.SkipWithError("no JPEG");
    for (auto _ : state) {
        VipsImage* out = nullptr;
        if (vips_thumbnail(ground.jpeg.c_str(), &out, kScreenWidth, "height", kScreenHeight, nullptr) != 0)
            return state.SkipWithError("vips_thumbnail failed");
        std::size_t bytes = 0;
        void* pixels = vips_image_write_to_memory(out, &bytes);
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
        g_object_unref(out);
    }
}

void Ours_FolderListing(benchmark::State& state)
{
    Ground& ground = TheGround();
    const std::u16string folder = orquil::text::Utf8ToUtf16(ground.many.string());
    // What the view held before: the opened picture the first time, then the last listing, as
    // a change in the folder lists it again.
    std::vector<std::unique_ptr<orquil::standalone::CFileSysEntry>> entries;
    entries.push_back(std::make_unique<orquil::standalone::CFileSysEntry>(folder + u"/IMG_1.jpg"));
    for (auto _ : state) {
        bool exists = false;
        const std::vector<std::u16string> files = orquil::standalone::ListViewableFiles(folder, &exists, nullptr);
        if (!exists || files.empty())
            return state.SkipWithError("the folder did not list");
        entries = orquil::standalone::MergeListing(entries, files);
        benchmark::DoNotOptimize(entries.size());
    }
}

void Ls_NaturalSort(benchmark::State& state)
{
    Ground& ground = TheGround();
    const std::string command = "ls -v '" + ground.many.string() + "'";
    for (auto _ : state) {
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return state.SkipWithError("ls did not start");
        char line[512];
        std::size_t lines = 0;
        while (std::fgets(line, sizeof line, pipe))
            ++lines;
        ::pclose(pipe);
        benchmark::DoNotOptimize(lines);
    }
}

} // namespace

BENCHMARK(Ours_ReadAheadDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Vips_Thumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_FolderListing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ls_NaturalSort)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("read_ahead_vs_vips_thumbnail", "Ours_ReadAheadDecode", "Vips_Thumbnail", Wall);
ORQUIL_BENCH_RATIO("folder_listing_vs_ls_v", "Ours_FolderListing", "Ls_NaturalSort", Wall);
