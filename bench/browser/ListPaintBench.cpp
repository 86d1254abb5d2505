// The browser's list window painting a full 1920 x 1080 thumbnails view (two groups, solid-colour
// thumbnails, the controller's overlays) into an image, beside Qt's list view in icon mode whose
// delegate draws the same pictures, overlay squares and labels; and a refill of 100,000 entries in
// two groups (the entry-to-row map and the window's rows) beside filling an unordered map of rows.
// Before they are timed: ours' map must give every entry the reference's rows (ours also lays out
// the window's rows, work the plain map has no part of), and both paints must show the same
// thumbnails in view.

#include "bench/browser/BrowserBenchApp.h"
#include "bench/browser/SolidThumbnails.h"
#include "bench/browser/RowMapSides.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "browser/CAdvancedFileListCtrl.h"
#include "core/ThreadLib.h"
#include "imaging/CDIBFactory.h"
#include "tests/browser/FakeFileListController.h"
#include "ui/ColorSchemes.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kPaintWidth = 1920;
constexpr int kPaintHeight = 1080;
constexpr int kPaintItems = 400;

struct OurListScene {
    orquil::test::FakeBrowserFrame frame;
    std::unique_ptr<orquil::test::FakeFileListController> controller;
    std::unique_ptr<CAdvancedFileListCtrl> list;

    OurListScene()
    {
        orquil::bench::BrowserBenchApp();
        controller = std::make_unique<orquil::test::FakeFileListController>(frame);
        controller->overlays = true;
        std::vector<orquil::test::FakeListItem> first, second;
        for (int i = 0; i < kPaintItems; ++i) {
            orquil::test::FakeListItem item;
            item.name = u"IMG_" + QString::number(1000 + i).toStdU16String() + u".jpg";
            item.entryId = i + 1;
            item.colour = orquil::bench::SolidThumbnailColour(i);
            (i < 20 ? first : second).push_back(item);
        }
        controller->SetGroups({{u"Morning", first}, {u"Afternoon", second}}, true);
        list = std::make_unique<CAdvancedFileListCtrl>(controller.get());
        list->Create(RECT{0, 0, kPaintWidth, kPaintHeight}, nullptr);
        list->LoadRows(controller->Shapes(), true);
        list->ApplyViewMode();
        QApplication::processEvents();
    }
};

/// The reference: a list view in icon mode over the same items.
class PaintBenchModel : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kPaintItems; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return QStringLiteral("IMG_%1.jpg").arg(1000 + index.row());
        return {};
    }
};

class PaintBenchDelegate : public QStyledItemDelegate {
public:
    explicit PaintBenchDelegate(QSize cell)
        : m_cell(cell), m_pictures(orquil::bench::SolidThumbnailPictures(kPaintItems))
    {
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return m_cell; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        painter->fillRect(r, QColor(236, 236, 236));
        const QRect box(r.left() + 5, r.top() + 5, 100, 75);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(box, m_pictures[static_cast<std::size_t>(index.row())]);
        painter->fillRect(QRect(r.left() + 4, r.top() + 4, 10, 10), QColor(255, 0, 255));
        painter->setPen(Qt::black);
        painter->drawText(QRect(r.left(), box.bottom() + 4, r.width(), 16), Qt::AlignHCenter | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, r.width()));
    }

private:
    QSize m_cell;
    std::vector<QImage> m_pictures;
};

/// The thumbnails a painted window shows: the items' colours (they repeat every 256 items) of which
/// at least a quarter of a thumbnail's pixels are in view.
long long ThumbnailsInView(const QImage& image)
{
    std::map<QRgb, long long> pixels;
    for (int i = 0; i < std::min(kPaintItems, 256); ++i) {
        const COLORREF c = orquil::bench::SolidThumbnailColour(i);
        pixels[qRgb(GetRValue(c), GetGValue(c), GetBValue(c))] = 0;
    }
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const auto found = pixels.find(row[x] | 0xff000000u);
            if (found != pixels.end())
                ++found->second;
        }
    }
    long long shown = 0;
    for (const auto& colour : pixels)
        shown += colour.second >= 80 * 60 / 4;
    return shown;
}

