/*
 * Runs the batch engine on its worker thread while the wizard page shows bars, counts, thumbnails
 * and a time estimate. OnSetActive ends an earlier run, hands the engine its settings and
 * callbacks and starts it; the worker's messages then cross to the page's thread through the
 * Bridge, and the answer travels back to tell the worker whether to go on. A second thread reads
 * the picture sizes that the estimate needs. Stopping follows a fixed order: raise m_stop, release
 * an open question about an existing output, stop the engine, then join it while the worker's
 * pending calls are still being served.
 */
#include "batch/engine/BatchEngine.h"
#include "batch/settings/BatchProfile.h"
#include "batch/tools/BatchCatalogueInfo.h"
#include "batch/tools/CImageOperationHelper.h"
#include "batch/wizard/BatchOperationPages.h"
#include "batch/wizard/BatchWizardRules.h"
#include "batch/wizard/BatchWizardStrings.h"
#include "batch/wizard/BatchWizardText.h"
#include "batch/wizard/BatchPreview.h"
#include "batch/wizard/CBatchProcessPages.h"
#include "batch/wizard/COutputFileExistMessageBox.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/COriginalsController.h"
#include "platform/kernel/Timing.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <condition_variable>

using namespace orquil::ui;
namespace bw = batchwizard;

namespace {

// The range of 0 to 100 fits the values the page sets later, which are percentages from Percent or
// a plain 100.
QProgressBar* Bar(const char* name)
{
    auto* bar = new QProgressBar;
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

} // namespace

/// The engine's receiver: the worker's call waits while the page handles it on its own thread.
class CBatchProcessProgress2::Bridge : public QObject, public IBatchEngineHost {
public:
    explicit Bridge(CBatchProcessProgress2& page) : m_page(page) {}

    std::intptr_t OnBatchEngineMessage(BatchEngineStatus& status) override
    {
        // A blocking queued call to the thread it is made from would wait for itself forever, so a
        // message sent on the page's own thread is handled directly.
        if (QThread::currentThread() == thread())
            return m_page.OnEngineMessage(status);
        // The lambda may hold `status` and `answer` by reference because this call does not return
        // before the lambda has run or been dropped. If it is dropped, the 1 set here stands,
        // which means go on.
        std::intptr_t answer = 1;
        // The page's answer is read before the worker goes on; a receiver that goes away while
        // the call waits lets the worker on with the default answer.
        QMetaObject::invokeMethod(
            this, [this, &status, &answer] { answer = m_page.OnEngineMessage(status); },
            Qt::BlockingQueuedConnection);
        // A stop may be raised after the page has worked out its answer, so the flag is read once
        // more and overrules it.
        if (m_page.StopRequested())
            answer = kBatchEngineStop;
        return answer;
    }
    bool IsAlive() const override { return alive.load(); }

    // Atomic because AskOutputExists and KeepOriginal read it on the worker's thread, while
    // Shutdown clears it on the page's.
    std::atomic<bool> alive{true};

private:
    CBatchProcessProgress2& m_page;
};

// The bridge belongs to the thread that constructs the page. The thread checks in the message,
// question and originals code compare against that thread to choose between a direct call and a
// queued one.
CBatchProcessProgress2::CBatchProcessProgress2(BatchWizardContext& context, CDirRefTable* entries)
    : m_context(context), m_bridge(std::make_unique<Bridge>(*this))
{
    // The engine's file table, filled by the output page, is the run's list.
    (void)entries;
    setObjectName(QStringLiteral("batchProgressPage"));
    auto* layout = bw::PageLayout(this);
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("countText"));
    m_file = new QLabel;
    m_operation = new QLabel;
    m_fileBar = Bar("fileBar");
    m_operationsBar = Bar("operationsBar");
    m_operationBar = Bar("operationBar");
    layout->addWidget(m_count);
    layout->addWidget(m_fileBar);
    layout->addWidget(m_file);
    layout->addWidget(m_operationsBar);
    layout->addWidget(m_operation);
    layout->addWidget(m_operationBar);
    m_time = new QLabel;
    m_time->setObjectName(QStringLiteral("timeText"));
    layout->addWidget(m_time);
    auto* thumbnails = new QHBoxLayout;
    m_sourceView = new QLabel;
    m_resultView = new QLabel;
    // Equal minimum sizes and equal stretch give both thumbnails about the same room, which
    // UpdateThumbnails relies on when it fits the two pictures separately.
    for (QLabel* view : {m_sourceView, m_resultView}) {
        view->setMinimumSize(160, 120);
        view->setAlignment(Qt::AlignCenter);
        view->setFrameShape(QFrame::StyledPanel);
        thumbnails->addWidget(view, 1);
    }
    layout->addLayout(thumbnails, 1);
    layout->addStretch();
}

