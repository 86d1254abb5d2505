/*
 * Keeps the source image of an edit session and turns it into the processed and unprocessed images
 * the develop views show, on the calling thread or in one worker job at a time. Settings travel as
 * text and are parsed again for each render. A job works on copies held in its Job record; its
 * images reach the session when the user-interface thread collects them, through a posted call or
 * by waiting. Whatever changes the source, the page or the session stops the job first, because
 * stopping joins the thread and may hand a source back. Without a page, a shared detached object
 * stands in as host and renderer.
 */
#include "edit/develop/CDevelopSession.h"

#include "imaging/CDIB.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/ImageScaling.h"
#include "imaging/develop/DevelopRequest.h"
#include "imaging/develop/DevelopedSize.h"

#include <algorithm>
#include <cmath>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kResampleMethod = 5;

/// The develop formats, best first: the one a source of that format keeps most of.
int ChooseDevelopFormat(const CDIB& image)
{
    // Grey and 64-bit sources keep their depth, 1- and 4-bit grey widens to 8, and a palette image
    // becomes 8-bit grey only when IsGreyscale holds. Every other format is developed as 24-bit
    // colour.
    switch (image.GetPixelFormat()) {
    case PF_RGB64: return PF_RGB64;
    case PF_GREY16: return PF_GREY16;
    case PF_GREY1:
    case PF_GREY4:
    case PF_GREY8: return PF_GREY8;
    case PF_PALETTE1:
    case PF_PALETTE4:
    case PF_PALETTE8: return image.IsGreyscale() ? PF_GREY8 : PF_RGB24;
    default: return PF_RGB24;
    }
}

// True only for a 256-entry palette whose entry i is the grey (i, i, i), so that a pixel's byte is
// its grey level. A missing palette or another entry count gives false.
bool HasGreyRamp(const CDIB& image)
{
    if (image.GetNumColors() != 256)
        return false;
    const RGBQUAD* palette = image.GetPalette();
    if (!palette)
        return false;
    for (int i = 0; i < 256; ++i)
        if (palette[i].rgbRed != i || palette[i].rgbGreen != i || palette[i].rgbBlue != i)
            return false;
    return true;
}

// Tells whether a lens, straighten, perspective or vignette setting is both active and non-zero.
// RenderDevelopSources then shows a reduced image first and leaves the full size to a job; an
// active group with all its values at zero does not count.
bool GeometryWantsReducedPass(const CDevelopParams& s)
{
    const bool lens = s.LensDistortion.bActive && s.LensDistortion.nCorrection != 0;
    const bool straighten = s.Rotation.Active && s.Rotation.StraightenAngle != 0.0;
    const bool perspective = s.Perspective.Active && (s.Perspective.Vertical || s.Perspective.Horizontal ||
                                                      s.Perspective.TrapezoidH || s.Perspective.TrapezoidV);
    const bool vignette = s.Vignette.Active && s.Vignette.Strength != 0;
    return lens || straighten || perspective || vignette;
}

// Linux keeps the nice value per thread, so setpriority with the kernel's thread id changes this
// thread alone and not the whole process. The default is 0, and 5 yields to threads left at it.
void LowerThisThreadsPriority()
{
    // Best effort: a full-size render must not slow the windows down; failing to lower it is harmless.
    const auto threadId = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, threadId, 5);
}

} // namespace

// One background render: its inputs, its results and its thread. The session owns it, and the
// thread uses it through a raw pointer, so the thread must be joined before the record is
// destroyed; destroying a joinable std::thread ends the program.
struct CDevelopSession::Job {
    CDevelopParams params;
    CDIBPtr source;
    CDIBPtr sourceBeforeTransform;
    CDIBPtr processedTabSource;
    CDIBPtr unprocessedTab;
    int tab = 0;
    // Taken at the start: the thread reads nothing the user-interface thread may change.
    DevelopRawState raw;
    bool noBackground = false;
    bool copySource = false;
    bool highQuality = false;
    // Ties a posted end-of-job call to the job that posted it. If job 5 is stopped the counter
    // goes to 6 and the next job gets 7, so a late call carrying 5 matches nothing.
    std::uint64_t generation = 0;
    std::atomic<bool> cancel{false};
    // Set only after both images are stored in the record. It stays false for a cancelled or
    // failed job, which FinishDevelopJob therefore refuses.
    std::atomic<bool> result{false};
    std::atomic<bool> running{false};
    std::thread thread;
};

