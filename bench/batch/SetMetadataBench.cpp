// The batch set-metadata tool writing an artist with a counter and a copyright into 200 catalogued
// JPEG files (20 in the quick run), beside one exiftool run setting the same two fields over the
// same files.

#include "bench/support/MetadataPlugIns.h"
#include "batch/tools/CBatchSetMetadata.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/CataloguedJpegs.h"
#include "bench/support/QuietTool.h"
#include "core/ThreadLib.h"
#include "imaging/CDIBFactory.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

int FileCount() { return orquil::bench::FullSize() ? 200 : 20; }

class BenchHost : public IBatchToolHost {
public:
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string&) override { return {}; }
    void RefreshEntry(const DirEntryRefCountPtr&, bool, bool) override {}
    int AskYesNoAll(const std::u16string&, const std::u16string&) override { return 1; }
    bool ShowMessage(unsigned, bool) override { return true; }
};

bool StartPlugIns()
{
    return orquil::bench::StartMetadataPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
}

/// The pictures, once as written (restored before each run) and catalogued.
using Setup = orquil::bench::CataloguedJpegs;

Setup& TheSetup()
{
    static Setup setup("setmetadata", FileCount());
    return setup;
}

/// How many of the pictures hold the copyright written: what both sides must agree on.
long long FilesHoldingTheCopyright(const Setup& setup)
{
    long long holding = 0;
    for (const fs::path& path : setup.files) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        holding += bytes.find("(c) Orquil") != std::string::npos;
    }
    return holding;
}

long long& OursHolding()
{
    static long long holding = -1;
    return holding;
}

void Ours_SetMetadata(benchmark::State& state)
{
    if (!StartPlugIns() || !TheSetup().ok) {
        state.SkipWithError("the standard plug-in or the catalogue is missing");
        return;
    }
    Setup& setup = TheSetup();
    BenchHost host;
    CDirRefTable changed, added, removed;
    // Each run writes values of its own: the catalogue keeps the last run's, and a value it already
    // holds would leave the restored files alone.
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup.Restore();
        for (int i = 0; i < setup.entries.GetCount(); ++i)
            setup.entries.GetAt(i)->GetAssetOrNull()->FreeMetadataCache();
        CBatchSetMetadata tool(&host, &changed, &added, &removed, nullptr, u"help.chm", false,
                               &setup.catalogue->Manager());
        tool.SetEntries(&setup.entries);
        tool.BuildItems();
        static_cast<CBatchSetMetadata::CStringItem*>(tool.FindItem(u"BatchSetMetadataArtist"))->value =
            u"Artist ### " + std::u16string(1, u'a' + run % 26);
        static_cast<CBatchSetMetadata::CStringItem*>(tool.FindItem(u"BatchSetMetadataCopyright"))->value =
            u"(c) Orquil " + std::u16string(1, u'a' + run % 26);
        ++run;
        state.ResumeTiming();
        if (tool.Process({}) != CBatchSetMetadata::RESULT_DONE) {
            state.SkipWithError("a file was not written");
            return;
        }
    }
    // Both sides must end with the same fields in the files.
    std::ifstream in(setup.files.front(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes.find("Artist 001") == std::string::npos || bytes.find("(c) Orquil") == std::string::npos)
        state.SkipWithError("the artist and copyright are not in the file");
    OursHolding() = FilesHoldingTheCopyright(setup);
}
BENCHMARK(Ours_SetMetadata)->Unit(benchmark::kMillisecond)->UseRealTime();

void Exiftool_SetMetadata(benchmark::State& state)
{
    Setup& setup = TheSetup();
    if (!setup.ok || !fs::exists("/usr/bin/exiftool")) {
        state.SkipWithError("the pictures or exiftool are missing");
        return;
    }
    std::vector<std::string> args = {"/usr/bin/exiftool", "-q", "-overwrite_original", "-Artist=Artist 001",
                                     "-Copyright=(c) Orquil"};
    for (const fs::path& path : setup.files)
        args.push_back(path.string());
    for (auto _ : state) {
        state.PauseTiming();
        setup.Restore();
        state.ResumeTiming();
        orquil::bench::QuietTool tool(args);
        if (!tool.Run().succeeded) {
            state.SkipWithError("exiftool failed");
            return;
        }
    }
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("files holding the copyright", OursHolding(),
                                                                  FilesHoldingTheCopyright(setup)));
}
BENCHMARK(Exiftool_SetMetadata)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("setmetadata_vs_exiftool", "Ours_SetMetadata", "Exiftool_SetMetadata", Wall);
