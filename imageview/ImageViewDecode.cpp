// The progressive decode of the view's page: a named worker runs the decoder's steps in rounds
// timed on the program clock, so the page builds up band by band while the window stays
// responsive. The worker touches the window only through posted messages and the view's own
// invalidation list; every message carries the decode's generation, and the window ignores
// those of an earlier decode.

#include "imageview/ImageView.h"

#include "core/ThreadLib.h"
#include "core/ui/BitmapFunctions.h"
#include "platform/kernel/Synch.h"
#include "platform/kernel/Timing.h"
#include "platform/window/WindowFunctions.h"

#include <algorithm>
#include <limits>
#include <cmath>

namespace {

// Milliseconds the worker gives an outstanding paint before it goes on to the next round anyway.
constexpr DWORD kPaintWait = 30;
constexpr DWORD kWorkerJoinForever = 0xFFFFFFFF;

// Returns raw counter ticks and hands back the ticks per second, which is at least 1 so that
// callers can divide by it without a check.
LONGLONG Now(LONGLONG* frequency)
{
    LARGE_INTEGER count{};
    LARGE_INTEGER rate{};
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&rate);
    *frequency = rate.QuadPart > 0 ? rate.QuadPart : 1;
    return count.QuadPart;
}

// Multiplies in 64 bits, rounds to nearest and clamps to the int range; a zero denominator gives
// -1. With 4, 10000 and 3000 the result is 13.
int MulDivInt(int value, int numerator, long long denominator)
{
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    const long long rounded = product >= 0 ? (product + half) / denominator : (product - half) / denominator;
    return static_cast<int>(std::clamp<long long>(rounded, INT32_MIN, INT32_MAX));
}

} // namespace

// The worker keeps this reference for its whole run, so the object behind it may change only while
// no worker exists.
IDecodeSteps& ImageView::Steps()
{
    return m_steps ? *m_steps : *m_imageSteps;
}

void ImageView::SetDecodeSteps(std::unique_ptr<IDecodeSteps> steps)
{
    // Joined first, because the assignment destroys the steps object a running worker would still
    // be using.
    StopDecodeThread();
    m_steps = std::move(steps);
}

// Progress callback handed to the decoder with each request: 1 means go on, 0 means stop. It reads
// only atomics, as it may run on the worker while the window's thread sets the stop flag.
std::int32_t ImageView::ContinueDecode(void* context, std::int32_t, std::int32_t)
{
    const auto* view = static_cast<const ImageView*>(context);
    return view && view->m_alive.load() && view->m_stopDecode.load() == 0 ? 1 : 0;
}

// Picks the wanted size in order of precedence: native size, then an explicit zoom, then the fit
// box. A 3000 pixel wide page at an explicit zoom of 0.25 asks for 750.
ImageDecodeRequest ImageView::BuildDecodeRequest()
{
    ImageDecodeRequest request;
    const int nativeWidth = m_image ? m_image->GetNativeWidth(-1) : 0;
    const int nativeHeight = m_image ? m_image->GetNativeHeight(-1) : 0;
    if (m_decodeAtNativeSize) {
        request.width = nativeWidth;
        request.height = nativeHeight;
    } else if (m_zoomExplicit) {
        request.width = static_cast<int>(std::lround(nativeWidth * m_zoom));
        request.height = static_cast<int>(std::lround(nativeHeight * m_zoom));
    } else {
        request.width = m_fitWidth;
        request.height = m_fitHeight;
    }
    // An 8- or 16-bit screen gets pages of its own depth, dithered as asked; deeper screens take
    // true colour.
    request.bitsPerPixel = 24;
    if (m_matchScreenDepth) {
        const int depth = GetScreenColorDepth();
        request.paletteMode = 0;
        if (depth == 8 || depth == 16) {
            request.bitsPerPixel = depth;
            request.paletteMode = depth == 8 ? m_dither8 : m_dither16;
        }
    }
    request.topDown = m_rowOrder == 0 ? 1 : 0;
    request.pluginOption = m_decodeOption;
    request.rasteriseVectorPages = m_tiledBackgroundFlag;
    request.allPages = (m_animate && m_image && m_image->GetInfoFlag1()) ? 1 : 0;
    request.oversampleVectorPages = (m_fullQuality || m_qualityOptionC) ? 6 : (m_qualityOptionA || m_qualityOptionB) ? 4 : 1;
    // A camera RAW file shows its decoder's result with the camera's information, unless it has
    // develop settings: it is then developed from its mosaic as Develop mode develops it.
    request.rawResult = m_image && m_image->IsRawImage() && m_image->GetDevelopSettings() == nullptr ? 1 : 0;
    request.progress = &ImageView::ContinueDecode;
    // A plain pointer to the view, so the view must outlive the decode; StopDecodeThread joins the
    // worker for that reason.
    request.progressContext = this;
    return request;
}

