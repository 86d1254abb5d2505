// 5,000 transfer rows under a flood of changes: the status window (changes gathered, applied by
// its timer, one repaint) beside a QListView over a QAbstractListModel that hears every change
// as dataChanged and repaints the same way. Before either is timed, each takes the stream once and
// the progress its rows then hold must be the stream's.
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "online/mode/status/COnlineTransferStatusWnd.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QListView>

#include <memory>
#include <random>
#include <vector>

namespace {

// Job ids run from 1 to kRows, so the row of a job in the vectors here is its id minus 1.
constexpr int kRows = 5000;
constexpr int kChanges = 5000;

QApplication& App()
{
    // QApplication keeps references to argc and argv, so these must live as long as the
    // application does.
    static int argc = 1;
    static char name[] = "bench_online_status";
    static char* argv[] = {name, nullptr};
    // This has to come before the QApplication is made, which picks its platform plugin then. A
    // platform already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

TransferItem Job(std::int32_t id)
{
    // The size must stay above zero: ApplyChange takes a remainder by it and the model's data()
    // divides by it.
    TransferItem job;
    job.itemId = id;
    job.state = 4;
    job.size = 10'000'000;
    job.secondsLeft = 90;
    job.rate = 120.0;
    job.destinationPath = CString(u"//orquil-online-root/Trip/IMG_" + std::u16string(QString::number(id).toStdU16String()) + u".jpg");
    return job;
}

/// The same stream of changes for both sides.
std::vector<std::int32_t> ChangeStream()
{
    // The fixed seed makes every call return the same ids. The expected progress and both sides
    // each call this for themselves and rely on it.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> pick(1, kRows);
    std::vector<std::int32_t> ids(kChanges);
    for (std::int32_t& id : ids)
        id = pick(random);
    return ids;
}

/// One pass of the stream, as both sides change a job.
void ApplyChange(TransferItem& job, std::int64_t step)
{
    // At step 0 a job gains 4096 bytes each time the stream names it, so one named twice gains
    // 8192. The remainder keeps progress below the size: 9,998,000 + 4096 wraps to 2,096.
    job.bytesDone = (job.bytesDone + 4096 + step) % job.size;
}

/// The bytes done of every row after the first pass of the stream, in row order.
const std::vector<std::int64_t>& ProgressAfterOnePass()
{
    static const std::vector<std::int64_t> progress = [] {
        std::vector<TransferItem> jobs;
        for (int id = 1; id <= kRows; ++id)
            jobs.push_back(Job(id));
        // Step 0 here must match the untimed pass(0) of both sides, or the comparison fails.
        for (const std::int32_t id : ChangeStream())
            ApplyChange(jobs[static_cast<std::size_t>(id - 1)], 0);
        std::vector<std::int64_t> done;
        for (const TransferItem& job : jobs)
            done.push_back(job.bytesDone);
        return done;
    }();
    return progress;
}

/// The side's rows hold the progress of one pass.
std::string ProgressDiffers(const char* what, const std::vector<std::int64_t>& shown)
{
    const std::vector<std::int64_t>& expected = ProgressAfterOnePass();
    return orquil::bench::CompareBytes(what, shown.data(), shown.size() * sizeof(std::int64_t), expected.data(),
                                       expected.size() * sizeof(std::int64_t));
}

// Type 1 is the upload queue, the only one filled. Any other type gets the empty download queue.
struct BenchEngine : IOnlineTransferEngine {
    TransferItemList uploads{TransferItemList::kUploads};
    TransferItemList downloads{TransferItemList::kDownloads};
    TransferItemList& GetQueue(int type) override { return type == 1 ? uploads : downloads; }
    int GetPendingCount(int) override { return kRows; }
    void StopJobs(int, const std::vector<std::int32_t>&, bool) override {}
    void RestartJobs(int, const std::vector<std::int32_t>&, bool, QWidget*) override {}
    QImage GetJobThumbnail(const TransferItem&, bool) override { return {}; }
};

void Ours_FloodOfChanges(benchmark::State& state)
{
    App();
    BenchEngine engine;
    for (int id = 1; id <= kRows; ++id)
        engine.uploads.Add(Job(id));
    // The engine is declared before the window and so outlives it. Its rows are added before the
    // window is made.
    COnlineTransferStatusWnd window(nullptr, engine, {});
    window.ShowTransferWindow();
    window.resize(400, 600);
    QCoreApplication::processEvents();
    const std::vector<std::int32_t> stream = ChangeStream();
    const auto pass = [&](std::int64_t step) {
        for (std::int32_t id : stream) {
            // A job is changed only under the lock, and UnlockItem is called only when LockItem
            // returned one. The window is told after the release.
            if (TransferItem* job = engine.uploads.LockItem(id, true)) {
                ApplyChange(*job, step);
                engine.uploads.UnlockItem();
            }
            window.OnItemChanged(1, id, 0);
        }
        // Firing the timer's signal directly applies the gathered changes before this call
        // returns, so the pass needs no event loop and the timer's interval is not timed.
        QMetaObject::invokeMethod(&window.GetUpdateTimer(), "timeout", Qt::DirectConnection);
        window.GetList(1)->viewport()->repaint();
    };
    pass(0);
    COnlineTransferStatusListBox* list = window.GetList(1);
    std::vector<std::int64_t> shown;
    for (int id = 1; id <= kRows; ++id) {
        const TransferStatusItem* item = list->GetTransferItem(list->FindJobRow(id));
        // A row that is not found gives -1 rather than being left out, so the rows after it still
        // line up with their ids.
        shown.push_back(item ? item->job.bytesDone : -1);
    }
    if (!orquil::bench::SidesAgree(state, ProgressDiffers("the progress of our rows", shown)))
        return;
    // Step 0 went to the checked pass. Each timed pass then adds a different amount per change:
    // 4097 bytes, then 4098.
    std::int64_t step = 1;
    for (auto _ : state) {
        pass(step);
        ++step;
    }
}
BENCHMARK(Ours_FloodOfChanges)->Unit(benchmark::kMillisecond)->UseRealTime();

// Rows put straight into jobs announce nothing to a view, so they must all be there before
// setModel. Only Change signals the view.
class JobModel : public QAbstractListModel {
public:
    std::vector<TransferItem> jobs;
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : static_cast<int>(jobs.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const TransferItem& job = jobs[static_cast<std::size_t>(index.row())];
        // Multiplying before the integer division keeps the percentage: 250,000 of 10,000,000
        // bytes gives 2, and 4096 bytes gives 0.
        return QStringLiteral("%1 %2%").arg(QString::fromStdU16String(job.destinationPath.Str())).arg(job.bytesDone * 100 / job.size);
    }
    void Change(int row, std::int64_t step)
    {
        ApplyChange(jobs[static_cast<std::size_t>(row)], step);
        const QModelIndex at = index(row);
        Q_EMIT dataChanged(at, at);
    }
};

void Qt_ListViewModel(benchmark::State& state)
{
    App();
    JobModel model;
    for (int id = 1; id <= kRows; ++id)
        model.jobs.push_back(Job(id));
    QListView view;
    view.setModel(&model);
    // The view may then take one item's size for all, instead of measuring 5,000 rows.
    view.setUniformItemSizes(true);
    view.resize(400, 600);
    view.show();
    QCoreApplication::processEvents();
    const std::vector<std::int32_t> stream = ChangeStream();
    const auto pass = [&](std::int64_t step) {
        // Every change emits its own dataChanged, even when a row comes up again in the same pass.
        for (std::int32_t id : stream)
            model.Change(id - 1, step);
        view.viewport()->repaint();
    };
    pass(0);
    std::vector<std::int64_t> shown;
    for (const TransferItem& job : model.jobs)
        shown.push_back(job.bytesDone);
    // As on the other side, a mismatch leaves before the timed loop.
    if (!orquil::bench::SidesAgree(state, ProgressDiffers("the progress of the model's rows", shown)))
        return;
    std::int64_t step = 1;
    for (auto _ : state) {
        pass(step);
        ++step;
    }
}
BENCHMARK(Qt_ListViewModel)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The two strings repeat the benchmark function names, so a rename must change both places.
ORQUIL_BENCH_RATIO("online-status-5000-rows-flood", "Ours_FloodOfChanges", "Qt_ListViewModel", Wall);
