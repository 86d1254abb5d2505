// The grouped list beside Qt's list view in icon mode with uniform sizes: laying out 100,000 rows
// in 500 groups, finding the rows in view after a scroll, and selecting everything. Qt's view has no
// groups, so its model holds a row for each item and each group header; both lay out and select
// every row they hold, which the select-all benchmarks check once before their timing; the
// visible-range benchmarks check that the rows each finds in view hold the row scrolled to.

#include "ui/CGroupingListCtrl.h"

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "tests/support/GroupedListRows.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>

#include <memory>
#include <string>

namespace {

int RowCount()
{
    return orquil::bench::FullSize() ? 100000 : 10000;
}

constexpr int kGroups = 500;

QApplication& BenchApp()
{
    static int argc = 1;
    static char name[] = "bench_ui_grouping_list";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class BenchGroupedList : public CGroupingListCtrl {
public:
    void Fill(int items, int groups)
    {
        DeleteAllItems();
        m_grouped = 1;
        m_groupCount = groups;
        m_itemCount = items;
        m_rowCount = items + groups;
        // Items that do not share out evenly stay blank rows at the end.
        m_rows = orquil::test::GroupedListRows(std::vector<int>(static_cast<std::size_t>(groups), items / groups), true);
        m_rows.resize(static_cast<std::size_t>(m_rowCount));
        FinishFilling();
    }
};

class FlatModel : public QAbstractListModel {
public:
    explicit FlatModel(int rows) : m_rows(rows) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex&, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }

private:
    int m_rows;
};

// Made first in each fixture, so the application exists before any widget.
struct AppFirst {
    AppFirst() { BenchApp(); }
};

struct OurList {
    OurList()
    {
        list.Create(RECT{0, 0, 1000, 800}, nullptr, 1);
        list.EnableAnimation(FALSE);
        list.Fill(RowCount(), kGroups);
    }
    AppFirst app;
    BenchGroupedList list;
};

struct QtList {
    QtList() : model(RowCount() + kGroups)
    {
        view.setViewMode(QListView::IconMode);
        view.setUniformItemSizes(true);
        view.setGridSize(QSize(75, 75));
        view.setMovement(QListView::Static);
        view.setResizeMode(QListView::Fixed);
        view.setLayoutMode(QListView::SinglePass);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.resize(1000, 800);
        view.setModel(&model);
        view.doItemsLayout();
    }
    AppFirst app;
    FlatModel model;
    QListView view;
};

// Checked once before each side's timing: every row held has a place after the layout.
std::string RowsLaidOut(const char* side, int placed)
{
    return orquil::bench::CompareCounts(std::string("rows ") + side + " laid out", placed, RowCount() + kGroups);
}

void Ours_Layout(benchmark::State& state)
{
    OurList ours;
    ours.list.SetAllGroupsExpanded(FALSE);
    ours.list.SetAllGroupsExpanded(TRUE);
    int placed = 0;
    for (int row = 0; row < ours.list.GetRowCount(); ++row) {
        RECT rect{};
        placed += ours.list.GetItemRect(row, &rect, FALSE) && rect.right > rect.left && rect.bottom > rect.top;
    }
    if (!orquil::bench::SidesAgree(state, RowsLaidOut("ours", placed)))
        return;
    for (auto _ : state) {
        ours.list.SetAllGroupsExpanded(FALSE);
        ours.list.SetAllGroupsExpanded(TRUE);
    }
}
BENCHMARK(Ours_Layout)->Unit(benchmark::kMillisecond)->UseRealTime();

void Qt_Layout(benchmark::State& state)
{
    QtList qt;
    qt.view.reset();
    qt.view.doItemsLayout();
    int placed = 0;
    for (int row = 0; row < qt.model.rowCount({}); ++row)
        placed += !qt.view.visualRect(qt.model.index(row)).isEmpty();
    if (!orquil::bench::SidesAgree(state, RowsLaidOut("Qt's view", placed)))
        return;
    for (auto _ : state) {
        qt.view.reset();
        qt.view.doItemsLayout();
    }
}
BENCHMARK(Qt_Layout)->Unit(benchmark::kMillisecond)->UseRealTime();

// Checked once before each side's timing: after each of the first scrolls, the rows found in view
// hold the row scrolled to.
constexpr int kCheckedScrolls = 50;

std::string MissedRow(const char* side, int row, int first, int last)
{
    if (first <= row && row <= last)
        return {};
    return std::string("the sides differ: ") + side + " scrolled to row " + std::to_string(row) + " shows rows " +
           std::to_string(first) + " to " + std::to_string(last);
}

void Ours_VisibleRange(benchmark::State& state)
{
    OurList ours;
    const int rows = ours.list.GetRowCount();
    for (int step = 0; step < kCheckedScrolls; ++step) {
        const int row = (step * 7919) % rows;
        ours.list.ScrollItemToTop(row, FALSE, FALSE);
        if (!orquil::bench::SidesAgree(state, MissedRow("ours", row, ours.list.GetFirstVisibleRow(),
                                                        ours.list.GetLastVisibleRow())))
            return;
    }
    int step = 0;
    for (auto _ : state) {
        ours.list.ScrollItemToTop((step++ * 7919) % rows, FALSE, FALSE);
        benchmark::DoNotOptimize(ours.list.GetLastVisibleRow());
    }
    QCoreApplication::removePostedEvents(nullptr);
}
BENCHMARK(Ours_VisibleRange)->Unit(benchmark::kMicrosecond)->UseRealTime();

void Qt_VisibleRange(benchmark::State& state)
{
    QtList qt;
    const int rows = qt.model.rowCount({});
    for (int step = 0; step < kCheckedScrolls; ++step) {
        const int row = (step * 7919) % rows;
        qt.view.scrollTo(qt.model.index(row), QAbstractItemView::PositionAtTop);
        const QModelIndex first = qt.view.indexAt(QPoint(1, 1));
        const QModelIndex last =
            qt.view.indexAt(QPoint(qt.view.viewport()->width() - 2, qt.view.viewport()->height() - 2));
        // The last cell of a short final line may be empty: the view's end stands for it.
        const int lastRow = last.isValid() ? last.row() : rows - 1;
        if (!orquil::bench::SidesAgree(state, MissedRow("Qt's view", row, first.row(), lastRow)))
            return;
    }
    int step = 0;
    for (auto _ : state) {
        qt.view.scrollTo(qt.model.index((step++ * 7919) % rows), QAbstractItemView::PositionAtTop);
        const QModelIndex first = qt.view.indexAt(QPoint(1, 1));
        const QModelIndex last =
            qt.view.indexAt(QPoint(qt.view.viewport()->width() - 2, qt.view.viewport()->height() - 2));
        benchmark::DoNotOptimize(first.row() + last.row());
    }
}
BENCHMARK(Qt_VisibleRange)->Unit(benchmark::kMicrosecond)->UseRealTime();

void Ours_SelectAll(benchmark::State& state)
{
    OurList ours;
    ours.list.SelectAll();
    const bool all = orquil::bench::SidesAgree(
        state, orquil::bench::CompareCounts("items selected of the list's", ours.list.GetSelectedCount(), RowCount()));
    ours.list.ClearSelection();
    QCoreApplication::removePostedEvents(nullptr);
    if (!all)
        return;
    for (auto _ : state) {
        ours.list.SelectAll();
        state.PauseTiming();
        ours.list.ClearSelection();
        QCoreApplication::removePostedEvents(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(Ours_SelectAll)->Unit(benchmark::kMillisecond)->UseRealTime();

void Qt_SelectAll(benchmark::State& state)
{
    QtList qt;
    qt.view.selectAll();
    const bool all = orquil::bench::SidesAgree(
        state, orquil::bench::CompareCounts("rows selected of the view's", qt.view.selectionModel()->selectedIndexes().size(),
                                            qt.model.rowCount({})));
    qt.view.selectionModel()->clearSelection();
    if (!all)
        return;
    for (auto _ : state) {
        qt.view.selectAll();
        state.PauseTiming();
        qt.view.selectionModel()->clearSelection();
        state.ResumeTiming();
    }
}
BENCHMARK(Qt_SelectAll)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("grouped-list-layout", "Ours_Layout", "Qt_Layout", Wall);
ORQUIL_BENCH_RATIO("grouped-list-visible-range", "Ours_VisibleRange", "Qt_VisibleRange", Wall);
ORQUIL_BENCH_RATIO("grouped-list-select-all", "Ours_SelectAll", "Qt_SelectAll", Wall);
