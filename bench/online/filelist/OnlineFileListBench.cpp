// The online file list: sorting a whole folder listing into the controller beside `sort -V` over
// the same names, and painting thumbnail cells beside plain drawImage calls of the same pictures.
// A cell is more than its picture: the list paints every pixel of its cell (background, frame and
// label around the picture, about twice the picture's pixels here), which drawing the pictures
// alone does not. The floor of the paint is Qt writing each of those pixels once: per cell the
// picture, the cell's name where its label changed the frame, and the frame's rows and columns
// around them, each one drawImage from the very images the cell shows; the paint's ratio is taken
// against it, the pictures alone stay in the table to show what the frame costs. A name is shown
// pixels too, each cell's own: a floor writing the blank frame there would leave the names out
// and read from two cached frames what the list must read from five hundred labels. Before
// timing, both must leave the same pixels, labels and all.
// Both then move the same bytes: each cell's pixels written once, the pictures and labels read
// once, the frames from a kept copy. Ours adds its look-ups per cell (the name's label, whether
// the picture is opaque, the overlays); the floor adds Qt's set-up of up to nine draws per
// cell. Most of either's time is the pictures (15 MB) read and the cells written, which the
// other processes' use of the shared cache and memory moves by a tenth from one run to the
// next: only runs close together compare.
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

/// sort -V of the names file, its output written to the given file; true when it ended well.
bool SortNames(const std::string& input, const char* output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = "/usr/bin/sort", flag = "-V", file = input;
    char* argv[] = {program.data(), flag.data(), file.data(), nullptr};
    pid_t child = 0;
    int status = 0;
    const bool ended = posix_spawn(&child, argv[0], &actions, nullptr, argv, environ) == 0 &&
                       waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return ended;
}

void Sort_VersionOrder(benchmark::State& state)
{
    RefillScene& scene = Refill();
    const std::string input = scene.namesFile.string();
    {
        // Once: sort put out every name, as ours lists every item.
        const std::filesystem::path sortedFile = orquil::bench::ScratchFolder("online-filelist") / "sorted.txt";
        long long lines = -1;
        if (SortNames(input, sortedFile.c_str())) {
            std::ifstream in(sortedFile);
            lines = 0;
            for (std::string line; std::getline(in, line);)
                ++lines;
        }
        if (!orquil::bench::SidesAgree(
                state, orquil::bench::CompareCounts("names sort put out", lines, (long long)scene.nodes.size())))
            return;
    }
    int sorted = 0;
    for (auto _ : state)
        sorted += SortNames(input, "/dev/null");
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("sort runs that ended well", sorted, (long long)state.iterations()));
}
BENCHMARK(Sort_VersionOrder)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kCells = 500;

/// Every seventh cell is selected.
unsigned CellState(int i)
{
    return i % 7 == 0 ? kRowSelected : 0u;
}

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
                           RECT{x, y, x + cell.cx, y + cell.cy}, CellState(i),
                           scene.items[static_cast<std::size_t>(i)]->GetDisplayName());
        }
    }
}
BENCHMARK(Ours_PaintCells)->Unit(benchmark::kMillisecond)->UseRealTime();

/// One pass of ours over a blank target.
QImage PaintOnce(PaintScene& scene)
{
    ofl::ThumbnailViewMode* mode = scene.list->GetThumbnailMode();
    const SIZE cell = mode->GetGeometry().Cell;
    QImage target(scene.target.size(), scene.target.format());
    target.fill(Qt::black);
    QPainter painter(&target);
    for (int i = 0; i < kCells; ++i) {
        const int x = (i % 16) * cell.cx, y = (i / 16 % 8) * cell.cy;
        mode->DrawCell(painter, scene.items[static_cast<std::size_t>(i)].get(), RECT{x, y, x + cell.cx, y + cell.cy},
                       CellState(i), scene.items[static_cast<std::size_t>(i)]->GetDisplayName());
    }
    return target;
}

/// The floor's sources: the cells' frames as the list paints them, with nothing in the picture
/// area (a wholly clear picture) and no label, where each picture goes in its cell, and each
/// cell's label: the rectangle below the box where its name changed the frame, and those pixels.
struct FloorParts {
    QImage frames[2]; // plain, selected
    QRect picture;
    std::vector<QRect> labelPlaces;
    std::vector<QImage> labels;
};

