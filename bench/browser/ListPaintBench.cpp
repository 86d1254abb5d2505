// The browser's list window painting a full 1920 x 1080 thumbnails view (two groups, solid-colour
// thumbnails, the controller's overlays) into an image, beside Qt's list view in icon mode whose
// delegate draws the same pictures, overlay squares and labels; and a refill of 100,000 entries in
// two groups (the entry-to-row map and the window's rows) beside filling an unordered map of rows.

#include "bench/browser/BrowserBenchApp.h"
#include "bench/browser/SolidThumbnails.h"
#include "bench/support/BenchRatios.h"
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
    {
        OurListScene scene;
        scene.list->GetItemSize(&cx, &cy);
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
    for (auto _ : state) {
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(Qt_PaintThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kRefillEntries = 100000;

void Ours_RefillRows(benchmark::State& state)
{
    orquil::bench::BrowserBenchApp();
    orquil::test::FakeBrowserFrame frame;
    orquil::test::FakeFileListController controller(frame);
    CAdvancedFileListCtrl list(&controller);
    list.Create(RECT{0, 0, kPaintWidth, kPaintHeight}, nullptr);
    const std::vector<AFLGroupShape> shapes{{u"Morning", kRefillEntries / 2}, {u"Afternoon", kRefillEntries / 2}};
    CAFLDirEntryMap map;
    for (auto _ : state) {
        map.RemoveAll();
        int row = 0;
        for (int g = 0; g < 2; ++g) {
            ++row;
            for (int i = 0; i < kRefillEntries / 2; ++i)
                map.AddRow(g * kRefillEntries / 2 + i + 1, row++);
        }
        list.LoadRows(shapes, true);
        benchmark::DoNotOptimize(list.GetRowCount());
    }
}
BENCHMARK(Ours_RefillRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void Std_RefillRows(benchmark::State& state)
{
    std::unordered_map<int, std::vector<int>> map;
    for (auto _ : state) {
        map.clear();
        int row = 0;
        for (int g = 0; g < 2; ++g) {
            ++row;
            for (int i = 0; i < kRefillEntries / 2; ++i)
                map[g * kRefillEntries / 2 + i + 1].push_back(row++);
        }
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(Std_RefillRows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("list-window-refill-100000-two-groups", "Ours_RefillRows", "Std_RefillRows", Wall);
ORQUIL_BENCH_RATIO("list-window-thumbnails-1920x1080", "Ours_PaintThumbnails", "Qt_PaintThumbnails", Wall);
