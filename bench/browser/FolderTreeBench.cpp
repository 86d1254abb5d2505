// The folder tree: 10,000 subfolders shown by the folder tree control beside Qt's file-system model
// in a tree view (and beside a floor: that view while each folder is asked for a subfolder), and a
// listing with its child checks beside find listing two levels. After the
// timing each side is checked to have shown or listed every folder (a wait that ran out would
// otherwise time a half-done run).

#include "bench/BenchFolder.h"
#include "bench/browser/BrowserBenchApp.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "browser/CBaseFolderTreeCtrl.h"
#include "browser/CFolderTree.h"
#include "filemodel/data/CDataManager.h"
#include "tests/support/FakeBrowserFrame.h"

#include <QFileSystemModel>
#include <QProcess>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

int FolderCount() { return orquil::bench::FullSize() ? 10000 : 2000; }

const fs::path& Wide()
{
    static const fs::path path = [] {
        const fs::path p = orquil::bench::ScratchFolder("trees") / "wide" / "parent";
        fs::create_directories(p);
        for (int i = 0; i < FolderCount(); ++i)
            fs::create_directory(p / ("Folder " + std::to_string(i)));
        return p;
    }();
    return path;
}

/// Folders each holding one subfolder, two levels for the child checks.
const fs::path& Deep()
{
    static const fs::path path = [] {
        const fs::path p = orquil::bench::ScratchFolder("trees") / "deep";
        for (int i = 0; i < FolderCount() / 4; ++i)
            fs::create_directories(p / ("Folder " + std::to_string(i)) / "inner");
        return p;
    }();
    return path;
}

CDataManager& Data()
{
    static CDataManager* data = [] {
        auto* made = new CDataManager((orquil::bench::ScratchFolder("trees") / "Catalog").u16string(), u"ORQVTAG", 0);
        made->SetCatalogCreator([](const std::u16string&) { return 513; });
        made->InitRootsAndOnline();
        return made;
    }();
    return *data;
}

template <class Done> void Pump(Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!done() && std::chrono::steady_clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void Ours_ShowSubfolders(benchmark::State& state)
{
    orquil::bench::BrowserBenchApp();
    const fs::path parent = Wide();
    orquil::test::FakeBrowserFrame frame;
    frame.SetDataManager(&Data());
    int shown = 0;
    for (auto _ : state) {
        CFolderTree model(Data().GetDirEntryFromPath(parent.parent_path().u16string(), {}), 0, 1, 0, 0);
        CBaseFolderTreeCtrl tree(&frame, &model, nullptr, 0x10);
        tree.CreateFolderTree(TVS_HASBUTTONS | TVS_LINESATROOT, RECT{0, 0, 400, 800}, nullptr, 1);
        tree.show();
        Pump([&] { return tree.GetRootItem() != nullptr; });
        tree.Expand(tree.GetRootItem(), TVE_EXPAND);
        Pump([&] { return tree.GetCount() == FolderCount() + 1 && tree.GetBusyCount() == 0; });
        tree.GetViewport()->repaint();
        shown = tree.GetCount() - 1;
        benchmark::DoNotOptimize(shown);
    }
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("subfolders shown", shown, FolderCount()));
}
BENCHMARK(Ours_ShowSubfolders)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Qt's own view of the folders of parent, shown until every row is in and painted: the rows it
/// shows. meanwhile() runs once the view is up and gives back what ends its work after the rows.
template <class Meanwhile> int ShowInQtView(const fs::path& parent, Meanwhile meanwhile)
{
    QFileSystemModel model;
    model.setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    QTreeView view;
    view.setModel(&model);
    const QModelIndex root = model.setRootPath(QString::fromStdString(parent.string()));
    view.setRootIndex(root);
    view.resize(400, 800);
    view.show();
    auto finish = meanwhile();
    Pump([&] { return model.rowCount(root) == FolderCount(); });
    finish();
    view.viewport()->repaint();
    return model.rowCount(root);
}

