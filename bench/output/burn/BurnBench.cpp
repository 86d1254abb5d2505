// A basket of small files in nested folders written to a disc image through libburn's file
// pseudo-drive, beside "xorriso -as mkisofs -J -o" on the same folder tree; both images must hold
// every file. Adding and loading a basket of 20,000 files is set beside ten baskets of 2,000 made
// from the same entries: the same files counted, so linear growth reads 1.0 and anything above it
// is what the larger basket's indexes cost beyond their size. The ten baskets stay open until the
// last is made, as the one basket holds all its files at once: a side that closed each basket
// before the next would work in the memory the last one freed, a tenth of the records and still
// in the processor's cache, and so read the cache's size, not the indexes'. Without
// ORQUIL_BENCH_FULL=1 the baskets hold a tenth of that.
//
// The add's floor is 1.0 itself: each file costs the same in either basket (one status call in the
// folder opened for the file before it, one folded name entered in the folder's set, one usage
// record), and profiles of the two sides show the same functions in the same shares, the kernel's
// name look-up of the status call the largest at a fifth. Nothing grows with the basket, so
// burn-basket-add-tenfold reads 0.97 to 1.04 from run to run, as noise moves it; on a machine busy
// enough to crowd the shared cache it reads higher, as the one basket's name set and usage records,
// ten times a small basket's, lose more to the other programs.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/BurnBaskets.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/EntryServices.h"
#include "output/burn/BurnBackend.h"
#include "output/burn/BurnBasketFile.h"
#include "output/burn/BurnController.h"
#include "output/burn/BurnDiscLayout.h"
#include "output/burn/BurnEngine.h"
#include "output/burn/BurnModel.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orquil::text::Utf16ToUtf8;
using orquil::text::Utf8ToUtf16;

/// A disk file as the basket sees it: its path, name and size. Given a size, it answers that, as an
/// entry from a folder listing holds its size; else it asks the disk.
class DiskFile final : public CDirEntry {
public:
    explicit DiskFile(std::u16string path, std::int64_t size = -1)
        : CDirEntry(nullptr, nullptr, DirEntryRefCountPtr(), nullptr, 0, kEntryOrdinary, nullptr),
          m_path(std::move(path)), m_size(size), m_asset(++s_assets)
    {
    }
    // One number per disk file, as each file's asset has: the basket counts a file's bytes by it.
    std::uint32_t GetAssetUniqueID() override { return m_asset; }
    std::u16string GetPath(bool = false) override { return m_path; }
    std::u16string GetName(bool = false) override
    {
        return Utf8ToUtf16(fs::path(Utf16ToUtf8(m_path)).filename().string());
    }
    bool IsFile(bool = false) override { return true; }
    bool IsFolder(int, bool = false, bool = true) override { return false; }
    bool Exists(bool = false) override { return true; }
    bool GetFileSize(std::uint64_t& size, int) override
    {
        if (m_size >= 0) {
            size = static_cast<std::uint64_t>(m_size);
            return true;
        }
        std::error_code error;
        size = fs::file_size(Utf16ToUtf8(m_path), error);
        return !error;
    }

    // The disc then dates the file by the run.
    bool GetModifiedTime(FILETIME& time, int) override
    {
        time = {};
        return false;
    }

private:
    std::u16string m_path;
    std::int64_t m_size;
    std::uint32_t m_asset;
    static inline std::uint32_t s_assets = 0;
};

struct Fixture {
    fs::path folder;
    fs::path tree;
    std::unique_ptr<CBurnModel> model;
    int files = 0;
};