// Replaces the image by one in a develop format, or leaves it alone if it already is in one. After
// a failed conversion the caller's pointer holds the invalid result, which is why SetSourceImage
// passes a copy.
bool NormaliseDevelopSource(CDIBPtr& image)
{
    if (!image.IsValid())
        return false;
    const int format = ChooseDevelopFormat(*image);
    // An 8-bit grey image can have the right format and still the wrong palette. If entry 0 is
    // white, a byte of 0 means 255, and code reading bytes as grey levels would see black.
    const bool needsRamp = format == PF_GREY8 && !HasGreyRamp(*image);
    if (format != image->GetPixelFormat() || needsRamp) {
        CDIBPtr converted;
        if (format == PF_GREY8) {
            RGBQUAD ramp[256];
            for (int i = 0; i < 256; ++i)
                ramp[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
            converted = image->GetPixelFormat() == PF_GREY8 ? RemapGreyToIdentityRamp(image)
                                                            : ConvertDIBPixelFormat(image, format, nullptr, nullptr,
                                                                                    ramp, 256);
        } else {
            converted = ConvertDIBPixelFormat(image, format, nullptr, nullptr, nullptr, 0);
        }
        image = converted;
    }
    return image.IsValid() != nullptr;
}

// Scales by the larger of the two ratios, so the result covers the requested size on both axes and
// may exceed it on one. 4000 × 3000 for 1000 × 1000 has ratios 0.25 and 0.333, giving 1333 × 1000.
// A size below 1 on either side, or a request at least as large as the image on both axes, returns
// the actual size.
SIZE DevelopedFitSize(SIZE actual, SIZE fitSize)
{
    if (actual.cx < 1 || actual.cy < 1 || fitSize.cx < 1 || fitSize.cy < 1)
        return actual;
    if (fitSize.cx >= actual.cx && fitSize.cy >= actual.cy)
        return actual;
    const double ratio = std::max(static_cast<double>(fitSize.cx) / actual.cx,
                                  static_cast<double>(fitSize.cy) / actual.cy);
    return SIZE{std::max(1, static_cast<int>(actual.cx * ratio + 0.5)),
                std::max(1, static_cast<int>(actual.cy * ratio + 0.5))};
}

namespace {

// One object, built on first use, serves every session without a page, so calls through m_host and
// m_renderer need no null check.
DevelopDetachedLinks& Detached()
{
    static DevelopDetachedLinks links;
    return links;
}

} // namespace

CDevelopSession::CDevelopSession() : m_host(&Detached()), m_renderer(&Detached()), m_alive(std::make_shared<int>(0)) {}

CDevelopSession::CDevelopSession(IDevelopSessionHost& host, IDevelopRenderer& renderer)
    : m_host(&host), m_renderer(&renderer), m_alive(std::make_shared<int>(0))
{
}

// The old job ends before the links change, because its thread holds references to the host and
// renderer it started with.
void CDevelopSession::AttachPage(IDevelopSessionPage& page, IDevelopSessionHost& host, IDevelopRenderer& renderer)
{
    StopDevelopJob();
    m_page = &page;
    m_host = &host;
    m_renderer = &renderer;
}

void CDevelopSession::DetachPage(const IDevelopSessionPage& page)
{
    if (m_page != &page)
        return;
    // The job works for the page's views: it ends with them.
    StopDevelopJob();
    m_page = nullptr;
    m_host = &Detached();
    m_renderer = &Detached();
}

// The thread holds a pointer to this session, so it is joined before any member goes.
CDevelopSession::~CDevelopSession() { StopDevelopJob(); }

void CDevelopSession::SetSourceImage(const CDIBPtr& image)
{
    // A job of the old source would hand its images back over the new one.
    StopDevelopJob();
    // Normalising works on this local pointer. A source that cannot be converted leaves the
    // session without one, not with an image in a format the develop code does not expect.
    CDIBPtr source = image;
    if (source.IsValid() && !NormaliseDevelopSource(source))
        source = CDIBPtr();
    m_sourceBeforeTransform = source;
    m_viewSource = m_viewSourceOf = CDIBPtr();
}

// Reports failure, so a render without a page installs no view images and GetViewSource returns an
// empty one.
bool DevelopDetachedLinks::BuildTabSources(const CDevelopParams&, const CDIBPtr&, int, bool, const std::atomic<bool>&,
                                           CDIBPtr&, CDIBPtr&)
{
    return false;
}

bool CDevelopSession::KeepsViewSource(SIZE target) const
{
    // Kept by identity: a job that hands back another source (a demosaiced one) makes it again.
    return m_viewSource.IsValid() && m_sourceBeforeTransform.IsValid() &&
           m_viewSourceOf.IsSameDIB(m_sourceBeforeTransform.Get()) && m_viewSource->GetWidth() == target.cx &&
           m_viewSource->GetHeight() == target.cy;
}

CDIBPtr CDevelopSession::GetViewSource(SIZE target)
{
    if (!m_sourceBeforeTransform.IsValid() || target.cx < 1 || target.cy < 1)
        return CDIBPtr();
    // The first view of a source, or of a view of another size, is the render of the view sources.
    // It holds this thread (a RAW picture's demosaic), so the user is told while it runs.
    if (!KeepsViewSource(target)) {
        const bool told = m_host->ShowRenderingMessage();
        RenderDevelopSources();
        if (told)
            m_host->DismissRenderingMessage();
    }
    // The kept view is checked again because the render may have failed or produced another size;
    // the caller then gets an empty image, not one of the wrong size.
    return KeepsViewSource(target) ? m_viewSource : CDIBPtr();
}

// Records which source the view was made from. m_sourceBeforeTransform must already hold that
// source, or KeepsViewSource will reject the view; an empty view drops the record too.
void CDevelopSession::KeepViewSource(const CDIBPtr& view)
{
    m_viewSource = view;
    m_viewSourceOf = view.IsValid() ? m_sourceBeforeTransform : CDIBPtr();
}

// Both images must be valid, as they are dereferenced here. The final argument is 0 for the
// geometry tab and for a reduced pass that a full-size job will replace, and 1 otherwise.
void CDevelopSession::InstallViewSources(const CDIBPtr& processed, const CDIBPtr& unprocessed, int final)
{
    processed->SetName(u"DevelopMode.ProcessedTabSrc");
    unprocessed->SetName(u"DevelopMode.UnprocessedTab");
    KeepViewSource(processed);
    m_host->SetDevelopViewSources(processed, unprocessed, final);
}

// A job already started keeps the noBackground value it copied; the new one counts from the next
// job or session on.
void CDevelopSession::SetBackgroundOptions(bool noBackground, bool notify)
{
    m_noBackground = noBackground;
    m_notify = notify;
}

void CDevelopSession::StartDevelopSession(int imageKind, int quarterTurn, int orientationFlag,
                                          std::u16string& settingsText, SIZE sourceSize,
                                          const std::array<double, 4>& viewState)
{
    // Stopping can put the job's source back into m_sourceBeforeTransform, so it has to come
    // before that member is cleared.
    StopDevelopJob();
    m_sourceBeforeTransform = CDIBPtr();
    m_viewSource = m_viewSourceOf = CDIBPtr();
    if (m_page && m_page->GetCurrentTab() >= 0)
        m_page->ClearSelectiveAdjustmentLists();

    m_imageKind = imageKind;
    m_orientationFlag = orientationFlag;
    m_sourceSize = sourceSize;
    if (&settingsText != &m_settingsText)
        m_settingsText = settingsText;
    m_pendingText.clear();
    m_reducedSize = false;
    m_prerendered = false;
    m_developHold = false;
    // A session without background work starts as if memory had already run short, which keeps
    // StartDevelopBackgroundJob from ever starting a full-quality job in it.
    m_lowMemory = m_noBackground;

    CDevelopParams settings;
    ParseDevelopSettings(m_settingsText, settings);
    DevelopRequest request;
    request.isRaw = imageKind;
    // Any non-zero quarter turn counts as 90 degrees for the size calculation.
    request.rawSettings.orientation = quarterTurn ? 90 : 0;
    m_outputSize = GetDevelopedSize(sourceSize, 0, settings, request);

    if (m_page) {
        m_page->Reset();
        // The page takes the first three view values as whole hundredths: 0.25 becomes 25. The
        // fourth is not read.
        for (std::size_t i = 0; i < 3; ++i)
            m_viewState[i] = static_cast<int>(std::lround(viewState[i] * 100.0));
        m_page->SetViewState(m_viewState[0], m_viewState[1], m_viewState[2]);
        m_page->SetDevelopSettingsText(m_settingsText);
        m_host->ShowPreviewControls(1);
        // State kept by SaveDevelopState goes in last, over the fresh settings, since the Reset
        // above would otherwise discard it.
        if (!m_keptText.empty())
            m_page->RestoreDevelopState(m_keptText, m_keptHistory);
    }
    settingsText.clear();
}

// Keeps the settings text together with the undo history, so that both can be restored as a pair.
// Without a page the pair saved earlier stays.
void CDevelopSession::SaveDevelopState()
{
    if (!m_page)
        return;
    m_keptText = m_settingsText;
    m_keptHistory = m_page->GetUndoHistory();
}

void CDevelopSession::ClearSavedDevelopState()
{
    m_keptText.clear();
    m_keptHistory = CDevelopUndoManager();
}

// Returns the source itself when there is nothing to correct or it carries the corrected flag, so
// repeated calls never warp an image twice. The result may be invalid, and callers check it.
CDIBPtr CDevelopSession::CorrectLensOnce(const CDIBPtr& source, const DevelopRawState& raw,
                                         const std::atomic<bool>& cancel)
{
    if (!source.IsValid() || !raw.hasRawRenderSettings || !raw.lensWarp ||
        (source->GetFlags() & kLensCorrectedFlag))
        return source;
    CDIBPtr corrected = m_renderer->CorrectLens(source, cancel);
    // The source itself back: nothing of it can be corrected yet (a camera mosaic), so it is not marked.
    if (corrected.IsValid() && !corrected.IsSameDIB(source.Get()))
        corrected->AddFlags(source->GetFlags() | kLensCorrectedFlag);
    return corrected;
}

// True if one of the four gradient groups has an active entry with a mask or strokes whose values
// differ from a default layer. Such settings are rendered at full size straight away, without a
// reduced pass.
bool CDevelopSession::HasActiveGradient(const CDevelopParams& s) const
{
    // Parsed from the settings text the entries carry their recorded handles, not yet their masks.
    const auto adjusts = [](const AdjustmentLayers& group) {
        if (!group.Active)
            return false;
        for (const AdjustmentLayer& entry : group.entries)
            if (entry.Active && (entry.mask.IsValid() || !entry.strokes.empty()) && entry.Differs(AdjustmentLayer()))
                return true;
        return false;
    };
    return adjusts(s.TuningGradients) || adjusts(s.TuningRadialGradients) || adjusts(s.DetailGradients) ||
           adjusts(s.DetailRadialGradients);
}

bool CDevelopSession::RenderDevelopSources()
{
    StopDevelopJob();
    const CDIBPtr fullSource = m_sourceBeforeTransform;
    if (!fullSource.IsValid())
        return false;
    const int tab = m_page ? m_page->GetCurrentTab() : IDevelopSessionPage::kTune;
    CDevelopParams settings;
    ParseDevelopSettings(m_settingsText, settings);
    // Renders on the calling thread use the same functions as the job but cannot be cancelled, so
    // they pass a flag that stays false.
    const std::atomic<bool> never{false};

    if (tab == IDevelopSessionPage::kGeometry) {
        const CDIBPtr source = CorrectLensOnce(fullSource, m_raw, never);
        CDIBPtr processed, unprocessed;
        if (!source.IsValid() ||
            !m_renderer->BuildTabSources(settings, source, tab, false, never, processed, unprocessed) ||
            !processed.IsValid() || !unprocessed.IsValid())
            return false;
        // The corrected image becomes the session's source before the views are installed, because
        // the kept view is matched to its source by identity. Its flag spares the next render the
        // correction.
        m_sourceBeforeTransform = source;
        InstallViewSources(processed, unprocessed, 0);
        return true;
    }

    CDIBPtr source = fullSource;
    bool jobFollows = false;
    if (m_page && !m_reducedSize && !HasActiveGradient(settings) && GeometryWantsReducedPass(settings)) {
        const SIZE output = m_page->GetDevelopOutputSize(fullSource->GetSize());
        const SIZE client = m_host->GetViewClientSize();
        if (client.cx > 0 && client.cy > 0) {
            // The larger ratio makes the whole output fit the view. An output of 6000 × 4000 in a
            // 1200 × 1000 view gives 5 and 4, so the factor is 5 and a source of that size is
            // reduced to 1200 × 800. A factor of 1 or less needs no reduced pass.
            const double factor = std::max(static_cast<double>(output.cx) / client.cx,
                                           static_cast<double>(output.cy) / client.cy);
            if (factor > 1.0) {
                const SIZE reduced{static_cast<int>(fullSource->GetWidth() / factor + 0.5),
                                   static_cast<int>(fullSource->GetHeight() / factor + 0.5)};
                // Reduced as the view shows a source: a camera mosaic cannot be resampled before its
                // demosaic without mixing its sites' colours.
                if (CDIBPtr small = m_renderer->MakeViewSource(fullSource, reduced); small.IsValid()) {
                    source = small;
                    m_reducedSize = true;
                    jobFollows = true;
                }
            }
        }
    }
    // StartDevelopJob switches this off for the detail tab as well; the two must agree, or the
    // picture would change when the job's result replaces this one.
    if (tab == IDevelopSessionPage::kDetail)
        settings.ChromaticAberration.bActive = 0;

    const CDIBPtr corrected = CorrectLensOnce(source, m_raw, never);
    CDIBPtr processed, unprocessed;
    if (corrected.IsValid() &&
        m_renderer->BuildTabSources(settings, corrected, tab, false, never, processed, unprocessed) &&
        processed.IsValid() && unprocessed.IsValid())
        InstallViewSources(processed, unprocessed, m_reducedSize ? 0 : 1);
    // The job gets the full source, not the reduced one. The StopDevelopJob inside finds no job
    // here, since this method stopped it at the start, so m_reducedSize stays set until the new
    // job is finished or stopped.
    if (jobFollows)
        StartDevelopJob(fullSource, false, false);
    return true;
}

// Stops the previous job, copies what the new one needs and starts its thread. A full-quality
// request becomes an ordinary render when background work is off.
void CDevelopSession::StartDevelopJob(const CDIBPtr& source, bool copySource, bool highQuality)
{
    StopDevelopJob();
    auto job = std::make_unique<Job>();
    job->source = source;
    job->copySource = copySource;
    job->highQuality = highQuality && !m_noBackground;
    job->tab = m_page ? m_page->GetCurrentTab() : IDevelopSessionPage::kTune;
    job->raw = m_raw;
    job->noBackground = m_noBackground;
    job->generation = ++m_jobGeneration;
    ParseDevelopSettings(m_settingsText, job->params);
    if (job->tab == IDevelopSessionPage::kDetail)
        job->params.ChromaticAberration.bActive = 0;
    // Set before the thread exists, so IsJobRunning is true as soon as this method returns.
    job->running = true;
    Job* raw = job.get();
    m_job = std::move(job);
    raw->thread = std::thread(&CDevelopSession::RunJob, this, raw);
}

// The thread's body: an optional demosaic, the lens correction, then the tab images. It leaves its
// images in the job record and changes the page only through posted calls.
void CDevelopSession::RunJob(CDevelopSession* session, Job* job)
{
    LowerThisThreadsPriority();
    IDevelopSessionHost& host = *session->m_host;
    const std::weak_ptr<int> alive = session->m_alive;
    // Calls for the user-interface thread reach the session only while it exists.
    const auto post = [&host, alive](std::function<void()> call) {
        host.PostToUiThread([alive, call = std::move(call)] {
            if (!alive.expired())
                call();
        });
    };
    post([session] {
        if (session->m_page)
            session->m_page->SetBackgroundRenderBusy(true);
    });
    const auto idle = [session] {
        if (session->m_page)
            session->m_page->SetBackgroundRenderBusy(false);
    };

    IDevelopRenderer& renderer = *session->m_renderer;
    // A shortage met before this job (the pixel buffers keep it until cleared) says nothing of
    // why the job may fail, a cancel above all.
    renderer.ClearOutOfMemory();
    bool demosaiced = false;
    if (job->highQuality && job->source.IsValid()) {
        CDIBPtr result = renderer.Demosaic(job->source, job->cancel);
        // A failed demosaic ends the job without a result. If memory was the reason, m_lowMemory
        // stops later full-quality attempts, while a cancel leaves them possible.
        if (!result.IsValid()) {
            if (renderer.RanOutOfMemory()) {
                session->m_lowMemory = true;
                renderer.ClearOutOfMemory();
            }
            post(idle);
            job->running = false;
            return;
        }
        job->source = result;
        job->sourceBeforeTransform = result;
        demosaiced = true;
    }
    if (!job->noBackground && job->source.IsValid())
        job->source = session->CorrectLensOnce(job->source, job->raw, job->cancel);
    // Makes the corrected source the one handed back to the session, in place of a demosaiced one
    // recorded above.
    if (job->copySource)
        job->sourceBeforeTransform = job->source;

    CDIBPtr processed, unprocessed;
    const bool built = job->source.IsValid() && !job->cancel &&
                       renderer.BuildTabSources(job->params, job->source, job->tab, demosaiced, job->cancel,
                                                processed, unprocessed);
    // The cancel flag is read again because it may have been set during the build; images finished
    // after a cancel are dropped.
    if (built && !job->cancel && processed.IsValid() && unprocessed.IsValid()) {
        job->processedTabSource = processed;
        job->unprocessedTab = unprocessed;
        job->result = true;
        post(idle);
        // The number is copied because the job record may be gone by the time the posted call
        // runs.
        const std::uint64_t generation = job->generation;
        post([session, generation] { session->OnJobEnded(generation); });
    } else {
        post(idle);
        if (renderer.RanOutOfMemory()) {
            renderer.ClearOutOfMemory();
            // The first shortage in an ordinary job sets the hold, switches the preview controls
            // and shows a notice. A shortage while the hold is set, or in a full-quality job,
            // rules out further full-quality jobs. A new session clears the hold but not the
            // notice flag, so the notice appears once per session object.
            if (session->m_developHold || job->highQuality) {
                session->m_lowMemory = true;
            } else {
                session->m_developHold = true;
                post([session] {
                    session->m_host->ShowPreviewControls(0);
                    if (!session->m_lowMemoryNoticeShown) {
                        session->m_lowMemoryNoticeShown = true;
                        session->m_host->ShowLowMemoryNotice();
                    }
                });
            }
        }
    }
    job->running = false;
}

void CDevelopSession::OnJobEnded(std::uint64_t generation)
{
    // A job stopped since it posted this has gone, and its late result with it.
    if (!m_job || m_job->generation != generation)
        return;
    FinishDevelopJob();
}

// Starts the full-quality render if the RAW state still waits for one and memory has not run
// short. Starting it cancels an ordinary job that is still running.
void CDevelopSession::StartDevelopBackgroundJob()
{
    if (!m_raw.hasRawRenderSettings || !m_raw.fullQualityDemosaicPending || m_raw.renderMode != 3 || m_lowMemory)
        return;
    // A full-quality job that is running, or whose result has not been collected, is left alone;
    // one that ended without a result may be started again.
    if (m_job && m_job->highQuality && (m_job->running || m_job->result))
        return;
    StartDevelopJob(m_sourceBeforeTransform, false, true);
}

// Cancels and then blocks until the thread has noticed, so it must not be called from the job's
// own thread. The rendered images are discarded.
void CDevelopSession::StopDevelopJob()
{
    if (!m_job)
        return;
    m_job->cancel = true;
    if (m_job->thread.joinable())
        m_job->thread.join();
    // A demosaic completed before the cancel is kept as the session's source, so that work is not
    // lost.
    if (m_job->sourceBeforeTransform.IsValid())
        m_sourceBeforeTransform = m_job->sourceBeforeTransform;
    m_job.reset();
    ++m_jobGeneration;
    m_reducedSize = false;
}

bool CDevelopSession::IsJobRunning() const
{
    return m_job && m_job->running;
}

// Unlike IsJobRunning, this also counts a finished job whose images are still waiting to be
// installed.
bool CDevelopSession::IsBackgroundRenderBusy() const
{
    return m_job && (m_job->running || m_job->result);
}

void CDevelopSession::WaitDevelopJob()
{
    if (m_job && m_job->thread.joinable())
        m_job->thread.join();
}

// Installs a finished job's images. It returns false and leaves the job in place when there is no
// result or while GetDevelopedImage has the page rendering.
bool CDevelopSession::FinishDevelopJob()
{
    if (!m_completionAllowed || !m_job || !m_job->result)
        return false;
    WaitDevelopJob();
    // Taken out of m_job before the host is called, so that a call back into the session finds no
    // job to stop or finish twice.
    std::unique_ptr<Job> job = std::move(m_job);
    ++m_jobGeneration;
    if (job->sourceBeforeTransform.IsValid())
        m_sourceBeforeTransform = job->sourceBeforeTransform;
    // Cleared before StartDevelopBackgroundJob below, which would otherwise start the same
    // full-quality render again.
    if (job->highQuality)
        m_raw.fullQualityDemosaicPending = false;
    InstallViewSources(job->processedTabSource, job->unprocessedTab, 1);
    if (job->highQuality && m_notify)
        m_host->ShowDemosaicCompleted();
    m_reducedSize = false;
    StartDevelopBackgroundJob();
    return true;
}

// Leaves no job with a result behind: without permission to wait the job is cancelled, otherwise
// its result is installed.
void CDevelopSession::SettleDevelopJob(bool mayWait)
{
    if (!m_job)
        return;
    if (!mayWait) {
        StopDevelopJob();
        return;
    }
    m_completionAllowed = true;
    // The end of the full-size job after a reduced pass may start the full-quality one: that is
    // waited for too, so that what follows develops its result.
    while (m_job) {
        WaitDevelopJob();
        // A job that ended without a result stays in m_job, so without this exit the loop would
        // never end.
        if (!FinishDevelopJob())
            break;
    }
}

// Runs or queries a page command by number. For 6 and 7 arg is an optional std::u16string that
// receives the label; for 11 it is a required int. Queries return their answer, so 0 can mean "no"
// as well as "no page" or an unknown kind.
int CDevelopSession::DevelopCommand(int kind, void* arg)
{
    if (!m_page)
        return 0;
    switch (kind) {
    case 0: m_page->Undo(); return 1;
    case 1: m_page->Redo(); return 1;
    case 2: m_page->CopySettings(); return 1;
    case 3: return m_page->PasteSettings() ? 1 : 0;
    case 4: m_page->ApplyKeptParameters(); return 1;
    case 5: m_page->ResetParameters(); return 1;
    case 6:
    case 7: {
        const CDevelopUndoManager& history = m_page->GetUndoHistory();
        std::u16string label;
        const bool possible = kind == 6 ? history.GetUndoLabel(label) : history.GetRedoLabel(label);
        if (possible && arg)
            *static_cast<std::u16string*>(arg) = label;
        return possible ? 1 : 0;
    }
    case 8: return m_page->GetCurrentTab() == IDevelopSessionPage::kGeometry ? 1 : 0;
    case 9:
        m_page->SetAutoCollapse(0);
        m_page->ExpandAllGroups();
        return 1;
    case 10: m_page->CollapseAllGroups(); return 1;
    case 11:
        if (!arg)
            return 0;
        m_page->SetAutoCollapse(*static_cast<int*>(arg));
        return 1;
    case 12: return m_page->GetAutoCollapse();
    case 13: return m_page->GetCurrentTab() == IDevelopSessionPage::kRepair ? 1 : 0;
    default: return 0;
    }
}

CDIBPtr CDevelopSession::GetDevelopedImage(const SIZE* fitSize, SIZE* sizeOut, int* stale, int flags)
{
    if (stale)
        *stale = 0;
    if (!m_page)
        return CDIBPtr();
    // Flag 0x8 cancels a pending job; without it the call waits, so that the image is developed
    // from the best source the jobs deliver.
    SettleDevelopJob(!(flags & 0x8));
    // Holds back FinishDevelopJob while the page renders, so that a posted end-of-job call handled
    // meanwhile cannot replace the source and views in use.
    m_completionAllowed = false;
    CDIBPtr image = m_page->GetDevelopedImageProof(stale, flags);
    m_completionAllowed = true;
    if (!image.IsValid())
        return image;
    if (fitSize) {
        const SIZE fitted = DevelopedFitSize(image->GetSize(), *fitSize);
        if (fitted.cx != image->GetWidth() || fitted.cy != image->GetHeight()) {
            image = ResampleDIB(image, fitted, kResampleMethod);
            if (stale)
                *stale = 0;
        }
    }
    if (sizeOut && image.IsValid())
        *sizeOut = image->GetSize();
    return image;
}
