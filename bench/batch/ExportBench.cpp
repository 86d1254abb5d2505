// An export of 20 JPEGs with a colour-space conversion and a halving resize, beside libvips doing
// the same through its API; and the sizes of 500 files read off the calling thread for the
// progress page's estimate, beside what vipsheader does for each (the header through the API).

#include "batch/export/ExportJob.h"
#include "batch/settings/CBatchOutputOption.h"
#include "batch/wizard/BatchWizardRules.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/VipsPictureSet.h"
#include "core/ColorProfiles.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <vips/vips.h>

#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Two pairs of benchmarks run over one shared set-up, built when a benchmark first asks for it:
// the pictures, two colour profiles and the codecs. A set-up step that fails leaves it not ready,
// and each benchmark then skips with an error. In both pairs our side is registered first and
// leaves its result behind, exported files in the "ours" folder or a list of areas kept in memory.
// The reference side does the same work and, after its timed loop, compares its own result with
// that one. The order within a pair therefore matters: without our run first, there is nothing to
// compare with.
constexpr std::uint32_t kJpg = 'J' | ('P' << 8) | ('G' << 16);
constexpr int kExportFiles = 20;
constexpr int kHeaderFiles = 500;

// Builds an RGB profile from a D65 white point, three primaries and a plain 2.2 gamma. Returns
// false when Little CMS makes no profile or the file cannot be saved; a profile that was made is
// closed in either case.
bool WriteWideProfile(const fs::path& path)
{
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    // One curve serves red, green and blue, so it is freed once, not three times. That can be done
    // as soon as the profile is made, because the profile keeps its own copy.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    const bool saved = profile != nullptr && cmsSaveProfileToFile(profile, path.c_str());
    if (profile)
        cmsCloseProfile(profile);
    return saved;
}

bool WriteSrgbProfile(const fs::path& path)
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    const bool saved = profile != nullptr && cmsSaveProfileToFile(profile, path.c_str());
    if (profile)
        cmsCloseProfile(profile);
    return saved;
}

// The state both pairs share. The flag is set as the constructor's last step, so a true value
// means that the profiles and both sets of pictures were written; after an early return the other
// members may be only partly filled.
struct Environment {
    fs::path folder;
    std::vector<fs::path> exportFiles;
    std::vector<std::u16string> headerFiles;
    fs::path wide;
    fs::path srgb;
    int width = 0;
    int height = 0;
    bool ready = false;