FloorParts MakeFloorParts(PaintScene& scene)
{
    ofl::ThumbnailViewMode* mode = scene.list->GetThumbnailMode();
    const SIZE cell = mode->GetGeometry().Cell;
    FloorParts parts;
    COnlineDataTree& tree = scene.model.GetDataTree();
    QImage clear(scene.pictures.front().size(), QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    online_list_test::GivenPictureItem blank(
        &scene.context,
        tree.AddChild(tree.GetRoot(), COnlineEntry::Make(std::u16string(kOnlineStorageRoot) + u"/blank.jpg", false),
                      -1),
        clear);
    for (int selected = 0; selected < 2; ++selected) {
        QImage frame(cell.cx, cell.cy, QImage::Format_RGB32);
        QPainter painter(&frame);
        mode->DrawCell(painter, &blank, RECT{0, 0, cell.cx, cell.cy}, selected ? kRowSelected : 0u, u"");
        painter.end();
        parts.frames[selected] = frame;
    }
    // Found as the one rectangle where a cell painted by ours differs from its frame.
    QImage one(cell.cx, cell.cy, QImage::Format_RGB32);
    {
        QPainter painter(&one);
        mode->DrawCell(painter, scene.items.front().get(), RECT{0, 0, cell.cx, cell.cy}, kRowSelected, u"");
    }
    const int boxBottom = mode->GetGeometry().Box.bottom;
    for (int y = 0; y < boxBottom; ++y)
        for (int x = 0; x < cell.cx; ++x)
            if (one.pixel(x, y) != parts.frames[1].pixel(x, y))
                parts.picture |= QRect(x, y, 1, 1);
    // Each cell's name, as the list paints it, where it differs from the frame below the box.
    for (int i = 0; i < kCells; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        const QImage& frame = parts.frames[CellState(i) ? 1 : 0];
        QImage painted(cell.cx, cell.cy, QImage::Format_RGB32);
        {
            QPainter painter(&painted);
            mode->DrawCell(painter, scene.items[at].get(), RECT{0, 0, cell.cx, cell.cy}, CellState(i),
                           scene.items[at]->GetDisplayName());
        }
        QRect place;
        for (int y = boxBottom; y < cell.cy; ++y)
            for (int x = 0; x < cell.cx; ++x)
                if (painted.pixel(x, y) != frame.pixel(x, y))
                    place |= QRect(x, y, 1, 1);
        parts.labelPlaces.push_back(place);
        parts.labels.push_back(place.isEmpty() ? QImage() : painted.copy(place));
    }
    return parts;
}

/// The floor's cell: the frame's rows above, between and below the picture and the label, its
/// columns beside them, the picture and the label.
void DrawFloorCell(QPainter& painter, const QImage& frame, const QImage& picture, const QRect& place,
                   const QImage& label, const QRect& labelPlace, QPoint at)
{
    const int width = frame.width(), height = frame.height();
    const auto piece = [&](const QRect& source) {
        if (!source.isEmpty())
            painter.drawImage(at + source.topLeft(), frame, source);
    };
    // The image's rows: the image in its place, the frame's pixels beside it.
    const auto beside = [&](const QImage& image, const QRect& where) {
        piece(QRect(0, where.top(), where.left(), where.height()));
        painter.drawImage(at + where.topLeft(), image);
        piece(QRect(where.right() + 1, where.top(), width - where.right() - 1, where.height()));
    };
    piece(QRect(0, 0, width, place.top()));
    beside(picture, place);
    if (labelPlace.isEmpty()) {
        piece(QRect(0, place.bottom() + 1, width, height - place.bottom() - 1));
        return;
    }
    piece(QRect(0, place.bottom() + 1, width, labelPlace.top() - place.bottom() - 1));
    beside(label, labelPlace);
    piece(QRect(0, labelPlace.bottom() + 1, width, height - labelPlace.bottom() - 1));
}

void Qt_DrawCellPieces(benchmark::State& state)
{
    PaintScene& scene = Paint();
    ofl::ThumbnailViewMode* mode = scene.list->GetThumbnailMode();
    const SIZE cell = mode->GetGeometry().Cell;
    const FloorParts parts = MakeFloorParts(scene);
    if (parts.picture.size() != scene.pictures.front().size()) {
        state.SkipWithError("the floor found no picture of the pictures' size in the cell");
        return;
    }
    const auto pass = [&](QImage& target) {
        QPainter painter(&target);
        for (int i = 0; i < kCells; ++i) {
            const std::size_t at = static_cast<std::size_t>(i);
            const int x = (i % 16) * cell.cx, y = (i / 16 % 8) * cell.cy;
            DrawFloorCell(painter, parts.frames[CellState(i) ? 1 : 0], scene.pictures[at], parts.picture,
                          parts.labels[at], parts.labelPlaces[at], QPoint(x, y));
        }
    };
    {
        // Checked once before the timing: the same pixels as ours, labels and all.
        QImage floor(scene.target.size(), scene.target.format());
        floor.fill(Qt::black);
        pass(floor);
        const QImage ours = PaintOnce(scene);
        long long differing = 0;
        for (int y = 0; y < floor.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(floor.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(ours.constScanLine(y));
            for (int x = 0; x < floor.width(); ++x)
                differing += a[x] != b[x];
        }
        if (!orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("pixels unlike ours", differing, 0)))
            return;
    }
    for (auto _ : state)
        pass(scene.target);
}
BENCHMARK(Qt_DrawCellPieces)->Unit(benchmark::kMillisecond)->UseRealTime();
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
// Against the floor: every pixel of each cell written once, from the same pictures.
ORQUIL_BENCH_RATIO("online-list-paint-500-cells", "Ours_PaintCells", "Qt_DrawCellPieces", Wall);