CBatchProcessProgress2::~CBatchProcessProgress2() { Shutdown(); }

// Runs its steps once; the destructor calls it again without effect. The stop flag comes first, so
// messages still under way are answered with stop, and the open question is released before the
// join, since a worker waiting for its answer could not end. The size thread is joined while the
// bridge it posts to still exists. The settings and callbacks are taken from the engine only after
// the worker has ended, because the callbacks hold this page.
void CBatchProcessProgress2::Shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_stop = true;
    ReleaseExistQuestion();
    JoinSizes();
    if (m_context.HasEngine()) {
        BatchEngine& engine = m_context.Engine();
        engine.Stop();
        JoinEngine();
        engine.SetSettings(nullptr);
        engine.SetOutputExistsQuestion({});
        engine.SetKeepOriginal({});
    }
    m_bridge->alive = false;
}

void CBatchProcessProgress2::JoinSizes()
{
    if (m_sizes.joinable())
        m_sizes.join();
}

// Estimates the time left from the speed of the file just finished: pixels left times its seconds,
// divided by its pixels. A file of 12 million pixels that took 3 seconds, with 48 million left,
// gives 48 * 3 / 12 = 12 seconds.
void CBatchProcessProgress2::UpdateEstimate(int fileIndex)
{
    if (!m_sizesKnown || m_workLeft < 0) {
        m_time->setText(bw::Text(IDS_BW_TIME_UNKNOWN));
        return;
    }
    const long long h = fileIndex >= 0 && fileIndex < static_cast<int>(m_areas.size())
                            ? m_areas[static_cast<std::size_t>(fileIndex)]
                            : 0;
    // No size was read for this file, or its index lies outside the list. There is no speed to
    // derive and the division below would be by zero, so the text is emptied and the work left
    // stays as it was.
    if (h <= 0) {
        m_time->clear();
        return;
    }
    m_workLeft -= static_cast<double>(h);
    // The tick count is an unsigned 32-bit value that wraps after about 49.7 days; the unsigned
    // difference stays right across one wrap. Whole seconds are enough here, so 2900 ms counts as
    // 2.
    const DWORD seconds = (GetTickCount() - m_fileStart) / 1000;
    if (seconds == 0 && m_workLeft > 0)
        return; // a file done within a second says too little
    const double estimate = m_workLeft * seconds / static_cast<double>(h);
    if (estimate <= 0) {
        m_time->clear();
    } else if (estimate < 60) {
        m_time->setText(bw::Formatted(IDS_BW_TIME_SECONDS, static_cast<int>(estimate), 0));
    } else if (estimate < 3600) {
        m_time->setText(bw::Formatted(IDS_BW_TIME_MINUTES, static_cast<int>(estimate / 60), 0));
    } else {
        // Hours are cut to a whole number and the rest goes into minutes: 5400 seconds give 1 hour
        // and (5400 - 3600) / 60 = 30 minutes.
        const int hours = static_cast<int>(estimate / 3600);
        m_time->setText(bw::Formatted(IDS_BW_TIME_HOURS, hours, static_cast<int>((estimate - hours * 3600.0) / 60)));
    }
}

// Waits for the worker without a deadlock: the worker may itself be blocked in a call to this
// thread. The pump delivers just the events posted to the bridge, so clicks and timers of the rest
// of the window do not run in the middle of a join.
void CBatchProcessProgress2::JoinEngine()
{
    BatchEngine& engine = m_context.Engine();
    // A worker waiting for the page's answer gets it while we wait for it to end.
    engine.SetWaitPump([bridge = m_bridge.get()] { QCoreApplication::sendPostedEvents(bridge); });
    engine.Join();
}