// Does the window side of a decode and, with start set, opens it in the document too. Returns
// false when there is nothing to decode or the document refuses to start.
bool ImageView::PrepareDecode(bool invalidate, bool start)
{
    if (!m_image && !m_steps)
        return false;
    // Cleared before DecodeStart, since a stop left from the previous decode would make
    // ContinueDecode answer 0 to the new one.
    m_stopDecode.store(0);
    const ImageDecodeRequest request = BuildDecodeRequest();
    if (start) {
        // The native-size wish is used up here, after the request has read it; the next request
        // goes by zoom or fit box unless it is set again.
        m_decodeAtNativeSize = 0;
        if (!Steps().DecodeStart(request))
            return false;
    }
    m_firstBandPending.store(1);
    if (!m_image)
        return true;
    if (invalidate && (m_image->GetPageInfoFlags(-1) & 0x10))
        InvalidateView(nullptr);
    if (m_animate)
        StartAnimation();
    // Without an explicit zoom the view takes the scale of the decode. This comes before the
    // scroll limits because the content size depends on the zoom.
    if (!m_zoomExplicit)
        m_zoom = DecodeScale();
    RecomputeScrollLimits();
    return true;
}

// Does nothing while a worker runs or when there is nothing to decode. A positive mode is the
// number of steps per round; the two negative modes are translated by the worker.
void ImageView::StartDecodeThread(int priority, int mode)
{
    if (m_decodeRunning.load() || (!m_image && !m_steps))
        return;
    // Join a worker that has ended on its own before its record is reused.
    if (m_decodeThread) {
        ThreadLib::JoinThread(m_decodeThread, kWorkerJoinForever);
        m_decodeThread = 0;
    }
    // The window-side preparation runs here, on the window's thread, rather than in the worker.
    if (!Steps().IsDecoding() && !Steps().IsPageDecoded())
        PrepareDecode(true, true);
    // Set before the worker exists: set any later, it could overwrite the 0 that a quickly
    // finished worker stores and leave the view looking busy for good.
    m_decodeRunning.store(1);
    // A stop signal left from an earlier decode would end the first timed round before its first
    // step.
    ResetEvent(m_stopEvent);
    SetEvent(m_wakeEvent);
    // Carries the mode to the worker, which reads it, and the new generation, as it starts; both
    // must be stored before the thread is created.
    m_decodeStep.store(mode);
    m_decodeGeneration.fetch_add(1);
    const DWORD id = ThreadLib::CreateThread(&ImageView::DecodeThreadMain, this);
    if (id == 0) {
        m_decodeRunning.store(0);
        return;
    }
    ThreadLib::SetThreadName(id, u"ImageView-decode");
    // Zero keeps the default. Other values are halved around 2 and clamped: -2 gives 1, 15 gives
    // 4.
    if (priority != 0)
        ThreadLib::SetThreadPriority(id, std::clamp(2 + priority / 2, 0, 4));
    m_decodeThread = id;
    ThreadLib::ResumeThread(id);
}

