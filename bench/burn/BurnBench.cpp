// Disc burning: a basket of small files written as an ISO 9660 and Joliet image through libburn's
// file pseudo-drive beside xorriso's mkisofs emulation on the same tree, both images checked, before
// either is timed, to hold every file and the same files; and adding, saving and loading one basket of 20,000 files
// beside ten baskets of 2,000 of the same files, so that linear growth reads 1.0 (a tenth of that
// without ORQUIL_BENCH_FULL=1).

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/BurnBaskets.h"
#include "bench/support/QuietTool.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/EntryServices.h"
#include "output/burn/BurnBasketFile.h"
#include "output/burn/BurnController.h"
#include "output/burn/BurnDiscLayout.h"
#include "output/burn/BurnEngine.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using orquil::text::Utf16ToUtf8;
using orquil::text::Utf8ToUtf16;

// Times two jobs: writing a folder tree as a disc image, against xorriso on the same tree, and
// adding, saving and loading the same files as one basket or as several. Entries here are nothing
// but a path and a number; PathData makes and keeps them, and Host passes that manager and the
// basket's path to the controller. Both image benchmarks ask ImagesDiffer() for its verdict before
// their timed loops, and BM_AddSaveLoad likewise compares the totals of both splits before it
// starts timing.
class PathEntry final : public CDirEntry {
public:
    PathEntry(std::u16string path, std::uint32_t asset)
        : CDirEntry(nullptr, nullptr, DirEntryRefCountPtr(), nullptr, 0, kEntryOrdinary, nullptr),
          m_path(std::move(path)), m_asset(asset)
    {
    }
    std::u16string GetPath(bool = false) override { return m_path; }
    std::u16string GetName(bool = false) override
    {
        // The path goes through UTF-8 so that the filesystem library can split off its last
        // component: a path ending in folder0/picture7.jpg gives picture7.jpg.
        return Utf8ToUtf16(fs::path(Utf16ToUtf8(m_path)).filename().string());
    }
    std::uint32_t GetAssetUniqueID() override { return m_asset; }
    const CPidlHolder& GetPIDL(bool = false) override { return m_list; }
    bool IsFolder(int, bool = false, bool = true) override { return false; }
    // Goes with PathData, which has no catalogue access to offer.
    bool IsOutsideCatalog(int, bool) override { return true; }
    bool GetFileSize(std::uint64_t& size, int) override
    {
        // With an error code, a missing file makes this return false instead of throwing. The size
        // then holds the library's error value and must not be used.
        std::error_code error;
        size = fs::file_size(Utf16ToUtf8(m_path), error);
        return !error;
    }
    bool GetModifiedTime(FILETIME&, int) override { return false; }

private:
    std::u16string m_path;
    std::uint32_t m_asset;
    CPidlHolder m_list;
};

class PathData final : public IEntryDataManager {
public:
    // Nothing to do here: the map holds its own counted pointer to each entry, so entries stay
    // until the manager goes.
    void OnEntryReleased(CDirEntry*) override {}
    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string& path, const DirEntryRefCountPtr&) override
    {
        // A path seen before gives back its first entry with the same asset number. A new path
        // takes the next number, so they run 1, 2, 3 in order of first request and 0 is not handed
        // out.
        auto found = m_entries.find(path);
        if (found == m_entries.end()) {
            DirEntryRefCountPtr entry;
            entry.AttachNew(new PathEntry(path, m_next++));
            found = m_entries.emplace(path, entry).first;
        }
        return found->second;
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
    std::map<std::u16string, DirEntryRefCountPtr> m_entries;
    std::uint32_t m_next = 1;
};

// Both data and path have to be filled in before the controller gets the host, since data starts
// out null.
struct Host final : IBurnControllerHost {
    IEntryDataManager* data = nullptr;
    std::u16string path;
    IEntryDataManager* GetDataManager() override { return data; }
    // Answers at once with the preset path, whichever way the flag is set, so the benchmark runs
    // without a dialog.
    bool BrowseForBasketFile(bool, std::u16string& out) override
    {
        out = path;
        return true;
    }
    bool GetIncludeCatalogOption() override { return false; }
};

