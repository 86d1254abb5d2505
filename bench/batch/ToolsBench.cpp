// Two batch tools over 20 JPEG files: lossless quarter turns beside jpegtran doing the same file
// by file, and halving resizes beside libvips doing the same through its API.

#include "batch/tools/CBatchResize.h"
#include "batch/tools/CBatchRotate.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/QuietTool.h"
#include "bench/support/VipsPictureSet.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "plugins/PlugInManager.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Both sides of each pair work over this one set, so the count cancels out of the ratios.
constexpr int kFiles = 20;

// Builds an entry from a path alone: the asset and the entry get empty references and null
// pointers for everything around them, so no folder tree or catalogue is needed.
DirEntryRefCountPtr EntryOf(const std::u16string& path)
{
    return MakeDirEntry(
        std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false, false),
        DirEntryRefCountPtr(), nullptr);
}

// Stands in for the user interface: each question gets the fixed answer 1 and each message true,
// so a tool never waits for a person in the middle of a run.
class BenchHost : public IBatchToolHost {
public:
    // Makes a new entry on every call, so two lookups of one path give two separate entries,
    // neither of them the one in the table the tool was given.
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override { return EntryOf(path); }
    void RefreshEntry(const DirEntryRefCountPtr&, bool, bool) override {}
    int AskYesNoAll(const std::u16string&, const std::u16string&) override { return 1; }
    bool ShowMessage(unsigned, bool) override { return true; }
};

// The input pictures and the started codecs, shared by the four benchmarks. `ready` turns true
// only when both steps of the constructor worked, and each benchmark tests it before touching
// `files`.
struct Environment {
    fs::path folder;
    std::vector<fs::path> files;
    bool ready = false;

    Environment()
    {
        folder = orquil::bench::StartVipsAndCodecs("bench_batch_tools", "tools");
        if (folder.empty())
            return;
        // Whole 16-pixel blocks, so every turn can be lossless.
        files = orquil::bench::WritePictureSet(folder / "in", "photo", ".jpg", kFiles,
                                               orquil::bench::BenchPictureSize(3008, 2000), 90, [](int i) {
                                                   // The second number grows with the index, from 1 for
                                                   // the first picture to 20 for the last, so no two
                                                   // files are drawn from the same pair.
                                                   return std::pair{1, i + 1};
                                               });
        ready = !files.empty();
    }
    // Runs even when the start failed, and then passes an empty folder on.
    ~Environment() { orquil::bench::StopDecoderPlugIns(folder); }
};

// Built on the first call and kept until the program exits. The output folders must last that
// long, because each reference benchmark compares its files with those an earlier benchmark left.
Environment& Env()
{
    static Environment environment;
    return environment;
}

// Keeps the order of `env.files`, so index i in ProcessFile means picture i. Each benchmark makes
// its own table and shares no entries with another.
CDirRefTable Entries(const Environment& env)
{
    CDirRefTable entries;
    for (const fs::path& path : env.files)
        entries.Add(EntryOf(path.u16string()));
    return entries;
}

