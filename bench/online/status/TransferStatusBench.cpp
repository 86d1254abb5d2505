// 5,000 transfer rows under a flood of changes: the status window (changes gathered, applied by
// its timer, one repaint) beside a QListView over a QAbstractListModel that hears every change
// as dataChanged and repaints the same way.
#include "bench/support/BenchRatios.h"
#include "online/mode/status/COnlineTransferStatusWnd.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QListView>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kRows = 5000;
constexpr int kChanges = 5000;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_online_status";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

TransferItem Job(std::int32_t id)
{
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
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> pick(1, kRows);
    std::vector<std::int32_t> ids(kChanges);
    for (std::int32_t& id : ids)
        id = pick(random);
    return ids;
}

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
    COnlineTransferStatusWnd window(nullptr, engine, {});
    window.ShowTransferWindow();
    window.resize(400, 600);
    QCoreApplication::processEvents();
    const std::vector<std::int32_t> stream = ChangeStream();
    std::int64_t step = 0;
    for (auto _ : state) {
        for (std::int32_t id : stream) {
            if (TransferItem* job = engine.uploads.LockItem(id, true)) {
                job->bytesDone = (job->bytesDone + 4096 + step) % job->size;
                engine.uploads.UnlockItem();
            }
            window.OnItemChanged(1, id, 0);
        }
        QMetaObject::invokeMethod(&window.GetUpdateTimer(), "timeout", Qt::DirectConnection);
        window.GetList(1)->viewport()->repaint();
        ++step;
    }
}
BENCHMARK(Ours_FloodOfChanges)->Unit(benchmark::kMillisecond)->UseRealTime();

class JobModel : public QAbstractListModel {
public:
    std::vector<TransferItem> jobs;
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : static_cast<int>(jobs.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const TransferItem& job = jobs[static_cast<std::size_t>(index.row())];
        return QStringLiteral("%1 %2%").arg(QString::fromStdU16String(job.destinationPath.Str())).arg(job.bytesDone * 100 / job.size);
    }
    void Change(int row, std::int64_t step)
    {
        TransferItem& job = jobs[static_cast<std::size_t>(row)];
        job.bytesDone = (job.bytesDone + 4096 + step) % job.size;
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
    view.setUniformItemSizes(true);
    view.resize(400, 600);
    view.show();
    QCoreApplication::processEvents();
    const std::vector<std::int32_t> stream = ChangeStream();
    std::int64_t step = 0;
    for (auto _ : state) {
        for (std::int32_t id : stream)
            model.Change(id - 1, step);
        view.viewport()->repaint();
        ++step;
    }
}
BENCHMARK(Qt_ListViewModel)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("online-status-5000-rows-flood", "Ours_FloodOfChanges", "Qt_ListViewModel", Wall);
