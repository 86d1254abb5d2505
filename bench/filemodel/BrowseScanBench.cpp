// Browse and scan of a folder of JPEGs to 130 x 97 list thumbnails: the folder listing with its
// filters and the full scan (catalogue step, decode with the JPEG DCT scaling, fit into the box),
// on the calling thread, beside vipsthumbnail making the same sizes from the same files. Once,
// after the timed runs, one more scan keeps the size of each thumbnail ours made, and every
// thumbnail vipsthumbnail wrote must have the size of ours of the same picture.
//
// 60 JPEGs of 640 x 480, or 1,000 of 1600 x 1200 with ORQUIL_BENCH_FULL=1.

#include "bench/support/BenchRatios.h"
#include "bench/support/BrowseBenchData.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/JpegFolder.h"
#include "bench/support/VipsThumbnails.h"
#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace orquil::browse;

constexpr int kBoxWidth = 130;
constexpr int kBoxHeight = 97;

class CountingStore final : public IListThumbnailStore {
public:
    bool StoreListThumbnail(const DirEntryRefCountPtr& entry, const CDIBPtr& thumbnail, bool, bool) override
    {
        stored += thumbnail.IsValid() && thumbnail->GetWidth() <= kBoxWidth && thumbnail->GetHeight() <= kBoxHeight;
        if (keepSizes && thumbnail.IsValid()) {
            std::lock_guard lock(sizesLock);
            sizes[orquil::text::Utf16ToUtf8(entry->GetName())] = {thumbnail->GetWidth(), thumbnail->GetHeight()};
        }
        return true;
    }
    void MarkThumbnailFailed(const DirEntryRefCountPtr&) override { ++failed; }
    std::atomic<int> stored{0};
    std::atomic<int> failed{0};
    /// Set outside the timed runs: the size of each thumbnail by its file's name.
    bool keepSizes = false;
    std::mutex sizesLock;
    std::map<std::string, std::pair<long long, long long>> sizes;
};

/// The sizes ours made, in the folder's order, for the check of the other side.
orquil::bench::ThumbnailSizes& OursSizes()
{
    static orquil::bench::ThumbnailSizes sizes;
    return sizes;
}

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
    orquil::bench::BrowseBenchData data(orquil::bench::BenchScanRecords::OutOfDate);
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
    store.keepSizes = true;
    CDirRefTable entries;
    ListFolderByPath(&data, folder, entries, {}, false, false, 0, true, {}, 1, false, {});
    ScanEntriesSynchronously(&data, &scan, nullptr, entries, false, {});
    OursSizes().clear();
    for (const std::string& file : env.files) {
        const auto made = store.sizes.find(std::filesystem::path(file).filename().string());
        OursSizes().push_back(made == store.sizes.end() ? std::pair<long long, long long>{0, 0} : made->second);
    }
}
BENCHMARK(BM_BrowseAndScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VipsThumbnailTool(benchmark::State& state)
{
    orquil::bench::JpegFolder& env = Env();
    orquil::bench::RunVipsThumbnails(state, env, kBoxWidth, kBoxHeight, env.files.size(), &OursSizes());
}
BENCHMARK(BM_VipsThumbnailTool)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("browse-scan-vs-vipsthumbnail-wall", "BM_BrowseAndScan", "BM_VipsThumbnailTool", Wall);
