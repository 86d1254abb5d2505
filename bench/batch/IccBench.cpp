// The batch colour profile tool converting 20 TIFF files from sRGB into a wide-gamut profile,
// beside Little CMS's own tificc doing the same file by file.

#include "batch/tools/CBatchIccProfile.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/QuietTool.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "plugins/PlugInManager.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <vips/vips.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 20;

DirEntryRefCountPtr EntryOf(const std::u16string& path)
{
    return MakeDirEntry(
        std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false, false),
        DirEntryRefCountPtr(), nullptr);
}

class BenchHost : public IBatchToolHost {
public:
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override { return EntryOf(path); }
    void RefreshEntry(const DirEntryRefCountPtr&, bool, bool) override {}
    int AskYesNoAll(const std::u16string&, const std::u16string&) override { return 1; }
    bool ShowMessage(unsigned, bool) override { return true; }
};

bool SaveProfile(cmsHPROFILE profile, const fs::path& path)
{
    const bool saved = profile != nullptr && cmsSaveProfileToFile(profile, path.c_str());
    if (profile)
        cmsCloseProfile(profile);
    return saved;
}

struct Environment {
    fs::path folder;
    std::vector<fs::path> files;
    fs::path wide;
    fs::path srgb;
    bool ready = false;

    Environment()
    {
        if (VIPS_INIT("bench_batch_icc") != 0)
            return;
        vips_cache_set_max(0);
        folder = orquil::bench::StartDecoderPlugIns("icc");
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_ENCODER);
        wide = folder / "Wide.icc";
        srgb = folder / "sRGB.icc";
        const cmsCIExyY white{0.3127, 0.3290, 1.0};
        const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
        cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
        cmsToneCurve* curves[3] = {curve, curve, curve};
        cmsHPROFILE wideProfile = cmsCreateRGBProfile(&white, &primaries, curves);
        cmsFreeToneCurve(curve);
        if (!SaveProfile(wideProfile, wide) || !SaveProfile(cmsCreate_sRGBProfile(), srgb))
            return;
        const bool full = orquil::bench::FullSize();
        const int width = full ? 3000 : 320;
        const int height = full ? 2000 : 240;
        fs::create_directories(folder / "in");
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
        for (int i = 0; i < kFiles; ++i) {
            for (std::size_t p = 0; p < pixels.size(); ++p)
                pixels[p] = static_cast<unsigned char>((p / 3 % width) + (p / 3 / width) * (i + 1) + p % 3 * 40);
            VipsImage* image =
                vips_image_new_from_memory(pixels.data(), pixels.size(), width, height, 3, VIPS_FORMAT_UCHAR);
            const fs::path path = folder / "in" / ("photo" + std::to_string(i) + ".tif");
            const bool saved = image != nullptr && vips_tiffsave(image, path.c_str(), nullptr) == 0;
            if (image)
                g_object_unref(image);
            if (!saved)
                return;
            files.push_back(path);
        }
        ready = true;
    }
    ~Environment() { orquil::bench::StopDecoderPlugIns(folder); }
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

void ClearOutputs(const fs::path& out)
{
    std::error_code error;
    fs::remove_all(out, error);
    fs::create_directories(out);
}

void BM_Icc_Ours(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ready) {
        state.SkipWithError("no set-up");
        return;
    }
    CDirRefTable entries;
    for (const fs::path& path : env.files)
        entries.Add(EntryOf(path.u16string()));
    BenchHost host;
    CDirRefTable changed, added, removed;
    for (auto _ : state) {
        state.PauseTiming();
        ClearOutputs(env.folder / "ours");
        CBatchIccProfile tool(&host, &changed, &added, &removed, u"help.chm");
        tool.SetEntries(&entries);
        tool.sourceProfile = env.srgb.u16string();
        tool.destinationProfile = env.wide.u16string();
        tool.readImageProfile = 0;
        tool.keepMetadata = 0;
        tool.output = CBatchIccProfile::OUTPUT_FOLDER;
        tool.outputFolder = (env.folder / "ours").u16string();
        state.ResumeTiming();
        for (int i = 0; i < entries.GetCount(); ++i)
            if (!tool.ConvertFile(i)) {
                state.SkipWithError("a file was not converted");
                return;
            }
    }
}
BENCHMARK(BM_Icc_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Icc_Tificc(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ready) {
        state.SkipWithError("no set-up");
        return;
    }
    const std::string program = "/usr/bin/tificc";
    if (!fs::exists(program)) {
        state.SkipWithError("tificc (liblcms2-utils) is not installed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ClearOutputs(env.folder / "tificc");
        state.ResumeTiming();
        for (const fs::path& path : env.files) {
            orquil::bench::QuietTool tool({program, "-i" + env.srgb.string(), "-o" + env.wide.string(), "-t0",
                                           path.string(), (env.folder / "tificc" / path.filename()).string()});
            if (!tool.Run().succeeded) {
                state.SkipWithError("tificc failed");
                return;
            }
        }
    }
}
BENCHMARK(BM_Icc_Tificc)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("icc-convert", "BM_Icc_Ours", "BM_Icc_Tificc", Wall);

} // namespace
