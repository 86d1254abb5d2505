// Writing the catalogue's ratings and keywords into 500 catalogued JPEGs (50 in the quick run), as
// the embed command's worker does file by file, beside one exiftool run writing the same rating and
// keywords into copies of the same files, and beside that run with each file it wrote then synced
// to the disk: the floor, as ours makes each picture durable before it replaces the user's file.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/CataloguedJpegs.h"
#include "bench/support/MetadataPlugIns.h"
#include "bench/support/QuietTool.h"
#include "core/ThreadLib.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/EntryDatabaseInfo.h"
#include "filemodel/data/CDataManager.h"
#include "imaging/CDIBFactory.h"
#include "manage/EmbedCatalogInfo.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

int FileCount()
{
    return orquil::bench::FullSize() ? 500 : 50;
}

bool StartPlugIns()
{
    return orquil::bench::StartMetadataPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
}

/// The catalogued pictures with a rating and two keywords each, and copies of the same files for
/// the outside tool; every run starts from the files as written.
struct Setup : orquil::bench::CataloguedJpegs {
    fs::path copies;
    std::vector<fs::path> copyFiles;

    Setup() : CataloguedJpegs("embed", FileCount())
    {
        if (!ok)
            return;
        ok = false;
        copies = root / "copies";
        fs::create_directories(copies);
        for (int i = 0; i < FileCount(); ++i)
            copyFiles.push_back(copies / FileName(i));
        CDataManager& manager = catalogue->Manager();
        const EntryTreeManagers managers{manager.GetKeywordManager(), manager.GetCategoryManager()};
        std::int64_t beach = 0;
        std::int64_t summer = 0;
        if (!managers.keywords || !managers.keywords->FindOrAddKeywordPath(u"Beach", beach, nullptr) ||
            !managers.keywords->FindOrAddKeywordPath(u"Summer", summer, nullptr))
            return;
        for (int i = 0; i < entries.GetCount(); ++i) {
            EntryDatabaseInfo info;
            if (!ReadDatabaseInfo(entries.GetAt(i), info, managers))
                return;
            info.rating = 3;
            info.keywords = {MetadataIDEntry{beach, 0}, MetadataIDEntry{summer, 0}};
            if (!WriteDatabaseInfo(entries.GetAt(i), info, managers))
                return;
        }
        ok = true;
    }
};

bool Holds(const fs::path& path, const std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    return bytes.find(text) != std::string::npos;
}

/// How many of the files hold the keyword: what both sides must agree on.
long long FilesHolding(const std::vector<fs::path>& files, const std::string& text)
{
    long long holding = 0;
    for (const fs::path& path : files)
        holding += Holds(path, text);
    return holding;
}

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void BM_Embed_Ours(benchmark::State& state)
{
    if (!StartPlugIns() || !TheSetup().ok) {
        state.SkipWithError("the standard plug-in or the catalogue is missing");
        return;
    }
    Setup& setup = TheSetup();
    for (auto _ : state) {
        state.PauseTiming();
        setup.Restore(setup.files);
        for (int i = 0; i < setup.entries.GetCount(); ++i) {
            CAsset* asset = setup.entries.GetAt(i)->GetAssetOrNull();
            asset->FreeMetadataCache();
            asset->SetEmbedPending(true);
        }
        state.ResumeTiming();
        for (int i = 0; i < setup.entries.GetCount(); ++i)
            if (orquil::embed::EmbedIntoFile(setup.entries.GetAt(i), false, true) != orquil::embed::kEmbedWritten) {
                state.SkipWithError("a file was not written");
                return;
            }
    }
    // Both sides must end with the same fields in the files.
    if (!Holds(setup.files.front(), "Rating"))
        state.SkipWithError("the rating is not in the file");
    else if (!Holds(setup.files.front(), "Summer"))
        state.SkipWithError("the keywords are not in the file");
}
BENCHMARK(BM_Embed_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

/// exiftool writing the same rating and keywords into the copies; with `durable`, each file it wrote
/// is then synced to the disk, as ours syncs each picture before it replaces the user's file.
void RunExiftool(benchmark::State& state, bool durable)
{
    Setup& setup = TheSetup();
    if (!setup.ok || !fs::exists("/usr/bin/exiftool")) {
        state.SkipWithError("the pictures or exiftool are missing");
        return;
    }
    std::vector<std::string> args = {"/usr/bin/exiftool",     "-q",
                                     "-overwrite_original",   "-XMP-xmp:Rating=3",
                                     "-XMP-dc:Subject=Beach", "-XMP-dc:Subject=Summer",
                                     "-IPTC:Keywords=Beach",  "-IPTC:Keywords=Summer"};
    for (const fs::path& path : setup.copyFiles)
        args.push_back(path.string());
    for (auto _ : state) {
        state.PauseTiming();
        setup.Restore(setup.copyFiles);
        state.ResumeTiming();
        orquil::bench::QuietTool tool(args);
        if (!tool.Run().succeeded) {
            state.SkipWithError("exiftool failed");
            return;
        }
        for (const fs::path& path : setup.copyFiles) {
            if (!durable)
                break;
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            const bool synced = fd >= 0 && ::fsync(fd) == 0;
            if (fd >= 0)
                ::close(fd);
            if (!synced) {
                state.SkipWithError("a written copy could not be synced");
                return;
            }
        }
    }
    if (!Holds(setup.copyFiles.front(), "Rating") || !Holds(setup.copyFiles.front(), "Summer"))
        return state.SkipWithError("exiftool did not write the rating and keywords");
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("files holding the keywords",
                                                                  FilesHolding(setup.files, "Summer"),
                                                                  FilesHolding(setup.copyFiles, "Summer")));
}

void BM_Embed_Exiftool(benchmark::State& state)
{
    RunExiftool(state, false);
}
BENCHMARK(BM_Embed_Exiftool)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: exiftool leaves its writes in the page cache, where a crash can lose a picture it
// has just replaced; ours syncs each new file before it takes the user's file's place, so that a
// crash leaves the old picture or the new one, never a torn one. The same writes made as durable
// cost at least exiftool's run and one sync of each written file.
void BM_Embed_ExiftoolDurable(benchmark::State& state)
{
    RunExiftool(state, true);
}
BENCHMARK(BM_Embed_ExiftoolDurable)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("embed-ratings-keywords", "BM_Embed_Ours", "BM_Embed_Exiftool", Wall);
// Against the same writes made as durable as ours (see BM_Embed_ExiftoolDurable).
ORQUIL_BENCH_RATIO("embed-ratings-keywords-durable-floor", "BM_Embed_Ours", "BM_Embed_ExiftoolDurable", Wall);
