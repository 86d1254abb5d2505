/*
 * Filters a bitmap on a worker thread and posts a message to the view once the result can be read.
 * Start recognises a repeated request, otherwise joins the previous run, fills the job and
 * launches Run. Run may first reduce the bitmap, then applies the filter made for the job's kind.
 * The job itself has no lock: the owner writes to it only after Join, and reads the result only
 * once m_running is false. The table of registered makers is shared by all workers and has its own
 * mutex.
 */
#include "imageview/DisplayFilterWorker.h"

#include "imaging/CDIB.h"
#include "imaging/CImageFilter.h"
#include "imaging/CResample.h"
#include "imaging/filters/adjust/CUnsharpMask.h"
#include "imaging/filters/blur/CConvolve.h"
#include "imaging/filters/blur/CNegative.h"
#include "imaging/filters/effects/CVibrance.h"
#include "imaging/params/ConvolutionParams.h"
#include "imaging/params/SharpenParams.h"
#include "imaging/params/ToneParams.h"
#include "platform/window/WindowFunctions.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>

namespace {

std::mutex g_filtersLock;

std::map<int, DisplayFilterMaker>& Filters()
{
    static std::map<int, DisplayFilterMaker> filters;
    return filters;
}

// Vibrance by amount alone: the per-hue tables add nothing.
class DisplayVibranceParams : public CVibranceParams {
public:
    DisplayVibranceParams()
    {
        amount = 50;
        // All three tables point at one array of zeros inside this object, so they are valid only
        // as long as the object lives.
        saturationTable = hueTable = lightnessTable = m_noChange.data();
    }

private:
    std::array<std::int32_t, 256> m_noChange{};
};

DisplayFilter OwnFilter(int kind)
{
    switch (kind) {
    case 0: {
        auto params = std::make_unique<CConvolveParams>();
        // Read as a 3 by 3 grid, the centre weighs 8, its four direct neighbours -1 and the
        // corners 0, a sum of 4.
        params->defaultWeights = {0, -1, 0, -1, 8, -1, 0, -1, 0};
        params->copyBorder = 1;
        return {std::make_unique<CConvolve>(), std::move(params)};
    }
    case 1: return {std::make_unique<CNegative>(), std::make_unique<CNegativeParams>()};
    case 2: {
        // A light sharpening that restores what the reduction softened.
        auto params = std::make_unique<CUnsharpMaskParams>();
        params->Amount = 40;
        params->Radius = 1.0f;
        params->Threshold = 10;
        return {std::make_unique<CUnsharpMask>(), std::move(params)};
    }
    case 3: return {std::make_unique<CVibrance>(), std::make_unique<DisplayVibranceParams>()};
    default: return {};
    }
}

// Both the resampling and the filter poll this, so Join can cut either of them short by clearing
// keepGoing.
int KeepGoing(void* user, int, int)
{
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

void RegisterDisplayFilter(int kind, DisplayFilterMaker maker)
{
    std::lock_guard lock(g_filtersLock);
    if (maker)
        Filters()[kind] = std::move(maker);
    else
        Filters().erase(kind);
}

DisplayFilter MakeDisplayFilter(int kind)
{
    DisplayFilterMaker maker;
    {
        std::lock_guard lock(g_filtersLock);
        // The maker is copied under the lock and called after it is released, so a maker may
        // itself register filters without deadlocking.
        if (auto found = Filters().find(kind); found != Filters().end())
            maker = found->second;
    }
    return maker ? maker() : OwnFilter(kind);
}

// The bitmap, the filter kind and reduceTo take no part in the comparison. When one of them
// changes under the same rectangles, Stop is what makes an equal request run again.
bool DisplayFilterWorker::Request::operator==(const Request& other) const
{
    return SameRect(source, other.source) && SameRect(destination, other.destination) && rows == other.rows &&
           extra == other.extra;
}

void DisplayFilterWorker::Switch(bool on, HWND window)
{
    m_window = window;
    m_enabled = on;
    if (!on)
        Stop();
}

void DisplayFilterWorker::Join()
{
    if (m_thread.joinable()) {
        m_job->keepGoing = false;
        m_thread.join();
    }
}

void DisplayFilterWorker::Stop()
{
    // Joining first means the worker can no longer write a result after the old one has been
    // dropped.
    Join();
    m_job->result = CDIBPtr();
    m_job->source = CDIBPtr();
    m_hasLastRequest = false;
}

CDIBPtr DisplayFilterWorker::GetResult() const
{
    // While the flag is set the worker may be writing the result, so it is not touched.
    if (m_running.load())
        return {};
    return m_job->result;
}

void DisplayFilterWorker::Start(const CDIBPtr& source, const Request& request, bool smaller, SIZE reduceTo)
{
    if (!m_enabled)
        return;
    // For a repeated request a finished result is announced again. If the run is still going,
    // GetResult is empty and nothing is posted here, as the run posts its own message when it
    // succeeds.
    if (m_hasLastRequest && request == m_lastRequest) {
        if (GetResult().IsValid() && m_window)
            PostMessage(m_window, WM_DISPLAY_FILTER_DONE, 0, 0);
        return;
    }
    if (!source.IsValid())
        return;
    // The old run must be over before the job's fields are overwritten, since it reads them
    // without a lock.
    Join();
    m_job->source = source;
    m_job->keepGoing = true;
    m_job->window = m_window;
    m_job->kind = m_kind;
    m_job->reduceTo = reduceTo;
    m_job->result = CDIBPtr();
    // Set before the thread starts; set afterwards, it could overwrite the false of a quick run
    // and leave the worker looking busy for good.
    m_running = true;
    ++m_runs;
    // The thread gets bare pointers into this object, which stay valid because the destructor's
    // Stop joins it.
    m_thread = std::thread(&DisplayFilterWorker::Run, m_job.get(), &m_running);
    m_lastRequest = request;
    m_hasLastRequest = true;
    m_smallerResult = smaller;
}

void DisplayFilterWorker::Run(Job* job, std::atomic<bool>* running)
{
    // Only 8-bit RGB pictures are filtered; others give no result and no redraw.
    if (job->source->GetPixelFormat() == PF_RGB24) {
        DisplayFilter made = MakeDisplayFilter(job->kind);
        CDIBPtr input = job->source;
        const SIZE size = job->reduceTo;
        // A 4000 by 3000 page with reduceTo 1000 by 750 is reduced first. The default size of 0 by
        // 0, or one equal to the bitmap's, sends the bitmap to the filter as it is.
        if (made.filter && made.params && size.cx > 0 && size.cy > 0 &&
            (size.cx != input->GetWidth() || size.cy != input->GetHeight())) {
            // The picture as the window shows it: the page reduced to the drawn size.
            CResample resample;
            CResampleParams params;
            params.targetSize = size;
            params.filterId = 5;
            params.progress = &KeepGoing;
            params.progressUser = &job->keepGoing;
            CDIBPtr reduced;
            input = resample.Apply(reduced, input, params);
        }
        if (made.filter && made.params && input.IsValid() && job->keepGoing.load()) {
            made.params->progress = &KeepGoing;
            made.params->progressUser = &job->keepGoing;
            CDIBPtr output;
            CDIBPtr result = made.filter->Apply(output, input, *made.params);
            // The output of a run that was told to stop is dropped, so it leaves no result and
            // posts no message.
            if (result.IsValid() && job->keepGoing.load())
                job->result = result;
        }
    }
    // Lets go of the source bitmap as soon as the run ends, instead of holding it until the next
    // Start or Stop.
    job->source = CDIBPtr();
    const bool redraw = job->result.IsValid() && job->window;
    // The result is readable before the view hears of it.
    running->store(false);
    if (redraw)
        PostMessage(job->window, WM_DISPLAY_FILTER_DONE, 0, 0);
}
