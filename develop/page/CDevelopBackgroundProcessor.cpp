// The develop page's background proof.

#include "develop/page/CDevelopBackgroundProcessor.h"

#include "core/DeltaTimer.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ImageScaling.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "platform/base/DebugOutput.h"

#include <cmath>
#include <sys/resource.h>
#include <unistd.h>

namespace {

/// The worker's nice value: a proof never competes with the window it serves.
constexpr int kBelowNormalNice = 5;

// Halves go away from zero on both sides: 2.5 gives floor(3.0) = 3, and -2.5 gives ceil(-3.0) =
// -3.
int RoundHalfAway(double value)
{
    return static_cast<int>(value < 0 ? std::ceil(value - 0.5) : std::floor(value + 0.5));
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

// IsProofFor relies on this to tell whether the running proof can serve a request. A field added
// to DevelopRequest that changes the render has to be compared here too, or a proof made with
// another value would be taken as a match.
bool IsSameDevelopRequest(const DevelopRequest& a, const DevelopRequest& b)
{
    // Doubles compare exactly: a NaN never equals, so such a request is never taken for a proof's.
    return a.mode == b.mode && a.final == b.final && a.detailPass == b.detailPass && a.fullSource == b.fullSource &&
           a.lightingSource == b.lightingSource && a.viewSource == b.viewSource && a.tuneOption == b.tuneOption &&
           a.forceSharpening == b.forceSharpening && a.forceNoiseReduction1 == b.forceNoiseReduction1 &&
           a.forceNoiseReduction2 == b.forceNoiseReduction2 && a.pageRender == b.pageRender &&
           SameRect(a.viewRect, b.viewRect) && a.viewScale == b.viewScale && a.zoom == b.zoom &&
           a.wantHistograms == b.wantHistograms && a.lightingRefresh == b.lightingRefresh &&
           a.geometryViewOption == b.geometryViewOption && a.convertTo8Bit == b.convertTo8Bit &&
           a.geometryViewFlag == b.geometryViewFlag && a.isRaw == b.isRaw && a.rawSettings == b.rawSettings &&
           a.channelMultipliers == b.channelMultipliers && a.demosaicInput == b.demosaicInput &&
           a.demosaicOption == b.demosaicOption && a.histogramOption == b.histogramOption &&
           a.suppressRedEye == b.suppressRedEye && a.cloneHealCache == b.cloneHealCache &&
           a.useCameraCurves == b.useCameraCurves && a.cameraCurves == b.cameraCurves;
}

// An installed maker may hand back null; the methods below test m_processor, and a proof without
// one ends with no result.
CDevelopBackgroundProcessor::CDevelopBackgroundProcessor()
    : CDevelopBackgroundProcessor(GetDevelopProcessorMaker() ? GetDevelopProcessorMaker()()
                                                             : std::make_unique<CDevelopProcessor>())
{
}

CDevelopBackgroundProcessor::CDevelopBackgroundProcessor(std::unique_ptr<CDevelopProcessorBase> processor)
    : m_settings(0), m_workSettings(0), m_processor(std::move(processor))
{
}

// The worker runs on this object's members, and destroying a std::thread that is still joinable
// ends the program, so it must be stopped and joined first.
CDevelopBackgroundProcessor::~CDevelopBackgroundProcessor()
{
    Cancel();
    JoinWorker();
}

BOOL CDevelopBackgroundProcessor::SetDevelopSettings(const CDevelopParams& settings)
{
    // Refused while running so that m_settings goes on describing the proof in progress, which
    // IsProofFor compares against.
    if (m_running.load())
        return FALSE;
    m_settings = settings;
    return TRUE;
}

void CDevelopBackgroundProcessor::GetDevelopSettings(CDevelopParams& settings) const
{
    settings = m_settings;
}

BOOL CDevelopBackgroundProcessor::SetRequest(const DevelopRequest& request)
{
    // The worker reads m_request without a lock; that works because it changes only while no
    // worker runs.
    if (m_running.load())
        return FALSE;
    m_request = request;
    if (m_processor)
        m_processor->SetRequest(request);
    return TRUE;
}

void CDevelopBackgroundProcessor::GetRequest(DevelopRequest& request) const
{
    request = m_request;
}

// Runs on the worker's thread, called through the settings' progress pointer, and touches nothing
// but the atomic flag. 0 tells the processor to stop.
int CDevelopBackgroundProcessor::ShouldContinue(void* self, int, int)
{
    return static_cast<CDevelopBackgroundProcessor*>(self)->m_cancel.load() ? 0 : 1;
}

// Can be called repeatedly, since a joined thread is no longer joinable. Never call it with m_lock
// held: the worker takes that lock as its last step, and both would wait forever.
void CDevelopBackgroundProcessor::JoinWorker()
{
    if (m_thread.joinable())
        m_thread.join();
}

// The old worker is gone before any member is reset, so the setup below needs no lock for the
// images. The previous result is dropped even when this call then returns FALSE.
BOOL CDevelopBackgroundProcessor::Start()
{
    Cancel();
    JoinWorker();
    // A cancel that arrived as the last worker ended would otherwise stop this proof at once.
    m_cancel.store(false);
    // The call-back goes into the working copy only, so m_settings stays as the page set it.
    m_workSettings = m_settings;
    m_workSettings.progress = &CDevelopBackgroundProcessor::ShouldContinue;
    m_workSettings.progressUser = this;
    m_source = m_request.mode == 0 ? m_request.fullSource : m_request.viewSource;
    m_result = CDIBPtr();
    if (!m_source.IsValid())
        return FALSE;
    {
        // Must come before the thread exists: set later, it could overwrite the end mark of a fast
        // worker and leave Wait waiting.
        std::lock_guard<std::mutex> hold(m_lock);
        m_ended = false;
    }
    // A shortage met before this proof (the pixel buffers keep it until cleared) is not its own.
    m_shortOfMemory.store(false);
    if (CDIBFactoryRef factory = CDIBFactory::Acquire())
        factory->ClearLowMemory();
    // Set before the thread starts for the same reason: a worker that ended first would have its
    // false overwritten, and the object would seem busy for good.
    m_running.store(true);
    try {
        // std::thread throws std::system_error when the system cannot create a thread; the handler
        // restores the idle state, with no source held.
        m_thread = std::thread([this] { ProcessThread(); });
    } catch (const std::system_error&) {
        m_running.store(false);
        std::lock_guard<std::mutex> hold(m_lock);
        m_ended = true;
        m_source = CDIBPtr();
        return FALSE;
    }
    return TRUE;
}

void CDevelopBackgroundProcessor::ProcessThread()
{
    // Wait uses this id to raise the priority again; on Linux setpriority accepts the id of a
    // single thread.
    m_workerTid.store(static_cast<int>(::gettid()));
    // Best effort: a user may lower a thread's priority but not always raise it again.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBelowNormalNice);
    {
        DeltaTimer timer(u"CDevelopBackgroundProcessor::ProcessThread");
        m_result = CDIBPtr();
        bool cancelled = false;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            // Returns the predicate's value: true as soon as Cancel sets the flag, false once the
            // grace time has run out.
            cancelled = m_signal.wait_for(hold, m_grace, [this] { return m_cancel.load(); });
        }
        if (!cancelled) {
            CDIBPtr source = m_source;
            // Changed as a local copy, so m_request keeps the page's own sources and IsProofFor
            // still matches while the reduced picture is developed.
            DevelopRequest request = m_request;
            // A reduced view is developed from a reduced picture: 4000 x 3000 at zoom 0.25 becomes
            // 1000 x 750. The lower limit of 1 keeps a side alive, as 3 pixels at 0.1 would round
            // to 0. From zoom 1 upwards the source goes in at its own size.
            if (request.zoom < 1.0 && source.IsValid()) {
                const SIZE size{std::max(1, RoundHalfAway(source->GetWidth() * request.zoom)),
                                std::max(1, RoundHalfAway(source->GetHeight() * request.zoom))};
                // A cancelled proof skips the costly resampling; the invalid source then also
                // skips Apply.
                source = m_cancel.load() ? CDIBPtr() : ResampleDIB(source, size, 5);
                request.viewSource = source;
                if (request.mode == 0)
                    request.fullSource = source;
                m_source = CDIBPtr();
                if (m_processor)
                    m_processor->SetRequest(request);
            }
            CDIBPtr output;
            if (source.IsValid() && m_processor && !m_cancel.load())
                m_result = m_processor->Apply(output, source, m_workSettings);
            // A cancel during Apply may leave an unfinished picture, which must not pass for a
            // proof.
            if (m_cancel.load())
                m_result = CDIBPtr();
        }
        if (m_result.IsValid())
            m_result->SetName(u"BG Proof Image");
        else
            OutputDebugStringA("CDevelopBackgroundProcessor cancelled/failed!!!\n");
        m_source = CDIBPtr();
        if (m_processor) {
            // The processor keeps its own copy of the request: drop the images it holds.
            DevelopRequest released = m_request;
            released.ReleaseSources();
            m_processor->SetRequest(released);
        }
        // Counted as the proof ends; the flag stays for the develop jobs that may share it.
        if (CDIBFactoryRef factory = CDIBFactory::Acquire(); factory && factory->IsLowMemory())
            m_shortOfMemory.store(true);
    }
    // From here on the page may read m_result without a lock, so the worker must be done with all
    // images and the request before this store.
    m_running.store(false);
    std::lock_guard<std::mutex> hold(m_lock);
    m_ended = true;
    m_signal.notify_all();
}

// A proof that has already ended is only joined, so a late cancel returns FALSE and leaves its
// result to be fetched.
BOOL CDevelopBackgroundProcessor::Cancel()
{
    if (!m_running.load()) {
        JoinWorker();
        return FALSE;
    }
    {
        // The flag is set under the lock so that it cannot fall between the worker's test of it
        // and its going to sleep, which would lose the wake-up.
        std::lock_guard<std::mutex> hold(m_lock);
        m_cancel.store(true);
        m_signal.notify_all();
    }
    // Joined after the lock is released, because the worker still needs it to finish.
    JoinWorker();
    m_source = CDIBPtr();
    m_result = CDIBPtr();
    return TRUE;
}

// TRUE says only that the worker ended in time; a failed proof also gives TRUE, with an invalid
// result. After a timeout the proof goes on and can be waited for again.
BOOL CDevelopBackgroundProcessor::Wait(DWORD milliseconds)
{
    if (!m_running.load()) {
        JoinWorker();
        return FALSE;
    }
    // The caller now depends on the proof, so it asks for normal priority. An id of 0 is skipped
    // because setpriority would take it as the caller itself.
    if (const int tid = m_workerTid.load())
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 0);
    bool ended = false;
    {
        std::unique_lock<std::mutex> hold(m_lock);
        // The m_ended test covers both an end that came before the wait and a wake-up without one.
        if (milliseconds == INFINITE)
            m_signal.wait(hold, [this] { return m_ended; });
        else
            m_signal.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return m_ended; });
        ended = m_ended;
    }
    if (!ended)
        return FALSE;
    JoinWorker();
    return TRUE;
}