// Blocks until the worker has ended, so it must not be called from the worker itself. A worker
// that ended on its own is joined here as well.
void ImageView::StopDecodeThread()
{
    if (m_decodeThread) {
        if (m_decodeRunning.load()) {
            // Both signals are needed: the flag ends the loops and the decoder's callback, the
            // event wakes a worker waiting for a paint.
            m_stopDecode.store(1);
            SetEvent(m_stopEvent);
        }
        // Never abandoned: the worker uses the view and its document.
        ThreadLib::JoinThread(m_decodeThread, kWorkerJoinForever);
        m_decodeThread = 0;
    }
    m_decodeRunning.store(0);
    // Raised after the join, so messages the old worker left in the queue no longer match: if it
    // ran as generation 5, the view is now at 6.
    m_decodeGeneration.fetch_add(1);
}

DWORD ImageView::DecodeThreadMain(void* context)
{
    auto* view = static_cast<ImageView*>(context);
    IDecodeSteps& steps = view->Steps();
    // Read before the field is overwritten below, where it turns from the mode into the number of
    // steps to ask for.
    const int mode = view->m_decodeStep.load();
    const DWORD generation = view->m_decodeGeneration.load();
    const int nativeHeight = steps.GetNativeHeight();
    const int nativeWidth = steps.GetNativeWidth();
    if (nativeWidth > 0) {
        // Timed rounds begin with one step and grow by measurement. The one-step mode asks for as
        // many steps as the page has rows, but DecodeRows caps a round at 1000, so a page 3000
        // high may need several.
        if (mode == kDecodeTimedRounds)
            view->m_decodeStep.store(1);
        else if (mode == kDecodeOneStep)
            view->m_decodeStep.store(std::max(1, nativeHeight));
        if (steps.IsDecodeComplete()) {
            steps.DecodeStop(false);
            PostMessage(view->GetSafeHwnd(), WM_IMAGEVIEW_DECODE_DONE, 0, static_cast<LPARAM>(generation));
        } else {
            bool first = true;
            while (!view->m_stopDecode.load() && !steps.IsDecodeComplete()) {
                // A paint is still due, so the window gets a short chance to catch up before more
                // bands are added.
                if (view->GetUpdateRect(nullptr)) {
                    const HANDLE events[2] = {view->m_wakeEvent, view->m_stopEvent};
                    const DWORD woken = WaitForMultipleObjects(2, events, FALSE, kPaintWait);
                    // If the wait has reset the event, signalling it again lets the poll in
                    // DecodeTimed still see the stop.
                    if (woken == WAIT_OBJECT_0 + 1)
                        SetEvent(view->m_stopEvent);
                }
                if (mode == kDecodeTimedRounds) {
                    // The first round has its own, by default longer, budget (100 ms against 20).
                    const int budget = first ? view->m_initialQuantum.load() : view->m_paintQuantum.load();
                    first = false;
                    if (!view->DecodeTimed(budget, true)) {
                        std::lock_guard lock(view->m_invalidLock);
                        view->m_workerInvalidAll = true;
                        break;
                    }
                } else if (!view->DecodeRows(view->m_decodeStep.load(), true)) {
                    break;
                }
            }
            if (steps.IsDecoding())
                steps.DecodeStop(true);
        }
    }
    // The worker's last access to the view. Its thread id stays recorded until StartDecodeThread
    // or StopDecodeThread joins it.
    view->m_decodeRunning.store(0);
    return 0;
}