bool CBatchProcessProgress2::OnSetActive()
{
    if (m_shutDown)
        return false;
    CPropertySheet* sheet = Sheet();
    if (sheet)
        sheet->SetWizardButtons(PSWIZB_BACK);
    for (QProgressBar* bar : {m_fileBar, m_operationsBar, m_operationBar}) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    BatchEngine& engine = m_context.Engine();
    // A run left by Back ends before the next one starts.
    engine.Stop();
    JoinEngine();
    const int files = engine.GetFileCount();
    m_count->setText(bw::Formatted(IDS_BW_COUNT, files, files));
    m_operation->setText(bw::WithName(IDS_BW_OPERATION, QString()));
    m_file->clear();
    // Cleared only after the join above. Until then a worker of the earlier run still gets the
    // stop answer and cannot write its progress into the new run's display.
    m_stop = false;
    m_running = false;
    BatchProfile& profile = m_context.Profile();
    profile.OutputOption.ClearRecords();
    profile.OutputOption.ClearLog();
    engine.SetSettings(&profile);
    m_started = true;
    // The sizes for the time estimate are read off this thread while the run starts.
    JoinSizes();
    m_sizesKnown = false;
    m_workLeft = -1.0;
    m_time->setText(bw::Text(IDS_BW_TIME_UNKNOWN));
    std::vector<std::u16string> paths;
    // A missing entry still adds an empty path, so that positions in the list match the engine's
    // file indexes. UpdateEstimate looks up the area by that index.
    for (int i = 0; i < files; ++i)
        if (const DirEntryRefCountPtr entry = engine.GetEntry(i))
            paths.push_back(entry->GetPath());
        else
            paths.emplace_back();
    m_sizes = std::thread([this, paths = std::move(paths)] {
        std::vector<long long> areas = batchwizard::ReadPixelAreas(paths);
        // The result is posted to the page's thread, so m_areas, m_workLeft and m_sizesKnown are
        // written there without a lock. It has to be queued and not blocking: JoinSizes waits
        // without delivering events, and a blocking call would leave both threads waiting for each
        // other.
        QMetaObject::invokeMethod(
            m_bridge.get(),
            [this, areas = std::move(areas)]() mutable {
                m_areas = std::move(areas);
                double total = 0;
                for (long long area : m_areas)
                    total += static_cast<double>(area);
                m_workLeft = total;
                m_sizesKnown = true;
            },
            Qt::QueuedConnection);
    });
    // Both callbacks are in place before StartProcessing, since the worker may need them from its
    // first file on.
    engine.SetOutputExistsQuestion(
        [this](const CString& text, bool& applyToAll) { return AskOutputExists(text, applyToAll); });
    engine.SetKeepOriginal([this](const DirEntryRefCountPtr& source, const CString& path) {
        return KeepOriginal(source, path);
    });
    engine.StartProcessing(BatchEngine::START, m_bridge.get());
    // The engine sends no start event of its own: the run counts as running from here until its
    // stop event, so Back, Next and Cancel ask before stopping it.
    m_running = engine.IsRunning();
    return true;
}