Fixture& Data()
{
    static Fixture* fixture = [] {
        auto* f = new Fixture;
        f->folder = fs::temp_directory_path() / ("orquil-burn-bench-" + std::to_string(::getpid()));
        f->tree = f->folder / "tree";
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Data().folder, ignored);
        });
        const int files = orquil::bench::FullSize() ? 5000 : 500;
        f->files = files;
        f->model = std::make_unique<CBurnModel>(MakeBurnTree(u"BENCH", nullptr), 0, 0);
        CBurnFolder* root = f->model->GetRoot();
        CBurnFolder* folder = nullptr;
        const std::string block(4096, 'x');
        for (int i = 0; i < files; ++i) {
            // 50 files a folder, the folders two deep.
            const std::string sub = "set" + std::to_string(i / 500) + "/part" + std::to_string(i / 50);
            if (i % 50 == 0) {
                fs::create_directories(f->tree / sub);
                CBurnFolder* set = root->FindSubfolderByName(Utf8ToUtf16("set" + std::to_string(i / 500)));
                if (!set) {
                    set = new CBurnFolder(Utf8ToUtf16("set" + std::to_string(i / 500)), nullptr);
                    f->model->GetTree()->AppendChild(root, set);
                }
                folder = new CBurnFolder(Utf8ToUtf16("part" + std::to_string(i / 50)), nullptr);
                f->model->GetTree()->AppendChild(set, folder);
            }
            const fs::path file = f->tree / sub / ("picture " + std::to_string(i) + ".jpg");
            std::ofstream(file, std::ios::binary) << block << i;
            DirEntryRefCountPtr entry;
            entry.AttachNew(new DiskFile(Utf8ToUtf16(file.string())));
            folder->AddFile(std::make_unique<CBurnFile>(entry, entry->GetName()));
        }
        return f;
    }();
    return *fixture;
}

bool WriteOurImage(const fs::path& image)
{
    return orquil::bench::WriteDiscImage(*Data().model, image);
}

