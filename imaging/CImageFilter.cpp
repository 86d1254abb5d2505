/*
 * Runs an image filter over a picture, whole or cut into horizontal strips on several threads.
 * Apply converts the input to a format the filter accepts, picks one of three ways to run it, then
 * restores the format and flags. RunSharedOutput lets all strips write into one picture,
 * RunInStrips gives each a view and stitches the results, and RunUnsplit makes a single run, on
 * OpenCL where possible. Worker strips do not use the calling filter object: they build their own
 * from the registry by filter type, so a filter that supports strips must be registered first. The
 * calling thread always takes the last strip itself.
 */
#include "imaging/CImageFilter.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/FormatConversion.h"
#include "imaging/OneThreadScope.h"
#include "imaging/OpenCLContext.h"

#include <cstring>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <utility>

namespace {

std::mutex g_stripFiltersLock;
// Built on first use, so that filters can register while static objects are still being
// constructed. Callers hold g_stripFiltersLock.
std::map<int, StripFilterMaker>& StripFilters()
{
    static std::map<int, StripFilterMaker> filters;
    return filters;
}

// Strip threads are kept between runs: starting a thread cost more than posterizing a small
// picture's strip, and far more on a busy machine. A strip never waits for a busy worker (a strip
// may start a strip run of its own); a new worker is started instead.
class StripWorkerPool {
public:
    // The group a job belongs to counts it done here.
    struct Group {
        // Guards pending, the number of tasks handed out and not yet finished.
        std::mutex lock;
        std::condition_variable done;
        int pending = 0;
    };

    // Never destroyed: idle workers still wait on it when the program ends.
    static StripWorkerPool& Get()
    {
        static StripWorkerPool* pool = new StripWorkerPool;
        return *pool;
    }

    using Task = void (*)(void*);