void Ours_PaintThumbnails(benchmark::State& state)
{
    OurListScene scene;
    QImage image(kPaintWidth, kPaintHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        scene.list->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(Ours_PaintThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

void Qt_PaintThumbnails(benchmark::State& state)
{
    orquil::bench::BrowserBenchApp();
    int cx = 0, cy = 0;
    long long oursShown = 0;
    {
        OurListScene scene;
        scene.list->GetItemSize(&cx, &cy);
        QImage painted(kPaintWidth, kPaintHeight, QImage::Format_RGB32);
        scene.list->render(&painted);
        oursShown = ThumbnailsInView(painted);
    }
    PaintBenchModel model;
    PaintBenchDelegate delegate(QSize(cx, cy));
    QListView view;
    view.setViewMode(QListView::IconMode);
    view.setUniformItemSizes(true);
    view.setResizeMode(QListView::Adjust);
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.resize(kPaintWidth, kPaintHeight);
    view.doItemsLayout();
    QApplication::processEvents();
    QImage image(kPaintWidth, kPaintHeight, QImage::Format_RGB32);
    view.render(&image);
    // Ours' window is grouped: its two group headers and the first group's part row leave it up to
    // two rows of cells fewer than the plain view, never more (measured: 132 against 144).
    const long long shown = ThumbnailsInView(image);
    const long long perRow = cx > 0 ? kPaintWidth / cx : 0;
    std::string difference;
    if (oursShown == 0 || oursShown > shown || oursShown < shown - 2 * perRow)
        difference = "the sides differ: ours shows " + std::to_string(oursShown) + " thumbnails against " +
                     std::to_string(shown) + " (at most " + std::to_string(2 * perRow) + " fewer allowed)";
    if (!orquil::bench::SidesAgree(state, difference))
        return;
    for (auto _ : state) {
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(Qt_PaintThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kRefillEntries = 100000;

/// Each group's header row, then a row for each of its entries (IDs from 1).
void FillOursRows(CAFLDirEntryMap& map)
{
    map.RemoveAll();
    int row = 0;
    for (int g = 0; g < 2; ++g) {
        ++row;
        for (int i = 0; i < kRefillEntries / 2; ++i)
            map.AddRow(g * kRefillEntries / 2 + i + 1, row++);
    }
}

void FillReferenceRows(std::unordered_map<int, std::vector<int>>& map)
{
    map.clear();
    int row = 0;
    for (int g = 0; g < 2; ++g) {
        ++row;
        for (int i = 0; i < kRefillEntries / 2; ++i)
            map[g * kRefillEntries / 2 + i + 1].push_back(row++);
    }
}

std::string RefillDifference(const CAFLDirEntryMap& ours)
{
    std::unordered_map<int, std::vector<int>> reference;
    FillReferenceRows(reference);
    return orquil::bench::RowMapDifference(ours, reference);
}

void Ours_RefillRows(benchmark::State& state)
{
    orquil::bench::BrowserBenchApp();
    orquil::test::FakeBrowserFrame frame;
    orquil::test::FakeFileListController controller(frame);
    CAdvancedFileListCtrl list(&controller);
    list.Create(RECT{0, 0, kPaintWidth, kPaintHeight}, nullptr);
    const std::vector<AFLGroupShape> shapes{{u"Morning", kRefillEntries / 2}, {u"Afternoon", kRefillEntries / 2}};
    CAFLDirEntryMap map;
    FillOursRows(map);
    if (!orquil::bench::SidesAgree(state, RefillDifference(map)))
        return;
    for (auto _ : state) {
        FillOursRows(map);
        list.LoadRows(shapes, true);
        benchmark::DoNotOptimize(list.GetRowCount());
    }
}
BENCHMARK(Ours_RefillRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void Std_RefillRows(benchmark::State& state)
{
    std::unordered_map<int, std::vector<int>> map;
    for (auto _ : state) {
        FillReferenceRows(map);
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(Std_RefillRows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("list-window-refill-100000-two-groups", "Ours_RefillRows", "Std_RefillRows", Wall);
ORQUIL_BENCH_RATIO("list-window-thumbnails-1920x1080", "Ours_PaintThumbnails", "Qt_PaintThumbnails", Wall);