void BM_BurnBasketImage_Ours(benchmark::State& state)
{
    Fixture& f = Data();
    const fs::path image = f.folder / "ours.iso";
    if (!WriteOurImage(image)) {
        state.SkipWithError("the image was not written");
        return;
    }
    if (!orquil::bench::ImageHoldsEveryFile(state, "our", image, f.files))
        return;
    for (auto _ : state) {
        if (!WriteOurImage(image)) {
            state.SkipWithError("the image was not written");
            break;
        }
    }
}
BENCHMARK(BM_BurnBasketImage_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BurnBasketImage_Xorriso(benchmark::State& state)
{
    Fixture& f = Data();
    if (::access("/usr/bin/xorriso", X_OK) != 0) {
        state.SkipWithError("xorriso is not installed");
        return;
    }
    const fs::path image = f.folder / "xorriso.iso";
    const std::string command = "/usr/bin/xorriso -as mkisofs -quiet -J -V BENCH -o '" + image.string() + "' '" +
                                f.tree.string() + "' >/dev/null 2>&1";
    const auto write = [&] {
        std::error_code ignored;
        fs::remove(image, ignored);
        return std::system(command.c_str()) == 0;
    };
    if (!write()) {
        state.SkipWithError("xorriso failed");
        return;
    }
    if (!orquil::bench::ImageHoldsEveryFile(state, "xorriso's", image, f.files))
        return;
    for (auto _ : state) {
        if (!write()) {
            state.SkipWithError("xorriso failed");
            break;
        }
    }
}
BENCHMARK(BM_BurnBasketImage_Xorriso)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The controller's host with nothing but what adding files asks.
class QuietHost final : public IBurnControllerHost {
public:
    IEntryDataManager* GetDataManager() override { return nullptr; }
    bool BrowseForBasketFile(bool, std::u16string&) override { return false; }
};

using orquil::bench::BasketFiles;
using orquil::bench::BasketsHold;
using orquil::bench::BasketTotals;
using orquil::bench::LargeBasket;
using orquil::bench::kSmallBaskets;
using orquil::bench::OtherBaskets;
constexpr std::int64_t kAddedFileSize = 4096;

/// LargeBasket() new names (none exists on disk, all different), spread over the fixture's folders,
/// the same entries for either side. Each holds its size, as an entry from a folder listing does, so
/// the disk is not asked.
const std::vector<CDirRefTable>& AddedEntries(int baskets)
{
    static const std::vector<DirEntryRefCountPtr> entries = [] {
        std::vector<fs::path> folders;
        for (auto it = fs::recursive_directory_iterator(Data().tree); it != fs::recursive_directory_iterator(); ++it)
            if (it->is_regular_file())
                folders.push_back(it->path().parent_path());
        std::vector<DirEntryRefCountPtr> made;
        for (int i = 0; i < LargeBasket(); ++i) {
            const fs::path& folder = folders[static_cast<std::size_t>(i) % folders.size()];
            DirEntryRefCountPtr entry;
            entry.AttachNew(
                new DiskFile(Utf8ToUtf16((folder / ("copy " + std::to_string(i) + ".jpg")).string()), kAddedFileSize));
            made.push_back(entry);
        }
        return made;
    }();
    return orquil::bench::BasketsOf(entries, baskets);
}

/// Adds each table to a basket of its own; all the baskets stay open until the last is filled.
BasketTotals AddBaskets(const std::vector<CDirRefTable>& tables)
{
    QuietHost host;
    BasketTotals totals;
    std::vector<std::unique_ptr<CBurnController>> open;
    for (const CDirRefTable& entries : tables) {
        CBurnController& controller = *open.emplace_back(std::make_unique<CBurnController>());
        controller.Initialize(&host, nullptr);
        controller.AddEntries(controller.GetRoot(), entries);
        totals.files += BasketFiles(controller.GetRoot());
        totals.bytes += static_cast<long long>(controller.GetUsedBytes());
    }
    return totals;
}

// Adding 20,000 files to one basket (range 1) or 2,000 to each of ten (range 10): the folder's
// name index and the usage records are what is measured.
void BM_BurnBasketAdd(benchmark::State& state)
{
    const int baskets = static_cast<int>(state.range(0));
    const std::vector<CDirRefTable>& tables = AddedEntries(baskets);
    if (!BasketsHold(state, AddBaskets(tables), AddBaskets(AddedEntries(OtherBaskets(baskets)))))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(AddBaskets(tables).files);
}
BENCHMARK(BM_BurnBasketAdd)->Arg(1)->Arg(kSmallBaskets)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Resolves a path to one entry object per disk file, as the program's data manager hands out
/// the entry it already holds.
class PathData final : public IEntryDataManager {
public:
    void OnEntryReleased(CDirEntry*) override {}
    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string& path, const DirEntryRefCountPtr&) override
    {
        DirEntryRefCountPtr& entry = m_entries[path];
        if (!entry)
            entry.AttachNew(new DiskFile(path));
        return entry;
    }
    DirEntryRefCountPtr GetDirEntryFromPidl(LPCITEMIDLIST) override { return {}; }
    VirtualFolderPtr CreateFolderObject(const std::u16string&, const std::u16string&, const CPidlHolder&,
                                        const DirEntryRefCountPtr&, bool, std::int32_t,
                                        const DirEntryRefCountPtr&) override
    {
        return nullptr;
    }
    ICatalogAccess* GetCatalogAccess() override { return nullptr; }
    IImageTypeTable* GetImageTypeTable() override { return nullptr; }
    std::int64_t LookupFileTypeID(const std::u16string&) override { return 0; }

private:
    std::unordered_map<std::u16string, DirEntryRefCountPtr> m_entries;
};

class LoadHost final : public IBurnControllerHost {
public:
    IEntryDataManager* GetDataManager() override { return &data; }
    bool BrowseForBasketFile(bool, std::u16string&) override { return false; }
    PathData data;
};

/// The fixture's disk files in path order, with the bytes they hold.
const std::vector<std::pair<std::u16string, long long>>& DiskFiles()
{
    static const auto* files = [] {
        auto* list = new std::vector<std::pair<std::u16string, long long>>;
        for (auto it = fs::recursive_directory_iterator(Data().tree); it != fs::recursive_directory_iterator(); ++it)
            if (it->is_regular_file())
                list->emplace_back(Utf8ToUtf16(it->path().string()), static_cast<long long>(it->file_size()));
        std::sort(list->begin(), list->end());
        return list;
    }();
    return *files;
}