    // Takes the worker that went idle last, or starts a new one. On false the task never runs and
    // the group is left uncounted, so a later JoinAll does not wait for it.
    bool Start(Task task, void* argument, Group& group)
    {
        Worker* worker = nullptr;
        {
            std::lock_guard lock(m_lock);
            if (!m_idle.empty()) {
                worker = m_idle.back();
                m_idle.pop_back();
            }
        }
        if (!worker) {
            try {
                auto fresh = std::make_unique<Worker>();
                std::thread(&StripWorkerPool::Serve, this, fresh.get()).detach();
                worker = fresh.release();
            } catch (const std::system_error&) {
                return false; // the strip stays without output, so the run fails
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        {
            // Counted before the worker can see the task: a quick one would otherwise count down
            // first, and JoinAll could return with work outstanding.
            std::lock_guard lock(group.lock);
            ++group.pending;
        }
        {
            std::lock_guard lock(worker->lock);
            worker->task = task;
            worker->argument = argument;
            worker->group = &group;
        }
        worker->wake.notify_one();
        return true;
    }

private:
    // The mailbox of one thread: a task that is not null means work is waiting, and lock guards
    // the three task fields.
    struct Worker {
        std::mutex lock;
        std::condition_variable wake;
        Task task = nullptr;
        void* argument = nullptr;
        Group* group = nullptr;
    };

    // More idle workers than this end instead of waiting.
    static constexpr std::size_t kMaxIdle = 256;

    void Serve(Worker* worker)
    {
        // The strips of a run already share the processors: a thread team started inside a strip
        // would only over-commit them, and would stay rooted in this long-lived thread.
        omp_set_num_threads(1);
        for (;;) {
            Task task = nullptr;
            void* argument = nullptr;
            Group* group = nullptr;
            {
                std::unique_lock lock(worker->lock);
                // The condition also covers a task posted before this thread began to wait, and
                // wake-ups without cause.
                worker->wake.wait(lock, [&] { return worker->task != nullptr; });
                // Emptying the mailbox makes the next wait block until new work comes.
                task = std::exchange(worker->task, nullptr);
                argument = std::exchange(worker->argument, nullptr);
                group = std::exchange(worker->group, nullptr);
            }
            // Runs with no lock held, so that a task can start and join strips of its own.
            task(argument);
            bool keep = false;
            {
                // The worker goes back to the idle list before the group is counted down, so a run
                // that starts right after JoinAll can find it there. A task posted in between
                // waits in the mailbox.
                std::lock_guard lock(m_lock);
                if (m_idle.size() < kMaxIdle) {
                    m_idle.push_back(worker);
                    keep = true;
                }
            }
            {
                // Once pending reaches 0 the group may be gone: nothing of it is touched after.
                std::lock_guard lock(group->lock);
                if (--group->pending == 0)
                    group->done.notify_all();
            }
            if (!keep) {
                delete worker;
                return;
            }
        }
    }

    std::mutex m_lock;
    std::vector<Worker*> m_idle;
};

// Waits for every started strip however the strip run ends.
class WorkerGroup {
public:
    ~WorkerGroup() { JoinAll(); }
    bool Start(FilterStripJob& job)
    {
        return StripWorkerPool::Get().Start([](void* j) { FilterThreadProc(*static_cast<FilterStripJob*>(j)); }, &job,
                                            m_group);
    }
    /// Runs task(argument) on a worker; false when no worker can be had.
    bool Start(StripWorkerPool::Task task, void* argument)
    {
        return StripWorkerPool::Get().Start(task, argument, m_group);
    }
    // Returns at once when nothing is pending, so the destructor may call it again after an
    // explicit call.
    void JoinAll()
    {
        std::unique_lock lock(m_group.lock);
        m_group.done.wait(lock, [&] { return m_group.pending == 0; });
    }

private:
    StripWorkerPool::Group m_group;
};

} // namespace

// Compares the dynamic type and the fields of the base block, including the progress callback and
// row range; what a derived block adds is not looked at here.
bool CFilterParams::IsEqual(const CFilterParams& other) const
{
    return typeid(*this) == typeid(other) && multiThread == other.multiThread && formatSwitch == other.formatSwitch &&
           outputDIB == other.outputDIB && firstRow == other.firstRow && endRow == other.endRow &&
           progress == other.progress && progressUser == other.progressUser &&
           progressStart == other.progressStart && progressEnd == other.progressEnd && rowOrigin == other.rowOrigin &&
           reservedA == other.reservedA && inPlace == other.inPlace && sizeScale == other.sizeScale &&
           reservedC == other.reservedC;
}

namespace {

// Rows: from, columns: to, both in the order of kTableFormats; -1 where no conversion is offered.
// Each row ranks its targets: no two share a cost.
constexpr int kTableFormats[] = {PF_RGB555, PF_RGB24,    PF_RGB64,    PF_GREY1,    PF_GREY4, PF_GREY8,
                                 PF_GREY16, PF_PALETTE1, PF_PALETTE4, PF_PALETTE8, PF_RGB32};
// Lower is better and 0 is the format itself. From PF_RGB24 the order is PF_RGB64 (1), PF_RGB555
// (2), PF_PALETTE8 (3); PF_RGB32 converts to and from nothing but itself.
constexpr int kConversionCosts[11][11] = {
    {0, 1, 2, 9, 7, 5, 6, 8, 4, 3, -1}, {2, 0, 1, 9, 7, 5, 6, 8, 4, 3, -1}, {2, 1, 0, 9, 7, 6, 5, 8, 4, 3, -1},
    {7, 8, 9, 0, 2, 4, 6, 1, 3, 5, -1}, {5, 6, 7, 9, 0, 2, 4, 8, 1, 3, -1}, {5, 3, 4, 9, 7, 0, 2, 8, 6, 1, -1},
    {5, 4, 1, 9, 7, 2, 0, 8, 6, 3, -1}, {5, 3, 4, 9, 8, 6, 7, 0, 1, 2, -1}, {4, 2, 3, 9, 7, 5, 6, 8, 0, 1, -1},
    {3, 1, 2, 9, 7, 4, 5, 8, 6, 0, -1}, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0},
};

// The position shared by the rows and columns of the cost table, or -1 for a format it does not
// know.
int TableIndex(int format)
{
    for (int i = 0; i < 11; ++i)
        if (kTableFormats[i] == format)
            return i;
    return -1;
}

// 0 means that the real processor count is used.
std::atomic<int> g_processorCountOverride{0};

// Stitched outputs from this size on are copied by the thread team.
constexpr std::size_t kParallelCopyBytes = std::size_t{16} << 20;

// A large stitched output of the strips' own layout, its memory left as it comes: every byte of it
// is copied over, so clearing it first would only be one more pass over it. Null where that does
// not pay or does not apply (depths that may live in row blocks), and when memory is short.
CDIBPtr NewUnclearedStitch(CDIBFactory& factory, const CDIB& model, int width, int height)
{
    // At 24 bits, 4000 x 3000 pixels take 36,000,000 bytes and pass the limit of 16,777,216; 1000
    // x 1000 take 3,000,000 and are left to the caller's ordinary allocation.
    const int bits = model.GetBitCount();
    const std::size_t size = DibStride(width, bits) * static_cast<std::size_t>(height);
    if (bits >= 48 || size < kParallelCopyBytes || !model.GetHeader())
        return {};
    const std::size_t headerBytes = sizeof(BITMAPINFOHEADER) + 4 * static_cast<std::size_t>(model.GetNumColors());
    BYTE* header = new (std::nothrow) BYTE[headerBytes];
    BYTE* pixels = header ? new (std::nothrow) BYTE[size] : nullptr;
    // One test covers both allocations, since pixels stays null when the header failed; deleting a
    // null header does nothing.
    if (!pixels) {
        delete[] header;
        return {};
    }
    std::memcpy(header, model.GetHeader(), headerBytes);
    auto* info = reinterpret_cast<BITMAPINFOHEADER*>(header);
    info->biWidth = width;
    // A negative height marks a top-down bitmap, so the sign of the strips is carried over to keep
    // the row order.
    info->biHeight = model.GetHeader()->biHeight < 0 ? -height : height;
    info->biSizeImage = 0;
    return factory.GetDIBFromHeaderAndBits(header, pixels);
}

} // namespace

// Answers -1 both for an unknown format and for a pair without a conversion, so callers must test
// the sign before comparing costs.
int PixelFormatConversionCost(int from, int to)
{
    const int row = TableIndex(from), column = TableIndex(to);
    return row < 0 || column < 0 ? -1 : kConversionCosts[row][column];
}

// Picks the cheapest reachable format, or -1 when there is none. For PF_PALETTE8 against the list
// of CGaussianBlur the costs are PF_RGB24 1, PF_RGB64 2, PF_GREY8 4 and PF_GREY16 5, so PF_RGB24
// is chosen.
int ChooseTargetPixelFormat(int format, std::span<const int> formats)
{
    int chosen = -1, best = 2147483647;
    for (auto it = formats.rbegin(); it != formats.rend(); ++it) {
        const int cost = PixelFormatConversionCost(format, *it);
        if (cost >= 0 && cost < best) {
            best = cost;
            chosen = *it;
        }
    }
    return chosen;
}

// Zero or a negative count ends the override. Relaxed order is enough, because no other data is
// published with the number.
void SetFilterProcessorCountForTest(int count)
{
    g_processorCountOverride.store(count > 0 ? count : 0, std::memory_order_relaxed);
}

// Types run from 1 to 43, so type 0, which CGamma reports, is refused. Registering a type again
// replaces its maker.
bool RegisterStripFilter(int filterType, StripFilterMaker maker)
{
    if (filterType < 1 || filterType > 43 || !maker)
        return false;
    std::lock_guard lock(g_stripFiltersLock);
    StripFilters()[filterType] = maker;
    return true;
}

// The maker is copied under the lock but called outside it, so that it may use the registry itself
// without a deadlock. An unregistered type gives null.
std::unique_ptr<CImageFilter> MakeStripFilter(int filterType)
{
    StripFilterMaker maker = nullptr;
    {
        std::lock_guard lock(g_stripFiltersLock);
        const auto it = StripFilters().find(filterType);
        if (it != StripFilters().end())
            maker = it->second;
    }
    return maker ? maker() : nullptr;
}

// The progress callback of worker strips. It reports nothing and answers the flag they share: 1
// until the calling thread's strip fails, then 0.
int StripWorkerProgress(void* user, int, int)
{
    return user ? static_cast<std::atomic<int>*>(user)->load() : 1;
}

// Every strip gets a new filter, so caches and the current source are not shared between threads.
// Any failure leaves job.output null, which is how the strip runs notice it.
void FilterThreadProc(FilterStripJob& job)
{
    if (!job.input.IsValid() || !job.params)
        return;
    const std::unique_ptr<CImageFilter> filter = MakeStripFilter(job.filterType);
    if (!filter)
        return;
    CDIBPtr output;
    job.output = filter->Run(output, job.input, *job.params);
}

CImageFilter::CImageFilter() : m_acceptedFormats{PF_RGB24} {}

CImageFilter::~CImageFilter() = default;

// Turning the caches off also frees what they hold now; turning them on only sets the flag.
void CImageFilter::SetKeepCache(int keep)
{
    if (!keep)
        FreeCaches();
    m_keepCache = keep ? 1 : 0;
}

void CImageFilter::FreeCaches()
{
    m_cachedBlur.Clear();
    m_cachedGreyMap.Clear();
    FreePixelHSL(m_pixelHSL);
    m_hslCache.Free();
    m_sobelCache.Free();
    m_scanLineCache.Free();
    m_cloudsCache.Free();
    m_radialWavesCache.Free();
    m_radialBlurCache.Free();
    m_zoomBlurCache.Free();
    m_crayonDrawingCache.Free();
    m_dauberCache.Free();
    m_pixelateCache.Free();
    m_oldCache.Free();
    m_glowingEdgesCache.Free();
    m_rippleCache.Free();
}

// Without a valid image the blur is made from the source of the current run, so m_currentSource
// must be set by then.
CDIBPtr CImageFilter::GetBlurredImage(float radius, int integerKernel, ImagingProgress progress, void* user,
                                      const CDIBPtr& image, double rangeStart, double rangeEnd)
{
    return m_cachedBlur.GetBlurred(image.IsValid() ? image : m_currentSource, radius, integerKernel, progress, user,
                                   rangeStart, rangeEnd);
}

// Works on m_currentSource, so it belongs inside a run that has set it.
AngledLineSet* CImageFilter::GetScanLines(int angle, ImagingProgress progress, void* user)
{
    return m_scanLineCache.Get(m_currentSource, angle, progress, user);
}

// A filter that answers UsesOpenCL must override this: the fallback flag is not set here, so
// RunUnsplit would take the null as the final result.
CDIBPtr CImageFilter::RunOpenCL(CDIBPtr&, const CDIBPtr&, CFilterParams&, int*)
{
    return {};
}

// The rows beyond its own that a strip must see on each side. 0 suits filters that compute each
// row from that row alone.
int CImageFilter::GetStripOverlap(int, const CFilterParams&) const
{
    return 0;
}

// Sizes the picture that RunSharedOutput allocates. An invalid input gives 0 x 0, which makes that
// run fail.
SIZE CImageFilter::GetOutputSize(const CDIBPtr& input, const CFilterParams&) const
{
    return input.IsValid() ? input->GetSize() : SIZE{};
}

// The library may report 0 processors when it cannot tell, hence the minimum of 1. A cap of -1
// means none; a cap of 4 gives 4 threads on 8 processors and 2 on 2.
int CImageFilter::GetThreadCount() const
{
    const int forced = g_processorCountOverride.load(std::memory_order_relaxed);
    const int processors = forced > 0 ? forced : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return (m_threadCap != -1 && processors >= m_threadCap) ? m_threadCap : processors;
}

// Null when the filter accepts no format or none can be reached from the input's.
CDIBPtr CImageFilter::ConvertToSupportedFormat(const CDIBPtr& input) const
{
    if (m_acceptedFormats.empty() || !input.IsValid())
        return {};
    const int target = ChooseTargetPixelFormat(input->GetPixelFormat(), m_acceptedFormats);
    if (target < 0)
        return {};
    return ConvertDIBPixelFormat(input, target, nullptr, nullptr, nullptr, 0);
}

// OpenCL gets the input as it came, while the ordinary run gets the converted working picture.
// Only a set fallback flag leads on to the ordinary run; a null result without it is returned as
// it is.
CDIBPtr CImageFilter::RunUnsplit(CDIBPtr& output, const CDIBPtr& input, const CDIBPtr& working, CFilterParams& params)
{
    if (UsesOpenCL()) {
        const OpenCLContextRef context = OpenCLContext::Acquire();
        if (context && context->IsEnabled()) {
            int fallBack = 0;
            CDIBPtr result = RunOpenCL(output, input, params, &fallBack);
            if (!fallBack)
                return result;
        }
    }
    return Run(output, working, params);
}

CDIBPtr CImageFilter::Apply(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!input.IsValid()) {
        output = CDIBPtr();
        return output;
    }
    CDIBPtr working = input;
    const DWORD flags = input->GetFlags();
    const int format = input->GetPixelFormat();
    bool converted = false;
    // With formatSwitch off, both steps below are skipped and the filter sees the input's own
    // format.
    if (params.formatSwitch &&
        std::find(m_acceptedFormats.begin(), m_acceptedFormats.end(), format) == m_acceptedFormats.end()) {
        working = ConvertToSupportedFormat(input);
        if (!working) {
            output = CDIBPtr();
            return output;
        }
        converted = true;
    }
    if (params.formatSwitch && working->GetPixelFormat() == PF_GREY8) {
        working = RemapGreyToIdentityRamp(working);
        if (!working) {
            output = CDIBPtr();
            return output;
        }
    }
    const int threads = GetMaxThreads();
    const int height = working->GetHeight();
    const int overlap = std::max(0, GetStripOverlap(height, params));
    // Strips are not worth it once the overlap passes two fifths of the height. With 100 rows, an
    // overlap of 30 allows a split (20 against 40), while 41 does not (20 against 18).
    const bool split = params.multiThread != 0 && SupportsStrips() != 0 && threads >= 2 && height >= 20 &&
                       !(height * 0.2 > height - 2.0 * overlap);
    CDIBPtr result;
    // A null from either strip run is the final answer; the filter is not run again unsplit.
    if (split && WritesSharedOutput())
        result = RunSharedOutput(working, params, std::min(threads, height));
    else if (split && working->IsContiguous() && working->GetImageSize() <= 0xFFFFFFFFull)
        // views address rows by a 32-bit offset
        result = RunInStrips(working, params, std::min(threads, height), overlap);
    else
        result = RunUnsplit(output, input, working, params);
    if (converted) {
        // Drops this reference to the converted copy before the conversion back needs memory of
        // its own.
        working = CDIBPtr();
        if (result && result->GetPixelFormat() != format)
            result = ConvertDIBPixelFormat(result, format, nullptr, nullptr, nullptr, 0);
    }
    if (result)
        result->AddFlags(flags);
    output = result;
    return output;
}