void Qt_ShowSubfolders(benchmark::State& state)
{
    orquil::bench::BrowserBenchApp();
    const fs::path parent = Wide();
    int shown = 0;
    for (auto _ : state) {
        shown = ShowInQtView(parent, [] { return [] {}; });
        benchmark::DoNotOptimize(shown);
    }
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("subfolders shown", shown, FolderCount()));
}
BENCHMARK(Qt_ShowSubfolders)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Whether a folder holds a folder, read as plainly as it can be: the first directory record.
bool HoldsAFolder(const std::string& path)
{
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return false;
    bool found = false;
    while (const dirent* item = ::readdir(dir)) {
        const std::string_view name(item->d_name);
        if (name != "." && name != ".." && item->d_type == DT_DIR) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

/// The floor of showing the subfolders: the tree must also learn whether each folder it shows
/// has subfolders, to draw or drop its expander, which Qt's model never asks (it gives every
/// folder one). So Qt's model shows the folders while, from the start, four threads ask each of
/// them for a first subfolder, as our checks share their batch (the names are handed to them
/// beforehand, which our side must first list).
void Floor_ShowSubfoldersWithChecks(benchmark::State& state)
{
    orquil::bench::BrowserBenchApp();
    const fs::path parent = Wide();
    std::vector<std::string> children;
    for (int i = 0; i < FolderCount(); ++i)
        children.push_back((parent / ("Folder " + std::to_string(i))).string());
    int shown = 0;
    int checked = 0;
    for (auto _ : state) {
        std::atomic<int> asked{0};
        std::vector<std::thread> threads;
        shown = ShowInQtView(parent, [&] {
            const std::size_t each = (children.size() + 3) / 4;
            for (std::size_t from = 0; from < children.size(); from += each)
                threads.emplace_back([&, from, each] {
                    for (std::size_t i = from; i < std::min(children.size(), from + each); ++i) {
                        benchmark::DoNotOptimize(HoldsAFolder(children[i]));
                        ++asked;
                    }
                });
            return [&] {
                for (std::thread& thread : threads)
                    thread.join();
            };
        });
        checked = asked.load();
        benchmark::DoNotOptimize(shown);
    }
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("subfolders shown", shown, FolderCount()) +
                                         orquil::bench::CompareCounts("subfolders checked", checked, FolderCount()));
}
BENCHMARK(Floor_ShowSubfoldersWithChecks)->Unit(benchmark::kMillisecond)->UseRealTime();

void Ours_ListWithChildChecks(benchmark::State& state)
{
    orquil::bench::BrowserBenchApp();
    const fs::path root = Deep();
    int listed = 0;
    for (auto _ : state) {
        CFolderTree model(Data().GetDirEntryFromPath(root.u16string(), {}), 0, 1, 0, 0);
        model.FillChildren(model.GetRootNode(), 0, CThreadStore::QuitThreadPtr(new CThreadStore::CQuitThread()));
        {
            std::lock_guard guard(model.GetLock());
            listed = 0;
            for (CFolderTreeNode* child = model.GetRootNode()->FirstChild(); child; child = child->NextSibling()) {
                model.QueueChildCheck(child);
                ++listed;
            }
        }
        while (model.GetPendingChecks() != 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("folders listed", listed, FolderCount() / 4));
}
BENCHMARK(Ours_ListWithChildChecks)->Unit(benchmark::kMillisecond)->UseRealTime();

void Find_ListTwoLevels(benchmark::State& state)
{
    const fs::path root = Deep();
    long long lines = 0;
    for (auto _ : state) {
        QProcess find;
        find.start(QStringLiteral("/usr/bin/find"), {QString::fromStdString(root.string()), QStringLiteral("-mindepth"),
                                                      QStringLiteral("1"), QStringLiteral("-maxdepth"),
                                                      QStringLiteral("2"), QStringLiteral("-type"), QStringLiteral("d")});
        find.waitForFinished(-1);
        const QByteArray out = find.readAllStandardOutput();
        lines = out.count('\n');
        benchmark::DoNotOptimize(lines);
    }
    // find names each folder and the one inside it.
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("folders listed", lines / 2, FolderCount() / 4));
}
BENCHMARK(Find_ListTwoLevels)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("folder-tree-show-subfolders", "Ours_ShowSubfolders", "Qt_ShowSubfolders", Wall);
ORQUIL_BENCH_RATIO("folder-tree-show-subfolders-floor", "Ours_ShowSubfolders", "Floor_ShowSubfoldersWithChecks", Wall);
ORQUIL_BENCH_RATIO("folder-tree-list-with-child-checks", "Ours_ListWithChildChecks", "Find_ListTwoLevels", Wall);
