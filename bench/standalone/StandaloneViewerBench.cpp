// The stand-alone viewer's two waits: the read-ahead decode of the next camera JPEG into a
// full-HD screen (stepwise, as the worker does it) beside libvips's vips_thumbnail of the same file
// into the same box; and listing a large folder (reading it, testing every name against the
// decoders, natural sort, the merge with the entries shown before) beside ls -v of the same folder.
//
// Once, after the timed runs, the sides are held against each other: the decoded picture of the
// same size as libvips's thumbnail and close to it (the two shrink the picture their own ways), and
// our listing the pictures of ls's listing in the same order. ls lists every name and tests none
// against the decoders, so it does less than ours: the pictures among its names are picked out for
// the check, outside its timing.
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/PpmFiles.h"

#include "imageio/Image.h"
#include "platform/base/Text.h"
#include "standalone/viewer/PictureView.h"
#include "tests/support/TestJpeg.h"

#include <vips/vips.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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

/// What our side made, for the check of the other side.
struct OursMade {
    CDIBPtr picture;
    std::string names; ///< the listed files' names, one a line
};

OursMade& Made()
{
    static OursMade made;
    return made;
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
        Made().picture = image.GetPageDIB(-1);
        benchmark::DoNotOptimize(Made().picture.IsValid());
    }
}

/// The pixels libvips's thumbnail wrote: top-down, red first.
struct Thumbnail {
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0, bands = 0;
};

/// libvips's thumbnail against our decoded picture. The test picture's blue is an exclusive-or
/// pattern finer than the screen's pixels, which every shrink aliases its own way; its red and
/// green are ramps, which two sound shrinks bring to the same values.
std::string CompareToThumbnail(const Thumbnail& thumbnail)
{
    const CDIBPtr& ours = Made().picture;
    if (!ours.IsValid() || thumbnail.rgb.empty())
        return "the sides differ: a side made no picture";
    std::string difference = orquil::bench::CompareSizes("the decoded picture", ours->GetWidth(), ours->GetHeight(),
                                                         thumbnail.width, thumbnail.height);
    if (difference.empty())
        difference = orquil::bench::CompareCounts("the decoded picture's channels", 3, thumbnail.bands);
    if (!difference.empty() || ours->GetBitCount() != 24)
        return difference.empty() ? "the sides differ: our picture is not of 24 bits" : difference;
    const std::vector<std::uint8_t> mine = orquil::bench::TopDownRgb(ours);
    std::vector<std::uint8_t> a, b;
    for (std::size_t i = 0; i < mine.size(); ++i)
        if (i % 3 != 2) {
            a.push_back(mine[i]);
            b.push_back(thumbnail.rgb[i]);
        }
    return orquil::bench::ComparePictures("the decoded picture's red and green",
                                          orquil::bench::MeasurePixels(a.data(), b.data(), a.size()), 255, 36);
}

void Vips_Thumbnail(benchmark::State& state)
{
    Ground& ground = TheGround();
    if (!ground.ready)
        return state.SkipWithError("no JPEG");
    Thumbnail last;
    for (auto _ : state) {
        VipsImage* out = nullptr;
        if (vips_thumbnail(ground.jpeg.c_str(), &out, kScreenWidth, "height", kScreenHeight, nullptr) != 0)
            return state.SkipWithError("vips_thumbnail failed");
        std::size_t bytes = 0;
        void* pixels = vips_image_write_to_memory(out, &bytes);
        benchmark::DoNotOptimize(pixels);
        last = {};
        if (pixels && vips_image_get_format(out) == VIPS_FORMAT_UCHAR) {
            const auto* from = static_cast<const std::uint8_t*>(pixels);
            last = {std::vector<std::uint8_t>(from, from + bytes), vips_image_get_width(out),
                    vips_image_get_height(out), vips_image_get_bands(out)};
        }
        g_free(pixels);
        g_object_unref(out);
    }
    orquil::bench::SidesAgree(state, CompareToThumbnail(last));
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
    Made().names.clear();
    for (const auto& entry : entries)
        Made().names += orquil::text::Utf16ToUtf8(entry->GetFileName()) + "\n";
}

/// The pictures among the names ls listed, in its order.
std::string PicturesListed(const std::string& command)
{
    std::string names;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string name(line);
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".jpg\n") == 0)
            names += name;
    }
    ::pclose(pipe);
    return names;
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
    const std::string& ours = Made().names;
    const std::string theirs = PicturesListed(command);
    if (orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("pictures listed",
                                                                      std::count(ours.begin(), ours.end(), '\n'),
                                                                      std::count(theirs.begin(), theirs.end(), '\n'))))
        orquil::bench::SidesAgree(state, orquil::bench::CompareBytes("the names listed", ours.data(), ours.size(),
                                                                     theirs.data(), theirs.size()));
}

} // namespace

BENCHMARK(Ours_ReadAheadDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Vips_Thumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_FolderListing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ls_NaturalSort)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("read_ahead_vs_vips_thumbnail", "Ours_ReadAheadDecode", "Vips_Thumbnail", Wall);
ORQUIL_BENCH_RATIO("folder_listing_vs_ls_v", "Ours_FolderListing", "Ls_NaturalSort", Wall);