// Handles one engine message on the page's thread and answers 1 to go on. Once m_stop is set
// nothing is shown any more, and this includes the engine's stop event: m_running is then not
// reset here, so the methods that stop a run reset it themselves after the join.
std::intptr_t CBatchProcessProgress2::OnEngineMessage(const BatchEngineStatus& status)
{
    if (m_stop)
        return kBatchEngineStop;
    BatchEngine& engine = m_context.Engine();
    // Shutdown takes the settings away once the run is over; a message without them has no run to
    // show.
    if (engine.GetSettings() == nullptr)
        return 1;
    switch (status.event) {
    case ID_PROGRESS_UPDATED:
        m_operationBar->setValue(batchwizard::Percent(status.progressCurrent, status.progressTotal));
        break;
    case ID_ABOUT_TO_START_OPERATION:
        m_operation->setText(bw::WithName(IDS_BW_OPERATION, QString::fromStdU16String(status.operationName.Str())));
        break;
    case ID_ABOUT_TO_STOP_OPERATION:
        // Positions count from 0, so the finished operation is included by adding 1: position 0 of
        // 4 counts as 1 of 4.
        m_operationsBar->setValue(batchwizard::Percent(status.operationPosition + 1, status.operationCount));
        m_operationBar->setValue(100);
        break;
    case ID_ABOUT_TO_START_ENGINE:
        m_fileBar->setValue(0);
        m_operationsBar->setValue(0);
        m_operationBar->setValue(0);
        break;
    case ID_ABOUT_TO_PROCESS_FILE:
        m_file->setText(bw::WithName(IDS_BW_FILE, QString::fromStdU16String(status.sourcePath.Str())));
        m_fileStart = GetTickCount();
        break;
    case ID_FILE_PROCESSING_DONE:
        CarryOverCatalogueInfo();
        // The second number is the files left: with 10 files and index 3 just done, 10 - 3 - 1 = 6
        // remain, and the bar below stands at 4 of 10.
        m_count->setText(bw::Formatted(IDS_BW_COUNT, status.fileCount, status.fileCount - status.fileIndex - 1));
        m_fileBar->setValue(batchwizard::Percent(status.fileIndex + 1, status.fileCount));
        m_operationsBar->setValue(100);
        m_operationBar->setValue(100);
        UpdateEstimate(status.fileIndex);
        break;
    case ID_ENGINE_STARTED:
        m_running = true;
        if (CPropertySheet* sheet = Sheet())
            sheet->SetWizardButtons(PSWIZB_BACK);
        break;
    case ID_ENGINE_STOPPED:
        CarryOverCatalogueInfo();
        m_running = false;
        m_operation->setText(bw::Text(IDS_BW_DONE));
        if (CPropertySheet* sheet = Sheet()) {
            sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
            // Onwards once the worker has its answer, so it can end while the next page opens.
            QPointer<CPropertySheet> guard(sheet);
            QTimer::singleShot(0, sheet, [guard, this] {
                // By the time the timer fires the user may have left the page, the sheet may be
                // gone or a new run may have begun; in each case the wizard must not be moved on.
                if (guard && guard->GetActivePage() == this && !m_running)
                    guard->PressButton(PSBTN_NEXT);
            });
        }
        break;
    case ID_OPERATION_DONE:
        m_operationBar->setValue(100);
        break;
    case ID_FINAL_IMAGE_AVAILABLE:
        UpdateThumbnails();
        break;
    default:
        break;
    }
    return 1;
}

// Brings the catalogue up to date with the outputs the engine has written, after each file and
// again when it stops. The order within the loop matters: capture the source's information,
// refresh the written file, then put the captured information onto it. Without a data manager the
// outputs are still taken from the engine, but nothing is done with them.
void CBatchProcessProgress2::CarryOverCatalogueInfo()
{
    BatchEngine& engine = m_context.Engine();
    CDataManager* data = m_context.host.dataManager;
    const bool copy = engine.GetSettings() != nullptr && engine.GetSettings()->OutputOption.CopyDatabaseInfo != 0;
    for (const BatchEngine::WrittenOutput& written : engine.TakeWrittenOutputs()) {
        if (data == nullptr || !written.source)
            continue;
        const std::u16string path = written.outputPath.Str();
        // A file written over its own source keeps what the catalogue knew of it. Taken before the
        // refresh: a rescan of a file written over its source may read the file's fields into it.
        const bool keep = copy || written.replaced;
        const std::optional<EntryDatabaseInfo> saved =
            keep ? CaptureCatalogueInfo(written.source) : std::optional<EntryDatabaseInfo>();
        CImageOperationHelper::RefreshWrittenFile(path, data, m_context.host.options);
        CImageOperationHelper::CarryOverCatalogueInfo(written.source, path, saved ? &*saved : nullptr, keep,
                                                      written.replaced, data);
    }
}

// One question shared by the waiting worker and the page. It is held by shared pointers because
// either side may finish first: a stop can answer it and let the worker go while the request to
// show the box is still queued.
struct CBatchProcessProgress2::ExistQuestion {
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    int answer = IDCANCEL;
    bool applyToAll = false;