/// A tree of small files in folders of 100, made once per size.
const fs::path& Tree(int files)
{
    // Keyed by file count. References into a std::map survive later insertions, so a returned path
    // stays valid when a tree of another size is made.
    static std::map<int, fs::path> made;
    auto found = made.find(files);
    if (found != made.end())
        return found->second;
    const fs::path root = orquil::bench::ScratchFolder("burn") / ("tree-" + std::to_string(files));
    // Files left by an earlier run with another count would make the images hold more than the
    // expected number.
    fs::remove_all(root);
    for (int i = 0; i < files; ++i) {
        // Integer division fills the folders in order: file 250 goes to folder2, and 500 files
        // take folder0 to folder4.
        const fs::path folder = root / ("folder" + std::to_string(i / 100));
        fs::create_directories(folder);
        // Sizes step from 2,048 to 2,648 bytes and repeat after seven files; file 8 gets 2,148.
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the next one is begun.
        std::ofstream(folder / ("picture" + std::to_string(i) + ".jpg")) << std::string(2048 + (i % 7) * 100, 'p');
    }
    return made.emplace(files, root).first->second;
}

int WriteFiles()
{
    return orquil::bench::FullSize() ? 5000 : 500;
}

bool WriteOurImage(const fs::path& tree, const fs::path& image, PathData& data)
{
    fs::remove(image);
    // The model is built afresh on each call, so the timed figure covers walking the folders and
    // filling the tree as well as the write.
    CBurnModel model(MakeBurnTree(u"BENCH", nullptr), 0, 0);
    // Two nested loops are enough because Tree() puts its files exactly one folder deep; anything
    // deeper would not be reached.
    for (const auto& folder : fs::directory_iterator(tree)) {
        auto* sub = new CBurnFolder(Utf8ToUtf16(folder.path().filename().string()), nullptr);
        model.GetTree()->AppendChild(model.GetRoot(), sub);
        for (const auto& file : fs::directory_iterator(folder.path()))
            sub->AddFile(
                std::make_unique<CBurnFile>(data.GetDirEntryFromPathString(Utf8ToUtf16(file.path().string()), {}),
                                            Utf8ToUtf16(file.path().filename().string())));
    }
    return orquil::bench::WriteDiscImage(model, image);
}

bool WriteXorrisoImage(const fs::path& tree, const fs::path& image)
{
    fs::remove(image);
    // -J adds the Joliet names and -V sets the label our own tree is given. The tree is passed as
    // the source folder, so its contents land at the top of the image, where our folders are too.
    orquil::bench::QuietTool tool({orquil::bench::kXorriso, "-as", "mkisofs", "-quiet", "-J", "-V", "BENCH", "-o",
                                   image.string(), tree.string()});
    return tool.Run().succeeded;
}

/// Both images of the tree, made once: every file on each, and the same files, by path.
const std::string& ImagesDiffer()
{
    // Runs once per process: the first image benchmark pays for the check and the second reuses
    // the answer. An empty string means that the images agree.
    static const std::string difference = [] {
        if (!orquil::bench::HasXorriso())
            return std::string("xorriso is missing (package xorriso)");
        const fs::path& tree = Tree(WriteFiles());
        const fs::path ours = orquil::bench::ScratchFolder("burn") / "ours-check.iso";
        const fs::path theirs = orquil::bench::ScratchFolder("burn") / "xorriso-check.iso";
        PathData data;
        if (!WriteOurImage(tree, ours, data) || !WriteXorrisoImage(tree, theirs))
            return std::string("the sides differ: an image was not written");
        // The checks go from coarse to fine and the first difference is kept: file counts against
        // the number written to the tree, then the listings against each other.
        std::string differs =
            orquil::bench::CompareCounts("files on our image", orquil::bench::DiscImageFileCount(ours), WriteFiles());
        if (differs.empty())
            differs = orquil::bench::CompareCounts("files on xorriso's image",
                                                   orquil::bench::DiscImageFileCount(theirs), WriteFiles());
        const std::optional<std::string> mine = orquil::bench::DiscImageListing(ours);
        const std::optional<std::string> other = orquil::bench::DiscImageListing(theirs);
        if (differs.empty() && (!mine || !other))
            differs = "the sides differ: an image could not be listed";
        // Both listings exist when this is reached with differs still empty, because a missing one
        // has just filled it. That is what makes the dereferences below valid.
        if (differs.empty())
            differs = orquil::bench::CompareBytes("the files' paths on the images", mine->data(), mine->size(),
                                                  other->data(), other->size());
        fs::remove(ours);
        fs::remove(theirs);
        return differs;
    }();
    return difference;
}

