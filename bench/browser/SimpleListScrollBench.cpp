// The plain file list scrolled page by page through 10,000 thumbnail items (1280 x 800, solid-
// colour thumbnails and labels through the thumbnail painter), beside Qt's list view in icon mode
// whose delegate draws the same pictures and labels in cells of the same size. Once, after the timed
// runs, both must have scrolled the same pages over the same height of items.

#include "bench/browser/BrowserBenchApp.h"
#include "bench/browser/SolidThumbnails.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "browser/CFileListCtrl.h"
#include "core/ThreadLib.h"
#include "imaging/CDIBFactory.h"
#include "tests/browser/FakeFileListController.h"
#include "ui/ColorSchemes.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDeadlineTimer>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

namespace {

constexpr int kScrollItems = 10000;
constexpr int kScrollWidth = 1280;
constexpr int kScrollHeight = 800;

QString ScrollBenchName(int i)
{
    return QStringLiteral("IMG_%1.jpg").arg(10000 + i);
}

/// What one scroll through the list covered, for the check of the other side.
struct Scrolled {
    int pages = 0;
    int height = 0; ///< the scroll range and the page shown at its end
};

Scrolled& OursScrolled()
{
    static Scrolled scrolled;
    return scrolled;
}

/// Scrolls the view from the top to the bottom a page at a time, rendering each page.
Scrolled ScrollThrough(QAbstractItemView* view, QImage& image)
{
    QScrollBar* bar = view->verticalScrollBar();
    const int page = std::max(1, view->viewport()->height());
    int pages = 0;
    for (int value = 0;; value += page) {
        bar->setValue(std::min(value, bar->maximum()));
        view->viewport()->render(&image);
        ++pages;
        if (value >= bar->maximum())
            break;
    }
    return {pages, bar->maximum() + view->viewport()->height()};
}

/// The list lays its items out in batches from the event loop: the scroll runs once every item
/// has its place, as the reference's single-pass layout gives it before the first paint.
bool WaitForWholeLayout(QAbstractItemView* view)
{
    const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, 0);
    const QDeadlineTimer limit(30000);
    while (view->visualRect(last).isEmpty() && !limit.hasExpired())
        QApplication::processEvents();
    return !view->visualRect(last).isEmpty();
}

struct OurScrollScene {
    orquil::test::FakeBrowserFrame frame;
    std::unique_ptr<orquil::test::FakeFileListController> controller;
    std::unique_ptr<CFileListCtrl> list;

    OurScrollScene()
    {
        orquil::bench::BrowserBenchApp();
        controller = std::make_unique<orquil::test::FakeFileListController>(frame);
        std::vector<orquil::test::FakeListItem> items;
        for (int i = 0; i < kScrollItems; ++i) {
            orquil::test::FakeListItem item;
            item.name = ScrollBenchName(i).toStdU16String();
            item.entryId = i + 1;
            item.colour = orquil::bench::SolidThumbnailColour(i % 64);
            items.push_back(item);
        }
        controller->SetGroups({{u"", items}}, false);
        controller->viewMode = 0;
        list = std::make_unique<CFileListCtrl>();
        list->Create(nullptr, 1, controller.get(), FALSE, RECT{0, 0, kScrollWidth, kScrollHeight});
        list->show();
        QApplication::processEvents();
    }
};

class ScrollBenchModel : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kScrollItems; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(ScrollBenchName(index.row())) : QVariant();
    }
};

class ScrollBenchDelegate : public QStyledItemDelegate {
public:
    ScrollBenchDelegate(QSize cell, QSize box)
        : m_cell(cell), m_box(box), m_pictures(orquil::bench::SolidThumbnailPictures(64))
    {
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return m_cell; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        painter->fillRect(r, Qt::white);
        const QRect box(r.left() + 4, r.top() + 4, m_box.width(), m_box.height());
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(box, m_pictures[static_cast<std::size_t>(index.row() % 64)]);
        painter->setPen(Qt::black);
        painter->drawText(QRect(r.left(), box.bottom() + 4, r.width(), 16), Qt::AlignHCenter | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, r.width()));
    }

private:
    QSize m_cell;
    QSize m_box;
    std::vector<QImage> m_pictures;
};

void Ours_ScrollSimpleList(benchmark::State& state)
{
    OurScrollScene scene;
    if (!WaitForWholeLayout(scene.list->GetActiveView()))
        return state.SkipWithError("the list did not lay out its items");
    QImage image(scene.list->GetViewport()->size(), QImage::Format_RGB32);
    for (auto _ : state)
        OursScrolled() = ScrollThrough(scene.list->GetActiveView(), image);
}
BENCHMARK(Ours_ScrollSimpleList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void Qt_ScrollIconView(benchmark::State& state)
{
    SIZE pitch{};
    SIZE box{};
    {
        OurScrollScene scene;
        pitch = scene.list->GetIconSpacing();
        scene.controller->GetThumbnailSize(box);
    }
    ScrollBenchModel model;
    ScrollBenchDelegate delegate(QSize(pitch.cx, pitch.cy), QSize(box.cx, box.cy));
    QListView view;
    view.setViewMode(QListView::IconMode);
    view.setUniformItemSizes(true);
    view.setResizeMode(QListView::Adjust);
    view.setMovement(QListView::Static);
    view.setGridSize(QSize(pitch.cx, pitch.cy));
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.resize(kScrollWidth, kScrollHeight);
    view.show();
    view.doItemsLayout();
    QApplication::processEvents();
    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    Scrolled scrolled;
    for (auto _ : state)
        scrolled = ScrollThrough(&view, image);
    const Scrolled& ours = OursScrolled();
    if (orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("pages scrolled", ours.pages, scrolled.pages)))
        orquil::bench::SidesAgree(
            state, orquil::bench::CompareCounts("pixels of items scrolled", ours.height, scrolled.height));
}
BENCHMARK(Qt_ScrollIconView)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

ORQUIL_BENCH_RATIO("simple-list-scroll-10000-thumbnails", "Ours_ScrollSimpleList", "Qt_ScrollIconView", Wall);