    /// The first answer holds.
    void Answer(int value, bool forAll)
    {
        {
            // The box and a stop may both answer. The first one sets `done` and the later one
            // changes nothing, so a box closed by a stop cannot overwrite the answer already
            // given.
            const std::lock_guard guard(lock);
            if (done)
                return;
            done = true;
            answer = value;
            applyToAll = forAll;
        }
        answered.notify_all();
    }
    bool Done()
    {
        const std::lock_guard guard(lock);
        return done;
    }
};

// Called by the engine when an output exists. The worker queues the box to the page's thread and
// sleeps until someone answers, either the user or ReleaseExistQuestion. On the page's own thread
// the box is shown directly, as there is nobody else to wait for.
int CBatchProcessProgress2::AskOutputExists(const CString& text, bool& applyToAll)
{
    const auto question = std::make_shared<ExistQuestion>();
    const auto ask = [this, question, message = QString::fromStdU16String(text.Str())] {
        // A stop may have answered while this request was still queued; the box would then ask
        // about something already decided.
        if (question->Done())
            return;
        if (m_stop || m_shutDown) {
            question->Answer(IDCANCEL, false);
            return;
        }
        // Owned by this page, the one shown while the run goes on.
        COutputFileExistMessageBox box(this, message);
        m_existBox = &box;
        const int answer = box.DoModal();
        m_existBox = nullptr;
        question->Answer(answer, box.GetApplyToAll());
    };
    if (QThread::currentThread() == m_bridge->thread()) {
        ask();
    } else {
        {
            // The stop flag is checked and the question published under the same lock that
            // ReleaseExistQuestion takes after the flag is raised. So either the worker sees the
            // stop here, or the release finds the question and answers it; the worker cannot slip
            // between the two and wait for good.
            const std::lock_guard guard(m_existLock);
            if (m_stop || !m_bridge->alive.load())
                return IDCANCEL;
            m_existQuestion = question;
        }
        // Queued and not blocking, so the worker waits for the answer and not for the box to
        // close. A stop can thus free it while the box is still open.
        QMetaObject::invokeMethod(m_bridge.get(), ask, Qt::QueuedConnection);
        std::unique_lock wait(question->lock);
        // The condition is tested before sleeping, so an answer given before the wait begins is
        // not missed.
        question->answered.wait(wait, [&] { return question->done; });
    }
    {
        const std::lock_guard guard(m_existLock);
        if (m_existQuestion == question)
            m_existQuestion.reset();
    }
    const std::lock_guard guard(question->lock);
    applyToAll = question->applyToAll;
    return question->answer;
}

// Returns whether the source may be replaced. The source's own data manager is preferred and the
// host's is the fallback; with neither there is no originals controller to ask, and the answer is
// true.
bool CBatchProcessProgress2::KeepOriginal(const DirEntryRefCountPtr& source, const CString& path)
{
    bool kept = true;
    // The originals controller may ask the user, so it runs on this thread; a page that went
    // away keeps nothing and lets nothing be replaced.
    const auto keep = [this, &source, &path, &kept] {
        auto* saver = source ? dynamic_cast<ISaverDataManager*>(source->GetDataManager()) : nullptr;
        if (saver == nullptr)
            saver = m_context.host.dataManager;
        kept = saver == nullptr ||
               saver->GetOriginalsController().KeepOriginal(path.Str(), reinterpret_cast<HWND>(this), 0) != 0;
    };
    if (QThread::currentThread() == m_bridge->thread())
        keep();
    else if (m_bridge->alive.load())
        QMetaObject::invokeMethod(m_bridge.get(), keep, Qt::BlockingQueuedConnection);
    else
        kept = false;
    return kept;
}

void CBatchProcessProgress2::ReleaseExistQuestion()
{
    std::shared_ptr<ExistQuestion> open;
    {
        // The pointer is copied under the lock and answered outside it, so the two locks are not
        // held together here.
        const std::lock_guard guard(m_existLock);
        open = m_existQuestion;
    }
    if (open)
        open->Answer(IDCANCEL, false);
    // The box ends when its own loop runs again, after whatever stopped the run.
    if (m_existBox)
        m_existBox->reject();
}

