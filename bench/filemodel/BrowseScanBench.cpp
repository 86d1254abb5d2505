// Browse and scan of a folder of JPEGs to 130 x 97 list thumbnails: the folder listing with its
// filters and the full scan (catalogue step, decode with the JPEG DCT scaling, fit into the box),
// on the calling thread, beside vipsthumbnail making the same sizes from the same files.
//
// 60 JPEGs of 640 x 480, or 1,000 of 1600 x 1200 with ORQUIL_BENCH_FULL=1.

#include "bench/support/BenchRatios.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/JpegFolder.h"
#include "bench/support/QuietTool.h"
#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "filemodel/roots/CRootDataManager.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace orquil::browse;

constexpr int kBoxWidth = 130;
constexpr int kBoxHeight = 97;

// A catalogue that knows every folder and holds every picture out of date, so each is made anew.
class NewPicturesCatalog final : public IBrowseCatalog {
public:
    int StartAssetQuery(const AssetQuery&, AssetChunkCallback) override { return kCatalogFailure; }
    int StartTextSearch(const std::u16string&, std::int32_t, const std::vector<std::int64_t>&,
                        AssetChunkCallback) override
    {
        return kCatalogFailure;
    }
    int GetCategoryAssets(std::int64_t, std::uint64_t, std::vector<AssetHit>&) override { return kCatalogFailure; }
    int GetTaggedAssets(std::uint64_t, std::vector<AssetHit>&) override { return kCatalogFailure; }
    int GetScanInfo(const DirEntryRefCountPtr&, ScanInfoRequest& request) override
    {
        request.answer = 0x01; // every record older than its file
        return kCatalogSuccess;
    }
    int UpdateAsset(const DirEntryRefCountPtr&) override { return kCatalogSuccess; }
    std::int64_t GetCatalogFolderID(const DirEntryRefCountPtr&) override { return 1; }
};

class BenchDataManager final : public CRootDataManager, public IBrowseDataManager {
public:
    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string& path, const DirEntryRefCountPtr& hint) override
    {
        return CRootDataManager::GetDirEntryFromPathString(path, hint);
    }
    IBrowseCatalog* GetBrowseCatalog() override { return &catalog; }
    NewPicturesCatalog catalog;
};

class CountingStore final : public IListThumbnailStore {
public:
    bool StoreListThumbnail(const DirEntryRefCountPtr&, const CDIBPtr& thumbnail, bool, bool) override
    {
        stored += thumbnail.IsValid() && thumbnail->GetWidth() <= kBoxWidth && thumbnail->GetHeight() <= kBoxHeight;
        return true;
    }
    void MarkThumbnailFailed(const DirEntryRefCountPtr&) override { ++failed; }
    std::atomic<int> stored{0};
    std::atomic<int> failed{0};
};

orquil::bench::JpegFolder& Env()
{
    static orquil::bench::JpegFolder environment("browse-scan", orquil::bench::FullSize() ? 1000 : 60);
    return environment;
}

void BM_BrowseAndScan(benchmark::State& state)
{
    orquil::bench::JpegFolder& env = Env();
    if (env.files.empty())
        return state.SkipWithError("no JPEG folder or no standard decoder");
    BenchDataManager data;
    CScanParam scan;
    scan.thumbnails = 1;
    scan.thumbnailWidth = kBoxWidth;
    scan.thumbnailHeight = kBoxHeight;
    CountingStore store;
    scan.thumbnailCache = &store;
    const std::u16string folder = orquil::text::Utf8ToUtf16(env.pictures.string());
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        CDirRefTable entries;
        ListFolderByPath(&data, folder, entries, {}, false, false, 0, true, {}, 1, false, {});
        ScanEntriesSynchronously(&data, &scan, nullptr, entries, false, {});
        benchmark::DoNotOptimize(entries.GetCount());
    }
    cpu.Report(state);
    if (store.failed != 0 || store.stored != static_cast<int>(state.iterations() * env.files.size()))
        state.SkipWithError("a thumbnail was not made");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * env.files.size()));
}
BENCHMARK(BM_BrowseAndScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VipsThumbnailTool(benchmark::State& state)
{
    orquil::bench::JpegFolder& env = Env();
    if (env.files.empty())
        return state.SkipWithError("no JPEG folder");
    std::vector<std::string> args{"/usr/bin/vipsthumbnail", "--size",
                                  std::to_string(kBoxWidth) + "x" + std::to_string(kBoxHeight), "-o",
                                  (env.output / "%s.jpg").string()};
    args.insert(args.end(), env.files.begin(), env.files.end());
    orquil::bench::QuietTool tool(args);
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        const auto outcome = tool.Run();
        if (!outcome.succeeded)
            return state.SkipWithError("vipsthumbnail did not run (package libvips-tools)");
    }
    cpu.Report(state);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * env.files.size()));
}
BENCHMARK(BM_VipsThumbnailTool)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("browse-scan-vs-vipsthumbnail-wall", "BM_BrowseAndScan", "BM_VipsThumbnailTool", Wall);
