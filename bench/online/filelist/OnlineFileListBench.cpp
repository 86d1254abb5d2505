// The online file list: sorting a whole folder listing into the controller beside `sort -V` over
// the same names, and painting thumbnail cells beside plain drawImage calls of the same pictures.
#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "online/filelist/list/COnlineFileListCtrl.h"
#include "online/filelist/list/OnlineFileItem.h"
#include "online/filelist/list/OnlineFileListController.h"
#include "online/model/COnlineEntry.h"
#include "online/model/COnlineModel.h"
#include "options/COptions.h"
#include "tests/online/filelist/list/OnlineListTestSupport.h"
#include "ui/ColorSchemes.h"

#include <QApplication>
#include <QPainter>

#include <fcntl.h>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr char16_t kKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

int FolderSize()
{
    return orquil::bench::FullSize() ? 50000 : 5000;
}

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_online_filelist";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = [] {
        auto* created = new QApplication(argc, argv);
        EnsureSchemeTables();
        return created;
    }();
    return *app;
}

/// A model whose current folder holds the listing.
class BenchModel : public COnlineModelStandIn {
public:
    OnlineNodePtr GetCurrentFolder() const override { return current; }
    OnlineNodePtr current;
};

/// Camera names with numbers of several widths, a few folders among them.
std::vector<std::u16string> ListingNames(int count)
{
    std::vector<std::u16string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int n = (i * 7919) % count;
        const std::string text = (i % 50 == 0 ? "Album " : "IMG_") + std::to_string(n) + (i % 50 == 0 ? "" : ".jpg");
        names.emplace_back(text.begin(), text.end());
    }
    return names;
}

struct RefillScene {
    BenchModel model;
    COptions options{kKey};
    std::vector<OnlineNodePtr> nodes;
    std::filesystem::path namesFile;

    RefillScene()
    {
        COnlineDataTree& tree = model.GetDataTree();
        model.current = tree.AddChild(tree.GetRoot(), COnlineEntry::Make(std::u16string(kOnlineStorageRoot) + u"/Big", true), -1);
        const std::u16string base = model.current->GetPath() + u"/";
        namesFile = orquil::bench::ScratchFolder("online-filelist") / "names.txt";
        std::ofstream out(namesFile);
        for (const std::u16string& name : ListingNames(FolderSize())) {
            const bool folder = name.rfind(u"Album", 0) == 0;
            nodes.push_back(tree.AddChild(model.current, COnlineEntry::Make(base + name, folder), -1));
            out << std::string(name.begin(), name.end()) << '\n';
        }
    }
};

RefillScene& Refill()
{
    static RefillScene* scene = new RefillScene;
    return *scene;
}

void Ours_RefillFolder(benchmark::State& state)
{
    RefillScene& scene = Refill();
    long long items = 0;
    for (auto _ : state) {
        OnlineFileListController controller(scene.model, scene.options, nullptr, nullptr, nullptr);
        controller.OnCurrentFolderChanged();
        auto record = std::make_unique<OnlineChangeRecord>();
        record->Folder = scene.model.current;
        record->Nodes = scene.nodes;
        controller.OnItemsAdded(std::move(record));
        items = controller.GetItemCount();
        benchmark::DoNotOptimize(items);
    }
    // Every listed item is in the list, as every name is in sort's output.
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("items listed", items, (long long)scene.nodes.size()));
}
BENCHMARK(Ours_RefillFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

void Sort_VersionOrder(benchmark::State& state)
{
    RefillScene& scene = Refill();
    const std::string input = scene.namesFile.string();
    int sorted = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::string program = "/usr/bin/sort", flag = "-V", file = input;
        char* argv[] = {program.data(), flag.data(), file.data(), nullptr};
        pid_t child = 0;
        int status = 0;
        if (posix_spawn(&child, argv[0], &actions, nullptr, argv, environ) == 0 && waitpid(child, &status, 0) == child &&
            WIFEXITED(status) && WEXITSTATUS(status) == 0)
            ++sorted;
        posix_spawn_file_actions_destroy(&actions);
    }
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("sort runs that ended well", sorted, (long long)state.iterations()));
}
BENCHMARK(Sort_VersionOrder)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kCells = 500;

struct PaintScene {
    BenchModel model;
    COptions options{kKey};
    OnlineItemContext context;
    std::unique_ptr<COnlineFileListCtrl> list;
    std::vector<std::unique_ptr<online_list_test::GivenPictureItem>> items;
    std::vector<QImage> pictures;
    QImage target{1920, 1080, QImage::Format_ARGB32_Premultiplied};

    PaintScene()
    {
        App();
        context.Model = &model;
        list = std::make_unique<COnlineFileListCtrl>(model, options, nullptr);
        list->CreateListWindow(nullptr, RECT{0, 0, 1920, 1080});
        COnlineDataTree& tree = model.GetDataTree();
        for (int i = 0; i < kCells; ++i) {
            QImage picture(100, 75, QImage::Format_ARGB32_Premultiplied);
            picture.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
            pictures.push_back(picture);
            const std::string name = "IMG_" + std::to_string(i) + ".jpg";
            auto node = tree.AddChild(tree.GetRoot(),
                                      COnlineEntry::Make(std::u16string(kOnlineStorageRoot) + u"/" +
                                                             std::u16string(name.begin(), name.end()),
                                                         false),
                                      -1);
            items.push_back(std::make_unique<online_list_test::GivenPictureItem>(&context, node, picture));
        }
    }
};

PaintScene& Paint()
{
    static PaintScene* scene = new PaintScene;
    return *scene;
}

void Ours_PaintCells(benchmark::State& state)
{
    PaintScene& scene = Paint();
    ofl::ThumbnailViewMode* mode = scene.list->GetThumbnailMode();
    const SIZE cell = mode->GetGeometry().Cell;
    for (auto _ : state) {
        QPainter painter(&scene.target);
        for (int i = 0; i < kCells; ++i) {
            const int x = (i % 16) * cell.cx, y = (i / 16 % 8) * cell.cy;
            mode->DrawCell(painter, scene.items[static_cast<std::size_t>(i)].get(),
                           RECT{x, y, x + cell.cx, y + cell.cy}, i % 7 == 0 ? kRowSelected : 0u,
                           scene.items[static_cast<std::size_t>(i)]->GetDisplayName());
        }
    }
}
BENCHMARK(Ours_PaintCells)->Unit(benchmark::kMillisecond)->UseRealTime();

void Qt_DrawImages(benchmark::State& state)
{
    PaintScene& scene = Paint();
    const SIZE cell = scene.list->GetThumbnailMode()->GetGeometry().Cell;
    for (auto _ : state) {
        QPainter painter(&scene.target);
        for (int i = 0; i < kCells; ++i) {
            const int x = (i % 16) * cell.cx, y = (i / 16 % 8) * cell.cy;
            painter.drawImage(QRect(x + 6, y + 6, 100, 75), scene.pictures[static_cast<std::size_t>(i)]);
        }
    }
}
BENCHMARK(Qt_DrawImages)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("online-list-refill-folder", "Ours_RefillFolder", "Sort_VersionOrder", Wall);
ORQUIL_BENCH_RATIO("online-list-paint-500-cells", "Ours_PaintCells", "Qt_DrawImages", Wall);