void BM_Turn_Ours(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ready) {
        state.SkipWithError("no set-up");
        return;
    }
    // The tool is handed pointers to the entries, the host and the three tables, so they are
    // declared outside the lambda and outlive each tool made in it.
    CDirRefTable entries = Entries(env);
    BenchHost host;
    CDirRefTable changed, added, removed;
    const fs::path out = env.folder / "turned";
    orquil::bench::RunsIntoEmptyFolder(state, out, [&] {
        CBatchRotate tool(&host, &changed, &added, &removed, u"help.chm");
        tool.SetEntries(&entries);
        tool.applyToAll = 1;
        tool.operation = CBatchRotate::TURN_RIGHT;
        // Writing to a separate folder keeps the input pictures for the next run and for jpegtran.
        tool.outputMode = CBatchRotate::OUTPUT_FOLDER;
        tool.outputFolder = out.u16string();
        // A zero from ProcessFile counts as a failure, so a run that leaves out a picture does not
        // pass as a fast one.
        return orquil::bench::EachEntry(state, entries.GetCount(), "a file was not turned",
                                        [&](int i) { return tool.ProcessFile(i) != 0; });
    });
}
// Real time, because jpegtran works in child processes whose processor time would not show up in
// this one.
BENCHMARK(BM_Turn_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Turn_Jpegtran(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ready) {
        state.SkipWithError("no set-up");
        return;
    }
    const std::string program = "/usr/bin/jpegtran";
    if (!fs::exists(program)) {
        state.SkipWithError("jpegtran (libjpeg-turbo-progs) is not installed");
        return;
    }
    orquil::bench::ReferenceRuns(state, env.folder / "jpegtran", env.files, "jpegtran failed",
                                 [&](const fs::path& path, const fs::path& target) {
                                     // `-rotate 90` is clockwise, like TURN_RIGHT. With `-perfect`
                                     // jpegtran fails on a picture whose edge blocks cannot be
                                     // turned, instead of leaving a strip unturned. Each file
                                     // starts a process of its own.
                                     orquil::bench::QuietTool tool({program, "-rotate", "90", "-perfect", "-copy",
                                                                    "all", "-outfile", target.string(), path.string()});
                                     return tool.Run().succeeded;
                                 });
    // Once: lossless on both sides, so the same pixels.
    orquil::bench::SidesAgree(state,
                              orquil::bench::CompareOutputFolders(env.folder / "turned", env.folder / "jpegtran", 0, 1000));
}
BENCHMARK(BM_Turn_Jpegtran)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Resize_Ours(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ready) {
        state.SkipWithError("no set-up");
        return;
    }
    CDirRefTable entries = Entries(env);
    BenchHost host;
    CDirRefTable changed, added, removed;
    const fs::path out = env.folder / "resized";
    orquil::bench::RunsIntoEmptyFolder(state, out, [&] {
        CBatchResize tool(&host, &changed, &added, &removed, u"help.chm");
        tool.SetEntries(&entries);
        tool.mode = CBatchResize::PERCENT;
        // The same scale as the 0.5 given to libvips: 3008 by 2000 pixels become 1504 by 1000.
        tool.percent = 50;
        tool.output = CBatchResize::OUTPUT_FOLDER;
        tool.outputFolder = out.u16string();
        return orquil::bench::EachEntry(state, entries.GetCount(), "a file was not resized",
                                        [&](int i) { return tool.ProcessFile(i) != 0; });
    });
}
BENCHMARK(BM_Resize_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Resize_Vips(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ready) {
        state.SkipWithError("no set-up");
        return;
    }
    orquil::bench::ReferenceRuns(
        state, env.folder / "vips", env.files, "libvips failed", [](const fs::path& path, const fs::path& target) {
            // libvips works lazily: opening and resizing mostly set up a pipeline, and the pixels
            // are decoded as the save asks for them, top to bottom, which is what sequential
            // access allows.
            VipsImage* in = vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
            VipsImage* resized = nullptr;
            // Each step runs only if the one before succeeded, so `resized` is never saved while
            // null. Both images are released after the save, which still pulls pixels through
            // them.
            const bool ok = in != nullptr &&
                            vips_resize(in, &resized, 0.5, "kernel", VIPS_KERNEL_LANCZOS3, nullptr) == 0 &&
                            vips_jpegsave(resized, target.c_str(), nullptr) == 0;
            orquil::bench::Unref({in, resized});
            return ok;
        });
    // Once: the same halved pictures, but for the filters' kernels. The gradients wrap from 255 to 0,
    // every few columns in the later files, and at those steps two kernels ring apart by up to
    // two thirds of the range: the bound only tells a halved picture of these gradients from any other.
    orquil::bench::SidesAgree(state,
                              orquil::bench::CompareOutputFolders(env.folder / "resized", env.folder / "vips", 255, 15));
}
BENCHMARK(BM_Resize_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();

// The names must match the registered functions letter for letter, ours first: 50 ms against 100
// ms gives 0.5.
ORQUIL_BENCH_RATIO("lossless-turn", "BM_Turn_Ours", "BM_Turn_Jpegtran", Wall);
ORQUIL_BENCH_RATIO("resize", "BM_Resize_Ours", "BM_Resize_Vips", Wall);

} // namespace