// Runs steps until the budget is spent, the page is complete, a stop arrives, a step fails or the
// band array is full. Only a failed start or step returns false; a stop returns true, and the
// worker's loop then ends on the stop flag.
bool ImageView::DecodeTimed(int milliseconds, bool invalidate)
{
    LONGLONG frequency = 1;
    const LONGLONG roundStart = Now(&frequency);
    IDecodeSteps& steps = Steps();
    if (!steps.IsDecoding() && !steps.IsPageDecoded()) {
        if (!steps.DecodeStart(BuildDecodeRequest())) {
            // The owner hears of a decode that could not even start, as of one that failed later.
            PostMessage(GetSafeHwnd(), WM_IMAGEVIEW_DECODE_DONE, 0, static_cast<LPARAM>(m_decodeGeneration.load()));
            return false;
        }
        m_firstBandPending.store(1);
    }
    const DWORD generation = m_decodeGeneration.load();
    // Compared again after the steps: the decoder may move on to another page, whose bands must
    // not be invalidated on the page shown.
    const bool samePage = steps.GetCurrentPage() == m_page;
    int bands = 0;
    bool ok = true;
    for (;;) {
        if (m_stopDecode.load() || WaitForSingleObject(m_stopEvent, 0) == WAIT_OBJECT_0)
            break;
        LONGLONG stepFrequency = 1;
        const LONGLONG stepStart = Now(&stepFrequency);
        int count = 0;
        // Each step appends to the same array, so only the room left is asked for: with 990 bands
        // held, at most 10.
        const int asked = std::min(m_decodeStep.load(), static_cast<int>(kMaxDecodedBands) - bands);
        ok = steps.DecodeStep(asked, &count, m_decodedRects.data() + bands);
        bands += std::clamp(count, 0, static_cast<int>(kMaxDecodedBands) - bands);
        if (!ok || bands >= static_cast<int>(kMaxDecodedBands))
            break;
        const LONGLONG stepEnd = Now(&stepFrequency);
        // A clock read apart from the decode (a test's) may step back or far ahead: no time, or
        // as much as the sum can hold.
        const LONGLONG stepTicks =
            std::clamp<LONGLONG>(stepEnd - stepStart, 0, std::numeric_limits<LONGLONG>::max() / 2000000);
        const long long elapsed = (stepTicks * 1000000 + stepFrequency / 2) / stepFrequency;
        // Steers each step towards m_stepQuantum milliseconds: 4 steps that took 2500 microseconds
        // with a quantum of 10 become 4 * 10000 / 2500 = 16. A time too short to measure doubles
        // the number, and the floor of 1 keeps the decode moving.
        if (elapsed <= 0)
            m_decodeStep.store(std::max(1, std::min(m_decodeStep.load(), INT32_MAX / 2) * 2));
        else
            m_decodeStep.store(std::max(1, MulDivInt(m_decodeStep.load(), m_stepQuantum.load() * 1000, elapsed)));
        // Counted from before DecodeStart, so the time spent opening the decode comes out of the
        // budget too.
        const LONGLONG roundTicks =
            std::clamp<LONGLONG>(stepEnd - roundStart, 0, std::numeric_limits<LONGLONG>::max() / 1000);
        const long long roundMs = (roundTicks * 1000) / frequency;
        if (roundMs >= milliseconds || steps.IsDecodeComplete())
            break;
    }
    FinishRound(ok, bands, samePage && steps.GetCurrentPage() == m_page, invalidate, generation);
    return ok;
}

// Untimed counterpart of DecodeTimed: a single decoder step per call, leaving m_decodeStep as it
// is.
bool ImageView::DecodeRows(int steps, bool invalidate)
{
    IDecodeSteps& document = Steps();
    if (!document.IsDecoding() && !document.IsPageDecoded()) {
        if (!PrepareDecode(true, true)) {
            PostMessage(GetSafeHwnd(), WM_IMAGEVIEW_DECODE_DONE, 0, static_cast<LPARAM>(m_decodeGeneration.load()));
            return false;
        }
    }
    // A negative or too large request becomes the size of the band array.
    const int asked = (steps < 0 || steps > static_cast<int>(kMaxDecodedBands)) ? static_cast<int>(kMaxDecodedBands) : steps;
    const DWORD generation = m_decodeGeneration.load();
    const bool samePage = document.GetCurrentPage() == m_page;
    int count = 0;
    const bool ok = document.DecodeStep(asked, &count, m_decodedRects.data());
    FinishRound(ok, std::clamp(count, 0, static_cast<int>(kMaxDecodedBands)),
                samePage && document.GetCurrentPage() == m_page, invalidate, generation);
    return ok;
}

