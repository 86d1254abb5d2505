// A basket of small files in nested folders written to a disc image through libburn's file
// pseudo-drive, beside "xorriso -as mkisofs -J -o" on the same folder tree.

#include "bench/support/BenchRatios.h"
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
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orquil::text::Utf16ToUtf8;
using orquil::text::Utf8ToUtf16;

/// A disk file as the basket sees it: its path, name and size.
class DiskFile final : public CDirEntry {
public:
    explicit DiskFile(std::u16string path)
        : CDirEntry(nullptr, nullptr, DirEntryRefCountPtr(), nullptr, 0, kEntryOrdinary, nullptr),
          m_path(std::move(path))
    {
    }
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
};

struct Fixture {
    fs::path folder;
    fs::path tree;
    std::unique_ptr<CBurnModel> model;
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

void BM_BurnBasketImage_Ours(benchmark::State& state)
{
    Fixture& f = Data();
    const fs::path image = f.folder / "ours.iso";
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove(image, ignored);
        LibBurnOptions options;
        options.scanSystemDrives = false;
        options.extraDrives = {"stdio:" + image.string()};
        SetLibBurnModule(orquil::text::Utf8ToUtf16(ORQUIL_BURN_DISC_MODULE));
        auto engine = CBurnEngine::Create(MakeLibBurnBackend(options));
        std::int32_t attention = 0;
        BurnLayoutResult layout;
        const bool written = engine && engine->EnumerateDrives() && engine->OpenDrive(0) &&
                             engine->ReadDiscInfo(attention) &&
                             BuildDiscTree(*engine, *f.model, false, {}, layout) &&
                             engine->PrepareWrite(u"BENCH", -1, "Orquil Vantor 7", false) &&
                             engine->WriteTree(nullptr, nullptr);
        if (engine) {
            engine->ResetDrive();
            engine->Shutdown();
        }
        if (!written) {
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
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove(image, ignored);
        if (std::system(command.c_str()) != 0) {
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

void BM_BurnBasketAdd(benchmark::State& state)
{
    Fixture& f = Data();
    // Names that exist nowhere on disk, all different, into one folder: the folder's name index
    // and the usage records are what is measured.
    CDirRefTable entries;
    const auto count = static_cast<int>(state.range(0));
    std::vector<DirEntryRefCountPtr> disk;
    for (auto it = fs::recursive_directory_iterator(f.tree); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) {
            DirEntryRefCountPtr entry;
            entry.AttachNew(new DiskFile(Utf8ToUtf16(it->path().string())));
            disk.push_back(entry);
        }
    for (int i = 0; i < count; ++i) {
        DirEntryRefCountPtr entry;
        const fs::path path = fs::path(Utf16ToUtf8(disk[static_cast<std::size_t>(i) % disk.size()]->GetPath()));
        entry.AttachNew(new DiskFile(Utf8ToUtf16((path.parent_path() / ("copy " + std::to_string(i) + ".jpg")).string())));
        entries.Add(entry);
    }
    QuietHost host;
    for (auto _ : state) {
        CBurnController controller;
        controller.Initialize(&host, nullptr);
        controller.AddEntries(controller.GetRoot(), entries);
        benchmark::DoNotOptimize(controller.GetRoot()->GetFiles().size());
    }
}
BENCHMARK(BM_BurnBasketAdd)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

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

void BM_BurnBasketLoad(benchmark::State& state)
{
    Fixture& f = Data();
    // A basket file of that many files in folders of 1,000, each disk file under several basket
    // names: reading the file, finding every file again and counting its size are measured.
    const auto count = static_cast<int>(state.range(0));
    std::vector<std::u16string> disk;
    for (auto it = fs::recursive_directory_iterator(f.tree); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file())
            disk.push_back(Utf8ToUtf16(it->path().string()));
    std::sort(disk.begin(), disk.end());
    CBurnModel model(MakeBurnTree(u"BENCH", nullptr), 0, 0);
    PathData names;
    CBurnFolder* folder = nullptr;
    for (int i = 0; i < count; ++i) {
        if (i % 1000 == 0) {
            folder = new CBurnFolder(Utf8ToUtf16("folder " + std::to_string(i / 1000)), nullptr);
            model.GetTree()->AppendChild(model.GetRoot(), folder);
        }
        DirEntryRefCountPtr entry =
            names.GetDirEntryFromPathString(disk[static_cast<std::size_t>(i) % disk.size()], {});
        folder->AddFile(std::make_unique<CBurnFile>(entry, Utf8ToUtf16("picture " + std::to_string(i) + ".jpg")));
    }
    const fs::path file = f.folder / ("basket-" + std::to_string(count) + ".xml");
    if (!CBurnPersistenceEngine(nullptr).Save(u"1.0", model, Utf8ToUtf16(file.string()))) {
        state.SkipWithError("the basket file was not written");
        return;
    }
    for (auto _ : state) {
        LoadHost host;
        CBurnController controller;
        controller.Initialize(&host, nullptr);
        if (controller.LoadBasketFrom(Utf8ToUtf16(file.string())) != CBurnPersistenceEngine::kLoadDone) {
            state.SkipWithError("the basket file was not read");
            break;
        }
        benchmark::DoNotOptimize(controller.GetUsedBytes());
    }
}
BENCHMARK(BM_BurnBasketLoad)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("burn-basket-image", "BM_BurnBasketImage_Ours", "BM_BurnBasketImage_Xorriso", Wall);
// Ten times the files: linear growth gives 10, the target is at most 12.
ORQUIL_BENCH_RATIO("burn-basket-add-tenfold", "BM_BurnBasketAdd/20000", "BM_BurnBasketAdd/2000", Wall);
ORQUIL_BENCH_RATIO("burn-basket-load-tenfold", "BM_BurnBasketLoad/20000", "BM_BurnBasketLoad/2000", Wall);
