// The file list's thumbnail fetcher: from the post of a visible range to the 60 visible 130 x 97
// thumbnails of a folder of 1,000 JPEGs being in the thumbnail cache (fresh cache each time),
// beside vipsthumbnail making the same 60 thumbnails from the same files (those the list shows
// first, in the folder's own order). Once, after the timed runs, every thumbnail vipsthumbnail
// wrote must have the size of ours of the same picture.
//
// 1,000 JPEGs of 1600 x 1200 with ORQUIL_BENCH_FULL=1; else 120 of 640 x 480, twice the screen.

#include "bench/support/BenchRatios.h"
#include "bench/support/BrowseBenchData.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/JpegFolder.h"
#include "bench/support/VipsThumbnails.h"
#include "browser/CFileListControllerBase.h"
#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "filemodel/data/CThumbnailCache.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "tests/support/FakeBrowserFrame.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace orquil::browse;

constexpr int kVisible = 60;
constexpr SIZE kBox{130, 97};

class NoStoreOwner final : public IThumbnailCacheOwner {
public:
    IThumbnailStore* GetThumbnailStore() override { return nullptr; }
    int GetUseRawEmbeddedPreview() override { return 1; }
    int GetProfileResolverState() override { return 0; }
    int GetCreationValue() override { return 0; }
};

/// A plain list whose visible thumbnails are made at the list's 130 x 97 box; it counts what
/// reached the cache.
class CountingController final : public CFileListControllerBase {
public:
    explicit CountingController(IBrowser* frame) : CFileListControllerBase(frame, {}) {}
    ~CountingController() override { StopFetcher(2000); }
    void BeginDrag() override {}
    void DrawOverlays(int, QPainter&, const RECT&, BOOL) override {}
    void DrawHotSpots(int, QPainter&, const RECT&, int) override {}
    BOOL OnHotSpotClick(int, const RECT&, POINT, BOOL) override { return FALSE; }

    bool WaitFor(int count)
    {
        std::unique_lock lock(m_lock);
        return m_done.wait_for(lock, std::chrono::seconds(120), [&] { return m_made >= count; });
    }

protected:
    int PrepareThumbnail(const DirEntryRefCountPtr& entry, SIZE, SIZE, BOOL) override
    {
        const int result = GetBrowser()->GetThumbnailCache()->FetchThumbnail(entry, kBox, kBox, true, true, false);
        if (result != 0) {
            std::lock_guard lock(m_lock);
            ++m_made;
            m_done.notify_all();
        }
        return result;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    int m_made = 0;
};

int FolderPictures()
{
    return orquil::bench::FullSize() ? 1000 : 2 * kVisible;
}

orquil::bench::JpegFolder& FetchEnv()
{
    static orquil::bench::JpegFolder environment("fetcher", FolderPictures());
    return environment;
}

/// The pictures the list showed first (the folder lists in its own order) and the sizes of their
/// thumbnails in the cache, 0 x 0 for one that is missing: for vipsthumbnail to make the same.
struct Visible {
    std::vector<std::string> files;
    orquil::bench::ThumbnailSizes sizes;
};

Visible VisibleThumbnails(CThumbnailCache& cache, CDirRefTable& entries, const orquil::bench::JpegFolder& env)
{
    Visible visible;
    for (int i = 0; i < kVisible && i < entries.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = entries.GetAt(i);
        visible.files.push_back((env.pictures / orquil::text::Utf16ToUtf8(entry->GetName())).string());
        CDIBPtr thumbnail;
        if (cache.GetEntryThumbnail(entry, kBox, 0, thumbnail, false, false) && thumbnail.IsValid())
            visible.sizes.emplace_back(thumbnail->GetWidth(), thumbnail->GetHeight());
        else
            visible.sizes.emplace_back(0, 0);
    }
    return visible;
}

Visible& OursVisible()
{
    static Visible visible;
    return visible;
}

void BM_FetchVisibleThumbnails(benchmark::State& state)
{
    orquil::bench::JpegFolder& env = FetchEnv();
    if (env.files.empty())
        return state.SkipWithError("no JPEG folder or no standard decoder");
    orquil::bench::BrowseBenchData data(orquil::bench::BenchScanRecords::Unknown);
    CDirRefTable entries;
    ListFolderByPath(&data, orquil::text::Utf8ToUtf16(env.pictures.string()), entries, {}, false, false, 0, true, {}, 1,
                     false, {});
    if (entries.GetCount() != FolderPictures())
        return state.SkipWithError("the folder listing is incomplete");
    CThumbnailCache::SetPhysicalMemoryProvider([] { return 4ull * 1024 * 1024 * 1024; });
    NoStoreOwner owner;
    orquil::test::FakeBrowserFrame frame;
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        state.PauseTiming();
        CThumbnailCache cache(&owner);
        cache.SetThumbnailSize(kBox, true);
        frame.SetCache(&cache);
        auto controller = std::make_unique<CountingController>(&frame);
        controller->SetEntries(entries);
        state.ResumeTiming();
        controller->PostRangeRequest(0, kVisible - 1, 6, kVisible / 6);
        if (!controller->WaitFor(kVisible))
            return state.SkipWithError("the visible thumbnails did not arrive");
        state.PauseTiming();
        OursVisible() = VisibleThumbnails(cache, entries, env);
        controller.reset();
        frame.SetCache(nullptr);
        state.ResumeTiming();
    }
    cpu.Report(state);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kVisible));
}
BENCHMARK(BM_FetchVisibleThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VipsThumbnailSixty(benchmark::State& state)
{
    const Visible& ours = OursVisible();
    if (ours.files.size() != static_cast<std::size_t>(kVisible))
        return state.SkipWithError("the list showed no thumbnails to make");
    orquil::bench::RunVipsThumbnailsOf(state, FetchEnv(), ours.files, kBox.cx, kBox.cy, &ours.sizes);
}
BENCHMARK(BM_VipsThumbnailSixty)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("fetcher-visible-60-vs-vipsthumbnail-wall", "BM_FetchVisibleThumbnails", "BM_VipsThumbnailSixty",
                   Wall);