// Publishes a round's result. The bands are queued before the progress message is posted, so the
// window finds them when it handles it.
void ImageView::FinishRound(bool stepOk, int bands, bool samePage, bool invalidate, DWORD generation)
{
    IDecodeSteps& steps = Steps();
    if (invalidate && samePage && bands > 0) {
        // Decided once per decode: a first band starting at row 0 gives -1, any other 1.
        if (m_firstBandPending.exchange(0))
            m_decodeDirection.store(m_decodedRects[0].top != 0 ? 1 : -1);
        std::lock_guard lock(m_invalidLock);
        m_workerBands.insert(m_workerBands.end(), m_decodedRects.begin(), m_decodedRects.begin() + bands);
    }
    const HWND hwnd = GetSafeHwnd();
    PostMessage(hwnd, WM_IMAGEVIEW_PROGRESS, 0, static_cast<LPARAM>(generation));
    if (stepOk && steps.IsDecodeComplete()) {
        steps.DecodeStop(false);
        // The 1 reports a page completed by this round; failures, and a page already complete when
        // the worker starts, post 0.
        PostMessage(hwnd, WM_IMAGEVIEW_DECODE_DONE, 1, static_cast<LPARAM>(generation));
    }
    if (!stepOk) {
        steps.DecodeStop(true);
        PostMessage(hwnd, WM_IMAGEVIEW_DECODE_DONE, 0, static_cast<LPARAM>(generation));
        return;
    }
    // The animation waits for its next page, so its timer message is posted as soon as the decoder
    // is past that page or has finished its current one. With page 3 shown, a decoder on page 5
    // has left page 4 behind.
    if (m_animationWaiting && m_image &&
        (m_image->GetCurrentPage() > m_page + 1 || m_image->IsPageDecoded(m_image->GetCurrentPage())))
        PostMessage(hwnd, WM_TIMER, kImageViewAnimationTimer, 0);
}

QRect ImageView::BandInWindow(const RECT& pageBand, int direction)
{
    RECT band = pageBand;
    const double scale = m_image ? m_image->GetScaleFactor(-1) : 1.0;
    // Window pixels per decoded pixel in ten-thousandths: a page decoded at half size and shown at
    // zoom 0.5 gives 10000, one to one.
    const int c = static_cast<int>(std::lround(m_zoom / (scale > 0 ? scale : 1.0) * 10000.0));
    const int lastRow = (m_image ? m_image->GetHeight(-1) : band.bottom) - 1;
    // Within 0.2 percent of one to one the band is used as it is. When reduced, it grows by a row,
    // since one window row can cover page rows of two neighbouring bands.
    if (std::abs(c - 10000) > 20) {
        if (c < 10000) {
            if (direction > 0)
                band.bottom = std::min<LONG>(band.bottom + 1, lastRow);
            else
                band.top = std::max<LONG>(band.top - 1, 0);
        } else if (m_resampleLevel == 0) {
            // Shifts the band by a row and lengthens it by one in the given direction: away from
            // the page's edges, rows 10 to 20 become 11 to 22 for 1, and 8 to 19 for -1.
            if (band.top > 0)
                band.top += direction;
            if (direction > 0)
                band.bottom += 1;
            else
                band.top -= 1;
            if (band.bottom < lastRow)
                band.bottom += direction;
        }
    }
    RECT window;
    // Left and top round down, right and bottom up, so partly covered window pixels are included:
    // at 5000, rows 3 to 7 become 1 to 4. The products are 64-bit because coordinate times scale
    // can exceed 32 bits.
    window.left = static_cast<LONG>(static_cast<long long>(band.left) * c / 10000);
    window.top = static_cast<LONG>(static_cast<long long>(band.top) * c / 10000);
    if (c <= 10000) {
        window.right = static_cast<LONG>((static_cast<long long>(band.right) * c + 9999) / 10000);
        window.bottom = static_cast<LONG>((static_cast<long long>(band.bottom) * c + 9999) / 10000);
    } else {
        // Enlarged, the far edges take in one more page pixel: at 20000 a bottom of 7 becomes 16.
        window.right = static_cast<LONG>((static_cast<long long>(band.right) + 1) * c / 10000);
        window.bottom = static_cast<LONG>((static_cast<long long>(band.bottom) + 1) * c / 10000);
    }
    return QRect(window.left - m_scrollX, window.top - m_scrollY, window.right - window.left,
                 window.bottom - window.top);
}
