// The batch set-metadata tool writing an artist with a counter and a copyright into 200 catalogued
// JPEG files (20 in the quick run), beside one exiftool run setting the same two fields over the
// same files.

#include "bench/support/MetadataPlugIns.h"
#include "batch/tools/CBatchSetMetadata.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/QuietTool.h"
#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imaging/CDIBFactory.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestJpeg.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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
struct Setup {
    fs::path root;
    fs::path pictures;
    std::string blank;
    std::vector<fs::path> files;
    std::unique_ptr<orquil::test::TestCatalogVolume> catalogue;
    CDirRefTable entries;
    bool ok = false;

    Setup()
    {
        std::string pattern = (fs::temp_directory_path() / "orquil-setmetadata-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        root = pattern;
        pictures = root / "catalogue" / "volume" / "pics";
        fs::create_directories(pictures);
        const fs::path first = pictures / "photo0000.jpg";
        if (!orquil::test::WriteTestJpeg(first, 64, 48, 1))
            return;
        std::ifstream in(first, std::ios::binary);
        blank.assign(std::istreambuf_iterator<char>(in), {});
        for (int i = 0; i < FileCount(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "photo%04d.jpg", i);
            files.push_back(pictures / name);
        }
        Restore();
        catalogue = std::make_unique<orquil::test::TestCatalogVolume>(root / "catalogue");
        CDataManager& manager = catalogue->Manager();
        const DirEntryRefCountPtr folder = manager.GetDirEntryFromPath(pictures.u16string(), {});
        std::int64_t folderId = 0;
        if (folder.IsNull() || !folder->EnsureFolderCatalogID(folderId, true))
            return;
        for (const fs::path& path : files) {
            const DirEntryRefCountPtr entry = manager.GetDirEntryFromPath(path.u16string(), folder);
            if (entry.IsNull())
                return;
            entry->GetAssetID(2);
            entries.Add(entry);
        }
        ok = true;
    }
    ~Setup()
    {
        entries.RemoveAll();
        catalogue.reset();
        std::error_code error;
        if (!root.empty())
            fs::remove_all(root, error);
    }
    void Restore() const
    {
        for (const fs::path& path : files)
            std::ofstream(path, std::ios::binary | std::ios::trunc) << blank;
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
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
    for (auto _ : state) {
        state.PauseTiming();
        setup.Restore();
        for (int i = 0; i < setup.entries.GetCount(); ++i)
            setup.entries.GetAt(i)->GetAssetOrNull()->FreeMetadataCache();
        CBatchSetMetadata tool(&host, &changed, &added, &removed, nullptr, u"help.chm", false,
                               &setup.catalogue->Manager());
        tool.SetEntries(&setup.entries);
        tool.BuildItems();
        static_cast<CBatchSetMetadata::CStringItem*>(tool.FindItem(u"BatchSetMetadataArtist"))->value = u"Artist ###";
        static_cast<CBatchSetMetadata::CStringItem*>(tool.FindItem(u"BatchSetMetadataCopyright"))->value =
            u"(c) Orquil";
        state.ResumeTiming();
        if (tool.Process({}) != CBatchSetMetadata::RESULT_DONE) {
            state.SkipWithError("a file was not written");
            return;
        }
    }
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
}
BENCHMARK(Exiftool_SetMetadata)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("setmetadata_vs_exiftool", "Ours_SetMetadata", "Exiftool_SetMetadata", Wall);