// Asks the run to end but does not wait; callers follow with JoinEngine. The flag must be raised
// before the question is released, or the worker could open a new one right after.
void CBatchProcessProgress2::StopEngine()
{
    m_stop = true;
    ReleaseExistQuestion();
    m_context.Engine().Stop();
}

int CBatchProcessProgress2::OnWizardNext()
{
    // Only a run still going is worth a question. When the page moves on by itself after the stop
    // event, m_running is already false and the wizard goes on without asking. On No nothing has
    // been touched yet, and the run continues.
    if (m_running) {
        const std::u16string ask = bw::Text(IDS_BW_STOP_ASK).toStdU16String();
        const std::u16string caption = bw::Text(IDS_BW_CAPTION).toStdU16String();
        if (MessageBoxW(reinterpret_cast<HWND>(this), ask.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return kWizardStay;
    }
    StopEngine();
    JoinEngine();
    m_running = false;
    return kWizardDefaultPage;
}

int CBatchProcessProgress2::OnWizardBack()
{
    StopEngine();
    JoinEngine();
    m_running = false;
    if (CPropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(0);
    return kWizardDefaultPage;
}

void CBatchProcessProgress2::OnHelp() { ShowBatchWizardHelp(this, kBatchWizardHelpTopic); }

bool CBatchProcessProgress2::OnQueryCancel()
{
    // Without a run the sheet may close at once. After Yes the worker has ended before true is
    // returned, so the sheet does not close over a running engine.
    if (m_running) {
        const std::u16string ask = bw::Text(IDS_BW_STOP_ASK).toStdU16String();
        const std::u16string caption = bw::Text(IDS_BW_CAPTION).toStdU16String();
        if (MessageBoxW(reinterpret_cast<HWND>(this), ask.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        StopEngine();
        JoinEngine();
        m_running = false;
    }
    return true;
}

bool CBatchProcessProgress2::OnKillActive()
{
    // Makes the page answer any late message with stop. It does not wait for the worker;
    // OnSetActive joins it before another run starts.
    m_stop = true;
    m_sourceView->clear();
    m_resultView->clear();
    return true;
}

void CBatchProcessProgress2::UpdateThumbnails()
{
    BatchEngine& engine = m_context.Engine();
    // Copies, each taken under the engine's own lock for it.
    const QImage source = PreviewImageOf(engine.GetSourceImage());
    const QImage result = PreviewImageOf(engine.GetFinalImage());
    // One factor is widened before multiplying, because the pixel count of a large picture
    // overflows an int: 50000 by 50000 is 2.5 billion.
    const auto [sourceDivisor, resultDivisor] = batchwizard::ThumbnailDivisors(
        static_cast<long long>(source.width()) * source.height(),
        static_cast<long long>(result.width()) * result.height());
    auto show = [](QLabel* view, const QImage& image, int divisor) {
        const QSize room = view->contentsRect().size();
        if (image.isNull() || room.width() <= 0 || room.height() <= 0 || divisor <= 0) {
            view->clear();
            return;
        }
        // The zoom that fits the frame, over the divisor: both pictures show at one scale.
        const double fit = std::min(static_cast<double>(room.width()) / image.width(),
                                    static_cast<double>(room.height()) / image.height());
        // A divisor of 100 fills the frame and larger ones shrink the picture. With 320 by 240 of
        // room, a 4000 by 3000 picture fits at 0.08: divisor 100 gives 320 by 240, divisor 200
        // gives 160 by 120. The lower bounds here and on the size keep very narrow pictures at
        // least one pixel wide and high.
        const double zoom = std::max(fit * 100.0 / divisor, 1e-3);
        const QSize size(std::max(1, static_cast<int>(image.width() * zoom)),
                         std::max(1, static_cast<int>(image.height() * zoom)));
        view->setPixmap(QPixmap::fromImage(image).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    };
    show(m_sourceView, source, sourceDivisor);
    show(m_resultView, result, resultDivisor);
}