/// Basket files of LargeBasket() files in all, in folders of 1,000, each disk file under several basket
/// names; empty when one could not be written.
const std::vector<fs::path>& BasketFilesOnDisk(int baskets)
{
    static std::map<int, std::vector<fs::path>> made;
    auto found = made.find(baskets);
    if (found != made.end())
        return found->second;
    const auto& disk = DiskFiles();
    const int each = LargeBasket() / baskets;
    std::vector<fs::path> written;
    for (int b = 0; b < baskets; ++b) {
        CBurnModel model(MakeBurnTree(u"BENCH", nullptr), 0, 0);
        PathData names;
        CBurnFolder* folder = nullptr;
        for (int i = b * each; i < (b + 1) * each; ++i) {
            if (i % 1000 == 0 || !folder) {
                folder = new CBurnFolder(Utf8ToUtf16("folder " + std::to_string(i / 1000)), nullptr);
                model.GetTree()->AppendChild(model.GetRoot(), folder);
            }
            DirEntryRefCountPtr entry =
                names.GetDirEntryFromPathString(disk[static_cast<std::size_t>(i) % disk.size()].first, {});
            folder->AddFile(std::make_unique<CBurnFile>(entry, Utf8ToUtf16("picture " + std::to_string(i) + ".jpg")));
        }
        const fs::path file = Data().folder / ("basket-" + std::to_string(baskets) + "-" + std::to_string(b) + ".xml");
        if (!CBurnPersistenceEngine(nullptr).Save(u"1.0", model, Utf8ToUtf16(file.string()))) {
            written.clear();
            break;
        }
        written.push_back(file);
    }
    return made.emplace(baskets, std::move(written)).first->second;
}

/// A loaded basket with its host; the basket closes first.
struct LoadedBasket {
    LoadHost host;
    CBurnController controller;
};

/// Loads every basket file, all the baskets open until the last is loaded; files -1 when one was
/// not read.
BasketTotals LoadBaskets(const std::vector<fs::path>& files)
{
    BasketTotals totals;
    std::vector<std::unique_ptr<LoadedBasket>> open;
    for (const fs::path& file : files) {
        LoadedBasket& basket = *open.emplace_back(std::make_unique<LoadedBasket>());
        CBurnController& controller = basket.controller;
        controller.Initialize(&basket.host, nullptr);
        if (controller.LoadBasketFrom(Utf8ToUtf16(file.string())) != CBurnPersistenceEngine::kLoadDone)
            return {-1, 0};
        totals.files += BasketFiles(controller.GetRoot());
        totals.bytes += static_cast<long long>(controller.GetUsedBytes());
    }
    return totals;
}

/// The bytes the baskets count: each basket name its disk file's size, however many names share it.
long long LoadedBytes()
{
    const auto& disk = DiskFiles();
    long long bytes = 0;
    for (int i = 0; i < LargeBasket(); ++i)
        bytes += disk[static_cast<std::size_t>(i) % disk.size()].second;
    return bytes;
}

// Reading one basket file of 20,000 files (range 1) or ten of 2,000 (range 10): reading the file,
// finding every file again and counting its size are measured.
void BM_BurnBasketLoad(benchmark::State& state)
{
    const int baskets = static_cast<int>(state.range(0));
    const std::vector<fs::path>& files = BasketFilesOnDisk(baskets);
    if (files.empty()) {
        state.SkipWithError("the basket file was not written");
        return;
    }
    const BasketTotals ours = LoadBaskets(files);
    if (!BasketsHold(state, ours, LoadBaskets(BasketFilesOnDisk(OtherBaskets(baskets)))) ||
        !orquil::bench::SidesAgree(state,
                                   orquil::bench::CompareCounts("bytes of the disk files", ours.bytes, LoadedBytes())))
        return;
    for (auto _ : state) {
        if (LoadBaskets(files).files < 0) {
            state.SkipWithError("the basket file was not read");
            break;
        }
    }
}
BENCHMARK(BM_BurnBasketLoad)->Arg(1)->Arg(kSmallBaskets)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("burn-basket-image", "BM_BurnBasketImage_Ours", "BM_BurnBasketImage_Xorriso", Wall);
// One basket of 20,000 files against ten of 2,000 holding the same files: linear growth reads 1.0.
ORQUIL_BENCH_RATIO("burn-basket-add-tenfold", "BM_BurnBasketAdd/1", "BM_BurnBasketAdd/10", Wall);
ORQUIL_BENCH_RATIO("burn-basket-load-tenfold", "BM_BurnBasketLoad/1", "BM_BurnBasketLoad/10", Wall);
