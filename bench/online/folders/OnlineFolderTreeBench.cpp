// Inserting a large folder listing into the online folder tree, naturally ordered, against the
// same names sorted by "sort -V". The tree also makes an item and a placeholder per folder.

#include "bench/browser/BrowserBenchApp.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "online/filelist/bars/COnlineFolderTreeCtrl.h"
#include "tests/online/model/FakeOnlineModel.h"

#include <QProcess>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

int FolderCount()
{
    return orquil::bench::FullSize() ? 20000 : 2000;
}

/// The names in a fixed shuffled order: digits in different places, so the order is not plain.
const std::vector<std::u16string>& Names()
{
    static const std::vector<std::u16string> names = [] {
        std::vector<std::u16string> made;
        for (int i = 0; i < FolderCount(); ++i) {
            const std::u16string n = QString::number(i).toStdU16String();
            made.push_back(i % 3 == 0 ? u"Folder " + n : (i % 3 == 1 ? u"Trip " + n + u" part 2" : u"photos" + n));
        }
        std::mt19937 random(7);
        std::shuffle(made.begin(), made.end(), random);
        return made;
    }();
    return names;
}

template <class Done> void Pump(Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!done() && std::chrono::steady_clock::now() < end)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void Ours_InsertListing(benchmark::State& state)
{
    orquil::bench::BrowserBenchApp();
    online_test::FakeOnlineModel model;
    const OnlineNodePtr root = model.GetDataTree().GetRoot();
    std::vector<OnlineNodePtr> folders;
    for (const std::u16string& name : Names())
        folders.push_back(model.AddFolder(root, name));
    int items = 0;
    for (auto _ : state) {
        COnlineFolderTreeCtrl tree(nullptr, &model, nullptr, nullptr);
        tree.CreateTree(TVS_HASBUTTONS | TVS_LINESATROOT, RECT{0, 0, 300, 600}, nullptr, 1);
        tree.Rebuild(true);
        tree.show();
        tree.Expand(tree.GetRootItem(), TVE_EXPAND);
        model.GetNotifier().NotifyChildrenAdded(root, folders, 1, 0);
        // The root, and an item and a placeholder per folder.
        Pump([&] { return tree.GetCount() == 1 + 2 * FolderCount(); });
        tree.GetViewport()->repaint();
        items = tree.GetCount();
        benchmark::DoNotOptimize(items);
    }
    // A wait that ran out would time a half-filled tree.
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("tree items", items, 1 + 2 * FolderCount()));
}
BENCHMARK(Ours_InsertListing)->Unit(benchmark::kMillisecond)->UseRealTime();

void SortV_SortNames(benchmark::State& state)
{
    QByteArray input;
    for (const std::u16string& name : Names())
        input += QString::fromStdU16String(name).toUtf8() + '\n';
    long long lines = 0;
    for (auto _ : state) {
        QProcess sort;
        sort.start(QStringLiteral("/usr/bin/sort"), {QStringLiteral("-V")});
        sort.write(input);
        sort.closeWriteChannel();
        sort.waitForFinished(-1);
        lines = sort.readAllStandardOutput().count('\n');
        benchmark::DoNotOptimize(lines);
    }
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("names sorted", lines, FolderCount()));
}
BENCHMARK(SortV_SortNames)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("online-folder-tree-insert-listing", "Ours_InsertListing", "SortV_SortNames", Wall);