// Gives every strip the whole working picture as input and a row range to fill in one common
// output. The strips' own return values count only as signs of success.
CDIBPtr CImageFilter::RunSharedOutput(const CDIBPtr& working, CFilterParams& params, int strips)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    const CDIB& source = *working;
    const SIZE size = GetOutputSize(working, params);
    const int height = size.cy;
    if (size.cx <= 0 || height <= 0)
        return {};
    CDIBPtr shared = factory->GetDIB(size.cx, height, source.GetBitCount(), source.GetNumColors(), source.GetPalette(),
                                     nullptr, source.GetPixelFormat() == PF_GREY16, 0);
    if (!shared)
        return {};
    // Rounded up so that the workers take the larger shares: 100 rows in 8 strips give 13 each,
    // the workers end at row 91 and the calling thread does the last 9.
    const int rows = height / strips + 1;

    std::unique_ptr<CFilterParams> sharedBlock = params.Clone();
    sharedBlock->outputDIB = shared;
    std::atomic<int> stripContinue{1};
    // Sized once and never changed, because the workers hold the addresses of its elements.
    std::vector<FilterStripJob> jobs(static_cast<std::size_t>(strips - 1));
    bool ok = true;
    {
        // Declared after the jobs and the flag, so that its destructor waits for the workers
        // before either goes away.
        WorkerGroup workers;
        for (int i = 0; i < strips - 1; ++i) {
            FilterStripJob& job = jobs[static_cast<std::size_t>(i)];
            job.input = working;
            job.filterType = GetFilterType();
            job.params = sharedBlock->Clone();
            // Not clamped, so a range can be empty or start past its end: 20 rows in 16 strips
            // give 2 each, and strip 11 gets 22 to 20. A filter must write nothing then, yet still
            // return a picture, or the run fails.
            job.params->firstRow = i * rows;
            job.params->endRow = std::clamp(i * rows + rows, 0, height);
            job.params->progress = &StripWorkerProgress;
            job.params->progressUser = &stripContinue;
            if (!workers.Start(job))
                break;
        }
        // The workers end at row (N - 1) x R (or the height); the calling thread takes the rest, so
        // no row is written twice.
        sharedBlock->firstRow = std::min((strips - 1) * rows, height);
        sharedBlock->endRow = height;
        CDIBPtr last;
        {
            const OneThreadScope oneThread;
            last = Run(last, working, *sharedBlock);
        }
        if (!last) {
            // Workers that ask for progress now get 0; JoinAll still waits until each has
            // returned.
            stripContinue = 0;
            ok = false;
        }
        workers.JoinAll();
    }
    for (FilterStripJob& job : jobs) {
        // A job that was never started has no output either, so a missing worker fails the whole
        // run.
        ok = ok && job.output.IsValid();
        job.input = CDIBPtr();
        job.output = CDIBPtr();
        job.params.reset();
    }
    sharedBlock.reset();
    if (!ok)
        return {};
    return shared;
}