    Environment()
    {
        folder = orquil::bench::StartVipsAndCodecs("bench_batch_export", "export");
        if (folder.empty())
            return;
        // The format list offered to the export code holds JPEG alone. Its key has the letters
        // packed from the lowest byte up: 'J' is 0x4A, 'P' 0x50 and 'G' 0x47, which gives
        // 0x47504A.
        CBatchOutputOption::SetFormatSource([] { return std::vector<BatchEncoderFormat>{{kJpg, "JPG", "JPEG"}}; });
        const fs::path colours = folder / "colour";
        fs::create_directories(colours);
        wide = colours / "Wide.icc";
        srgb = colours / "sRGB Color Space Profile.icm";
        if (!WriteWideProfile(wide) || !WriteSrgbProfile(srgb))
            return;
        // Must come after both profiles are written: the folder registered here is the one that
        // holds them, and it has nothing else in it.
        orquil::color::SetColorProfileFolders(orquil::color::ColorProfileFolders{{colours}, {}});
        const orquil::bench::PictureSize size = orquil::bench::BenchPictureSize(3000, 2000);
        width = size.width;
        height = size.height;
        // Gives file 0 the pair {1, 1} and file 19 the pair {1, 20}, so the second number differs
        // from picture to picture.
        const auto steps = [](int i) { return std::pair{1, i + 1}; };
        exportFiles = orquil::bench::WritePictureSet(folder / "in", "photo", ".jpg", kExportFiles, size, 85, steps);
        if (exportFiles.empty())
            return;
        // Small pictures of a few sizes: only their headers are read.
        fs::create_directories(folder / "headers");
        const int headers = orquil::bench::FullSize() ? kHeaderFiles : 50;
        for (int i = 0; i < headers; ++i) {
            const fs::path path = folder / "headers" / ("h" + std::to_string(i) + ".jpg");
            // Widths run from 64 to 70 and heights from 48 to 52. As 7 and 5 share no factor, 35
            // different sizes come up before one repeats: file 0 is 64 by 48, file 34 is 70 by 52
            // and file 35 is 64 by 48 again. Neighbouring files thus differ in area, and areas
            // returned in the wrong order show up in the comparison.
            const orquil::bench::PictureSize small{64 + i % 7, 48 + i % 5};
            std::vector<unsigned char> pixels = orquil::bench::GradientPixels(small, 1, i + 1);
            if (!orquil::bench::SavePicture(path, pixels, small, 85))
                return;
            headerFiles.push_back(path.u16string());
        }
        ready = true;
    }
    // Runs at program exit, since the object is a function's static, and also when the set-up
    // stopped early, even with an empty folder path.
    ~Environment() { orquil::bench::StopDecoderPlugIns(folder); }
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

void BM_Export_Ours(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ready) {
        state.SkipWithError("no set-up");
        return;
    }
    // The table and the preset are filled before the timed runs. The job keeps a pointer to the
    // table, which is declared first and so outlives it.
    CDirRefTable files;
    for (const fs::path& path : env.exportFiles)
        files.Add(MakeDirEntry(std::make_shared<CAsset>(path.u16string(), DirEntryRefCountPtr(), DirEntryRefCountPtr(),
                                                        nullptr, false, false),
                               DirEntryRefCountPtr(), nullptr));
    ExportFormatEntry preset;
    preset.OutputFolder.DestinationSameAsSource = 0;
    preset.OutputFolder.OutputFolder = (env.folder / "ours").u16string();
    preset.OutputFormat.ConvertColorSpace = 1;
    preset.OutputFolder.ColorSpace = env.wide.u16string();
    preset.Resize.ResizeImage = 1;
    preset.Resize.Mode = 0;
    // Divided as doubles, so an odd side keeps its half: 3000 gives 1500.0 and 2001 would give
    // 1000.5. This has to stay the same halving as the 0.5 scale on the libvips side.
    preset.Resize.Width = env.width / 2.0;
    preset.Resize.Height = env.height / 2.0;
    preset.Metadata.PreserveMetadata = 0;
    ExportJob job;
    job.files = &files;
    job.interactive = false;
    job.presets = {preset};
    orquil::bench::RunsIntoEmptyFolder(state, env.folder / "ours", [&] {
        job.Run(nullptr);
        // A run counts only when as many files were written as went in; any other number marks the
        // benchmark as failed, so a partial export is not reported as a fast one.
        if (job.Written().size() == env.exportFiles.size())
            return true;
        state.SkipWithError("not every file was exported");
        return false;
    });
}
BENCHMARK(BM_Export_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Export_Vips(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ready) {
        state.SkipWithError("no set-up");
        return;
    }
    orquil::bench::ReferenceRuns(
        state, env.folder / "vips", env.exportFiles, "libvips failed",
        [&](const fs::path& path, const fs::path& target) {
            // Sequential access lets libvips stream the file from top to bottom instead of holding
            // the whole decoded picture.
            VipsImage* in = vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
            VipsImage* converted = nullptr;
            VipsImage* resized = nullptr;
            // Each step runs only if the one before it succeeded. The later pointers start as
            // null, so the release below gets defined values even when the chain stops early.
            // libvips works on demand, so most of the decoding, converting and resizing happens
            // while the JPEG is being saved.
            const bool ok = in != nullptr &&
                            vips_icc_transform(in, &converted, env.wide.c_str(), "input_profile", env.srgb.c_str(),
                                               "embedded", FALSE, "intent", VIPS_INTENT_PERCEPTUAL, nullptr) == 0 &&
                            vips_resize(converted, &resized, 0.5, "kernel", VIPS_KERNEL_LANCZOS3, nullptr) == 0 &&
                            vips_jpegsave(resized, target.c_str(), nullptr) == 0;
            orquil::bench::Unref({in, converted, resized});
            return ok;
        });
    // Once: the same converted and halved pictures, but for the resize kernels, which ring apart at
    // the gradients' wraps from 255 to 0 (see the resize benchmark of the batch tools).
    orquil::bench::SidesAgree(state, orquil::bench::CompareOutputFolders(env.folder / "ours", env.folder / "vips", 255, 15));
}
// Registered after our export because the comparison reads the files which that benchmark leaves
// in its folder.
BENCHMARK(BM_Export_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("export-convert-resize", "BM_Export_Ours", "BM_Export_Vips", Wall);

/// The areas ours read, for the check of the other side.
std::vector<long long>& OursAreas()
{
    static std::vector<long long> areas;
    return areas;
}

void BM_Sizes_Ours(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ready) {
        state.SkipWithError("no set-up");
        return;
    }
    for (auto _ : state) {
        std::vector<long long> areas;
        // The thread writes straight into the local list, which is read only after the join.
        // Starting and joining the thread falls inside the timing, here and on the reference side
        // alike.
        std::thread reader([&] { areas = batchwizard::ReadPixelAreas(env.headerFiles); });
        reader.join();
        benchmark::DoNotOptimize(areas);
        OursAreas() = std::move(areas);
    }
}
// Wall time is needed here: the reading happens on another thread, and the CPU time of the calling
// thread would leave it out.
BENCHMARK(BM_Sizes_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sizes_Vipsheader(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ready) {
        state.SkipWithError("no set-up");
        return;
    }
    // Paths are converted before the loop, so the change of encoding is not timed.
    std::vector<std::string> paths;
    for (const std::u16string& path : env.headerFiles)
        paths.push_back(fs::path(path).string());
    std::vector<long long> read;
    for (auto _ : state) {
        std::vector<long long> areas;
        std::thread reader([&] {
            for (const std::string& path : paths) {
                VipsImage* image = vips_image_new_from_file(path.c_str(), nullptr);
                // Widened before multiplying, so a large picture cannot overflow an int. A 64 by
                // 48 file gives 3072; one that does not open gives 0 and keeps its place, so later
                // areas still line up with their files.
                areas.push_back(
                    image ? static_cast<long long>(vips_image_get_width(image)) * vips_image_get_height(image) : 0);
                if (image)
                    g_object_unref(image);
            }
        });
        reader.join();
        benchmark::DoNotOptimize(areas);
        read = std::move(areas);
    }
    // Once: the same area for every file.
    std::string difference = orquil::bench::CompareCounts("files read", static_cast<long long>(OursAreas().size()),
                                                          static_cast<long long>(read.size()));
    // Stops at the first difference. Lists of unequal length already differ by their counts, so
    // the loop is not entered and neither list is read past its end.
    for (std::size_t i = 0; difference.empty() && i < read.size(); ++i)
        difference = orquil::bench::CompareCounts("the area of file " + std::to_string(i), OursAreas()[i], read[i]);
    orquil::bench::SidesAgree(state, difference);
}
BENCHMARK(BM_Sizes_Vipsheader)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("progress-sizes", "BM_Sizes_Ours", "BM_Sizes_Vipsheader", Wall);

} // namespace