BOOL CDevelopBackgroundProcessor::ClearCaches()
{
    if (m_running.load())
        return FALSE;
    // m_running turns false slightly before the thread is over, so an ended worker may still have
    // to be joined.
    JoinWorker();
    if (m_processor) {
        m_processor->ClearCachedDIB();
        m_request.ReleaseSources();
        // The processor has a request of its own; giving it the emptied one makes it let go of the
        // images too.
        m_processor->SetRequest(m_request);
    } else {
        m_request.ReleaseSources();
    }
    m_source = CDIBPtr();
    m_result = CDIBPtr();
    return TRUE;
}

void CDevelopBackgroundProcessor::GetResult(CDIBPtr& result) const
{
    result = m_running.load() ? CDIBPtr() : m_result;
}

void CDevelopBackgroundProcessor::DropResult()
{
    if (!m_running.load())
        m_result = CDIBPtr();
}

// Answers for a proof in progress only: once it has ended this is FALSE, even if its result would
// fit.
BOOL CDevelopBackgroundProcessor::IsProofFor(const CDevelopParams& settings, const DevelopRequest& request) const
{
    if (!m_running.load())
        return FALSE;
    return m_settings.IsSameDevelop(settings) && IsSameDevelopRequest(request, m_request) ? TRUE : FALSE;
}