void BM_WriteImage_Ours(benchmark::State& state)
{
    const fs::path& tree = Tree(WriteFiles());
    const fs::path image = orquil::bench::ScratchFolder("burn") / "ours.iso";
    // Lives across the iterations, so entries are created in the first one and merely looked up by
    // path in later ones.
    PathData data;
    if (!orquil::bench::SidesAgree(state, ImagesDiffer()))
        return;
    for (auto _ : state) {
        if (!WriteOurImage(tree, image, data)) {
            state.SkipWithError("the write failed");
            return;
        }
    }
    fs::remove(image);
}
BENCHMARK(BM_WriteImage_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteImage_Xorriso(benchmark::State& state)
{
    const fs::path& tree = Tree(WriteFiles());
    const fs::path image = orquil::bench::ScratchFolder("burn") / "xorriso.iso";
    if (!orquil::bench::SidesAgree(state, ImagesDiffer()))
        return;
    for (auto _ : state) {
        // Each iteration runs the tool anew, so its start-up is part of the time.
        if (!WriteXorrisoImage(tree, image)) {
            state.SkipWithError("xorriso failed");
            return;
        }
    }
    fs::remove(image);
}
BENCHMARK(BM_WriteImage_Xorriso)->Unit(benchmark::kMillisecond)->UseRealTime();

using orquil::bench::BasketFiles;
using orquil::bench::BasketTotals;
using orquil::bench::LargeBasket;
using orquil::bench::kSmallBaskets;

/// The LargeBasket() files of one tree, the same entries split into that many baskets.
const std::vector<CDirRefTable>& Baskets(int baskets)
{
    // Declared before entries, so it is constructed first and destroyed after them.
    static PathData data;
    // The entries are made once and shared by both splits, so one large basket and several small
    // ones hold the same objects.
    static const std::vector<DirEntryRefCountPtr> entries = [] {
        std::vector<DirEntryRefCountPtr> made;
        for (const auto& folder : fs::directory_iterator(Tree(LargeBasket())))
            for (const auto& file : fs::directory_iterator(folder.path()))
                made.push_back(data.GetDirEntryFromPathString(Utf8ToUtf16(file.path().string()), {}));
        return made;
    }();
    return orquil::bench::BasketsOf(entries, baskets);
}

/// Adds each basket's files, saves the basket and loads it back, as a user does across a restart.
BasketTotals AddSaveLoad(const std::vector<CDirRefTable>& baskets, PathData& data)
{
    // One file serves all baskets in turn, which works because each is loaded back before the next
    // is saved.
    const fs::path basket = orquil::bench::ScratchFolder("burn") / "basket.xml";
    BasketTotals totals;
    for (const CDirRefTable& entries : baskets) {
        // A new host and controller for each basket carry nothing over from the last. The host is
        // declared first so that it outlives the controller that was given its address.
        Host host;
        host.data = &data;
        host.path = Utf8ToUtf16(basket.string());
        CBurnController controller;
        controller.Initialize(&host, nullptr);
        controller.AddEntries(controller.GetRoot(), entries);
        controller.SaveBasket();
        // The load must not begin while a save is pending, or it could read an old or partly
        // written file.
        controller.WaitForSaves();
        // A file count of -1 tells the caller that a load failed; the timed loop tests for a
        // negative count.
        if (controller.LoadBasketFrom(host.path) != CBurnPersistenceEngine::kLoadDone)
            return {-1, 0};
        // Totals are taken after the load, not from the entries passed in, so a loss on the way
        // through the file can show up.
        totals.files += BasketFiles(controller.GetRoot());
        totals.bytes += static_cast<long long>(controller.GetUsedBytes());
    }
    fs::remove(basket);
    return totals;
}

// One basket of 20,000 files (range 1) or ten of 2,000 (range 10), the same files either way.
void BM_AddSaveLoad(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<CDirRefTable>& baskets = Baskets(count);
    PathData data;
    // This untimed pass also fills data with an entry for any path the load asks it for, so the
    // timed rounds find those entries already made.
    const BasketTotals ours = AddSaveLoad(baskets, data);
    const BasketTotals other = AddSaveLoad(Baskets(orquil::bench::OtherBaskets(count)), data);
    if (!orquil::bench::BasketsHold(state, ours, other))
        return;
    for (auto _ : state) {
        if (AddSaveLoad(baskets, data).files < 0) {
            state.SkipWithError("the load failed");
            return;
        }
    }
}
// The ratio below names the argument as /10, so kSmallBaskets and that string have to change
// together.
BENCHMARK(BM_AddSaveLoad)->Arg(1)->Arg(kSmallBaskets)->Unit(benchmark::kMillisecond)->UseRealTime();

// The strings repeat the benchmark functions' names, so renaming a function means changing them
// here as well.
ORQUIL_BENCH_RATIO("write-basket-image", "BM_WriteImage_Ours", "BM_WriteImage_Xorriso", Wall);
// One basket of 20,000 files against ten of 2,000 of the same files: linear growth reads 1.0.
ORQUIL_BENCH_RATIO("add-save-load-10x", "BM_AddSaveLoad/1", "BM_AddSaveLoad/10", Wall);

} // namespace
