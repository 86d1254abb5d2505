// Two batch tools over 20 JPEG files: lossless quarter turns beside jpegtran doing the same file
// by file, and halving resizes beside libvips doing the same through its API.

#include "batch/tools/CBatchResize.h"
#include "batch/tools/CBatchRotate.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/QuietTool.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "plugins/PlugInManager.h"

#include <benchmark/benchmark.h>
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

struct Environment {
    fs::path folder;
    std::vector<fs::path> files;
    bool ready = false;

    Environment()
    {
        if (VIPS_INIT("bench_batch_tools") != 0)
            return;
        vips_cache_set_max(0);
        folder = orquil::bench::StartDecoderPlugIns("tools");
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_ENCODER);
        // Whole 16-pixel blocks, so every turn can be lossless.
        const bool full = orquil::bench::FullSize();
        const int width = full ? 3008 : 320;
        const int height = full ? 2000 : 240;
        fs::create_directories(folder / "in");
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
        for (int i = 0; i < kFiles; ++i) {
            for (std::size_t p = 0; p < pixels.size(); ++p)
                pixels[p] = static_cast<unsigned char>((p / 3 % width) + (p / 3 / width) * (i + 1) + p % 3 * 40);
            VipsImage* image =
                vips_image_new_from_memory(pixels.data(), pixels.size(), width, height, 3, VIPS_FORMAT_UCHAR);
            const fs::path path = folder / "in" / ("photo" + std::to_string(i) + ".jpg");
            const bool saved = image != nullptr && vips_jpegsave(image, path.c_str(), "Q", 90, nullptr) == 0;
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
    CDirRefTable entries = Entries(env);
    BenchHost host;
    CDirRefTable changed, added, removed;
    for (auto _ : state) {
        state.PauseTiming();
        ClearOutputs(env.folder / "turned");
        CBatchRotate tool(&host, &changed, &added, &removed, u"help.chm");
        tool.SetEntries(&entries);
        tool.applyToAll = 1;
        tool.operation = CBatchRotate::TURN_RIGHT;
        tool.outputMode = CBatchRotate::OUTPUT_FOLDER;
        tool.outputFolder = (env.folder / "turned").u16string();
        state.ResumeTiming();
        for (int i = 0; i < entries.GetCount(); ++i)
            if (!tool.ProcessFile(i)) {
                state.SkipWithError("a file was not turned");
                return;
            }
    }
}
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
    for (auto _ : state) {
        state.PauseTiming();
        ClearOutputs(env.folder / "jpegtran");
        state.ResumeTiming();
        for (const fs::path& path : env.files) {
            orquil::bench::QuietTool tool({program, "-rotate", "90", "-perfect", "-copy", "all", "-outfile",
                                           (env.folder / "jpegtran" / path.filename()).string(), path.string()});
            if (!tool.Run().succeeded) {
                state.SkipWithError("jpegtran failed");
                return;
            }
        }
    }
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
    for (auto _ : state) {
        state.PauseTiming();
        ClearOutputs(env.folder / "resized");
        CBatchResize tool(&host, &changed, &added, &removed, u"help.chm");
        tool.SetEntries(&entries);
        tool.mode = CBatchResize::PERCENT;
        tool.percent = 50;
        tool.output = CBatchResize::OUTPUT_FOLDER;
        tool.outputFolder = (env.folder / "resized").u16string();
        state.ResumeTiming();
        for (int i = 0; i < entries.GetCount(); ++i)
            if (!tool.ProcessFile(i)) {
                state.SkipWithError("a file was not resized");
                return;
            }
    }
}
BENCHMARK(BM_Resize_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Resize_Vips(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ready) {
        state.SkipWithError("no set-up");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ClearOutputs(env.folder / "vips");
        state.ResumeTiming();
        for (const fs::path& path : env.files) {
            VipsImage* in = vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
            VipsImage* resized = nullptr;
            const fs::path out = env.folder / "vips" / path.filename();
            const bool ok = in != nullptr &&
                            vips_resize(in, &resized, 0.5, "kernel", VIPS_KERNEL_LANCZOS3, nullptr) == 0 &&
                            vips_jpegsave(resized, out.c_str(), nullptr) == 0;
            for (VipsImage* image : {in, resized})
                if (image)
                    g_object_unref(image);
            if (!ok) {
                state.SkipWithError("libvips failed");
                return;
            }
        }
    }
}
BENCHMARK(BM_Resize_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("lossless-turn", "BM_Turn_Ours", "BM_Turn_Jpegtran", Wall);
ORQUIL_BENCH_RATIO("resize", "BM_Resize_Ours", "BM_Resize_Vips", Wall);

} // namespace
