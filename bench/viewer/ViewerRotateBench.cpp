// Quick rotation from the viewer: up to 20 camera JPEGs shown one after the other and each turned a
// quarter by the frame's command (the lossless transform, then the picture shown again), beside
// jpegtran turning the same files with -rotate 90 -perfect. Only files that turn perfectly are used.
//
// A floor beside it: jpegtran's turn with the file synced to the disk before it takes the original's
// name. The viewer replaces the user's only copy of the picture, so its new file is on the disk
// before the rename (a crash never leaves an empty or cut file in the original's place); jpegtran
// leaves that to the system. On a machine whose disk is busy that one fsync can outweigh all the
// rest of the turn.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/JpegSize.h"
#include "bench/support/QuietTool.h"
#include "core/ProgramKey.h"
#include "core/ThreadLib.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"
#include "viewer/Viewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kJpegtran = "/usr/bin/jpegtran";
constexpr std::size_t kFiles = 20;

QApplication& OffscreenApp()
{
    static int argc = 1;
    static char name[] = "bench_viewer_rotate";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

bool TurnsPerfectly(const fs::path& file, const fs::path& scratch)
{
    return orquil::bench::QuietTool({kJpegtran, "-rotate", "90", "-perfect", "-outfile", scratch.string(), file.string()})
        .Run()
        .succeeded;
}

struct Environment {
    fs::path folder;
    std::vector<fs::path> samples;

    Environment()
    {
        ThreadLib::Initialize();
        OffscreenApp();
        folder = orquil::bench::StartDecoderPlugIns("viewer-rotate");
        if (folder.empty())
            return;
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
        const char* named = std::getenv("ORQUIL_FIXTURES");
        const fs::path fixtures =
            (named ? fs::path(named) : fs::path(ORQUIL_SOURCE_DIR).parent_path() / "shared" / "fixtures") /
            "camera-metadata";
        std::vector<fs::path> found;
        std::error_code error;
        for (fs::directory_iterator it(fixtures, error), end; !error && it != end; it.increment(error))
            if (it->path().extension() == ".jpg")
                found.push_back(it->path());
        std::sort(found.begin(), found.end());
        if (!fs::exists(kJpegtran))
            return;
        const fs::path scratch = folder / "probe.jpg";
        for (const fs::path& file : found)
            if (samples.size() < kFiles && TurnsPerfectly(file, scratch))
                samples.push_back(file);
    }
    ~Environment() { orquil::bench::StopDecoderPlugIns(folder); }
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

/// Fresh copies of the samples for a round, made outside the timing.
std::vector<fs::path> FreshCopies(const std::string& prefix)
{
    std::vector<fs::path> copies;
    for (const fs::path& sample : Env().samples) {
        const fs::path copy = Env().folder / (prefix + sample.filename().string());
        fs::copy_file(sample, copy, fs::copy_options::overwrite_existing);
        copies.push_back(copy);
    }
    return copies;
}

void BM_ViewerQuickRotate(benchmark::State& state)
{
    if (Env().samples.empty())
        return state.SkipWithError("no camera JPEGs that turn perfectly (fixtures or jpegtran missing)");
    COptions options(kProgramRegistryKey);
    CSecondMonitorBar* secondMonitor = nullptr;
    Viewer viewer(nullptr, &options, nullptr, nullptr, nullptr, &secondMonitor);
    if (!viewer.LoadFrame(0, 0))
        return state.SkipWithError("the viewer could not be made");
    viewer.resize(1280, 800);
    viewer.show();
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<fs::path> copies = FreshCopies("viewer-");
        std::vector<std::u16string> paths;
        for (const fs::path& copy : copies)
            paths.push_back(orquil::text::Utf8ToUtf16(copy.string()));
        ViewerOpenRequest request;
        request.paths = &paths;
        request.startIndex = 0;
        request.listMode = ViewerOpenRequest::Replace;
        viewer.OnOpenRequest(request);
        state.ResumeTiming();
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (i > 0)
                viewer.OnNext();
            if (!viewer.OnQuickRotate(true))
                return state.SkipWithError("a turn was refused");
        }
    }
    cpu.Report(state);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Env().samples.size()));
}
BENCHMARK(BM_ViewerQuickRotate)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Once: the last round's files of a reference side (by their prefix). Each side turned every
/// picture a quarter, so each file has its original's width and height swapped, on both sides alike.
/// The files' bytes may differ in the metadata each side keeps, so the frames' sizes are held.
void CheckTurnedAlike(benchmark::State& state, const std::string& prefix)
{
    long long turnedAlike = 0;
    for (const fs::path& sample : Env().samples) {
        const auto original = orquil::bench::JpegSize(sample);
        const auto ours = orquil::bench::JpegSize(Env().folder / ("viewer-" + sample.filename().string()));
        const auto theirs = orquil::bench::JpegSize(Env().folder / (prefix + sample.filename().string()));
        turnedAlike +=
            ours == theirs && ours.first == original.second && ours.second == original.first && ours.first > 0;
    }
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("pictures turned alike", turnedAlike,
                                                                  static_cast<long long>(Env().samples.size())));
}

/// jpegtran's turns of fresh copies, each turned file put in its original's place; synced, the
/// new file is on the disk first.
void JpegtranRotate(benchmark::State& state, const std::string& prefix, bool synced)
{
    if (Env().samples.empty())
        return state.SkipWithError("no camera JPEGs that turn perfectly (fixtures or jpegtran missing)");
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<fs::path> copies = FreshCopies(prefix);
        state.ResumeTiming();
        for (const fs::path& copy : copies) {
            const fs::path turned = copy.parent_path() / (prefix + "out.jpg");
            if (!TurnsPerfectly(copy, turned))
                return state.SkipWithError("jpegtran failed");
            if (synced) {
                const int fd = ::open(turned.c_str(), O_RDONLY | O_CLOEXEC);
                const bool done = fd >= 0 && ::fsync(fd) == 0;
                if (fd >= 0)
                    ::close(fd);
                if (!done)
                    return state.SkipWithError("the turned file could not be synced");
            }
            // Like the viewer's, the turned file takes the original's name.
            if (::rename(turned.c_str(), copy.c_str()) != 0)
                return state.SkipWithError("jpegtran failed");
        }
    }
    cpu.Report(state);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Env().samples.size()));
    CheckTurnedAlike(state, prefix);
}

void BM_JpegtranRotate(benchmark::State& state)
{
    JpegtranRotate(state, "jpegtran-", false);
}
BENCHMARK(BM_JpegtranRotate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegtranRotateSynced(benchmark::State& state)
{
    JpegtranRotate(state, "synced-", true);
}
BENCHMARK(BM_JpegtranRotateSynced)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("viewer-quick-rotate-vs-jpegtran", "BM_ViewerQuickRotate", "BM_JpegtranRotate", Wall);
ORQUIL_BENCH_RATIO("viewer-quick-rotate-vs-synced-jpegtran-floor", "BM_ViewerQuickRotate", "BM_JpegtranRotateSynced",
                   Wall);

} // namespace