// Each strip filters a view of the working picture and returns a picture of its own; the overlap
// rows are cut off when the parts are joined. The filter must keep the width and height, though it
// may change the depth.
CDIBPtr CImageFilter::RunInStrips(const CDIBPtr& working, CFilterParams& params, int strips, int overlap)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    const CDIB& source = *working;
    const int height = source.GetHeight();
    const std::size_t stride = source.GetStride();
    const int rows = height / strips;

    // Strip i produces rows i * rows up to the next strip's first row (the last one up to the
    // height) from a view that reaches overlap rows further on each side, clipped to the image.
    struct Strip {
        int first = 0, end = 0; // rows it produces
        int viewFirst = 0;      // first row of its view
        CDIBPtr view;
    };
    // With 103 rows, 4 strips and an overlap of 5, strip 1 produces rows 25 to 50 from a view of
    // 20 to 55, and strip 3 produces 75 to 103 from a view of 70 to 103.
    std::vector<Strip> layout(static_cast<std::size_t>(strips));
    for (int i = 0; i < strips; ++i) {
        Strip& strip = layout[static_cast<std::size_t>(i)];
        strip.first = i * rows;
        strip.end = i == strips - 1 ? height : (i + 1) * rows;
        strip.viewFirst = std::max(0, strip.first - overlap);
        const int viewEnd = std::min(height, strip.end + overlap);
        strip.view =
            factory->GetDIBView(source.GetWidth(), viewEnd - strip.viewFirst, source.GetBitCount(),
                                // the flag marks 16-bit grey: an 8-bit grey view would get its compression
                                source.GetNumColors(), source.GetPalette(), source.GetPixelFormat() == PF_GREY16, working,
                                static_cast<std::uint32_t>(static_cast<std::size_t>(strip.viewFirst) * stride));
        if (!strip.view)
            return {};
    }

    std::vector<FilterStripJob> jobs(static_cast<std::size_t>(strips - 1));
    std::atomic<int> stripContinue{1};
    CDIBPtr last;
    {
        WorkerGroup workers;
        for (int i = 0; i < strips - 1; ++i) {
            FilterStripJob& job = jobs[static_cast<std::size_t>(i)];
            job.input = layout[static_cast<std::size_t>(i)].view;
            job.filterType = GetFilterType();
            // Workers get their own block and the shared flag as progress. The caller's callback
            // stays with the last strip, so progress is reported from the calling thread alone.
            job.params = params.Clone();
            job.params->progress = &StripWorkerProgress;
            job.params->progressUser = &stripContinue;
            // Tells the filter where its view begins in the whole picture; adding the caller's
            // origin keeps this right when the input is itself a strip.
            job.params->rowOrigin = params.rowOrigin + layout[static_cast<std::size_t>(i)].viewFirst;
            if (!workers.Start(job))
                break;
        }
        const int rowOrigin = params.rowOrigin;
        // The last strip uses the caller's block itself, so the origin is changed only for this
        // run and put back afterwards.
        params.rowOrigin = rowOrigin + layout.back().viewFirst;
        {
            const OneThreadScope oneThread;
            last = Run(last, layout.back().view, params);
        }
        params.rowOrigin = rowOrigin;
        if (!last)
            stripContinue = 0;
        workers.JoinAll();
    }
    for (Strip& strip : layout)
        strip.view = CDIBPtr();

    bool ok = last.IsValid();
    for (FilterStripJob& job : jobs) {
        job.input = CDIBPtr();
        ok = ok && job.output.IsValid();
    }
    if (!ok)
        return {};

    // The last strip's result sets the depth and palette of the stitched picture, as the filter
    // may have changed them.
    const CDIB& model = *last;
    CDIBPtr stitched = NewUnclearedStitch(*factory, model, source.GetWidth(), height);
    if (!stitched)
        stitched = factory->GetDIB(source.GetWidth(), height, model.GetBitCount(), model.GetNumColors(),
                                   model.GetPalette(), nullptr, model.GetPixelFormat() == PF_GREY16, 0);
    if (!stitched)
        return {};
    // All strips are checked before the first row is copied, since the copies below test nothing.
    const std::size_t outStride = stitched->GetStride();
    for (int i = 0; i < strips; ++i) {
        const Strip& strip = layout[static_cast<std::size_t>(i)];
        const CDIBPtr& produced = i == strips - 1 ? last : jobs[static_cast<std::size_t>(i)].output;
        // Every strip must hand back rows of the stitched layout.
        if (produced->GetBitCount() != model.GetBitCount() || produced->GetWidth() != source.GetWidth() ||
            produced->GetStride() != outStride)
            return {};
        // The overlap rows above the strip's own. Strip 1 in the example above skips 5 and so must
        // return at least 30 rows.
        const int skip = strip.first - strip.viewFirst;
        if (produced->GetHeight() < skip + (strip.end - strip.first))
            return {};
    }
    struct Copy {
        const CDIB* from;
        CDIB* to;
        int first, end, skip;
        std::size_t stride;
        static void Run(void* self)
        {
            const Copy& c = *static_cast<const Copy*>(self);
            // In that example, stitched row 25 is read from row 5 of the strip's picture.
            for (int row = c.first; row < c.end; ++row)
                std::memcpy(c.to->GetScanLine(row), c.from->GetScanLine(c.skip + row - c.first), c.stride);
        }
    };
    // Filled completely before any copier starts, because the workers are given the addresses of
    // its elements.
    std::vector<Copy> copies;
    copies.reserve(static_cast<std::size_t>(strips));
    for (int i = 0; i < strips; ++i) {
        const Strip& strip = layout[static_cast<std::size_t>(i)];
        const CDIB* produced = i == strips - 1 ? last.Get() : jobs[static_cast<std::size_t>(i)].output.Get();
        copies.push_back(Copy{produced, stitched.Get(), strip.first, strip.end, strip.first - strip.viewFirst, outStride});
    }
    // One copying thread cannot keep up with the strips on large pictures: the strip workers copy
    // their own rows (they sleep when done, where a thread team would spin); on small pictures
    // waking them costs more than the copy.
    const bool large = outStride * static_cast<std::size_t>(height) >= kParallelCopyBytes;
    {
        // Its destructor waits for the copiers at the end of this block, so the picture is
        // complete when it is returned.
        WorkerGroup copiers;
        // The calling thread copies the last strip, every strip of a small picture, and any for
        // which no worker can be had, so a missing worker costs only time here.
        for (int i = 0; i < strips; ++i)
            if (i == strips - 1 || !large || !copiers.Start(&Copy::Run, &copies[static_cast<std::size_t>(i)]))
                Copy::Run(&copies[static_cast<std::size_t>(i)]);
    }
    return stitched;
}
