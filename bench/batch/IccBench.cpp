// The batch colour profile tool converting 20 TIFF files from sRGB into a wide-gamut profile,
// beside Little CMS's own tificc doing the same file by file.

#include "batch/tools/CBatchIccProfile.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/QuietTool.h"
#include "bench/support/VipsPictureSet.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "plugins/PlugInManager.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <vips/vips.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Two benchmarks convert the same set of pictures between the same two profile files, one through
// the batch tool in this process and one by starting an outside program for each picture. Both
// take their inputs from a set-up built on first use, and skip with an error if it is not ready.
// Our side runs first and leaves its pictures in the "ours" folder; the other side compares its
// own output with them once its timed runs are over, so it depends on that order.
constexpr int kFiles = 20;

DirEntryRefCountPtr EntryOf(const std::u16string& path)
{
    return MakeDirEntry(
        std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false, false),
        DirEntryRefCountPtr(), nullptr);
}

// Stands in for the user interface the tool reports to. Questions and messages get a fixed answer
// at once, so no run waits for a person, and refreshing an entry does nothing.
class BenchHost : public IBatchToolHost {
public:
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override { return EntryOf(path); }
    void RefreshEntry(const DirEntryRefCountPtr&, bool, bool) override {}
    int AskYesNoAll(const std::u16string&, const std::u16string&) override { return 1; }
    bool ShowMessage(unsigned, bool) override { return true; }
};

// Takes over the profile and closes it whether or not the save worked, so callers must not use or
// close the handle afterwards. A null profile is accepted and gives false, which lets a creation
// call be passed in directly.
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
        folder = orquil::bench::StartVipsAndCodecs("bench_batch_icc", "icc");
        if (folder.empty())
            return;
        wide = folder / "Wide.icc";
        srgb = folder / "sRGB.icc";
        const cmsCIExyY white{0.3127, 0.3290, 1.0};
        const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
        cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
        cmsToneCurve* curves[3] = {curve, curve, curve};
        cmsHPROFILE wideProfile = cmsCreateRGBProfile(&white, &primaries, curves);
        // The three channels share this one curve, so there is a single free; the finished profile
        // has its own copy.
        cmsFreeToneCurve(curve);
        // If the first save fails, the sRGB profile is not even created, so no handle is left
        // open.
        if (!SaveProfile(wideProfile, wide) || !SaveProfile(cmsCreate_sRGBProfile(), srgb))
            return;
        files = orquil::bench::WritePictureSet(folder / "in", "photo", ".tif", kFiles,
                                               orquil::bench::BenchPictureSize(3000, 2000), 0, [](int i) {
                                                   return std::pair{1, i + 1};
                                               });
        // An empty list means that the pictures could not be written, and the benchmarks then
        // skip.
        ready = !files.empty();
    }
    ~Environment() { orquil::bench::StopDecoderPlugIns(folder); }
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

void BM_Icc_Ours(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ready) {
        state.SkipWithError("no set-up");
        return;
    }
    // Entries are made once, ahead of the runs, so building them is not part of the conversion
    // being measured.
    CDirRefTable entries;
    for (const fs::path& path : env.files)
        entries.Add(EntryOf(path.u16string()));
    BenchHost host;
    // These tables and the host are handed to the tool by address and must outlive it. They are
    // shared by all the runs, while the tool itself is built anew for each.
    CDirRefTable changed, added, removed;
    const fs::path out = env.folder / "ours";
    orquil::bench::RunsIntoEmptyFolder(state, out, [&] {
        CBatchIccProfile tool(&host, &changed, &added, &removed, u"help.chm");
        tool.SetEntries(&entries);
        tool.sourceProfile = env.srgb.u16string();
        tool.destinationProfile = env.wide.u16string();
        tool.readImageProfile = 0;
        tool.keepMetadata = 0;
        tool.output = CBatchIccProfile::OUTPUT_FOLDER;
        tool.outputFolder = out.u16string();
        // A zero from the conversion means failure, which is reported with the message given here.
        return orquil::bench::EachEntry(state, entries.GetCount(), "a file was not converted",
                                        [&](int i) { return tool.ConvertFile(i) != 0; });
    });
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
    // One process is started per picture, so 20 start-ups are part of this side's time.
    orquil::bench::ReferenceRuns(
        state, env.folder / "tificc", env.files, "tificc failed", [&](const fs::path& path, const fs::path& target) {
            // Each flag and its value form a single argument. The -t0 asks for the perceptual
            // intent, which the comparison of pixels below relies on.
            orquil::bench::QuietTool tool(
                {program, "-i" + env.srgb.string(), "-o" + env.wide.string(), "-t0", path.string(), target.string()});
            return tool.Run().succeeded;
        });
    // Once: the same converted pixels (both sides convert through Little CMS, perceptually).
    orquil::bench::SidesAgree(state,
                              orquil::bench::CompareOutputFolders(env.folder / "ours", env.folder / "tificc", 1, 50));
}
// Measured in wall time because the work is done in child processes, whose CPU time would not
// count as this process's own.
BENCHMARK(BM_Icc_Tificc)->Unit(benchmark::kMillisecond)->UseRealTime();

// The strings repeat the names of the two functions above, so renaming either function means
// changing it here too.
ORQUIL_BENCH_RATIO("icc-convert", "BM_Icc_Ours", "BM_Icc_Tificc", Wall);

} // namespace
